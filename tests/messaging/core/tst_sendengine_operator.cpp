#include "EngineFakes.h"

#include "messaging/core/SMSTexts.h"
#include "messaging/core/SendEngine.h"
#include "messaging/core/SendServiceSoap.h"
#include "tests/common/OperatorProcess.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>

namespace {

const QString User = QStringLiteral("ali");
const QString Pass = QStringLiteral("secret1234");
const QString Text = QStringLiteral("Velmora test message");  // one Latin part: 100 credits a number

QStringList Numbers(int n)
{
    QStringList list;
    for (int i = 0; i < n; ++i)
        list.append(QStringLiteral("0912%1").arg(i, 7, 10, QLatin1Char('0')));
    return list;
}

} // namespace

// The engine against a real velmora-operator on loopback: after every scenario the operator's
// own record of accepted numbers followed by the queue is the list the user queued.
class TestSendEngineOperator final : public QObject
{
    Q_OBJECT

    OperatorProcess FOp;

    struct Rig
    {
        FakeHost Host;
        SendEngine engine;
        QStringList Original;

        explicit Rig(int receiveTimeoutMs = 10000)
            : engine(Host, mainServiceSender(ServiceFactory(receiveTimeoutMs), true))
        {
            Host.User = QStringLiteral(" ali ");
            Host.Pass = Pass;
            Host.ExportAnswer = false;
            Host.OnProcessEvents = [] { QCoreApplication::processEvents(); };
        }
        void fill(int n, int sendType = 1)
        {
            Original = Numbers(n);
            engine.queue().clear();
            for (int i = 0; i < n; ++i)
                engine.queue().append(Original[i], sendType == 1 ? Text : Text + QString::number(i));
            engine.setSendType(sendType);
        }
        void start()
        {
            Host.userSwitch(engine, true);
            Host.runTimers(engine);
        }
    };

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
    int sendCalls()
    {
        int n = 0;
        for (const QJsonValue& v : FOp.requests())
            n += v.toObject().value(QStringLiteral("body")).toString().contains(QLatin1String("SendBulkSMS>"));
        return n;
    }
    // The operator's record, the rows held apart after a dropped connection (which the operator
    // never took) and the queue are the list queued, in order.
    void checkIntact(const Rig& rig)
    {
        QStringList uncertain;
        for (const SMSQueueRow& r : rig.engine.uncertainRows())
            uncertain << r.Mobile;
        QCOMPARE(accepted() + uncertain + rig.engine.queue().mobiles(), rig.Original);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(FOp.start(), qPrintable(FOp.lastError()));
    }
    void init()
    {
        QVERIFY(FOp.reset());
        // A fresh account name per test keeps the record of accepted numbers apart.
        QVERIFY(FOp.setAccount(User, Pass, 1000000));
    }
    void cleanup()
    {
        // Forget what this test sent: the next test counts from a clean record.
        FOp.stop();
        QVERIFY2(FOp.start(), qPrintable(FOp.lastError()));
    }

