// The queue step against a real velmora-operator with the real modal questions left open for
// seconds, as a hesitating user leaves them: the stop question during the start wait, a reply
// that arrives while the question is open, a new queue built while a stopped run is still in
// its call. And the disk under the program folder filling up in the middle of a run.

#include "HesitatingUser.h"
#include "StepRig.h"

#include "foundation/PlatformFiles.h"
#include "messaging/core/SMSTexts.h"
#include "messaging/core/SendServiceSoap.h"
#include "shell/Seams.h"
#include "tables/core/XlsReader.h"
#include "tests/common/OperatorProcess.h"
#include "tests/common/ScratchDisk.h"
#include "widgets/CapacityBar.h"
#include "widgets/ToggleSwitch.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString User = QStringLiteral("ali");
const QString Pass = QStringLiteral("secret1234");
const QString Text = QStringLiteral("Velmora test message");

QStringList Range(qint64 from, int n)
{
    QStringList list;
    for (int i = 0; i < n; ++i)
        list << QStringLiteral("0%1").arg(from + i);
    return list;
}

}   // namespace

class TestSendFaults final : public QObject
{
    Q_OBJECT

    QTemporaryDir FDir;
    OperatorProcess FOp;

    QStringList accepted()
    {
        QStringList mobiles;
        for (const QJsonValue& v : FOp.sent(User))
            mobiles.append(v.toObject().value(QStringLiteral("mobile")).toString());
        return mobiles;
    }
    void latency(int ms) { QVERIFY(!FOp.setSwitches({{"latency_ms", ms}, {"latency_op", "SendBulkSMS"}}).isEmpty()); }
    // Mode 1: a range of n numbers from 0<from>, sent with the step's button.
    static void sendRange(StepRig& rig, qint64 from, int n)
    {
        TfrmSMSStep& s = *rig.SMSStep;
        s.AdvSmoothStepControl1StepClick(1);
        s.SMSText2->setPlainText(Text);
        s.edtFromNum->setText(QString::number(from));
        s.edtToNum->setText(QString::number(from + n - 1));
        s.cxButton2->click();
        QVERIFY(rig.reviewed());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        setAppDir(FDir.path());
        setMessageDlgResponder({});   // the real dialogs throughout
        setFileDialogResponder(
            [this](FileDialogKind, const QString&, const QString&) { return FDir.filePath(QStringLiteral("unsent")); });
    }
    void init()
    {
        QVERIFY2(FOp.start(), qPrintable(FOp.lastError()));
        QVERIFY(FOp.setAccount(User, Pass, 100000000));
        QFile::remove(SentLog::defaultPath());
    }
    void cleanupTestCase()
    {
        setFileDialogResponder({});
        setAppDir({});
    }

