// The program killed in the middle of a send and started again. The program runs in a child
// process (this test's own executable, building the windows as the program's entry does, under
// the offscreen platform), signs in and sends a range of 2000 numbers through the message step;
// the test kills it with SIGKILL once the operator has taken some batches. A second child signs
// in again: the unfinished run must be offered with the counts the journal holds, and resuming
// it (the uncertain batch sent again) must complete it.

#include "app/ProgramWindows.h"
#include "app/untLogin.h"
#include "app/untMain.h"
#include "foundation/AppDir.h"
#include "messaging/core/SMSTexts.h"
#include "messaging/core/SendJournal.h"
#include "messaging/ui/UnfinishedRunDialog.h"
#include "messaging/ui/untSMSQueueStep.h"
#include "messaging/ui/untSMSStep.h"
#include "shell/ApplicationLook.h"
#include "shell/MessageDlgFa.h"
#include "shell/Seams.h"
#include "tests/common/OperatorProcess.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {

const QString User = QStringLiteral("crash.user");
const QString Pass = QStringLiteral("crash pass 1");
const qint64 From = 912000000;
const int Rows = 2000;

void say(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// The program's windows in this process, signed in against the operator on port.
std::unique_ptr<ProgramWindows> signIn(const QString& appDir, int port)
{
    setAppDir(appDir);
    setSettings(AppSettings::defaults(port));
    setupApplicationLook(*qApp);
    QApplication::setQuitOnLastWindowClosed(false);
    setShellOpenHandler([](const QString&) { return true; });
    setMessageDlgResponder([](const QString& text, int, int buttons) {
        say(QStringLiteral("message: ") + text);
        return buttons == mbOKOnly ? int(mrOk) : int(mrNo);
    });
    auto windows = std::make_unique<ProgramWindows>(QStringList{});
    windows->show();
    windows->login().edtUserName->setText(User);
    windows->login().edtPassword->setText(Pass);
    windows->login().cxButton1Click();
    return windows;
}

// First child: sends the range and runs until it is killed.
int childSend(const QString& appDir, int port)
{
    auto windows = signIn(appDir, port);
    if (!windows->mainWindow())
        return 2;
    auto* step = qobject_cast<TfrmSMSStep*>(windows->mainWindow()->FSMSStep());
    step->AdvSmoothStepControl1StepClick(1);
    step->SmoothPopupButtonClick();
    step->SMSText2->setPlainText(QStringLiteral("پیام آزمایشی crash"));
    step->edtFromNum->setText(QString::number(From));
    step->edtToNum->setText(QString::number(From + Rows - 1));
    step->cxButton2->click();
    say(QStringLiteral("sending"));
    return qApp->exec();
}

// Second child: answers the offer of the unfinished run (sending the uncertain rows again after
// a moment's hesitation) and reports what it was offered and when the run is complete.
int childResume(const QString& appDir, int port)
{
    auto windows = signIn(appDir, port);
    if (!windows->mainWindow())
        return 2;
    TfrmSMSQueueStep* queue = windows->mainWindow()->FSMSQueueStep();
    bool resumed = false;
    QElapsedTimer offered;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<UnfinishedRunDialog*>(QApplication::activeModalWidget())) {
            if (!offered.isValid()) {
                offered.start();
                auto number = [](QLabel* l) { return l->text().section(QLatin1Char(':'), -1).trimmed(); };
                say(QStringLiteral("offered accepted=%1 unsent=%2 uncertain=%3")
                        .arg(number(dialog->lblAccepted), number(dialog->lblUnsent), number(dialog->lblUncertain)));
                const QString shots = qEnvironmentVariable("VELMORA_SCREENSHOTS");
                if (!shots.isEmpty())
                    dialog->grab().save(shots + QStringLiteral("/unfinished-run.png"));
            } else if (offered.elapsed() > 1500) {
                if (dialog->rbResend->isVisible())
                    dialog->rbResend->click();
                dialog->btnResume->click();
                resumed = true;
            }
            return;
        }
        if (resumed && queue->engine().state() == SendEngine::State::Idle) {
            say(QStringLiteral("done queued=%1 uncertain=%2")
                    .arg(queue->vtSMSQueue().count())
                    .arg(queue->engine().uncertainRows().size()));
            qApp->quit();
        }
    });
    poll.start();
    QTimer::singleShot(60000, [] {
        say(QStringLiteral("timed out"));
        qApp->exit(3);
    });
    return qApp->exec();
}

}   // namespace

class TestCrashResume final : public QObject
{
    Q_OBJECT

