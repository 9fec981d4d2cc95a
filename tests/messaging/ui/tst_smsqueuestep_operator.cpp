#include "StepRig.h"

#include "foundation/IniFile.h"
#include "foundation/Settings.h"
#include "messaging/core/SMSTexts.h"
#include "shell/Seams.h"
#include "tables/core/XlsReader.h"
#include "tests/common/OperatorProcess.h"
#include "widgets/CapacityBar.h"
#include "widgets/RoundGauge.h"
#include "widgets/ToggleSwitch.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {
const QString User = QStringLiteral("ali");
const QString Pass = QStringLiteral("secret1234");
const QString Text = QStringLiteral("سلام، Velmora test");
}   // namespace

// A user's send of a few hundred numbers through the two windows against a real operator:
// No to a first stop, Yes to a second one during a call, the rest saved to Excel, then resumed.
// The operator's record of accepted numbers must be the queued list, each number once.
class TestSMSQueueStepOperator final : public QObject
{
    Q_OBJECT

    QTemporaryDir FDir;
    OperatorProcess FOp;
    QStringList FAsked;
    QList<int> FAnswers;

    QStringList accepted(QStringList* texts = nullptr)
    {
        QStringList mobiles;
        for (const QJsonValue& v : FOp.sent(User)) {
            mobiles.append(v.toObject().value(QStringLiteral("mobile")).toString());
            if (texts)
                texts->append(v.toObject().value(QStringLiteral("text")).toString());
        }
        return mobiles;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        setAppDir(FDir.path());
        QVERIFY2(FOp.start(), qPrintable(FOp.lastError()));
        QVERIFY(FOp.setAccount(User, Pass, 100000000));
        // Slow calls, so the user's clicks land while a call is under way.
        QVERIFY(!FOp.setSwitches({{"latency_ms", 400}, {"latency_op", "SendBulkSMS"}}).isEmpty());
        setMessageDlgResponder([this](const QString& text, int, int buttons) {
            FAsked.append(text);
            if (!FAnswers.isEmpty())
                return FAnswers.takeFirst();
            return buttons == mbOKOnly ? int(mrOk) : int(mrNo);
        });
        setFileDialogResponder(
            [this](FileDialogKind, const QString&, const QString&) { return FDir.filePath(QStringLiteral("unsent")); });
    }
    void cleanupTestCase()
    {
        setMessageDlgResponder({});
        setFileDialogResponder({});
        setAppDir({});
    }

    // The number of calls under way at once is a setting of the queue step: kept in the user's
    // settings file, read by the next window, locked while a run sends.
    void callsInFlightSetting()
    {
        {
            StepRig rig({}, FixedCredentials(User, Pass));
            TfrmSMSQueueStep& q = *rig.QueueStep;
            QCOMPARE(q.seCallsInFlight->value(), 1);
            QCOMPARE(q.engine().callsInFlight(), 1);
            q.seCallsInFlight->setValue(3);
            QCOMPARE(q.engine().callsInFlight(), 3);
            QCOMPARE(Ini::readString(settingsPath(), QStringLiteral("Deployment"), QStringLiteral("SendCallsInFlight")),
                     QStringLiteral("3"));
            q.seCallsInFlight->setValue(99);
            QCOMPARE(q.engine().callsInFlight(), SendEngine::MaxCallsInFlight);
        }
        QCOMPARE(Settings().SendCallsInFlight, 8);
        StepRig rig({}, FixedCredentials(User, Pass));
        TfrmSMSQueueStep& q = *rig.QueueStep;
        QCOMPARE(q.seCallsInFlight->value(), 8);
        QCOMPARE(q.engine().callsInFlight(), 8);
        q.seCallsInFlight->setValue(1);
        QCOMPARE(Settings().SendCallsInFlight, 1);
    }

