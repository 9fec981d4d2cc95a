// Every window of the program on the smallest screen our users have: 1280 × 720 less a task bar.
// Each must fit with its title bar and show all of its controls (the main window maximised on
// 1366 × 768 and 1024 × 600 screens too); its title is its own caption
// alone; the title bar offers the boxes the window is meant to have; password boxes show "*"
// and Persian text boxes are right-aligned. Texts stored with their words in screen order read
// naturally where they are shown.

#include "account/core/Session.h"
#include "account/ui/untChangePassword.h"
#include "account/ui/untGetUsername.h"
#include "account/ui/untNews.h"
#include "account/ui/untNewsDet.h"
#include "account/ui/untNorvik.h"
#include "account/ui/untRegister.h"
#include "account/ui/untReports.h"
#include "account/ui/untWebsite.h"
#include "app/ProgramWindows.h"
#include "app/untLogin.h"
#include "app/untMain.h"
#include "foundation/AppDir.h"
#include "foundation/Settings.h"
#include "messaging/core/DoNotSendList.h"
#include "messaging/core/SentLog.h"
#include "messaging/ui/CostPanel.h"
#include "messaging/ui/DoNotSendWindow.h"
#include "messaging/ui/UnfinishedRunDialog.h"
#include "messaging/ui/untSMSQueueStep.h"
#include "messaging/ui/untSMSStep.h"
#include "services/ServiceFactory.h"
#include "shell/ApplicationLook.h"
#include "shell/MessageDlgFa.h"
#include "shell/Seams.h"
#include "shell/Translations.h"
#include "tables/ui/ExportWizard.h"
#include "tables/ui/ImportWizard.h"
#include "tables/ui/untDataStep.h"
#include "tables/ui/untLoadTable.h"
#include "tables/ui/untSaveTable.h"
#include "tables/ui/untSelCol.h"
#include "tables/ui/untStringInput.h"
#include "tables/ui/untTable.h"
#include "tests/common/FixedCredentials.h"
#include "tests/common/OperatorProcess.h"
#include "widgets/CapacityBar.h"
#include "widgets/RoundGauge.h"
#include "widgets/SlideHolder.h"
#include "widgets/SmoothList.h"
#include "widgets/StepBar.h"
#include "widgets/ToggleSwitch.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGlyphRun>
#include <QGroupBox>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>
#include <vector>

namespace {

// A 1280 × 720 screen with a 40-pixel task bar; the offscreen screen of this test is what the
// task bar leaves. A title bar and borders take up to 32 pixels more in height and 8 in width.
constexpr QSize kFreeScreen(1280, 680);
constexpr QSize kWindowDecoration(8, 32);

using WindowFactory = std::function<std::unique_ptr<QWidget>()>;

// Controls of the window that its own size cuts off: not wholly inside every parent up to the
// window. Controls inside a scrolled area are left out: the area scrolls to them.
QStringList cutControls(QWidget* window)
{
    QStringList cut;
    const QList<QWidget*> all = window->findChildren<QWidget*>();
    for (QWidget* w : all) {
        const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w)
                             || qobject_cast<QComboBox*>(w) || qobject_cast<QPlainTextEdit*>(w);
        if (!control || !w->isVisibleTo(window) || w->isWindow())
            continue;
        for (QWidget* parent = w->parentWidget(); parent; parent = parent->parentWidget()) {
            // Pieces of a scrolled area (cells, headers, bars) are placed by the area.
            if (qobject_cast<QAbstractScrollArea*>(parent)
                || qobject_cast<QAbstractScrollArea*>(parent->parentWidget()))
                break;
            const QRect inParent(w->mapTo(parent, QPoint(0, 0)), w->size());
            if (!parent->rect().contains(inParent)) {
                cut << QStringLiteral("%1 (%2) outside %3")
                           .arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()),
                                parent->objectName());
                break;
            }
            if (parent == window)
                break;
        }
    }
    return cut;
}