    OperatorProcess FOp;
    QTemporaryDir FDir;

    std::unique_ptr<QProcess> child(const QString& mode)
    {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::SeparateChannels);
        p->start(QCoreApplication::applicationFilePath(), {mode, FDir.path(), QString::number(FOp.port())});
        return p;
    }
    QHash<QString, int> accepted()
    {
        QHash<QString, int> counts;
        for (const QJsonValue& v : FOp.sent(User))
            ++counts[v.toObject().value(QStringLiteral("mobile")).toString()];
        return counts;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        QVERIFY2(FOp.start(), qPrintable(FOp.lastError()));
        QVERIFY(FOp.setAccount(User, Pass, 1000000000));
        QVERIFY(!FOp.setSwitches({{"latency_ms", 150}, {"latency_op", "SendBulkSMS"}}).isEmpty());
    }

    void killedAndStartedAgain()
    {
        auto sender = child(QStringLiteral("--child-send"));
        QTRY_VERIFY_WITH_TIMEOUT(accepted().size() >= 480, 90000);
        sender->kill();
        QVERIFY(sender->waitForFinished(10000));
        QVERIFY2(accepted().size() < Rows, "the run ended before it was killed");

        // What the journal holds, as the program will read it.
        JournalRun run;
        QSet<QString> acceptedRows, uncertainRows;
        {
            SendJournal journal;
            journal.open(FDir.filePath(QStringLiteral("SendJournal.sqlite")));
            const QList<JournalRun> runs = journal.runs();
            QCOMPARE(runs.size(), 1);
            run = runs[0];
            QVERIFY(run.Interrupted);
            QCOMPARE(run.Origin, QStringLiteral("window"));
            QCOMPARE(run.UserName, User);
            for (const SMSQueueRow& r : journal.rowsIn(run.Id, {JournalRowState::Accepted}))
                acceptedRows.insert(r.Mobile);
            for (const SMSQueueRow& r : journal.rowsIn(run.Id, {JournalRowState::InFlight, JournalRowState::Uncertain}))
                uncertainRows.insert(r.Mobile);
        }
        const QHash<QString, int> before = accepted();
        for (const QString& m : acceptedRows)
            QVERIFY(before.contains(m));
        for (auto it = before.begin(); it != before.end(); ++it)
            QVERIFY(acceptedRows.contains(it.key()) || uncertainRows.contains(it.key()));

        auto resumer = child(QStringLiteral("--child-resume"));
        QVERIFY(resumer->waitForFinished(120000));
        const QString out = QString::fromUtf8(resumer->readAllStandardOutput());
        QVERIFY2(resumer->exitCode() == 0, qPrintable(out + QString::fromUtf8(resumer->readAllStandardError())));
        const auto m =
            QRegularExpression(QStringLiteral("offered accepted=(\\d+) unsent=(\\d+) uncertain=(\\d+)")).match(out);
        QVERIFY2(m.hasMatch(), qPrintable(out));
        QCOMPARE(m.captured(1).toLongLong(), run.Counts.Accepted);
        QCOMPARE(m.captured(2).toLongLong(), run.Counts.Unsent);
        QCOMPARE(m.captured(3).toLongLong(), run.Counts.uncertainTotal());
        QCOMPARE(run.Counts.Accepted + run.Counts.Unsent + run.Counts.uncertainTotal(), qint64(Rows));
        QVERIFY2(out.contains(QStringLiteral("message: ") + SMSTexts::msgAllSent()), qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("done queued=0 uncertain=0")), qPrintable(out));

        // Every number reached the operator; only the uncertain batch, sent again on the user's
        // word, may have come twice.
        const QHash<QString, int> after = accepted();
        QCOMPARE(after.size(), Rows);
        for (auto it = after.begin(); it != after.end(); ++it) {
            QVERIFY(it.value() <= 2);
            if (it.value() == 2)
                QVERIFY(uncertainRows.contains(it.key()));
        }
        SendJournal journal;
        journal.open(FDir.filePath(QStringLiteral("SendJournal.sqlite")));
        QCOMPARE(journal.run(run.Id)->State, JournalRunState::Finished);
        QCOMPARE(journal.run(run.Id)->Counts.Accepted, qint64(Rows));
    }
};

int main(int argc, char* argv[])
{
    prepareEmbeddedBrowser();
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 4 && args[1] == QLatin1String("--child-send"))
        return childSend(args[2], args[3].toInt());
    if (args.size() == 4 && args[1] == QLatin1String("--child-resume"))
        return childResume(args[2], args[3].toInt());
    TestCrashResume t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_crash_resume.moc"