    void batches_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("calls");
        QTest::addRow("empty") << 0 << 0;
        QTest::addRow("81") << 81 << 2;
        QTest::addRow("160") << 160 << 2;
    }
    void batches()
    {
        QFETCH(int, rows);
        QFETCH(int, calls);
        Rig rig;
        rig.fill(rows);
        rig.start();
        QCOMPARE(rig.Host.Messages.size(), 1);
        QCOMPARE(rig.Host.Messages[0].Text, SMSTexts::msgAllSent());
        QCOMPARE(accepted(), rig.Original);
        QCOMPARE(sendCalls(), calls);
        QVERIFY(rig.engine.queue().isEmpty());
    }

    void noCreditOnSecondBatch()
    {
        QVERIFY(FOp.setAccount(User, Pass, 80 * 100));
        Rig rig;
        rig.fill(200);
        rig.start();
        QCOMPARE(rig.Host.Messages.constLast().Text, SMSTexts::msgNoCredit());
        QCOMPARE(accepted(), rig.Original.mid(0, 80));
        QCOMPARE(rig.engine.queue().mobiles(), rig.Original.mid(80));
        QCOMPARE(rig.Host.Questions, QStringList{SMSTexts::msgSaveUnsentToExcel()});

        // Charged again, the account takes the rest on the next run.
        QVERIFY(FOp.setAccount(User, Pass, 1000000));
        rig.start();
        QCOMPARE(accepted(), rig.Original);
        QVERIFY(rig.engine.queue().isEmpty());
    }

    void disabledAccount()
    {
        QVERIFY(FOp.setAccount(User, Pass, 1000000, false));
        Rig rig;
        rig.fill(100);
        rig.start();
        QCOMPARE(rig.Host.Messages.constLast().Text, SMSTexts::msgAccountDisabled());
        QCOMPARE(rig.engine.queue().count(), 100);
        checkIntact(rig);
    }

    // A failure of the second call. When its request went out and no answer came back, the
    // batch is uncertain: held apart, not sent again on a plain resume. Otherwise it is unsent.
    void failureMidRun_data()
    {
        QTest::addColumn<QString>("switchName");
        QTest::addColumn<bool>("uncertain");
        QTest::addRow("soap-fault") << "fault" << false;
        QTest::addRow("dropped-connection") << "drop" << true;
        QTest::addRow("http-error") << "http_error" << false;
        QTest::addRow("garbage-reply") << "garbage" << true;
    }
    void failureMidRun()
    {
        QFETCH(QString, switchName);
        QFETCH(bool, uncertain);
        Rig rig;
        rig.fill(200);
        int events = 0;
        rig.Host.OnProcessEvents = [&] {
            QCoreApplication::processEvents();
            if (++events == 3)  // just before the second call
                FOp.setSwitches({{switchName + QStringLiteral("_next"), 1},
                                 {switchName + QStringLiteral("_op"), QStringLiteral("SendBulkSMS")}});
        };
        rig.start();
        QVERIFY(rig.Host.Messages.constLast().Text.startsWith(SMSTexts::msgConnectionError()));
        QCOMPARE(rig.engine.queue().mobiles(), rig.Original.mid(uncertain ? 160 : 80));
        QCOMPARE(rig.engine.uncertainRows().size(), uncertain ? 80 : 0);

        rig.Host.OnProcessEvents = [] { QCoreApplication::processEvents(); };
        rig.start();
        if (uncertain)   // kept aside: the operator did not take them and they were not sent again
            QCOMPARE(accepted(), rig.Original.mid(0, 80) + rig.Original.mid(160));
        else
            QCOMPARE(accepted(), rig.Original);
    }

    // The operator takes the second batch but its answer comes after the receive time-out, or
    // the operator is killed while the call is under way: the batch is uncertain. A plain resume
    // sends the rest once; sending the uncertain batch again is the user's word, and only it
    // can then appear twice.
    void noAnswerAfterTheRequestWentOut_data()
    {
        QTest::addColumn<bool>("killOperator");
        QTest::addColumn<bool>("resend");
        QTest::addRow("time-out, kept aside") << false << false;
        QTest::addRow("time-out, sent again") << false << true;
        QTest::addRow("operator killed, sent again") << true << true;
    }
    void noAnswerAfterTheRequestWentOut()
    {
        QFETCH(bool, killOperator);
        QFETCH(bool, resend);
        Rig rig(1000);
        rig.fill(200);
        int events = 0;
        rig.Host.OnProcessEvents = [&] {
            QCoreApplication::processEvents();
            if (++events != 3)
                return;
            FOp.setSwitches({{"latency_ms", 1500}, {"latency_op", "SendBulkSMS"}});
            if (killOperator)
                QTimer::singleShot(300, [&] { FOp.kill(); });
        };
        rig.start();
        QVERIFY(rig.Host.Messages.constLast().Text.startsWith(SMSTexts::msgConnectionError()));
        QVERIFY(rig.Host.Messages.constLast().Text.endsWith(SMSTexts::msgUncertainRows(80)));
        if (killOperator)
            QVERIFY2(FOp.restart({}, true), qPrintable(FOp.lastError()));
        FOp.setSwitches({{"latency_ms", 0}});
        const QStringList batch = rig.Original.mid(80, 80);
        const QStringList took = accepted();
        QCOMPARE(took, rig.Original.mid(0, 160));   // the operator had taken the batch
        QCOMPARE(rig.engine.queue().mobiles(), rig.Original.mid(160));
        QCOMPARE(rig.engine.uncertainRows().size(), 80);

        rig.Host.OnProcessEvents = [] { QCoreApplication::processEvents(); };
        rig.Host.UncertainAnswer = resend ? UncertainChoice::Resend : UncertainChoice::Keep;
        rig.start();
        QCOMPARE(accepted(), took + (resend ? batch : QStringList{}) + rig.Original.mid(160));
    }

    void stopDuringSlowCall_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::addRow("yes-then-resume") << true;
        QTest::addRow("no-goes-on") << false;
    }
    void stopDuringSlowCall()
    {
        QFETCH(bool, confirm);
        FOp.setSwitches({{QStringLiteral("latency_ms"), 400}, {QStringLiteral("latency_op"), QStringLiteral("SendBulkSMS")}});
        Rig rig;
        rig.fill(200);
        rig.Host.StopAnswer = confirm;
        bool stopAsked = false;
        int events = 0;
        rig.Host.OnProcessEvents = [&] {
            QCoreApplication::processEvents();
            if (++events == 1) {
                // The user flips the switch while the first call waits for its answer.
                QTimer::singleShot(100, [&] {
                    QCOMPARE(rig.engine.inFlightCount(), 80);
                    rig.Host.userSwitch(rig.engine, false);
                    stopAsked = true;
                });
            }
        };
        rig.start();
        QVERIFY(stopAsked);
        QCOMPARE(rig.Host.Questions.first(), SMSTexts::msgConfirmStop());
        if (!confirm) {
            QCOMPARE(rig.Host.Messages.constLast().Text, SMSTexts::msgAllSent());
            QCOMPARE(accepted(), rig.Original);
            return;
        }
        // The call under way was accepted; nothing after it.
        QCOMPARE(sendCalls(), 1);
        QCOMPARE(rig.engine.queue().mobiles(), rig.Original.mid(80));
        checkIntact(rig);

        rig.Host.OnProcessEvents = [] { QCoreApplication::processEvents(); };
        rig.start();
        QCOMPARE(accepted(), rig.Original);
        QCOMPARE(sendCalls(), 3);
    }

    void sendType2()
    {
        Rig rig;
        rig.fill(3, 2);
        rig.start();
        QStringList texts;
        QCOMPARE(accepted(&texts), rig.Original);
        QCOMPARE(texts, (QStringList{Text + "0", Text + "1", Text + "2"}));
        QCOMPARE(sendCalls(), 3);
    }

    // Faults, drops, refusals and the user's stops at random, runs resumed (the rows of a dropped
    // call sent again on the user's word) until the queue is empty: the operator's record then
    // holds every number exactly once, in queue order.
    void randomisedAgainstOperator()
    {
        QRandomGenerator gen(20111016);
        Rig rig;
        rig.fill(900);
        int events = 0;
        rig.Host.OnProcessEvents = [&] {
            QCoreApplication::processEvents();
            if (++events % 2 == 0)
                return;  // only before a call
            const int r = int(gen.bounded(100));
            if (r < 10)
                FOp.setSwitches({{QStringLiteral("fault_next"), 1}, {QStringLiteral("fault_op"), QStringLiteral("SendBulkSMS")}});
            else if (r < 20)
                FOp.setSwitches({{QStringLiteral("drop_next"), 1}, {QStringLiteral("drop_op"), QStringLiteral("SendBulkSMS")}});
            else if (r < 25)
                FOp.setAccountFields({{QStringLiteral("user"), User}, {QStringLiteral("active"), false}});
            else if (r < 35)
                rig.Host.userSwitch(rig.engine, false);
        };
        rig.Host.StopAnswer = true;
        rig.Host.UncertainAnswer = UncertainChoice::Resend;
        int runs = 0;
        while ((!rig.engine.queue().isEmpty() || !rig.engine.uncertainRows().isEmpty()) && runs < 200) {
            ++runs;
            FOp.setAccountFields({{QStringLiteral("user"), User}, {QStringLiteral("active"), true}});
            rig.start();
            QCOMPARE(rig.engine.state(), SendEngine::State::Idle);
            checkIntact(rig);
        }
        QVERIFY(rig.engine.queue().isEmpty());
        QVERIFY(rig.engine.uncertainRows().isEmpty());
        QCOMPARE(accepted(), rig.Original);
        QVERIFY(runs > 1);
    }
};

QTEST_GUILESS_MAIN(TestSendEngineOperator)
#include "tst_sendengine_operator.moc"
