#include "account/core/PersianDate.h"
#include "account/core/Session.h"
#include "app/ProgramWindows.h"
#include "app/untMain.h"
#include "foundation/AppDir.h"
#include "messaging/core/SMSTexts.h"
#include "messaging/core/SentLog.h"
#include "messaging/ui/CostPanel.h"
#include "messaging/ui/SendJournalTexts.h"
#include "messaging/ui/untSMSQueueStep.h"
#include "services/ServiceFactory.h"
#include "shell/MessageDlgFa.h"
#include "tables/ui/TableWorkspace.h"
#include "tables/ui/untDataStep.h"
#include "tables/ui/untTable.h"
#include "tests/common/FixedCredentials.h"
#include "widgets/CapacityBar.h"
#include "widgets/SlideHolder.h"
#include "widgets/StepBar.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using Counts = QList<qint64>;

namespace {

// A workspace of tabs that records what the main window asks of it.
class FakeWorkspace final : public TableWorkspace
{
public:
    QList<bool> Unsaved;      // one entry per tab
    QList<int> SaveResults;   // modal results the save window returns, in order
    QStringList Opened;
    QList<QStringList> NewTables;
    QList<int> Saved;   // tabs the save window ran for
    // Stays -1 until the window activates a tab.
    int active = -1;

    void newTableWithTextColumns(const QStringList& titles) override { NewTables.append(titles); }
    bool OpenTableFile(const QString& fileName, bool autoLoad) override
    {
        Opened.append(fileName + (autoLoad ? QString() : QStringLiteral(" (manual)")));
        return true;
    }
    void postPendingEdits() override {}
    int tabCount() const override { return int(Unsaved.size()); }
    void setActiveTab(int index) override { active = index; }
    bool activeTableUnsaved() const override { return Unsaved.value(active); }
    int saveActiveTable() override
    {
        Saved.append(active);
        return SaveResults.isEmpty() ? mrOk : SaveResults.takeFirst();
    }
};

// The data step: a frame that is the workspace.
class DataStepFrame final : public QLabel, public TableWorkspace
{
public:
    FakeWorkspace Fake;
    void newTableWithTextColumns(const QStringList& titles) override { Fake.newTableWithTextColumns(titles); }
    bool OpenTableFile(const QString& f, bool a) override { return Fake.OpenTableFile(f, a); }
    void postPendingEdits() override {}
    int tabCount() const override { return Fake.tabCount(); }
    void setActiveTab(int i) override { Fake.setActiveTab(i); }
    bool activeTableUnsaved() const override { return Fake.activeTableUnsaved(); }
    int saveActiveTable() override { return Fake.saveActiveTable(); }
};

}   // namespace

class tst_MainWindow final : public QObject
{
    Q_OBJECT

    QTemporaryDir FDir;
    FixedCredentials fCredentials;
    ServiceFactory FServices;
    // Built from the two members above it, which therefore have to be declared first.
    Session FSession{fCredentials, FServices};
    // The window gets a reference to this log, so it must outlive the window. Each test holds its
    // window in a local variable, which is gone before init() replaces the log.
    std::unique_ptr<SentLog> FLog;
    DataStepFrame* FDataStep = nullptr;
    TfrmSMSQueueStep* FQueueStep = nullptr;
    // Points into FDataStep, so both pointers are valid only while the window of the current test
    // exists.
    FakeWorkspace* FWorkspace = nullptr;
    QStringList FAsked;
    QList<int> FAnswers;

