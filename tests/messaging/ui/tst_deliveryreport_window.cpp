// The "گزارش ارسال" window against a real velmora-operator: the runs, the chart and the table of a
// run of 500 with forced failures, the refresh with its stop and a close during it, the export,
// the failed numbers as a new table, and a bad answer left on screen as a hesitating user does.

#include "HesitatingUser.h"
#include "StepRig.h"

#include "account/core/Session.h"
#include "foundation/AppDir.h"
#include "foundation/Settings.h"
#include "messaging/core/SMSTexts.h"
#include "messaging/ui/untDeliveryReport.h"
#include "services/ServiceFactory.h"
#include "shell/Seams.h"
#include "tables/core/DataTable.h"
#include "tables/ui/untDataStep.h"
#include "tables/ui/untTable.h"
#include "tests/common/FixedCredentials.h"
#include "tests/common/OperatorProcess.h"
#include "tests/messaging/core/DeliveryRig.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

const QString User = QStringLiteral("window.user");
const QString Password = QStringLiteral("window pass 1");
// Large enough that a refresh takes several status calls, which gives the stop and close tests
// time to step in.
constexpr int RunSize = 500;

}   // namespace

class TestDeliveryReportWindow final : public QObject
{
    Q_OBJECT

    OperatorProcess FOp;
    QTemporaryDir FDir;
    FixedCredentials FCredentials{User, Password};
    ServiceFactory FServices;
    // Built from the two members above it. Members are initialised in the order they are declared,
    // so this one must stay below them.
    Session FSession{FCredentials, FServices};
    QString FJournalPath;
    qint64 FRun = 0;
    QStringList FNumbers;
    // The numbers the operator is told to report as failed, in the order of the run.
    QStringList FFailed;
    QList<QPair<QString, int>> FMessages;   // (text, kind) of every message box

    // A new window on the same run and journal. The tests declare their data step before the
    // window, so the window is destroyed first.
    std::unique_ptr<TfrmDeliveryReport> window(TfrmDataStep& dataStep)
    {
        return std::make_unique<TfrmDeliveryReport>(FSession, dataStep, FRun, FJournalPath);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(FOp.start(), qPrintable(FOp.lastError()));
        QVERIFY(FOp.setAccount(User, Password, 10000000));
        // The settings come from the running operator, so it has to be started before this, and
        // the service is fetched after it.
        setSettings(FOp.settings());
        FJournalPath = FDir.filePath(QStringLiteral("SendJournal.sqlite"));
        SendJournal journal;
        journal.open(FJournalPath);
        const auto service = FServices.mainService();
        // Sent before the big run, so that the big one is the newest and stands in row 0 of the
        // list.
        DeliveryRig::sendRun(journal, *service, User, Password, DeliveryRig::numbers(3, 9122000000),
                             QStringLiteral("an older run"));
        FNumbers = DeliveryRig::numbers(RunSize);
        FRun = DeliveryRig::sendRun(journal, *service, User, Password, FNumbers,
                                    QStringLiteral("تخفیف ویژه پاییز برای مشتریان ثابت فروشگاه ما تا پایان هفته"));
        // Indexes 5, 25, 45 and so on up to 485: 25 numbers, which leaves 475 to be delivered.
        for (int i = 5; i < RunSize; i += 20)
            FFailed << FNumbers.at(i);
    }

    void init()
    {
        QVERIFY(FOp.reset());
        QJsonObject force;
        for (const QString& n : FFailed)
            force.insert(n, "Failed");
        FOp.setSwitches({{"status_force", force},
                         {"status_fail_share", 0.0},
                         {"status_expire_share", 0.0},
                         {"status_settle", true}});
        FMessages.clear();
        setMessageDlgResponder([this](const QString& text, int kind, int) {
            FMessages.append({text, kind});
            return int(mrOk);
        });
    }
    void cleanup()
    {
        setMessageDlgResponder({});
        setFileDialogResponder({});
    }

