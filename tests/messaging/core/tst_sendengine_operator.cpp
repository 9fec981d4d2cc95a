#include "EngineFakes.h"

#include "messaging/core/SMSTexts.h"
#include "messaging/core/SendEngine.h"
#include "messaging/core/SendServiceSoap.h"
#include "tests/common/OperatorProcess.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>
#include <QTimer>

namespace {

const QString User = QStringLiteral("ali");
const QString Pass = QStringLiteral("secret1234");
const QString Text = QStringLiteral("Velmora test message");   // one Latin part: 100 credits a number

QStringList Numbers(int n)
{
    QStringList list;
    for (int i = 0; i < n; ++i)
        list.append(QStringLiteral("0912%1").arg(i, 7, 10, QLatin1Char('0')));
    return list;
}

}   // namespace

// The engine against a real velmora-operator on loopback, every scenario with one call at a
// time and with four calls under way at once: after every scenario the operator's own record of
// accepted numbers, the rows held apart and the queue are the list the user queued, each number
// once. With one call at a time that is also their order; with several, calls may reach the
// operator in any order, so its record is compared as a set while the queue keeps its order.
class TestSendEngineOperator final : public QObject
{
    Q_OBJECT

    OperatorProcess FOp;
    int FInFlight = 1;

    struct Rig
    {
        FakeHost Host;
        SendEngine engine;
        QStringList Original;