// Whether the whole of a widget shows in its window as it stands: its rectangle clipped by every
// parent up to the window, a scrolled area's viewport included, is the whole rectangle.
bool wholeInView(const QWidget* w, const QWidget* window)
{
    const QRect whole(w->mapTo(window, QPoint(0, 0)), w->size());
    QRect shown = whole;
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        shown &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
        if (p == window)
            break;
    }
    return !whole.isEmpty() && shown == whole;
}

// Every control the window shows, outside the insides of lists and text boxes: buttons, boxes,
// lists, spin boxes, the switch, the gauge and the capacity bar.
QList<QWidget*> shownControls(QWidget* window)
{
    QList<QWidget*> controls;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w)
                             || qobject_cast<QComboBox*>(w) || qobject_cast<QPlainTextEdit*>(w)
                             || qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QAbstractItemView*>(w)
                             || qobject_cast<ToggleSwitch*>(w) || qobject_cast<RoundGauge*>(w)
                             || qobject_cast<CapacityBar*>(w);
        if (!control || !w->isVisibleTo(window) || w->isWindow())
            continue;
        bool inner = false;
        for (QWidget* p = w->parentWidget(); p && p != window && !inner; p = p->parentWidget())
            inner = qobject_cast<QAbstractItemView*>(p) || qobject_cast<QPlainTextEdit*>(p)
                    || qobject_cast<QComboBox*>(p) || qobject_cast<QAbstractSpinBox*>(p) || p->isWindow();
        if (!inner)
            controls << w;
    }
    return controls;
}

QStringList outOfView(const QList<QWidget*>& controls, const QWidget* window)
{
    QStringList out;
    for (const QWidget* w : controls)
        if (!wholeInView(w, window))
            out << QStringLiteral("%1 (%2)").arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()));
    return out;
}

// The words of a text in the order they stand on screen from the left, when the text is laid
// out in a paragraph of the given direction.
QStringList wordsFromLeft(const QString& shown, Qt::LayoutDirection direction, const QFont& font)
{
    QTextLayout layout(shown, font);
    QTextOption option;
    option.setTextDirection(direction);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(10000);
    layout.endLayout();

    QList<std::pair<qreal, QString>> placed;
    int i = 0;
    while (i < shown.size()) {
        if (!shown.at(i).isLetterOrNumber() && !shown.at(i).isPunct()) {
            ++i;
            continue;
        }
        const int start = i;
        while (i < shown.size() && (shown.at(i).isLetterOrNumber() || shown.at(i).isPunct()))
            ++i;
        QRectF drawn;
        for (const QGlyphRun& run : layout.glyphRuns(start, i - start))
            drawn |= run.boundingRect();
        placed.append({drawn.center().x(), shown.mid(start, i - start)});
    }
    std::sort(placed.begin(), placed.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    QStringList words;
    for (const auto& p : placed)
        words << p.second;
    return words;
}

}   // namespace