    // The main window with a fake data step, a plain message step and a real queue step.
    std::unique_ptr<TfrmMain> window(const QStringList& arguments, SendServiceFactory sender = {})
    {
        FDataStep = new DataStepFrame;
        FWorkspace = &FDataStep->Fake;
        FQueueStep = new TfrmSMSQueueStep(FSession, *FLog, std::move(sender));
        ProgramWindows::openSentLog(*FLog);
        auto main = std::make_unique<TfrmMain>(
            arguments, MainWindowSteps{*FDataStep, *FDataStep, *new QWidget, *FQueueStep}, *FLog, FSession, nullptr);
        ProgramWindows::connectSteps(*main, *FQueueStep);
        return main;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        // Has to come before anything asks for SentLog::defaultPath(), so that the log is created
        // in the temporary folder.
        setAppDir(FDir.path());
        setMessageDlgResponder([this](const QString& text, int, int) {
            FAsked.append(text);
            // An unplanned question is answered with mrOk but is still recorded, so checks on
            // FAsked reveal it.
            return FAnswers.isEmpty() ? int(mrOk) : FAnswers.takeFirst();
        });
    }

    void init()
    {
        FLog.reset();   // closed first: Windows removes no file that is still open
        QFile::remove(SentLog::defaultPath());
        FAsked.clear();
        FAnswers.clear();
        FLog = std::make_unique<SentLog>();
    }