        explicit Rig(int inFlight, int receiveTimeoutMs = 10000)
            : engine(Host, mainServiceSender(ServiceFactory(receiveTimeoutMs), true))
        {
            Host.User = QStringLiteral(" ali ");
            Host.Pass = Pass;
            Host.ExportAnswer = false;
            Host.OnProcessEvents = [] { QCoreApplication::processEvents(); };
            Host.follow(engine);
            engine.setCallsInFlight(inFlight);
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
    static QStringList uncertainOf(const Rig& rig)
    {
        QStringList uncertain;
        for (const SMSQueueRow& r : rig.engine.uncertainRows())
            uncertain << r.Mobile;
        return uncertain;
    }
    static QStringList sorted(QStringList list)
    {
        list.sort();
        return list;
    }
    // The rows of all that are in part, in the order of all.
    static QStringList inOrder(const QStringList& all, const QStringList& part)
    {
        const QSet<QString> in(part.begin(), part.end());
        QStringList result;
        for (const QString& m : all)
            if (in.contains(m))
                result << m;
        return result;
    }
    // What the operator took: in queue order with one call at a time, else each number once.
    void compareAccepted(const QStringList& expected)
    {
        if (FInFlight == 1) {
            QCOMPARE(accepted(), expected);
        } else {
            QCOMPARE(sorted(accepted()), sorted(expected));
        }
    }
    // The operator's record, the rows held apart after a dropped connection (which the operator
    // never took) and the queue are the list queued: in order with one call at a time; with
    // several, each number once and the rows held apart and the queue each in queue order.
    void checkIntact(const Rig& rig)
    {
        const QStringList uncertain = uncertainOf(rig);
        const QStringList queue = rig.engine.queue().mobiles();
        if (FInFlight == 1) {
            QCOMPARE(accepted() + uncertain + queue, rig.Original);
            return;
        }
        QCOMPARE(sorted(accepted() + uncertain + queue), sorted(rig.Original));
        QCOMPARE(uncertain, inOrder(rig.Original, uncertain));
        QCOMPARE(queue, inOrder(rig.Original, queue));
    }

private slots:
    void initTestCase_data()
    {
        QTest::addColumn<int>("inFlight");
        QTest::addRow("1-in-flight") << 1;
        QTest::addRow("4-in-flight") << 4;
    }
    void initTestCase() { QVERIFY2(FOp.start(), qPrintable(FOp.lastError())); }
    void init()
    {
        QFETCH_GLOBAL(int, inFlight);
        FInFlight = inFlight;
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
        Rig rig(FInFlight);
        rig.fill(rows);
        rig.start();
        QCOMPARE(rig.Host.Messages.size(), 1);
        QCOMPARE(rig.Host.Messages[0].Text, SMSTexts::msgAllSent());
        compareAccepted(rig.Original);
        QCOMPARE(sendCalls(), calls);
        QVERIFY(rig.engine.queue().isEmpty());
    }

    // Credit for one batch: the operator takes the first batch (with several calls under way,
    // whichever call reached it first) and refuses the rest, which stay queued in order.
    void noCreditOnSecondBatch()
    {
        QVERIFY(FOp.setAccount(User, Pass, 80 * 100));
        Rig rig(FInFlight);
        rig.fill(200);
        rig.start();
        QCOMPARE(rig.Host.Messages.constLast().Text, SMSTexts::msgNoCredit());
        if (FInFlight == 1) {
            QCOMPARE(accepted(), rig.Original.mid(0, 80));
            QCOMPARE(rig.engine.queue().mobiles(), rig.Original.mid(80));
        } else {
            // The batches are 80, 80 and 40: the first to arrive is taken, the rest refused.
            const qsizetype took = accepted().size();
            QVERIFY2(took == 80 || took == 40, qPrintable(QString::number(took)));
            QCOMPARE(rig.engine.queue().count(), 200 - took);
        }
        QVERIFY(rig.engine.uncertainRows().isEmpty());
        checkIntact(rig);
        QCOMPARE(rig.Host.Questions, QStringList{SMSTexts::msgSaveUnsentToExcel()});

        // Charged again, the account takes the rest on the next run.
        QVERIFY(FOp.setAccount(User, Pass, 1000000));
        rig.start();
        compareAccepted(rig.Original);
        QVERIFY(rig.engine.queue().isEmpty());
    }

    void disabledAccount()
    {
        QVERIFY(FOp.setAccount(User, Pass, 1000000, false));
        Rig rig(FInFlight);
        rig.fill(100);
        rig.start();
        QCOMPARE(rig.Host.Messages.constLast().Text, SMSTexts::msgAccountDisabled());
        QCOMPARE(rig.engine.queue().count(), 100);
        checkIntact(rig);
    }

    // A failure of a call after the first. When its request went out and no answer came back,
    // the batch is uncertain: held apart, not sent again on a plain resume. Otherwise it is
    // unsent. With several calls under way the failure hits whichever call reaches the operator
    // next; the calls beside it are accounted as they end.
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
        Rig rig(FInFlight);
        rig.fill(200);
        int events = 0;
        rig.Host.OnProcessEvents = [&] {
            QCoreApplication::processEvents();
            if (++events == 3)   // one call ended (one at a time), or before the third call
                FOp.setSwitches({{switchName + QStringLiteral("_next"), 1},
                                 {switchName + QStringLiteral("_op"), QStringLiteral("SendBulkSMS")}});
        };
        rig.start();
        QVERIFY(rig.Host.Messages.constLast().Text.startsWith(SMSTexts::msgConnectionError()));
        checkIntact(rig);
        const QStringList keptAside = uncertainOf(rig);
        QCOMPARE(keptAside.isEmpty(), !uncertain);
        if (FInFlight == 1) {
            QCOMPARE(rig.engine.queue().mobiles(), rig.Original.mid(uncertain ? 160 : 80));
            QCOMPARE(keptAside.size(), uncertain ? 80 : 0);
        } else {
            QVERIFY(!uncertain || keptAside.size() == 80 || keptAside.size() == 40);
            QVERIFY(uncertain || !rig.engine.queue().isEmpty());
        }

        rig.Host.OnProcessEvents = [] { QCoreApplication::processEvents(); };
        rig.start();
        // Kept aside: the operator did not take them and they were not sent again.
        QStringList expected = rig.Original;
        for (const QString& m : keptAside)
            expected.removeOne(m);
        compareAccepted(expected);
    }

    // The operator takes a batch but its answer comes after the receive time-out, or the
    // operator is killed while the call is under way: the batch is uncertain. A plain resume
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
        Rig rig(FInFlight, 1000);
        rig.fill(FInFlight == 1 ? 200 : 600);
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
        const QStringList keptAside = uncertainOf(rig);
        QVERIFY(!keptAside.isEmpty());
        QVERIFY(rig.Host.Messages.constLast().Text.startsWith(SMSTexts::msgConnectionError()));
        QVERIFY(rig.Host.Messages.constLast().Text.endsWith(SMSTexts::msgUncertainRows(keptAside.size())));
        if (killOperator)
            QVERIFY2(FOp.restart({}, true), qPrintable(FOp.lastError()));
        FOp.setSwitches({{"latency_ms", 0}});
        const QStringList took = accepted();
        const QStringList queue = rig.engine.queue().mobiles();
        if (FInFlight == 1) {
            QCOMPARE(took, rig.Original.mid(0, 160));   // the operator had taken the batch
            QCOMPARE(queue, rig.Original.mid(160));
            QCOMPARE(keptAside.size(), 80);
        } else {
            // Every call that went out was taken; the queue holds the rest, in order.
            QCOMPARE(sorted(took + queue), sorted(rig.Original));
            QCOMPARE(queue, inOrder(rig.Original, queue));
            for (const QString& m : keptAside)
                QVERIFY(took.contains(m));
        }