    void runOf500()
    {
        TfrmDataStep dataStep;
        const int tabsBefore = dataStep.PageControl->count();
        auto w = window(dataStep);
        QAbstractItemModelTester tester(w->gridStatus->model());
        QCOMPARE(w->lvRuns->rowCount(), 2);
        QCOMPARE(w->currentRun(), FRun);
        QVERIFY(w->lvRuns->item(0, 1)->text().startsWith(QStringLiteral("تخفیف ویژه پاییز")));
        QCOMPARE(w->lvRuns->item(0, 2)->text(), QStringLiteral("500"));
        QCOMPARE(w->chartSlices(), (QList<QPair<QString, qint64>>{{QStringLiteral("بررسی نشده : 500"), 500}}));

        w->btnRefresh->click();
        QVERIFY(!w->isRefreshing());
        QVERIFY(FMessages.isEmpty());
        const qint64 failed = FFailed.size();
        QCOMPARE(w->chartSlices(), (QList<QPair<QString, qint64>>{
                                       {QStringLiteral("رسیده به گوشی : %1").arg(RunSize - failed), RunSize - failed},
                                       {QStringLiteral("نرسیده : %1").arg(failed), failed}}));
        QAbstractItemModel* grid = w->gridStatus->model();
        QCOMPARE(grid->rowCount(), RunSize);
        QCOMPARE(grid->index(5, 0).data().toString(), FNumbers.at(5));
        QCOMPARE(grid->index(5, 1).data().toString(), QStringLiteral("نرسیده"));
        QCOMPARE(grid->index(6, 1).data().toString(), QStringLiteral("رسیده به گوشی"));
        QVERIFY(!grid->index(6, 2).data().toString().isEmpty());

        // The export: a name without extension gets the chosen type's.
        const QString base = FDir.filePath(QStringLiteral("report"));
        setFileDialogResponder([&](FileDialogKind, const QString&, const QString&) { return base; });
        setFileFilterChooser([](const QString&, const QString&) { return QStringLiteral("CSV (*.csv)"); });
        w->btnExport->click();
        setFileFilterChooser({});
        QFile csv(base + QStringLiteral(".csv"));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(csv.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), RunSize + 1);
        QVERIFY(lines.at(6).startsWith(FNumbers.at(5) + QStringLiteral(";نرسیده;")));
        QCOMPARE(FMessages.size(), 1);
        QCOMPARE(FMessages.first().first, QStringLiteral("%1 سطر در فایل \u2066%2\u2069 ذخیره شد .")
                                              .arg(RunSize)
                                              .arg(QDir::toNativeSeparators(base + QStringLiteral(".csv"))));

