#include "foundation/Error.h"
#include "shell/ErrorDisplay.h"
#include "shell/MessageDlgFa.h"
#include "shell/ProgramApplication.h"
#include "shell/Seams.h"
#include "shell/ShellTexts.h"

#include <QDialog>
#include <QGuiApplication>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <stdexcept>

namespace {

// An error whose detail the user can act on, as the file errors are.
class FileError : public VelmoraError
{
public:
    FileError(const QString& text, const QString& detail) : VelmoraError(text, detail) { showDetail(); }
};

struct Shown
{
    QString Text;
    int Kind = 0;
    int Buttons = 0;
    bool OnWindowThread = false;
};

}   // namespace

// The program's application object and the shell's "Open" of an address.
class TestSeams final : public QObject
{
    Q_OBJECT

    QList<Shown> FShown;

private slots:
    void initTestCase()
    {
        setMessageDlgResponder([this](const QString& text, int kind, int buttons) {
            FShown.append({text, kind, buttons, QThread::currentThread() == qApp->thread()});
            return int(mrOk);
        });
    }
    void init() { FShown.clear(); }
    void cleanupTestCase()
    {
        setMessageDlgResponder({});
        setShellOpenHandler({});
    }

    // An exception thrown by a handler (a click, a timer, a click inside a modal dialog) ends at
    // the top of event delivery: the program's error message, then the window goes on answering.
    void noExceptionLeavesAHandler_data()
    {
        QTest::addColumn<int>("thrown");
        QTest::addColumn<QString>("reason");
        QTest::addRow("std exception") << 0 << "disk on fire";
        QTest::addRow("own error with a Persian text") << 1 << "ستون پیدا نشد";
        QTest::addRow("not a std exception") << 2 << "";
    }
    void noExceptionLeavesAHandler()
    {
        QFETCH(int, thrown);
        QFETCH(QString, reason);
        const std::function<void()> fail = [thrown, reason] {
            if (thrown == 0)
                throw std::runtime_error(reason.toStdString());
            if (thrown == 1)
                throw VelmoraError(reason, QStringLiteral("Field C9 not found"));
            throw 42;
        };
        const QString message = reason.isEmpty() ? ShellTexts::unexpectedError()
                                                 : ShellTexts::unexpectedError() + QStringLiteral("\n\n") + reason;

        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* failing = new QPushButton(QStringLiteral("خراب"), &window);
        auto* working = new QPushButton(QStringLiteral("سالم"), &window);
        layout->addWidget(failing);
        layout->addWidget(working);
        int worked = 0;
        connect(failing, &QPushButton::clicked, &window, fail);
        connect(working, &QPushButton::clicked, &window, [&worked] { ++worked; });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QTest::mouseClick(failing, Qt::LeftButton);
        QCOMPARE(FShown.size(), 1);
        QCOMPARE(FShown[0].Text, message);
        QCOMPARE(FShown[0].Kind, int(mtError));
        QCOMPARE(FShown[0].Buttons, mbOKOnly);
        QVERIFY(window.isVisible());
        QTest::mouseClick(working, Qt::LeftButton);
        QCOMPARE(worked, 1);

        // From a timer.
        QTimer::singleShot(0, &window, fail);
        QTRY_COMPARE(FShown.size(), 2);
        QCOMPARE(FShown[1].Text, message);

        // Inside a modal dialog: the dialog stays open and closes as usual afterwards.
        QDialog dialog(&window);
        auto* inDialog = new QPushButton(QStringLiteral("خراب"), &dialog);
        connect(inDialog, &QPushButton::clicked, &dialog, fail);
        bool openAfter = false;
        QTimer::singleShot(0, &dialog, [&] {
            QTest::mouseClick(inDialog, Qt::LeftButton);
            openAfter = dialog.isVisible();
            dialog.accept();
        });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QVERIFY(openAfter);
        QCOMPARE(FShown.size(), 3);
        QTest::mouseClick(working, Qt::LeftButton);
        QCOMPARE(worked, 2);

        // In another thread's event loop: the message comes on the window thread.
        QThread other;
        QObject inOther;
        inOther.moveToThread(&other);
        other.start();
        QTimer::singleShot(0, &inOther, fail);
        QTRY_COMPARE(FShown.size(), 4);
        QCOMPARE(FShown[3].Text, message);
        QVERIFY(FShown[3].OnWindowThread);
        other.quit();
        QVERIFY(other.wait(5000));
    }