// With VELMORA_SCREENSHOTS set, a picture of the window as the test sees it.
void shot(QWidget* window, const QString& name)
{
    const QString dir = qEnvironmentVariable("VELMORA_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    window->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

Q_DECLARE_METATYPE(WindowFactory)
Q_DECLARE_METATYPE(TitleButtons)

class tst_Windows final : public QObject
{
    Q_OBJECT

    QTemporaryDir FDir;
    OperatorProcess FOp;
    FixedCredentials FCredentials{QStringLiteral("demo"), QStringLiteral("demo1234")};
    ServiceFactory FServices;
    std::unique_ptr<Session> FSession;
    std::vector<std::unique_ptr<SentLog>> FLogs;   // outlive the main windows that write them
    std::unique_ptr<TframeTable> FTable;
    std::unique_ptr<DoNotSendList> FDoNotSend;
    std::unique_ptr<TfrmDataStep> FDataStep;

    // The main window with its three steps, wired as after a sign-in.
    std::unique_ptr<TfrmMain> mainWindow()
    {
        SentLog& log = *FLogs.emplace_back(std::make_unique<SentLog>());
        auto* dataStep = new TfrmDataStep;
        auto* queueStep = new TfrmSMSQueueStep(*FSession, log);
        auto* smsStep = new TfrmSMSStep(*FSession, *dataStep, *queueStep);
        ProgramWindows::openSentLog(log);
        auto main = std::make_unique<TfrmMain>(
            QStringList{}, MainWindowSteps{*dataStep, *dataStep, *smsStep, *queueStep}, log, *FSession, nullptr);
        ProgramWindows::connectSteps(*main, *queueStep);
        return main;
    }

    static std::unique_ptr<QWidget> messageBox(MessageKind kind)
    {
        const QString text = QStringLiteral("سیستم در هنگام اتصال به سرور با خطا مواجه شد ، لطفا اینترنت خود را چک و "
                                            "سپس دوباره امتحان کنید و");
        return createMessageDlgFa(text, kind, mbYesNoCancel);
    }

    void windows_data()
    {
        QTest::addColumn<WindowFactory>("make");
        QTest::addColumn<QString>("title");
        QTest::addColumn<TitleButtons>("buttons");
        const auto add = [](const char* name, WindowFactory make, const QString& title, TitleButtons buttons) {
            QTest::newRow(name) << make << title << buttons;
        };
        add(
            "sign-in", [this] { return std::make_unique<Tfrmlogin>(FServices); }, QStringLiteral("ورود به سیستم"),
            TitleButtons::None);
        add(
            "main", [this] { return mainWindow(); }, QStringLiteral("Velmora Small 2012"), TitleButtons::All);
        add(
            "registration", [this] { return std::make_unique<TfrmRegister>(FServices); },
            QStringLiteral("ثبت نام در سیستم"), TitleButtons::None);
        add(
            "recovery", [this] { return std::make_unique<TfrmGetUsername>(FServices); },
            QStringLiteral("بازیابی رمز عبور"), TitleButtons::None);
        add(
            "password-change", [this] { return std::make_unique<TfrmChangePassword>(FServices); },
            QStringLiteral("تغییر رمز عبور"), TitleButtons::None);
        add(
            "report", [this] { return std::make_unique<TfrmReports>(*FSession, nullptr); }, QStringLiteral("گزارشات"),
            TitleButtons::None);
        add(
            "news", [this] { return std::make_unique<TfrmNews>(FServices, nullptr); }, QStringLiteral("نورویک"),
            TitleButtons::Close);
        add(
            "news-detail", [] { return std::make_unique<TfrmNewsDet>(); }, QStringLiteral("اخبار و اطلاعیه ها"),
            TitleButtons::Close);
        add(
            "about", [this] { return std::make_unique<TfrmNorvik>(*FSession); },
            QStringLiteral("شرکت مهندسی نرم افزار نورویک"), TitleButtons::None);
        add(
            "web-page", [] { return std::make_unique<TfrmWebsite>(); }, Settings().WebWindowCaption, TitleButtons::All);
        add(
            "message-warning", [] { return messageBox(mtWarning); }, QStringLiteral("هشدار"), TitleButtons::Close);
        add(
            "message-error", [] { return messageBox(mtError); }, QStringLiteral("خطا"), TitleButtons::Close);
        add(
            "message-question", [] { return messageBox(mtConfirmation); }, QStringLiteral("پيغام"),
            TitleButtons::Close);
        add(
            "save", [] { return std::make_unique<TfrmSaveTable>(); }, QStringLiteral("ذخیره جدول"), TitleButtons::None);
        add(
            "load", [] { return std::make_unique<TfrmLoadTable>(); }, QStringLiteral("باز کردن جدول"),
            TitleButtons::None);
        add(
            "select-columns", [] { return std::make_unique<TfrmSelCol>(); }, QStringLiteral("انتخاب ستونها"),
            TitleButtons::Close);
        add(
            "input", [] { return std::make_unique<TfrmStringInput>(); }, QStringLiteral("اطلاعات"),
            TitleButtons::Close);
        add(
            "import-wizard", [this] { return std::make_unique<ImportWizardDialog>(FTable.get()); },
            QStringLiteral("وارد کردن اطلاعات"), TitleButtons::Close);
        add(
            "do-not-send", [this] { return std::make_unique<DoNotSendWindow>(*FDoNotSend, *FDataStep, nullptr); },
            QStringLiteral("فهرست عدم ارسال"), TitleButtons::Close);
        add(
            "export-wizard", [this] { return std::make_unique<ExportWizardDialog>(FTable.get()); },
            QStringLiteral("صادر کردن اطلاعات"), TitleButtons::Close);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        setAppDir(FDir.path());
        QVERIFY2(FOp.start({QStringLiteral("--demo")}), qPrintable(FOp.lastError()));
        FSession = std::make_unique<Session>(FCredentials, FServices);
        FTable = std::make_unique<TframeTable>();
        FTable->InitTable(true);
        FDoNotSend = std::make_unique<DoNotSendList>(FDir.filePath(QStringLiteral("DoNotSend.sqlite")));
        FDataStep = std::make_unique<TfrmDataStep>();
        // Questions are answered at once; file dialogs are cancelled.
        setMessageDlgResponder([](const QString&, int, int) { return int(mrOk); });
        setFileDialogResponder([](FileDialogKind, const QString&, const QString&) { return QString(); });
        setShellOpenHandler([](const QString&) { return true; });
        QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry().size(), kFreeScreen);
    }

    void cleanupTestCase()
    {
        setMessageDlgResponder({});
        setFileDialogResponder({});
        setShellOpenHandler({});
        FTable.reset();
        FDataStep.reset();
        FDoNotSend.reset();
        FLogs.clear();
        setAppDir({});
    }

    void fitsTheSmallestScreen_data() { windows_data(); }

    // The smallest size the window can take, with its title bar, fits; at that size no control is
    // cut off; shown, the window lies wholly on the screen.
    void fitsTheSmallestScreen()
    {
        QFETCH(WindowFactory, make);
        const std::unique_ptr<QWidget> window = make();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        const QSize least = window->minimumSize().expandedTo(window->minimumSizeHint());
        const QSize limit = kFreeScreen - kWindowDecoration;
        QVERIFY2(least.width() <= limit.width() && least.height() <= limit.height(),
                 qPrintable(QStringLiteral("smallest size %1×%2").arg(least.width()).arg(least.height())));
        QVERIFY2(QRect(QPoint(), kFreeScreen).contains(window->frameGeometry()),
                 qPrintable(QStringLiteral("shown at %1,%2 %3×%4")
                                .arg(window->x())
                                .arg(window->y())
                                .arg(window->width())
                                .arg(window->height())));

        window->resize(least);
        // Every step of the main window and every page of its message step at that size.
        QList<std::function<void()>> views{[] {}};
        if (auto* main = qobject_cast<TfrmMain*>(window.get())) {
            auto* pages = main->FSMSStep()->findChild<QStackedWidget*>(QStringLiteral("cxPageControl1"));
            views = {[main] { main->showStep(0); }, [main] { main->showStep(2); }};
            for (int page = 0; page < pages->count(); ++page)
                views.append([main, pages, page] {
                    main->showStep(1);
                    pages->setCurrentIndex(page);
                });
        }
        for (const auto& view : views) {
            view();
            QCoreApplication::processEvents();
            const QStringList cut = cutControls(window.get());
            QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
        }
    }

    // The main window maximised on a 1366 × 768 screen shows every control of every step without
    // scrolling, the queue step during a send too (its cost panel, gauge and progress). Maximised
    // on a 1024 × 600 screen the steps may scroll, but the send button of every mode, the switch
    // and the progress stay in view. Maximised: the screen less a 40-pixel task bar and the
    // window's title bar and borders.
    void stepsInView_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<bool>("everything");
        QTest::addRow("1366x768") << QStringLiteral("wide") << true;
        QTest::addRow("1024x600") << QStringLiteral("small") << false;
    }
    void stepsInView()
    {
        QFETCH(QString, screen);
        QFETCH(bool, everything);
        QScreen* target = nullptr;
        for (QScreen* s : QGuiApplication::screens())
            if (s->name() == screen)
                target = s;
        QVERIFY(target);
        const std::unique_ptr<TfrmMain> main = mainWindow();
        main->setScreen(target);
        main->move(target->availableGeometry().topLeft());
        main->showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        QTRY_VERIFY(main->isMaximized());
        QVERIFY(target->availableGeometry().contains(main->frameGeometry()));
        QVERIFY2(main->frameGeometry().height() >= target->availableGeometry().height() - 2,
                 qPrintable(QString::number(main->frameGeometry().height())));
        auto* sms = main->FSMSStep();
        auto* pages = sms->findChild<QStackedWidget*>(QStringLiteral("cxPageControl1"));
        TfrmSMSQueueStep* queue = main->FSMSQueueStep();
        const auto named = [](QWidget* in, const char* name) {
            auto* w = in->findChild<QWidget*>(QString::fromLatin1(name));
            Q_ASSERT(w);
            return w;
        };
        const QList<QWidget*> queueMust{queue->EngStatus, queue->SMSProgress};
        auto* slides = main->findChild<SlideHolder*>(QStringLiteral("SlideShow"));
        const auto check = [&](const QString& view, const QList<QWidget*>& must) {
            for (int i = 0; i < 250 && slides->isAnimating(); ++i)
                QTest::qWait(20);
            QCoreApplication::processEvents();
            const QStringList out = outOfView(everything ? shownControls(main.get()) : must, main.get());
            shot(main.get(), QStringLiteral("%1-%2").arg(QString::fromLatin1(QTest::currentDataTag()), view));
            return out.isEmpty() ? QString() : view + QStringLiteral(": ") + out.join(QStringLiteral(", "));
        };
        QStringList faults;
        main->showStep(0);
        faults << check(QStringLiteral("data"), {});
        static const char* const sendButtons[4] = {"cxButton1", "cxButton2", "cxButton3", "cxButton12"};
        for (int page = 0; page < pages->count(); ++page) {
            main->showStep(1);
            pages->setCurrentIndex(page);
            faults << check(QStringLiteral("mode%1").arg(page), {named(sms, sendButtons[page])});
        }
        main->showStep(2);
        faults << check(QStringLiteral("queue"), queueMust);

        // A send under way: each call takes its time at the operator. The engine's call waits in
        // a loop of its own, so the step is looked at from a timer meanwhile, and the run stopped.
        SMSQueue rows;
        for (int i = 0; i < 200; ++i)
            rows.append(QStringLiteral("0912%1").arg(i, 7, 10, QLatin1Char('0')), QStringLiteral("سلام %1").arg(i));
        QVERIFY(!FOp.setSwitches({{"latency_ms", 2000}, {"latency_op", "SendBulkSMS"}}).isEmpty());
        bool looked = false;
        QTimer probe;
        probe.setInterval(50);
        connect(&probe, &QTimer::timeout, this, [&] {
            if (looked || queue->engine().state() != SendEngine::State::Running
                || queue->SMSProgress->totalCapacity() <= 0)
                return;
            looked = true;
            faults << check(QStringLiteral("sending"), queueMust + QList<QWidget*>{queue->costPanel->lblCostSummary});
            faults << (queue->costPanel->tblPreview->rowCount() == 1 ? QString() : QStringLiteral("no preview"));
            // Folded, the panel is its summary line, still in view.
            queue->costPanel->btnCostDetails->click();
            QCoreApplication::processEvents();
            faults << (queue->costPanel->CostDetails->isVisible() ? QStringLiteral("details stay open") : QString());
            faults << check(QStringLiteral("sending-folded"), {queue->costPanel->lblCostSummary, queue->SMSProgress});
            queue->costPanel->btnCostDetails->click();
            queue->requestStop();
        });
        probe.start();
        queue->reviewAndHandOver(rows, 1, 0);
        QTRY_VERIFY_WITH_TIMEOUT(looked && !queue->isSending(), 60000);
        FOp.setSwitches({{"latency_ms", 0}});
        faults.removeAll(QString());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    }

    // The question about an unfinished run on the smallest screen: its texts stay inside their
    // lines and its frame, wrapped where they are long, and the dialog fits the screen.
    void unfinishedRunDialog()
    {
        const RunSummary summary{7, 1200, 2800, 80,
                                 QStringLiteral("مشتری گرامی ، اعتبار خرید شما تا پایان ماه تمدید شد")};
        UnfinishedRunDialog dialog(summary, QDateTime::currentDateTime(), true);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCoreApplication::processEvents();
        shot(&dialog, QStringLiteral("unfinished-run"));
        QVERIFY(dialog.width() <= 1024 - kWindowDecoration.width());
        QVERIFY(dialog.height() <= 600 - 40 - kWindowDecoration.height());
        for (QLabel* label : dialog.findChildren<QLabel*>()) {
            if (!label->isVisibleTo(&dialog))
                continue;
            const QString name = label->text().left(30);
            QVERIFY2(wholeInView(label, &dialog), qPrintable(name));
            const int needed = label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
            QVERIFY2(needed <= label->height(),
                     qPrintable(QStringLiteral("%1: %2 of %3").arg(name).arg(needed).arg(label->height())));
            if (!label->wordWrap())
                QVERIFY2(label->sizeHint().width() <= label->width(), qPrintable(name));
        }
        QVERIFY(outOfView(shownControls(&dialog), &dialog).isEmpty());
    }

    void titleAndBoxes_data() { windows_data(); }

    // The title is the window's caption alone: the program sets no display name, which the window
    // system would append. Dialogs have no minimise or maximise box.
    void titleAndBoxes()
    {
        QFETCH(WindowFactory, make);
        QFETCH(QString, title);
        QFETCH(TitleButtons, buttons);
        QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
        const std::unique_ptr<QWidget> window = make();
        QCOMPARE(window->windowTitle(), title);
        const Qt::WindowFlags flags = window->windowFlags();
        QCOMPARE(bool(flags & Qt::WindowMinimizeButtonHint), buttons == TitleButtons::All);
        QCOMPARE(bool(flags & Qt::WindowMaximizeButtonHint), buttons == TitleButtons::All);
        if (buttons != TitleButtons::All) {
            QVERIFY(flags & Qt::CustomizeWindowHint);   // else the window manager adds its own boxes
            QCOMPARE(bool(flags & Qt::WindowCloseButtonHint), buttons == TitleButtons::Close);
        }
    }

    void textBoxes_data() { windows_data(); }

    // Password boxes show "*"; one-line text boxes of a right-to-left window keep their text and
    // their cursor at the right edge, empty or holding Latin letters; multi-line text boxes of a
    // right-to-left window are laid out right to left and right-aligned, whatever their first
    // letters are. A box the window shows later in its place (the about window's comment box) is
    // checked too.
    void textBoxes()
    {
        QFETCH(WindowFactory, make);
        const std::unique_ptr<QWidget> window = make();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        for (QPlainTextEdit* box : window->findChildren<QPlainTextEdit*>())
            if (box->isHidden() && !box->isReadOnly())
                box->show();
        for (QLineEdit* edit : window->findChildren<QLineEdit*>()) {
            if (!edit->isVisibleTo(window.get()) || edit->isReadOnly())
                continue;
            if (edit->echoMode() == QLineEdit::Password) {
                edit->setText(QStringLiteral("ab1"));
                QCOMPARE(edit->displayText(), QStringLiteral("***"));
            }
            if (edit->layoutDirection() != Qt::RightToLeft || qobject_cast<QAbstractSpinBox*>(edit->parentWidget()))
                continue;
            for (const QString& text : {QString(), QStringLiteral("demo")}) {
                edit->setText(text);
                edit->end(false);
                const QRect cursor = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
                QVERIFY2(cursor.left() > edit->width() / 2,
                         qPrintable(QStringLiteral("%1: cursor at %2 of %3 with \"%4\"")
                                        .arg(edit->objectName())
                                        .arg(cursor.left())
                                        .arg(edit->width())
                                        .arg(text)));
            }
        }
        for (QPlainTextEdit* box : window->findChildren<QPlainTextEdit*>()) {
            if (!box->isVisibleTo(window.get()) || box->layoutDirection() != Qt::RightToLeft)
                continue;
            const QTextOption option = box->document()->defaultTextOption();
            QVERIFY2(option.textDirection() == Qt::RightToLeft, qPrintable(box->objectName()));
            QVERIFY2(option.alignment() & Qt::AlignRight, qPrintable(box->objectName()));
        }
    }

    // Texts stored with their words in screen order from the left read, where they are shown,
    // with their first stored word on the left.
    void textsInScreenOrder()
    {
        const std::unique_ptr<TfrmMain> main = mainWindow();
        TfrmNews news(FServices, nullptr);
        TfrmRegister registration(FServices);
        struct Shown
        {
            QString stored;
            QString shown;
            QWidget* where;
        };
        QList<Shown> texts;
        StepBar* steps = main->StepControl();
        for (int i = 0; i < steps->count(); ++i)
            texts.append({steps->step(i).Description, steps->shownDescription(i), steps});
        auto* modes = main->FSMSStep()->findChild<StepBar*>(QStringLiteral("AdvSmoothStepControl1"));
        QVERIFY(modes);
        QCOMPARE(modes->count(), 4);
        for (int i = 0; i < modes->count(); ++i)
            texts.append({modes->step(i).Description, modes->shownDescription(i), modes});
        texts.append({news.AdvSmoothListBox->headerCaption(), news.AdvSmoothListBox->shownHeaderCaption(),
                      news.AdvSmoothListBox});
        auto* attention = registration.findChild<QGroupBox*>(QStringLiteral("attentionFrame"));
        QVERIFY(attention);
        texts.append({QStringLiteral("! توجه"), attention->title(), attention});
        QGroupBox* search = FTable->gbSearch;
        texts.append({QStringLiteral("... جستجو"), search->title(), search});

        QCOMPARE(steps->step(1).Description, QStringLiteral("پیامک ارسال نحوه"));   // stored as given
        for (const Shown& t : texts) {
            QCOMPARE(t.where->layoutDirection(), Qt::RightToLeft);
            const QStringList stored = t.stored.split(u' ', Qt::SkipEmptyParts);
            QVERIFY2(wordsFromLeft(t.shown, Qt::RightToLeft, t.where->font()) == stored, qPrintable(t.stored));
        }
    }
};