        // The failed numbers as a new table of the data step, and the window makes way for it.
        QSignalSpy opened(w.get(), &TfrmDeliveryReport::failedTableOpened);
        w->btnFailedTable->click();
        QCOMPARE(opened.count(), 1);
        QCOMPARE(w->result(), int(QDialog::Accepted));
        QCOMPARE(dataStep.PageControl->count(), tabsBefore + 1);
        TframeTable* table = dataStep.ActiveTable();
        DataTable* data = table->getDataTable();
        QCOMPARE(data->RecordCount(), int(failed));
        const TableCore& core = *table->core();
        QCOMPARE(core.columnTitle(core.Columns().at(1).FieldName), QStringLiteral("شماره همراه"));
        data->First();
        QStringList numbers;
        for (int i = 0; i < data->RecordCount(); ++i, data->Next())
            numbers << data->FieldByName(core.Columns().at(1).FieldName)->AsString();
        QCOMPARE(numbers, FFailed);
    }

    // After a run of the queue step, its button opens the report at that run.
    void fromTheQueueStep()
    {
        setAppDir(FDir.path());
        StepRig rig({}, FCredentials);
        TfrmSMSQueueStep& q = *rig.QueueStep;
        QSignalSpy asked(&q, &TfrmSMSQueueStep::deliveryReportRequested);
        SMSQueue queue;
        for (const QString& n : DeliveryRig::numbers(120, 9123000000))
            queue.append(n, QStringLiteral("از مرحله سوم"));
        bool offWhileSending = true;
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            if (q.engine().state() != SendEngine::State::Idle)
                offWhileSending = offWhileSending && !q.btnDeliveryReport->isEnabled();
        });
        poll.start(5);
        QVERIFY(q.handOver(queue, 1));
        QTRY_VERIFY_WITH_TIMEOUT(q.engine().state() == SendEngine::State::Idle && q.engine().lastJournalRun() > 0,
                                 30000);
        poll.stop();
        QVERIFY(offWhileSending);
        QVERIFY(q.btnDeliveryReport->isEnabled());
        q.btnDeliveryReport->click();
        QCOMPARE(asked.count(), 1);
        const qint64 run = asked.first().first().toLongLong();
        QCOMPARE(run, q.engine().lastJournalRun());

        TfrmDataStep dataStep;
        TfrmDeliveryReport w(FSession, dataStep, run);
        QCOMPARE(w.currentRun(), run);
        QCOMPARE(w.report()->rows().size(), 120);
        w.btnRefresh->click();
        QCOMPARE(w.report()->pendingCount(), 0);
        setAppDir({});
    }

    // The window answers between calls; a stop ends the refresh after the call under way.
    void stopDuringRefresh()
    {
        FOp.setSwitches({{"latency_ms", 60}, {"latency_op", "GetSMSStatus"}});
        TfrmDataStep dataStep;
        auto w = window(dataStep);
        w->show();
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(20);
        // The stop comes once the first call has answered, however long that takes on a busy machine.
        QTimer stopper;
        connect(&stopper, &QTimer::timeout, w->btnStop, [&] {
            if (w->ProgressBar->value() <= 0)
                return;
            stopper.stop();
            QVERIFY(w->isRefreshing());
            QVERIFY(!w->btnRefresh->isEnabled());
            QVERIFY(!w->btnExport->isEnabled());
            w->btnRefresh->click();   // a second click does nothing while refreshing
            w->btnStop->click();
        });
        stopper.start(10);
        const QDateTime start = QDateTime::currentDateTimeUtc().addMSecs(-1);
        w->btnRefresh->click();
        QVERIFY(ticks >= 5);
        QVERIFY(!w->isRefreshing());
        QCOMPARE(w->ProgressBar->value(), 0);
        QVERIFY(w->btnRefresh->isEnabled());
        qsizetype checked = 0;
        for (const JournalDelivery& d : w->report()->rows())
            checked += d.Checked >= start;
        QVERIFY2(checked > 0 && checked < RunSize && checked % 80 == 0, qPrintable(QString::number(checked)));
        QVERIFY(FMessages.isEmpty());
    }

    // Closing the window during a refresh stops it; the window closes once the call has returned.
    void closeDuringRefresh()
    {
        FOp.setSwitches({{"latency_ms", 60}, {"latency_op", "GetSMSStatus"}});
        TfrmDataStep dataStep;
        auto w = window(dataStep);
        w->show();
        // Fires inside the click below, about halfway through the slowed refresh.
        QTimer::singleShot(200, w.get(), [&] {
            QVERIFY(!w->close());   // not yet: the call under way comes first
            QVERIFY(w->isVisible());
        });
        w->btnRefresh->click();
        // The refused close is remembered: once the refresh ends, the window is gone without a
        // second close().
        QVERIFY(!w->isVisible());
        QCOMPARE(w->result(), int(QDialog::Rejected));
    }

    // A bad answer shows the connection message, left open a while; no status is spoilt.
    void badAnswer()
    {
        // Takes away the responder init() has set, so that a real message box opens for
        // HesitatingUser to answer.
        setMessageDlgResponder({});
        TfrmDataStep dataStep;
        auto w = window(dataStep);
        w->show();
        // A good refresh first, so that there are settled statuses the bad answer could spoil.
        w->btnRefresh->click();
        const auto before = w->chartSlices();
        // The first number is now due to turn Expired. Had this refresh stored a status for it,
        // the chart would differ from before.
        FOp.setSwitches({{"status_force", QJsonObject{{FNumbers.at(0), "Expired"}}}, {"status_empty_next", 1}});
        // Created before the click, which does not return while the box is open; the user's own
        // timer finds the box and answers it after 1.5 seconds.
        HesitatingUser user([](const QString&) { return HesitatingUser::Answer{mbOK, 1500}; });
        w->btnRefresh->click();
        QCOMPARE(user.Seen, QStringList{SMSTexts::msgConnectionError()});
        QCOMPARE(w->chartSlices(), before);
        QVERIFY(w->btnRefresh->isEnabled());
    }
};

QTEST_MAIN(TestDeliveryReportWindow)
#include "tst_deliveryreport_window.moc"