    void sendStopResume()
    {
        StepRig rig({}, FixedCredentials(QStringLiteral(" ali "), Pass));
        rig.Window.show();
        TfrmSMSStep& s = *rig.SMSStep;
        TfrmSMSQueueStep& q = *rig.QueueStep;

        // Mode 1: the range 912000000 .. 912000299 with the "0" prefix, 300 numbers, 4 calls.
        QStringList original;
        for (int i = 0; i < 300; ++i)
            original << QStringLiteral("0%1").arg(912000000 + i);
        s.AdvSmoothStepControl1StepClick(1);
        s.SmoothPopupButtonClick();
        s.SMSText2->setPlainText(Text);
        s.edtFromNum->setText(QStringLiteral("912000000"));
        s.edtToNum->setText(QStringLiteral("912000299"));
        s.cxButton2->click();
        QVERIFY(rig.reviewed());
        QCOMPARE(q.vtSMSQueue().mobiles(), original);
        QVERIFY(!rig.StepControl->isEnabled());

        // The user's clicks on the switch, each while a call is under way: the first is answered
        // No (the run goes on), the second Yes (the run ends after that call).
        bool sawLockedDuringCall = false;
        QString shownDuringCall;
        int clicks = 0;
        QTimer poll;
        poll.setInterval(5);
        connect(&poll, &QTimer::timeout, this, [&] {
            if (q.engine().inFlightCount() == 0)
                return;
            const int call = q.engine().callCount();
            if (clicks == 0 && call == 1) {
                sawLockedDuringCall = !rig.StepControl->isEnabled() && !rig.ButtonFrame->isEnabled();
                shownDuringCall = q.lblMobile->text();
                FAnswers = {mrNo};
                ++clicks;
                QTest::mouseClick(q.EngStatus, Qt::LeftButton);
                // No: the switch is back on at once and the run goes on.
                QVERIFY(q.EngStatus->state());
            } else if (clicks == 1 && call == 2) {
                FAnswers = {mrYes, mrYes};   // stop, then save the rest to Excel
                ++clicks;
                QTest::mouseClick(q.EngStatus, Qt::LeftButton);
                // The stop answers at once: window unlocked while the call is still under way.
                QVERIFY(q.engine().inFlightCount() > 0);
                QVERIFY(rig.StepControl->isEnabled());
                QVERIFY(!q.EngStatus->state());
            }
        });
        poll.start();
        QTRY_VERIFY_WITH_TIMEOUT(clicks == 2 && q.engine().state() == SendEngine::State::Idle, 60000);
        poll.stop();

        QVERIFY(sawLockedDuringCall);
        QCOMPARE(shownDuringCall, original[79]);
        // The call under way at the stop ended afterwards: its speed is not shown.
        QCOMPARE(q.SMSSpeed->value(), 0.0);
        QCOMPARE(rig.Chart, QList<qint64>{300});   // written when the run started
        QCOMPARE(FAsked,
                 (QStringList{SMSTexts::msgConfirmStop(), SMSTexts::msgConfirmStop(), SMSTexts::msgSaveUnsentToExcel(),
                              QStringLiteral("140 سطر در فایل \u2066%1\u2069 ذخیره شد .")
                                  .arg(QDir::toNativeSeparators(FDir.filePath(QStringLiteral("unsent.xls"))))}));
        // The call under way when the stop came was accepted; nothing more was sent.
        QCOMPARE(accepted(), original.mid(0, 160));
        QCOMPARE(q.vtSMSQueue().mobiles(), original.mid(160));
        QCOMPARE(q.engine().callCount(), 2);

        // The unsent rows went to the chosen name with ".xls" appended.
        const QString xls = FDir.filePath(QStringLiteral("unsent.xls"));
        QVERIFY(QFileInfo::exists(xls));
        const Sheet sheet = readXlsFile(xls);
        QCOMPARE(sheet.Headings, (QStringList{"Mobile", "SMS"}));
        QCOMPARE(qsizetype(sheet.Rows.size()), qsizetype(140));
        QCOMPARE(sheet.Rows.front()[0].toString(), original[160]);
        QCOMPARE(sheet.Rows.front()[1].toString(), Text);

        // Resume: the user switches on again; the rest is sent and nothing twice.
        FAsked.clear();
        QTest::mouseClick(q.EngStatus, Qt::LeftButton);
        QVERIFY(q.EngStatus->state());
        QVERIFY(!rig.StepControl->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(q.engine().state(), SendEngine::State::Idle, 60000);
        QCOMPARE(FAsked, QStringList{SMSTexts::msgAllSent()});
        QStringList texts;
        const QStringList got = accepted(&texts);
        QCOMPARE(got, original);
        QCOMPARE(QSet<QString>(got.begin(), got.end()).size(), original.size());
        QCOMPARE(texts.count(Text), texts.size());
        QVERIFY(q.vtSMSQueue().isEmpty());
        QVERIFY(rig.StepControl->isEnabled());
        QVERIFY(rig.ButtonFrame->isEnabled());
        QVERIFY(!q.EngStatus->state());
        QCOMPARE(q.lblMobile->text(), QStringLiteral("XXXXXXXXXX"));
        QCOMPARE(q.moSMS->toPlainText(), QString());
        QCOMPARE(q.SMSProgress->totalCapacity(), 0.0);
        // The log keeps the count queued, not the count sent by the first run.
        QCOMPARE(rig.Log.queryCounts(), QList<qint64>{300});
    }

    // The gauge shows the speed while a run sends, on a dial wide enough for it, and rests at
    // zero on its own range once the run ends, however it ends (a stop: sendStopResume).
    void gaugeRestsAtZeroAfterARun_data()
    {
        QTest::addColumn<QJsonObject>("switches");
        QTest::addColumn<QString>("message");
        QTest::addRow("done") << QJsonObject{} << SMSTexts::msgAllSent();
        QTest::addRow("refused") << QJsonObject{{"force_inout",
                                                 QJsonObject{{"SendBulkSMS", QJsonObject{{"Error", "No credit"}}}}}}
                                 << SMSTexts::msgNoCredit();
        QTest::addRow("failed") << QJsonObject{{"fault_next", 1}, {"fault_op", "SendBulkSMS"}}
                                << SMSTexts::msgConnectionError();
    }

    void gaugeRestsAtZeroAfterARun()
    {
        QFETCH(QJsonObject, switches);
        QFETCH(QString, message);
        // A user of its own: the operator's record of the others' numbers stays theirs.
        const QString user = QStringLiteral("gauge");
        QVERIFY(FOp.setAccount(user, Pass, 100000000));
        QVERIFY(!FOp.setSwitches({{"latency_ms", 0}}).isEmpty());
        if (!switches.isEmpty())
            QVERIFY(!FOp.setSwitches(switches).isEmpty());
        StepRig rig({}, FixedCredentials(user, Pass));
        TfrmSMSStep& s = *rig.SMSStep;
        TfrmSMSQueueStep& q = *rig.QueueStep;
        s.AdvSmoothStepControl1StepClick(1);
        s.SmoothPopupButtonClick();
        s.SMSText2->setPlainText(Text);
        s.edtFromNum->setText(QStringLiteral("913000000"));
        s.edtToNum->setText(QStringLiteral("913000239"));
        double fastest = 0, widest = 0;
        QTimer poll;
        poll.setInterval(1);
        connect(&poll, &QTimer::timeout, this, [&] {
            fastest = std::max(fastest, q.SMSSpeed->value());
            widest = std::max(widest, q.SMSSpeed->maximum());
            QVERIFY(q.SMSSpeed->value() <= q.SMSSpeed->maximum());
        });
        FAsked.clear();
        poll.start();
        s.cxButton2->click();
        QVERIFY(rig.reviewed());
        QTRY_VERIFY_WITH_TIMEOUT(FAsked.contains(message), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(q.engine().state(), SendEngine::State::Idle, 30000);
        poll.stop();
        QCOMPARE(q.SMSSpeed->value(), 0.0);
        QCOMPARE(q.SMSSpeed->maximum(), 200.0);
        if (switches.isEmpty())   // a loopback peer answers in a few milliseconds
            QVERIFY2(fastest > 200 && widest >= fastest,
                     qPrintable(QStringLiteral("%1 on %2").arg(fastest).arg(widest)));
        QVERIFY(!FOp.setSwitches({{"force_inout", QJsonObject{{"SendBulkSMS", QJsonValue()}}}, {"fault_next", 0}})
                     .isEmpty());
    }
};

QTEST_MAIN(TestSMSQueueStepOperator)
#include "tst_smsqueuestep_operator.moc"