int main(int argc, char* argv[])
{
    // The offscreen screen is the free part of a 1280 × 720 screen under a task bar.
    QTemporaryDir config;
    QFile screens(config.filePath(QStringLiteral("screens.json")));
    if (!screens.open(QIODevice::WriteOnly))
        return 2;
    // Beside it, two screens that a maximised main window fills: 1366 × 768 and 1024 × 600 under
    // the same task bar.
    screens.write(QStringLiteral(R"({"screens": [
        {"name": "laptop", "x": 0, "y": 0, "width": %1, "height": %2, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
        {"name": "wide", "x": %1, "y": 0, "width": 1366, "height": 728, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
        {"name": "small", "x": %3, "y": 0, "width": 1024, "height": 560, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                      .arg(kFreeScreen.width())
                      .arg(kFreeScreen.height())
                      .arg(kFreeScreen.width() + 1366)
                      .toUtf8());
    screens.close();
    // Qt splits the platform's options at ':', which a Windows path (C:/...) holds: the file is
    // named from the folder that holds it.
    QDir::setCurrent(config.path());
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=screens.json");
    prepareEmbeddedBrowser();
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox");
    QApplication app(argc, argv);
    setupApplicationLook(app);
    installQtTranslations(app);
    tst_Windows t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_windows.moc"