    void cleanupTestCase()
    {
        // The responder captures this object, so it is removed before the object goes away.
        setMessageDlgResponder({});
        setAppDir({});
    }

    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("newTable");
        QTest::addColumn<QStringList>("documents");
        QTest::addRow("none") << QStringList{} << true << QStringList{};
        QTest::addRow("two-vdc-and-txt") << QStringList{"a.VDC", "notes.txt", "/x/b.VDC"} << false
                                         << QStringList{"a.VDC", "/x/b.VDC"};
        QTest::addRow("lower-and-mixed-case")
            << QStringList{"a.vdc", "B.Vdc"} << false << QStringList{"a.vdc", "B.Vdc"};
        QTest::addRow("only-txt-no-empty-table") << QStringList{"notes.txt"} << false << QStringList{};
        QTest::addRow("vdc-inside-name-only") << QStringList{"a.VDC.bak", "VDC"} << false << QStringList{};
        QTest::addRow("own-options-are-not-parameters") << QStringList{"--appdir", "/tmp/x"} << true << QStringList{};
        QTest::addRow("own-option-and-document")
            << QStringList{"--appdir=/tmp/x", "c.VDC"} << false << QStringList{"c.VDC"};
    }

    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, newTable);
        QFETCH(QStringList, documents);
        const CommandLinePlan plan = TfrmMain::planCommandLine(arguments);
        QCOMPARE(plan.NewTable, newTable);
        QCOMPARE(plan.Documents, documents);

        const auto w = window(arguments);
        QCOMPARE(FWorkspace->NewTables.size(), newTable ? 1 : 0);
        if (newTable)
            QCOMPARE(FWorkspace->NewTables.first(), (QStringList{QStringLiteral("نام"), QStringLiteral("نام خانوادگی"),
                                                                 QStringLiteral("شماره همراه")}));
        QCOMPARE(FWorkspace->Opened, documents);
        QCOMPARE(FAsked, QStringList{});   // nothing said about the other parameters
    }

    void droppedFiles()
    {
        QTemporaryDir dir;
        // A directory whose name passes the extension test, to show that the name alone is not
        // enough.
        const QString folderLikeDocument = dir.filePath(QStringLiteral("folder.VDC"));
        QVERIFY(QDir().mkdir(folderLikeDocument));
        // One slash, 514 letters and 4 characters of extension make 519, the longest path still
        // accepted; one letter more is refused.
        const QString longName = QStringLiteral("/") + QString(514, u'a') + QStringLiteral(".VDC");   // 519
        const QString tooLong = QStringLiteral("/") + QString(515, u'a') + QStringLiteral(".VDC");    // 520
        QCOMPARE(longName.size(), 519);
        const QStringList got = TfrmMain::droppedDocuments(
            {QString(), folderLikeDocument, longName, tooLong, QStringLiteral("/d/t.vdc"), QStringLiteral("/d/x.xls")});
        // The accepted paths don't exist on disk, so existence is not a condition; the empty
        // string, the directory, the 520-character path and the .xls file are dropped.
        QCOMPARE(got, (QStringList{longName, QStringLiteral("/d/t.vdc")}));

        // A parameter that is not a document gives a window with no new table and nothing opened,
        // so Opened holds only what the drop adds. Other tests use the same argument for a quiet
        // start.
        const auto w = window({QStringLiteral("x.txt")});
        w->WMDropFiles({QStringLiteral("/d/one.VDC"), folderLikeDocument, QStringLiteral("/d/two.txt")});
        QCOMPARE(FWorkspace->Opened, QStringList{QStringLiteral("/d/one.VDC")});
    }

    void chartFromLog_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<Counts>("chart");
        QTest::addRow("empty") << 0 << Counts{};
        QTest::addRow("three") << 3 << Counts{1, 2, 3};
        Counts last10;
        // The chart starts with the ten newest rows, oldest on the left: of 25 rows these are 16
        // to 25.
        for (int i = 16; i <= 25; ++i)
            last10 << i;
        QTest::addRow("twenty-five") << 25 << last10;
    }

    void chartFromLog()
    {
        QFETCH(int, rows);
        QFETCH(Counts, chart);
        {
            // A separate log object fills the file and is destroyed at the end of the block,
            // before the window opens the same file through FLog.
            SentLog log;
            log.open();
            for (int i = 1; i <= rows; ++i)
                log.append(i);
        }
        const auto w = window({QStringLiteral("x.txt")});
        // No test code opened FLog, so building the window did.
        QVERIFY(w->sentLog().isOpen());
        QCOMPARE(w->chartValues(), chart);

        // A prepared send: one row, one point on the right.
        FLog->append(0);
        // The new row reaches the chart through the log without a call from the test. The limit of
        // ten applies to loading only: after 25 rows the chart goes from 10 points to 11.
        QCOMPARE(w->chartValues().size(), chart.size() + 1);
        QCOMPARE(w->chartValues().last(), qint64(0));
        QCOMPARE(w->sentLog().rowCount(), qint64(rows + 1));
    }

    // The value axis shows different whole numbers from 0 up to at least the highest count; the
    // series' name stands centred below the chart.
    void chartAxisAndTitle_data()
    {
        QTest::addColumn<Counts>("counts");
        QTest::addRow("empty-log") << Counts{};
        QTest::addRow("one") << Counts{1};
        QTest::addRow("small") << Counts{2, 3};
        QTest::addRow("zeros") << Counts{0, 0};
        QTest::addRow("thousands") << Counts{5000, 120};
        QTest::addRow("millions") << Counts{1234567};
    }

    void chartAxisAndTitle()
    {
        QFETCH(Counts, counts);
        const auto w = window({QStringLiteral("x.txt")});
        for (qint64 c : counts)
            w->appendChartValue(c);
        const QStringList labels = w->valueAxisLabels();
        QCOMPARE(labels.first(), QStringLiteral("0"));
        // A set drops duplicates, so equal sizes mean that no label repeats. With a highest count
        // of 1, fractional ticks rounded to whole numbers would repeat.
        QCOMPARE(QSet<QString>(labels.begin(), labels.end()).size(), labels.size());
        qint64 highest = 0;
        for (qint64 c : counts)
            highest = qMax(highest, c);
        // toLongLong() gives 0 for text with group separators, so "5,000" would fail here; labels
        // have to be plain digits.
        QVERIFY2(labels.last().toLongLong() >= highest, qPrintable(labels.join(u' ')));
        QVERIFY(labels.size() <= 4);   // the strip is 122 pixels high

        w->show();
        // Positions are final only once the window has been laid out and shown, so the geometry
        // checks below wait for that.
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QLabel* title = w->chartTitle();
        QCOMPARE(title->text(), QStringLiteral("پیام های ارسالی"));
        QCOMPARE(title->alignment(), Qt::AlignHCenter | Qt::AlignBottom);
        const QWidget* chart = w->findChild<QWidget*>(QStringLiteral("cxGrid1"));
        QVERIFY(title->geometry().top() >= chart->geometry().bottom());
        QCOMPARE(title->geometry().center().x(), chart->geometry().center().x());
    }

    void logThatCannotOpenStillGivesAWindow()
    {
        // A folder where the database file should be.
        QVERIFY(QDir().mkdir(SentLog::defaultPath()));
        const auto w = window({});
        QCOMPARE(FAsked, QStringList{SMSTexts::msgSentLogFailed(QDir::toNativeSeparators(SentLog::defaultPath()))});
        QVERIFY(!w->sentLog().isOpen());
        QCOMPARE(FWorkspace->NewTables.size(), 1);
        QVERIFY(!w->statusText().isEmpty());
        QVERIFY_THROWS_EXCEPTION(SentLogError, FLog->append(5));
        QCOMPARE(w->chartValues(), Counts{});
        QVERIFY(QDir().rmdir(SentLog::defaultPath()));
    }

    void windowPieces()
    {
        setPersianNowForTest([] { return dateToSerial(QDate(2012, 3, 20)); });
        const auto w = window({QStringLiteral("x.txt")});
        TfrmMain& window = *w;
        setPersianNowForTest({});
        CapacityBar* progress = FQueueStep->SMSProgress;
        QCOMPARE(progress->totalCapacity(), 0.0);
        QCOMPARE(progress->itemValue(), 0.0);
        QVERIFY(window.isAncestorOf(progress));
        QCOMPARE(window.windowTitle(), QStringLiteral("Velmora Small 2012"));
        QCOMPARE(window.statusText(), QStringLiteral("1391/01/01"));
        QCOMPARE(window.StepControl()->count(), 3);
        QCOMPARE(window.StepControl()->height(), 65);
        QCOMPARE(window.StepControl()->step(1).Description, QStringLiteral("پیامک ارسال نحوه"));
        QCOMPARE(window.SlideShow()->count(), 3);
        QCOMPARE(window.SlideShow()->currentIndex(), 0);
        QVERIFY(window.acceptDrops());
        QCOMPARE(window.FSMSStep()->parentWidget(), window.Step2Panel());
        QCOMPARE(window.FSMSQueueStep()->parentWidget(), window.Step3Panel());

        // A run locks the step bar and the buttons and keeps the queue step in front.
        Q_EMIT FQueueStep->windowLockChanged(true);
        QVERIFY(!window.StepControl()->isEnabled());
        QVERIFY(!window.cxTabControl1()->isEnabled());
        QCOMPARE(window.SlideShow()->currentIndex(), 2);
        Q_EMIT FQueueStep->windowLockChanged(false);
        QVERIFY(window.StepControl()->isEnabled());
        QVERIFY(window.cxTabControl1()->isEnabled());
        // The cost panel's "change the queue" goes back to the message step.
        Q_EMIT FQueueStep->costPanel->stepRequested(1);
        QCOMPARE(window.SlideShow()->currentIndex(), 1);
    }

    void stepClickShowsSlideAndFramesFindTheWindow()
    {
        const auto w = window({});
        TfrmMain& window = *w;
        DataStepFrame* frame = FDataStep;
        // The frame has two base classes, so its TableWorkspace part has its own address; the cast
        // makes both pointers refer to that part.
        QCOMPARE(&window.workspace(), static_cast<TableWorkspace*>(frame));
        QCOMPARE(frame->Fake.NewTables.size(), 1);
        QCOMPARE(frame->parentWidget(), window.Step1Panel());

        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        StepBar* bar = window.StepControl();
        // Step numbers and slide numbers match: a click on step 2 shows slide 2. showStep() below
        // goes the other way and moves the bar as well.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->stepRect(2).center());
        QCOMPARE(window.SlideShow()->currentIndex(), 2);
        window.showStep(1);
        QCOMPARE(bar->activeStep(), 1);
        QCOMPARE(window.SlideShow()->currentIndex(), 1);
        bar->setEnabled(false);   // as while sending
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->stepRect(0).center());
        // The click on step 0 had no effect, so the slide set by showStep(1) remains.
        QCOMPARE(window.SlideShow()->currentIndex(), 1);
    }

    void closeQuery_data()
    {
        QTest::addColumn<QList<bool>>("unsaved");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QList<int>>("saveResults");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<int>("questions");
        QTest::addColumn<QList<int>>("savedTabs");
        QTest::addRow("nothing-unsaved") << QList<bool>{false, false} << QList<int>{} << QList<int>{} << true << 0
                                         << QList<int>{};
        QTest::addRow("cancel-first-still-asks-second")
            << QList<bool>{true, true} << QList<int>{mrCancel, mrNo} << QList<int>{} << false << 2 << QList<int>{};
        QTest::addRow("yes-then-save-cancelled")
            << QList<bool>{true} << QList<int>{mrYes} << QList<int>{mrCancel} << false << 1 << QList<int>{0};
        QTest::addRow("yes-saved-and-no") << QList<bool>{false, true, true} << QList<int>{mrYes, mrNo}
                                          << QList<int>{mrOk} << true << 2 << QList<int>{1};
        QTest::addRow("no-tabs") << QList<bool>{} << QList<int>{} << QList<int>{} << true << 0 << QList<int>{};
    }

    void closeQuery()
    {
        QFETCH(QList<bool>, unsaved);
        QFETCH(QList<int>, answers);
        QFETCH(QList<int>, saveResults);
        QFETCH(bool, closes);
        QFETCH(int, questions);
        QFETCH(QList<int>, savedTabs);
        const auto w = window({QStringLiteral("x.txt")});
        TfrmMain& window = *w;
        // Set after the window is built, since window() creates a new fake each time.
        FWorkspace->Unsaved = unsaved;
        FWorkspace->SaveResults = saveResults;
        FAnswers = answers;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        bool closedSignal = false;
        connect(&window, &TfrmMain::formClosed, this, [&] { closedSignal = true; });

        QCOMPARE(window.close(), closes);
        // formClosed must be emitted only when the close goes through, not when it is refused.
        QCOMPARE(closedSignal, closes);
        QCOMPARE(window.isVisible(), !closes);
        QCOMPARE(FAsked.size(), questions);
        for (const QString& q : FAsked)
            QCOMPARE(q, QStringLiteral("تغییرات شما هنوز ذخیره نشده اند ، آیا میخواهید تغییرات را ذخیره کنید ؟"));
        QCOMPARE(FWorkspace->Saved, savedTabs);
        // Clean tabs are activated too, because the unsaved check works on the active tab. With
        // two clean tabs the last index is 1; with no tabs it remains -1, the fake's starting
        // value.
        QCOMPARE(FWorkspace->active, int(unsaved.size()) - 1);   // the last tab stays active
    }

    // Closing the window while a cell of the real data step is still being typed in: the value
    // counts as a change, so the unsaved question comes, and Cancel keeps the window and the value.
    void closingPostsTheValueBeingTyped()
    {
        auto* step = new TfrmDataStep;
        FQueueStep = new TfrmSMSQueueStep(FSession, *FLog, {});
        ProgramWindows::openSentLog(*FLog);
        TfrmMain window({QStringLiteral("x.txt")}, MainWindowSteps{*step, *step, *new QWidget, *FQueueStep}, *FLog,
                        FSession, nullptr);
        ProgramWindows::connectSteps(window, *FQueueStep);
        step->newTableClick();
        TframeTable* frame = step->ActiveTable();
        QVERIFY(frame->DataSaved());
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        GridView* grid = frame->TableView();
        frame->focusCell(0, 1);
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_0);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor && grid->isAncestorOf(editor));
        QTest::keyClicks(editor, QStringLiteral("912"));

        FAnswers = {mrCancel};
        QVERIFY(!window.close());
        QCOMPARE(FAsked,
                 QStringList{QStringLiteral("تغییرات شما هنوز ذخیره نشده اند ، آیا میخواهید تغییرات را ذخیره کنید ؟")});
        const DataTable* data = frame->getDataTable();
        QCOMPARE(data->FieldByName(frame->core()->Columns()[1].FieldName)->StringAt(data->recordId(1)),
                 QStringLiteral("0912"));
    }

    // Closing while a send is under way or about to start: the user is told why the window
    // stays open and may stop the send from there; once it has ended the window closes.
    void closeWhileSending_data()
    {
        QTest::addColumn<bool>("inCall");
        QTest::addColumn<bool>("stop");
        QTest::addRow("start wait, stopped") << false << true;
        QTest::addRow("during a call, stopped") << true << true;
        QTest::addRow("during a call, sending goes on") << true << false;
    }
    void closeWhileSending()
    {
        QFETCH(bool, inCall);
        QFETCH(bool, stop);
        // A call that takes 300 ms.
        struct SlowService final : ISendService
        {
            QStringList SendBulkSMS(const QString&, const QString&, const QStringList& numbers, const QString&,
                                    QString&) override
            {
                // The nested event loop keeps timers running during the call, which lets the poll
                // below close the window in the middle of it.
                QEventLoop wait;
                QTimer::singleShot(300, &wait, &QEventLoop::quit);
                wait.exec();
                // One result per number, as many as the engine handed over.
                return QStringList(numbers.size(), QStringLiteral("1"));
            }
        };
        const auto w = window({QStringLiteral("x.txt")}, [] { return std::make_unique<SlowService>(); });
        TfrmMain& window = *w;
        window.show();
        SMSQueue queue;
        for (int i = 0; i < 200; ++i)
            queue.append(QStringLiteral("0912%1").arg(i, 7, 10, QLatin1Char('0')), QStringLiteral("hi"));
        QVERIFY(FQueueStep->handOver(queue, 1));

        const QString closeQuestion = SendJournalTexts::closeWhileSending();
        // The first reply answers the question asked on closing, the second the message that
        // appears when the send ends.
        FAnswers = {stop ? mrYes : mrNo, mrNo};   // then No to saving the rest
        // The user closes the window during the start wait or while a call is under way.
        bool tried = false;
        bool closed = true;
        QTimer poll;
        poll.setInterval(5);
        connect(&poll, &QTimer::timeout, this, [&] {
            // In the in-call rows the poll waits until a call is in flight; in the start-wait row
            // it closes on its first tick.
            if (tried || (inCall && FQueueStep->engine().inFlightCount() == 0))
                return;
            // Set before close(), so that a tick arriving while close() is still running can't try
            // a second time.
            tried = true;
            closed = window.close();
        });
        poll.start();
        QTRY_VERIFY2_WITH_TIMEOUT(tried, qPrintable(FAsked.join(u'|').replace(u'\n', u' ')), 5000);
        poll.stop();
        // Even a Yes to stopping doesn't close the window at once: this attempt is refused, and
        // only the close after the engine is idle succeeds.
        QVERIFY(!closed);
        QVERIFY(window.isVisible());
        QCOMPARE(FAsked.value(0), closeQuestion);
        QTRY_COMPARE_WITH_TIMEOUT(FQueueStep->engine().state(), SendEngine::State::Idle, 10000);
        // Sent messages leave the queue table, so what is missing from the 200 was sent. A stop
        // during the first call leaves 120 rows, which gives 80.
        const int sent = 200 - int(FQueueStep->vtSMSQueue().count());
        if (stop) {
            QCOMPARE(sent, inCall ? 80 : 0);   // the call under way, nothing after it
            QCOMPARE(FAsked.value(1), SMSTexts::msgSaveUnsentToExcel());
        } else {
            QCOMPARE(sent, 200);
            QCOMPARE(FAsked.value(1), SMSTexts::msgAllSent());
        }
        QVERIFY(window.close());
    }
};

// Supplies main() with the application object that widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(tst_MainWindow)
#include "tst_mainwindow.moc"