    // The switch is put off within the one-second start wait; the question stays open for
    // 2.5 s while the start timer comes due. Yes sends nothing at all and leaves nothing behind
    // (a later send goes out whole); No starts the run once answered.
    void stopQuestionDuringStartWait_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::addRow("yes") << true;
        QTest::addRow("no") << false;
    }
    void stopQuestionDuringStartWait()
    {
        QFETCH(bool, yes);
        latency(300);
        StepRig rig({}, FixedCredentials(User, Pass));
        rig.Window.show();
        TfrmSMSQueueStep& q = *rig.QueueStep;
        const QStringList first = Range(912000000, 200);

        int callsWhenAnswered = -1;
        SendEngine::State stateWhenAnswered = SendEngine::State::Idle;
        HesitatingUser user([&](const QString& text) {
            if (text == SMSTexts::msgConfirmStop())
                return HesitatingUser::Answer{yes ? mbYes : mbNo, 2500};
            if (text == SMSTexts::msgSaveUnsentToExcel())
                return HesitatingUser::Answer{mbNo, 1500};
            return HesitatingUser::Answer{mbOK, 200};
        });
        user.BeforeAnswer = [&](const QString& text) {
            if (text == SMSTexts::msgConfirmStop()) {
                callsWhenAnswered = q.engine().callCount();
                stateWhenAnswered = q.engine().state();
            }
        };

        sendRange(rig, 912000000, 200);
        QVERIFY(q.Timer->isActive());
        QTest::mouseClick(q.EngStatus, Qt::LeftButton);   // returns once the question is answered
        QCOMPARE(callsWhenAnswered, 0);
        QCOMPARE(stateWhenAnswered, SendEngine::State::StartRequested);

        if (yes) {
            QTRY_COMPARE_WITH_TIMEOUT(user.Seen.size(), 2, 5000);
            QCOMPARE(user.Seen, (QStringList{SMSTexts::msgConfirmStop(), SMSTexts::msgSaveUnsentToExcel()}));
            QTest::qWait(1500);   // a late start would show itself now
            QCOMPARE(q.engine().callCount(), 0);
            QCOMPARE(q.engine().state(), SendEngine::State::Idle);
            QVERIFY(!q.EngStatus->state());
            QVERIFY(rig.StepControl->isEnabled());
            QVERIFY(accepted().isEmpty());
            QCOMPARE(rig.Log.rowCount(), 0);   // no run, no log row, no chart point
            QVERIFY(rig.Chart.isEmpty());

            // Nothing outlives the stopped start: the next send goes out whole.
            user.Seen.clear();
            sendRange(rig, 913000000, 100);
            QTRY_COMPARE_WITH_TIMEOUT(user.Seen, QStringList{SMSTexts::msgAllSent()}, 30000);
            QTRY_COMPARE_WITH_TIMEOUT(q.engine().state(), SendEngine::State::Idle, 5000);
            QCOMPARE(accepted(), Range(913000000, 100));
            QCOMPARE(rig.Log.queryCounts(), QList<qint64>{100});
            QVERIFY(rig.StepControl->isEnabled());
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(user.Seen, (QStringList{SMSTexts::msgConfirmStop(), SMSTexts::msgAllSent()}),
                                      30000);
            QTRY_COMPARE_WITH_TIMEOUT(q.engine().state(), SendEngine::State::Idle, 5000);
            QCOMPARE(accepted(), first);
            QCOMPARE(rig.Log.queryCounts(), QList<qint64>{200});
        }
    }

    // The replies to the calls under way (one, or four at once) arrive while the stop question is
    // open for 3 s, longer than the receive time-out of 1.5 s: the calls are accepted, never
    // reported as time-outs, their batches are not queued again, and no call starts while the
    // question is open.
    void replyWhileQuestionOpen_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<int>("inFlight");
        QTest::addRow("yes") << true << 1;
        QTest::addRow("no") << false << 1;
        QTest::addRow("yes-4-in-flight") << true << 4;
        QTest::addRow("no-4-in-flight") << false << 4;
    }
    void replyWhileQuestionOpen()
    {
        QFETCH(bool, yes);
        QFETCH(int, inFlight);
        latency(600);
        StepRig rig(mainServiceSender(ServiceFactory(1500), true), FixedCredentials(User, Pass));
        rig.Window.show();
        TfrmSMSQueueStep& q = *rig.QueueStep;
        q.engine().setCallsInFlight(inFlight);
        const QStringList numbers = Range(912000000, inFlight == 1 ? 200 : 480);
        int callsWhenAnswered = -1;
        HesitatingUser user([&](const QString& text) {
            if (text == SMSTexts::msgConfirmStop())
                return HesitatingUser::Answer{yes ? mbYes : mbNo, 3000};
            if (text == SMSTexts::msgSaveUnsentToExcel())
                return HesitatingUser::Answer{mbNo, 1500};
            return HesitatingUser::Answer{mbOK, 200};
        });
        user.BeforeAnswer = [&](const QString& text) {
            if (text == SMSTexts::msgConfirmStop())
                callsWhenAnswered = q.engine().callCount();
        };
        sendRange(rig, 912000000, int(numbers.size()));

        bool clicked = false;
        QTimer poll;
        poll.setInterval(5);
        connect(&poll, &QTimer::timeout, this, [&] {
            if (clicked || q.engine().inFlightCount() < 80 * inFlight)
                return;
            clicked = true;
            QTest::mouseClick(q.EngStatus, Qt::LeftButton);
        });
        poll.start();
        QTRY_VERIFY_WITH_TIMEOUT(clicked && q.engine().state() == SendEngine::State::Idle && !user.Seen.isEmpty()
                                     && !QApplication::activeModalWidget(),
                                 60000);
        poll.stop();
        QCOMPARE(callsWhenAnswered, inFlight);
        QVERIFY(!user.Seen.contains(SMSTexts::msgConnectionError()));
        QVERIFY(q.engine().uncertainRows().isEmpty());
        QStringList took = accepted();
        if (inFlight > 1)
            took.sort();   // calls under way at once reach the operator in any order
        if (yes) {
            QCOMPARE(user.Seen, (QStringList{SMSTexts::msgConfirmStop(), SMSTexts::msgSaveUnsentToExcel()}));
            QCOMPARE(took, numbers.mid(0, 80 * inFlight));
            QCOMPARE(q.vtSMSQueue().mobiles(), numbers.mid(80 * inFlight));
        } else {
            QCOMPARE(user.Seen, (QStringList{SMSTexts::msgConfirmStop(), SMSTexts::msgAllSent()}));
            QCOMPARE(took, numbers);
        }
    }

    // A stop is confirmed during a slow call and, while that call is still under way, the user
    // builds and sends a new queue. The old call's outcome comes first (its failure shown), then
    // the offer to save the old run's unsent rows, then the new queue goes out.
    void newQueueWhileStopping_data()
    {
        QTest::addColumn<bool>("oldCallFails");
        QTest::addRow("old-call-accepted") << false;
        QTest::addRow("old-call-fails") << true;
    }
    void newQueueWhileStopping()
    {
        QFETCH(bool, oldCallFails);
        latency(3000);
        if (oldCallFails)
            QVERIFY(!FOp.setSwitches({{"fault_next", 1}, {"fault_op", "SendBulkSMS"}}).isEmpty());
        QFile::remove(FDir.filePath(QStringLiteral("unsent.xls")));
        StepRig rig({}, FixedCredentials(User, Pass));
        rig.Window.show();
        TfrmSMSQueueStep& q = *rig.QueueStep;
        const QStringList oldRows = Range(912000000, 100);
        const QStringList newRows = Range(915000000, 3);
        HesitatingUser user([&](const QString& text) {
            if (text == SMSTexts::msgConfirmStop())
                return HesitatingUser::Answer{mbYes, 1500};
            if (text == SMSTexts::msgSaveUnsentToExcel())
                return HesitatingUser::Answer{mbYes, 1500};
            return HesitatingUser::Answer{mbOK, 300};
        });
        sendRange(rig, 912000000, 100);

        bool rebuilt = false;
        QTimer poll;
        poll.setInterval(5);
        connect(&poll, &QTimer::timeout, this, [&] {
            if (rebuilt || q.engine().inFlightCount() == 0)
                return;
            rebuilt = true;
            QTest::mouseClick(q.EngStatus, Qt::LeftButton);   // Yes after 1.5 s; the call goes on
            QCOMPARE(q.engine().state(), SendEngine::State::Stopping);
            QVERIFY(rig.StepControl->isEnabled());
            sendRange(rig, 915000000, 3);
        });
        poll.start();
        QTRY_VERIFY_WITH_TIMEOUT(rebuilt && q.engine().state() == SendEngine::State::Idle
                                     && user.Seen.contains(SMSTexts::msgAllSent()),
                                 60000);
        poll.stop();

        const QStringList oldLeft = oldCallFails ? oldRows : oldRows.mid(80);
        QStringList expected{SMSTexts::msgConfirmStop()};
        if (oldCallFails)
            expected << SMSTexts::msgConnectionError();
        expected << SMSTexts::msgSaveUnsentToExcel()
                 << QStringLiteral("%1 سطر در فایل \u2066%2\u2069 ذخیره شد .")
                        .arg(oldLeft.size())
                        .arg(QDir::toNativeSeparators(FDir.filePath(QStringLiteral("unsent.xls"))))
                 << SMSTexts::msgAllSent();
        QCOMPARE(user.Seen, expected);
        const Sheet sheet = readXlsFile(FDir.filePath(QStringLiteral("unsent.xls")));
        QStringList saved;
        for (const auto& row : sheet.Rows)
            saved << row[0].toString();
        QCOMPARE(saved, oldLeft);
        QCOMPARE(accepted(), (oldCallFails ? QStringList{} : oldRows.mid(0, 80)) + newRows);
        QVERIFY(q.vtSMSQueue().isEmpty());
        QCOMPARE(rig.Log.queryCounts(), (QList<qint64>{3, 100}));
    }

    // The disk under the program folder fills up while 4 calls are under way: the window says
    // in Persian that the journal failed, naming the run, and starts no further call; once
    // there is room again, switching the engine on goes on with the same run, and the operator
    // has every number once.
    void journalDiskFull()
    {
#ifdef Q_OS_WIN
        QSKIP("mounts a small tmpfs as the program folder, which only Linux has");
#else
        if (!runningAsSuperUser())
            QSKIP("needs root: mounts a small tmpfs as the program folder");
#endif
        ScratchDisk disk;
        QVERIFY(disk.mountTmpfs(8 << 20));
        setAppDir(disk.path());
        const auto back = qScopeGuard([this] {
            setMessageDlgResponder({});
            setAppDir(FDir.path());
        });
        QStringList said;
        setMessageDlgResponder([&said](const QString& text, int, int buttons) {
            said << text;
            return buttons == mbOKOnly ? mrOk : mrNo;
        });
        latency(60);
        const qint64 from = 916000000;
        const int rows = 2000;
        {
            StepRig rig({}, FixedCredentials(User, Pass));
            rig.Window.show();
            TfrmSMSQueueStep& q = *rig.QueueStep;
            q.seCallsInFlight->setValue(4);
            sendRange(rig, from, rows);
            // The run goes on inside the start timer's event: watched from a timer of its own.
            bool filled = false;
            QTimer poll;
            poll.setInterval(5);
            connect(&poll, &QTimer::timeout, this, [&] {
                if (!filled && q.SMSProgress->itemValue() >= 400)
                    filled = disk.fill();
            });
            poll.start();
            QTRY_VERIFY_WITH_TIMEOUT(filled && q.engine().state() == SendEngine::State::Idle, 30000);
            poll.stop();
            const qint64 run = q.engine().lastJournalRun();
            QVERIFY(run > 0);
            QVERIFY2(!said.isEmpty() && said.first().startsWith(SMSTexts::msgJournalStopped(run, 0).left(40)),
                     qPrintable(said.join(u'\n')));
            QVERIFY(said.first().contains(QStringLiteral("ارسال شماره %1 ").arg(run)));
            QVERIFY(!q.EngStatus->state());
            QVERIFY(rig.StepControl->isEnabled());
            const qsizetype left = q.vtSMSQueue().count();
            QVERIFY(left > 0 && left < rows);
            QVERIFY(q.engine().uncertainRows().isEmpty());

            said.clear();
            QVERIFY(disk.unfill());
            QTest::mouseClick(q.EngStatus, Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(said.contains(SMSTexts::msgAllSent()), 60000);
            QCOMPARE(q.engine().lastJournalRun(), run);
            QVERIFY(q.vtSMSQueue().isEmpty());
        }
        QHash<QString, int> times;
        for (const QString& m : accepted())
            ++times[m];
        QCOMPARE(times.size(), rows);
        for (const QString& m : Range(from, rows))
            QVERIFY2(times.value(m) == 1, qPrintable(m));
    }
};

QTEST_MAIN(TestSendFaults)
#include "tst_sendfaults.moc"