        rig.Host.OnProcessEvents = [] { QCoreApplication::processEvents(); };
        rig.Host.UncertainAnswer = resend ? UncertainChoice::Resend : UncertainChoice::Keep;
        rig.start();
        compareAccepted(took + (resend ? keptAside : QStringList{}) + queue);
    }

    // The stop is confirmed while the calls under way wait for their answers: they are
    // accepted, nothing after them goes out, the queue keeps the rest.
    void stopDuringSlowCall_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::addRow("yes-then-resume") << true;
        QTest::addRow("no-goes-on") << false;
    }
    void stopDuringSlowCall()
    {
        QFETCH(bool, confirm);
        FOp.setSwitches(
            {{QStringLiteral("latency_ms"), 400}, {QStringLiteral("latency_op"), QStringLiteral("SendBulkSMS")}});
        Rig rig(FInFlight);
        rig.fill(480);
        rig.Host.StopAnswer = confirm;
        bool stopAsked = false;
        int events = 0;
        rig.Host.OnProcessEvents = [&] {
            QCoreApplication::processEvents();
            if (++events == 1) {
                // The user flips the switch while the first calls wait for their answers.
                QTimer::singleShot(100, [&] {
                    QCOMPARE(rig.engine.inFlightCount(), 80 * FInFlight);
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
            compareAccepted(rig.Original);
            QCOMPARE(sendCalls(), 6);
            return;
        }
        // The calls under way were accepted; nothing after them.
        QCOMPARE(sendCalls(), FInFlight);
        QCOMPARE(rig.engine.queue().mobiles(), rig.Original.mid(80 * FInFlight));
        checkIntact(rig);

        rig.Host.OnProcessEvents = [] { QCoreApplication::processEvents(); };
        rig.start();
        compareAccepted(rig.Original);
        QCOMPARE(sendCalls(), 6);
    }

    void sendType2()
    {
        Rig rig(FInFlight);
        rig.fill(5, 2);
        rig.start();
        QStringList texts;
        const QStringList mobiles = accepted(&texts);
        QStringList pairs;
        for (qsizetype i = 0; i < mobiles.size(); ++i)
            pairs << mobiles[i] + u'|' + texts[i];
        QStringList expected;
        for (int i = 0; i < 5; ++i)
            expected << rig.Original[i] + u'|' + Text + QString::number(i);
        QCOMPARE(FInFlight == 1 ? pairs : sorted(pairs), expected);
        QCOMPARE(sendCalls(), 5);
    }

    // Faults, drops, refusals and the user's stops at random, runs resumed (the rows of a dropped
    // call sent again on the user's word) until the queue is empty: the operator's record then
    // holds every number exactly once (in queue order, one call at a time).
    void randomisedAgainstOperator()
    {
        QRandomGenerator gen(20111016);
        Rig rig(FInFlight);
        rig.fill(900);
        int events = 0;
        rig.Host.OnProcessEvents = [&] {
            QCoreApplication::processEvents();
            if (++events % 2 == 0)
                return;   // one call at a time: only before a call
            const int r = int(gen.bounded(100));
            if (r < 10)
                FOp.setSwitches(
                    {{QStringLiteral("fault_next"), 1}, {QStringLiteral("fault_op"), QStringLiteral("SendBulkSMS")}});
            else if (r < 20)
                FOp.setSwitches(
                    {{QStringLiteral("drop_next"), 1}, {QStringLiteral("drop_op"), QStringLiteral("SendBulkSMS")}});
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
            QCOMPARE(rig.engine.inFlightCount(), 0);
            checkIntact(rig);
        }
        QVERIFY(rig.engine.queue().isEmpty());
        QVERIFY(rig.engine.uncertainRows().isEmpty());
        compareAccepted(rig.Original);
        const QStringList took = accepted();
        QCOMPARE(QSet<QString>(took.begin(), took.end()).size(), rig.Original.size());
        QVERIFY(runs > 1);
    }
};

QTEST_GUILESS_MAIN(TestSendEngineOperator)
#include "tst_sendengine_operator.moc"