    // What the windows show of an error: our text (the detail only for errors that give the user
    // their reason), a foreign exception's what().
    void errorsAsWindowsShowThem_data()
    {
        QTest::addColumn<int>("thrown");
        QTest::addColumn<QString>("shown");
        QTest::addRow("own error, detail apart") << 0 << "ستون پیدا نشد";
        QTest::addRow("file error with its reason") << 1 << "فایل a.xls نوشته نشد.\n(Permission denied)";
        QTest::addRow("only a detail") << 2 << "socket closed";
        QTest::addRow("std exception") << 3 << "disk on fire";
    }
    void errorsAsWindowsShowThem()
    {
        QFETCH(int, thrown);
        QFETCH(QString, shown);
        for (ErrorBox box : {ErrorBox::Program, ErrorBox::Standard}) {
            FShown.clear();
            try {
                if (thrown == 0)
                    throw VelmoraError(QStringLiteral("ستون پیدا نشد"), QStringLiteral("Field C9 not found"));
                if (thrown == 1)
                    throw FileError(QStringLiteral("فایل a.xls نوشته نشد."), QStringLiteral("Permission denied"));
                if (thrown == 2)
                    throw VelmoraError(QString(), QStringLiteral("socket closed"));
                throw std::runtime_error("disk on fire");
            } catch (const std::exception& e) {
                showError(e, nullptr, box);
            }
            QCOMPARE(FShown.size(), 1);
            QCOMPARE(FShown[0].Text, shown);
            QCOMPARE(FShown[0].Kind, int(mtError));
            QCOMPARE(FShown[0].Buttons, mbOKOnly);
        }
    }

    // A service call that raises anything shows the connection-error message (or the caller's)
    // and says so; one that returns shows nothing; a test's quitNow passes through.
    void serviceCalls()
    {
        QVERIFY(runServiceCall(nullptr, [] {}));
        QVERIFY(FShown.isEmpty());
        QVERIFY(!runServiceCall(nullptr, [] { throw VelmoraError(QString(), QStringLiteral("timed out")); }));
        QVERIFY(!runServiceCall(
            nullptr, [] { throw 42; }, QStringLiteral("خطای ورود")));
        QCOMPARE(FShown.size(), 2);
        QCOMPARE(FShown[0].Text, connectionErrorText());
        QCOMPARE(FShown[0].Kind, int(mtError));
        QCOMPARE(FShown[0].Buttons, mbOKOnly);
        QCOMPARE(FShown[1].Text, QStringLiteral("خطای ورود"));
        QVERIFY_THROWS_EXCEPTION(QuitNowCalled, runServiceCall(nullptr, [] { throw QuitNowCalled{3}; }));
        QCOMPARE(FShown.size(), 2);
    }

    // An address no browser opens is shown to the user to open by hand; one that opens says nothing.
    void shellOpenWithoutBrowser()
    {
        const QString url = QStringLiteral("https://operator.example/charge");
        QStringList opened;
        setShellOpenHandler([&opened](const QString& u) {
            opened << u;
            return true;
        });
        QVERIFY(shellOpen(url));
        QCOMPARE(opened, QStringList{url});
        QVERIFY(FShown.isEmpty());

        setShellOpenHandler([](const QString&) { return false; });
        QVERIFY(!shellOpen(url));
        QCOMPARE(FShown.size(), 1);
        QCOMPARE(FShown[0].Text, ShellTexts::noBrowser(url));
        QVERIFY(FShown[0].Text.contains(url));
        QCOMPARE(FShown[0].Kind, int(mtError));
        QCOMPARE(FShown[0].Buttons, mbOKOnly);

        // The platform's own open: the headless platform has no browser at all.
        setShellOpenHandler({});
        if (QGuiApplication::platformName() != QLatin1String("offscreen"))
            QSKIP("only the headless platform is known to have no browser");
        QVERIFY(!shellOpen(url));
        QCOMPARE(FShown.size(), 2);
        QCOMPARE(FShown[1].Text, ShellTexts::noBrowser(url));
    }
};

int main(int argc, char* argv[])
{
    ProgramApplication app(argc, argv);
    TestSeams t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_seams.moc"
