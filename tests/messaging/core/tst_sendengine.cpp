#include "EngineFakes.h"

#include "messaging/core/SMSTexts.h"
#include "messaging/core/SendEngine.h"
#include "messaging/core/SendJournal.h"
#include "messaging/core/SentLog.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

namespace {

// Gives n consecutive numbers in ascending order. The fixed width makes text order equal to
// numeric order, which randomisedRuns relies on when it compares sorted lists; a different first
// gives a list that does not overlap, as Numbers(3, 500) beside Numbers(100).
QStringList Numbers(int n, int first = 0)
{
    QStringList list;
    for (int i = first; i < first + n; ++i)
        list.append(QStringLiteral("0912%1").arg(i, 7, 10, QLatin1Char('0')));
    return list;
}

const QString Text = QStringLiteral("پیام آزمایشی");

// One engine with a scripted operator and a recorded window.
struct Rig
{
    // The engine is declared after the host, the operator and the clock value because its
    // initialiser uses them; members are also destroyed in reverse order, so the engine goes
    // first.
    FakeHost Host;
    ScriptedOperator Op;
    // The engine's clock in milliseconds. It stands still unless a test moves it, so measured
    // times do not depend on the machine.
    qint64 Now = 0;
    SendEngine engine{Host, Op.factory(), [this] { return Now; }};
    // The list as filled, kept for comparison while the engine's queue shrinks.
    QStringList Original;

    Rig() { Host.follow(engine); }

    void fill(int n, int sendType = 1)
    {
        // Refills the queue directly and replaces Original, but leaves the operator's record
        // alone: a test that fills twice must clear Op.Accepted itself before it can use intact()
        // again.
        Original = Numbers(n);
        engine.queue().clear();
        // Send type 1 puts one text in every row; otherwise each row's text ends in its index, so
        // a text delivered with the wrong row shows up.
        for (int i = 0; i < n; ++i)
            engine.queue().append(Original[i], sendType == 1 ? Text : Text + QString::number(i));
        engine.setSendType(sendType);
    }
    // What the operator accepted followed by what is still queued is the original list, in
    // order: nothing lost, nothing sent twice.
    bool intact() const { return Op.Accepted + engine.queue().mobiles() == Original; }
    void start()
    {
        // Switching on only requests the start and sets the timer; the run itself happens in
        // runTimers, where the calls and callbacks take place.
        Host.userSwitch(engine, true);
        Host.runTimers(engine);
    }
    QList<qsizetype> batchSizes() const
    {
        // One entry per call the operator received, refused calls included, so a batch that is
        // sent again is listed twice.
        QList<qsizetype> sizes;
        for (const auto& c : Op.Calls)
            sizes.append(c.Numbers.size());
        return sizes;
    }
};

// A service whose calls all stay under way until four are, and then end in the order and with
// the outcomes the test gives: calls that overtake one another.
struct HeldOperator
{
    enum class End { Accept, NoCredit, Fault, NoAnswer };
    struct Held
    {
        QStringList Numbers;
        SendCallDone Done;
    };
    QList<Held> Calls;
    QList<int> Order;   // which call ends first, second, ...
    QList<End> Ends;    // per call
    // Runs inside the call, after it is recorded and before any outcome is known, so a test can
    // look at the journal at that moment.
    std::function<void(int call)> Started;

    SendServiceFactory factory()
    {
        // The proxy keeps a reference to this object, which therefore has to outlive the engine;
        // tests declare it before the engine.
        return [this]() -> std::unique_ptr<ISendService> { return std::make_unique<Proxy>(*this); };
    }

private:
    class Proxy final : public ISendService
    {
    public:
        explicit Proxy(HeldOperator& op) : FOp(op) {}
        QStringList SendBulkSMS(const QString&, const QString&, const QStringList&, const QString&, QString&) override
        {
            throw std::logic_error("one call at a time is not used here");
        }
        void startSendBulkSMS(const QString&, const QString&, const QStringList& MobNum, const QString&, const QString&,
                              SendCallDone done) override
        {
            FOp.Calls.append({MobNum, std::move(done)});
            if (FOp.Started)
                FOp.Started(int(FOp.Calls.size()) - 1);
            if (FOp.Calls.size() != FOp.Order.size())
                return;
            for (int call : FOp.Order) {
                SendCallResult r;
                switch (FOp.Ends.value(call)) {
                case End::Accept:
                    for (qsizetype i = 0; i < FOp.Calls[call].Numbers.size(); ++i)
                        r.Ids << QString::number(call * 1000 + i);
                    break;
                case End::NoCredit: r.Error = QStringLiteral("No credit"); break;
                case End::Fault:
                    r.Failure = std::make_exception_ptr(
                        ServiceError(ServiceError::Kind::Fault, QStringLiteral("fault")));
                    break;
                case End::NoAnswer: {
                    ServiceError e(ServiceError::Kind::Timeout, QStringLiteral("No reply"));
                    e.setRequestSent(true);
                    r.Failure = std::make_exception_ptr(e);
                    break;
                }
                }
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [done = FOp.Calls[call].Done, r] { done(r); }, Qt::QueuedConnection);
            }
        }

    private:
        HeldOperator& FOp;
    };
};

// The stop question, answered Yes or No, during the given call.
void StopDuringCall(Rig& rig, int call)
{
    // Takes the place of any During callback already set. Whether the stop goes through depends on
    // Host.StopAnswer.
    rig.Op.During = [&rig, call](int index) {
        if (index == call)
            rig.Host.userSwitch(rig.engine, false);
    };
}

}   // namespace

class TestSendEngine final : public QObject
{
    Q_OBJECT

private slots:
    void emptyQueue()
    {
        Rig rig;
        rig.fill(0);
        rig.Host.userSwitch(rig.engine, true);
        QCOMPARE(rig.engine.state(), SendEngine::State::StartRequested);
        QVERIFY(rig.Host.Locked);
        QVERIFY(rig.engine.timer().isActive());
        rig.Host.runTimers(rig.engine);
        QCOMPARE(rig.Op.Calls.size(), 0);
        QCOMPARE(rig.Host.Messages.size(), 1);
        QCOMPARE(rig.Host.Messages[0].Text, SMSTexts::msgAllSent());
        QCOMPARE(rig.Host.Messages[0].Kind, ISendEngineHost::MessageKind::Information);
        QCOMPARE(rig.engine.state(), SendEngine::State::Idle);
        QVERIFY(!rig.Host.Locked);
        QVERIFY(!rig.Host.switchOn);
        QVERIFY(rig.Host.Questions.isEmpty());   // nothing left to save
        QCOMPARE(rig.Host.CurrentMobile, QStringLiteral("XXXXXXXXXX"));
    }

    void batches_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QList<qsizetype>>("sizes");
        QTest::addRow("1") << 1 << QList<qsizetype>{1};
        QTest::addRow("80") << 80 << QList<qsizetype>{80};
        QTest::addRow("81") << 81 << QList<qsizetype>{80, 1};
        QTest::addRow("160") << 160 << QList<qsizetype>{80, 80};
        QTest::addRow("200") << 200 << QList<qsizetype>{80, 80, 40};
    }
    void batches()
    {
        QFETCH(int, rows);
        QFETCH(QList<qsizetype>, sizes);
        Rig rig;
        rig.fill(rows);
        // A failing QVERIFY inside a lambda leaves only the lambda: the failure is recorded, but
        // the run goes on to its end.
        rig.Host.OnProcessEvents = [&] { QVERIFY(rig.intact()); };
        rig.Op.During = [&](int) { QVERIFY(rig.intact()); };
        rig.start();
        QCOMPARE(rig.batchSizes(), sizes);
        QCOMPARE(rig.Op.Accepted, rig.Original);
        // One proxy serves all the batches of a run.
        QCOMPARE(rig.Op.Proxies, 1);
        for (const auto& call : rig.Op.Calls) {
            QCOMPARE(call.Text, Text);
            QCOMPARE(call.User, QStringLiteral("demo"));
            QCOMPARE(call.Pass, QStringLiteral("secret"));
        }
        QVERIFY(rig.engine.queue().isEmpty());
        QCOMPARE(rig.Host.Messages.constLast().Text, SMSTexts::msgAllSent());
        QCOMPARE(rig.engine.state(), SendEngine::State::Idle);
    }

    void errorIsCarriedAndOtherErrorsAccepted()
    {
        Rig rig;
        rig.fill(200);
        // A text the engine does not know as a refusal counts as a notice: the batch is accepted,
        // and the text is passed into the next call as its incoming error.
        rig.Op.Script = [](int call) { return ScriptedOperator::Answer{false, QStringLiteral("warn %1").arg(call)}; };
        rig.start();
        QCOMPARE(rig.Op.Calls.size(), 3);
        QCOMPARE(rig.Op.Calls[0].ErrorIn, QString());
        QCOMPARE(rig.Op.Calls[1].ErrorIn, QStringLiteral("warn 0"));
        QCOMPARE(rig.Op.Calls[2].ErrorIn, QStringLiteral("warn 1"));
        QCOMPARE(rig.Op.Accepted, rig.Original);
        // A new run starts again with an empty Error.
        rig.fill(1);
        // fill() has replaced Original, so the 200 rows accepted before must go.
        rig.Op.Accepted.clear();
        rig.start();
        QCOMPARE(rig.Op.Calls.constLast().ErrorIn, QString());
    }

    void refusals_data()
    {
        QTest::addColumn<bool>("fault");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("kind");
        QTest::addRow("no-credit") << false << "No credit" << SMSTexts::msgNoCredit()
                                   << int(ISendEngineHost::MessageKind::Warning);
        QTest::addRow("disabled") << false << "User account is disabled" << SMSTexts::msgAccountDisabled()
                                  << int(ISendEngineHost::MessageKind::Warning);
        QTest::addRow("fault-or-dropped")
            << true << "" << SMSTexts::msgConnectionError() << int(ISendEngineHost::MessageKind::Error);
    }
    // The second batch of a 200-row run is not accepted: 80 sent, 120 left in order, the offer
    // to save them; switching on again resumes with exactly those rows.
    void refusals()
    {
        QFETCH(bool, fault);
        QFETCH(QString, error);
        QFETCH(QString, message);
        QFETCH(int, kind);
        Rig rig;
        rig.fill(200);
        rig.Op.Script = [&](int call) {
            return call == 1 ? ScriptedOperator::Answer{fault, error} : ScriptedOperator::Answer{};
        };
        rig.Host.OnProcessEvents = [&] { QVERIFY(rig.intact()); };
        rig.start();
        QCOMPARE(rig.Op.Calls.size(), 2);
        QCOMPARE(rig.Op.Accepted, rig.Original.mid(0, 80));
        QCOMPARE(rig.engine.queue().mobiles(), rig.Original.mid(80));
        QVERIFY(rig.intact());
        QCOMPARE(rig.Host.Messages.size(), 1);
        QCOMPARE(rig.Host.Messages[0].Text, message);
        QCOMPARE(int(rig.Host.Messages[0].Kind), kind);
        QCOMPARE(rig.Host.Questions, QStringList{SMSTexts::msgSaveUnsentToExcel()});
        QCOMPARE(rig.Host.Exports, QList<QStringList>{rig.Original.mid(80)});
        QCOMPARE(rig.engine.state(), SendEngine::State::Idle);
        QVERIFY(!rig.Host.switchOn);
        QVERIFY(!rig.Host.Locked);
        QCOMPARE(rig.Host.Total, 0);

        rig.Op.Script = [](int) { return ScriptedOperator::Answer{}; };
        rig.start();
        QCOMPARE(rig.Op.Proxies, 2);
        QCOMPARE(rig.Op.Accepted, rig.Original);
        QCOMPARE(rig.batchSizes(), (QList<qsizetype>{80, 80, 80, 40}));
    }

    void proxyFailureSendsNothing()
    {
        FakeHost host;
        SendEngine engine(host, []() -> std::unique_ptr<ISendService> { throw std::runtime_error("no proxy"); });
        engine.queue().append(QStringLiteral("09121111111"), Text);
        engine.setSendType(1);
        host.ExportAnswer = false;
        host.userSwitch(engine, true);
        host.runTimers(engine);
        QCOMPARE(host.Messages.size(), 1);
        QCOMPARE(host.Messages[0].Text, SMSTexts::msgConnectionError());
        QCOMPARE(engine.queue().count(), 1);
        QCOMPARE(host.Questions, QStringList{SMSTexts::msgSaveUnsentToExcel()});
        QVERIFY(host.Exports.isEmpty());
    }

    void stopDuringCall_data()
    {
        QTest::addColumn<bool>("callFails");
        QTest::addRow("call-accepted") << false;
        QTest::addRow("call-fails") << true;
    }
    // The stop takes effect after the call under way; the rows to save are known only then.
    void stopDuringCall()
    {
        QFETCH(bool, callFails);
        Rig rig;
        rig.fill(200);
        StopDuringCall(rig, 0);
        rig.Op.Script = [&](int) { return ScriptedOperator::Answer{callFails, {}}; };
        bool checkedInCall = false;
        rig.Op.During = [&](int index) {
            if (index != 0)
                return;
            rig.Host.userSwitch(rig.engine, false);
            QCOMPARE(rig.engine.state(), SendEngine::State::Stopping);
            QVERIFY(rig.engine.StopeSend());
            QVERIFY(!rig.Host.Locked);   // the window is free at once
            QCOMPARE(rig.engine.inFlightCount(), 80);
            QVERIFY(rig.intact());
            checkedInCall = true;
        };
        rig.start();
        QVERIFY(checkedInCall);
        QCOMPARE(rig.Op.Calls.size(), 1);
        QCOMPARE(rig.engine.state(), SendEngine::State::Idle);
        QVERIFY(rig.intact());
        const QStringList left = callFails ? rig.Original : rig.Original.mid(80);
        QCOMPARE(rig.engine.queue().mobiles(), left);
        QCOMPARE(rig.Host.Questions.constLast(), SMSTexts::msgSaveUnsentToExcel());
        QCOMPARE(rig.Host.Exports, QList<QStringList>{left});
        if (callFails)
            QCOMPARE(rig.Host.Messages.constLast().Text, SMSTexts::msgConnectionError());
        else
            QVERIFY(rig.Host.Messages.isEmpty());

        // Resuming sends exactly the rows left; the progress starts from them.
        rig.Op.During = {};
        rig.Op.Script = [](int) { return ScriptedOperator::Answer{}; };
        qint64 firstTotal = -1;
        rig.Host.OnProcessEvents = [&] {
            if (firstTotal < 0)
                firstTotal = rig.Host.Total;
        };
        rig.start();
        QCOMPARE(firstTotal, qint64(left.size()));
        QCOMPARE(rig.Op.Accepted, rig.Original);
        QVERIFY(rig.engine.queue().isEmpty());
    }

    void stopBetweenCalls()
    {
        Rig rig;
        rig.fill(200);
        int events = 0;
        // The second processing of events is the one right after the first call.
        rig.Host.OnProcessEvents = [&] {
            // Events are processed twice per call, once before it and once after it, so call n has
            // events 2n + 1 and 2n + 2.
            if (++events == 2)
                rig.Host.userSwitch(rig.engine, false);
        };
        rig.start();
        QCOMPARE(rig.Op.Calls.size(), 1);
        QCOMPARE(rig.engine.queue().mobiles(), rig.Original.mid(80));
        QCOMPARE(rig.Host.Exports, QList<QStringList>{rig.Original.mid(80)});

        // A stop confirmed just before a call: that batch is not sent.
        Rig before;
        before.fill(100);
        events = 0;
        before.Host.OnProcessEvents = [&] {
            // The first event comes before the first call, so the engine has to look at the stop
            // again after processing events and before calling the operator.
            if (++events == 1)
                before.Host.userSwitch(before.engine, false);
        };
        before.Host.ExportAnswer = false;
        before.start();
        QCOMPARE(before.Op.Calls.size(), 0);
        QCOMPARE(before.engine.queue().count(), 100);
        QCOMPARE(before.engine.state(), SendEngine::State::Idle);
    }

    void noToStopQuestion()
    {
        Rig rig;
        rig.fill(200);
        rig.Host.StopAnswer = false;
        // The No comes during the second of three calls; the third must still go out, and the run
        // must end with the usual message.
        StopDuringCall(rig, 1);
        rig.start();
        QCOMPARE(rig.Host.Questions.first(), SMSTexts::msgConfirmStop());
        QCOMPARE(rig.Op.Calls.size(), 3);
        QCOMPARE(rig.Op.Accepted, rig.Original);
        QCOMPARE(rig.Host.Messages.constLast().Text, SMSTexts::msgAllSent());
        // The switch was put back on for the rest of the run, then off by the end of it.
        QVERIFY(!rig.Host.switchOn);
    }

    void switchOnAgainWhileStopping()
    {
        Rig rig;
        rig.fill(200);
        rig.Op.During = [&](int index) {
            if (index == 0) {
                rig.Host.userSwitch(rig.engine, false);
                rig.Host.userSwitch(rig.engine, true);
                QCOMPARE(rig.engine.state(), SendEngine::State::Running);
                QVERIFY(!rig.engine.StopeSend());
                QVERIFY(rig.Host.Locked);
            }
        };
        rig.start();
        QCOMPARE(rig.Host.StartsAsked, 1);   // no second run
        QCOMPARE(rig.Op.Proxies, 1);
        QCOMPARE(rig.Op.Accepted, rig.Original);
        QCOMPARE(rig.Host.Messages.constLast().Text, SMSTexts::msgAllSent());
    }

    void stopBeforeFirstCall()
    {
        Rig rig;
        rig.fill(10);
        rig.Host.userSwitch(rig.engine, true);
        QVERIFY(rig.engine.timer().isActive());
        rig.Host.userSwitch(rig.engine, false);
        QVERIFY(!rig.engine.timer().isActive());
        QCOMPARE(rig.engine.state(), SendEngine::State::Idle);
        QVERIFY(!rig.Host.Locked);
        QCOMPARE(rig.Host.Exports, QList<QStringList>{rig.Original});
        rig.engine.TimerTimer();   // a late tick starts nothing
        QCOMPARE(rig.Op.Calls.size(), 0);
    }

    void sendType2()
    {
        Rig rig;
        rig.fill(3, 2);
        rig.Op.Script = [](int call) {
            return call == 2 ? ScriptedOperator::Answer{false, QStringLiteral("No credit")}
                             : ScriptedOperator::Answer{};
        };
        rig.start();
        QCOMPARE(rig.batchSizes(), (QList<qsizetype>{1, 1, 1}));
        QCOMPARE(rig.Op.AcceptedTexts, (QStringList{Text + "0", Text + "1"}));
        QCOMPARE(rig.engine.queue().rows(), (QList<SMSQueueRow>{{rig.Original[2], Text + "2"}}));
        rig.Op.Script = [](int) { return ScriptedOperator::Answer{}; };
        rig.start();
        QCOMPARE(rig.Op.AcceptedTexts, (QStringList{Text + "0", Text + "1", Text + "2"}));
    }

    void unknownSendTypeSendsNothing()
    {
        Rig rig;
        rig.fill(5);
        // 0 is neither of the two send types used here. The run must end in Idle with its rows
        // kept, not guess a type.
        rig.engine.setSendType(0);
        rig.Host.ExportAnswer = false;
        rig.start();
        QCOMPARE(rig.Op.Calls.size(), 0);
        QCOMPARE(rig.engine.state(), SendEngine::State::Idle);
        QCOMPARE(rig.engine.queue().count(), 5);
    }

    void speed()
    {
        Rig rig;
        rig.fill(160);
        // 80 numbers in 2000 ms, then a call that takes no measurable time.
        rig.Op.During = [&](int index) { rig.Now += index == 0 ? 2000 : 0; };
        rig.start();
        QCOMPARE(rig.Op.Calls.size(), 2);
        QCOMPARE(rig.Host.Speeds.first(), 144.0);
        QCOMPARE(rig.Host.Speeds.constLast(), 0.0);   // from ResetEngine; the zero-time batch left it alone
        QCOMPARE(rig.Host.Speeds.size(), 2);
        QCOMPARE(rig.Op.Accepted, rig.Original);
    }

    void progress()
    {
        Rig rig;
        rig.fill(200);
        QList<qint64> sent;
        rig.Host.OnProcessEvents = [&] { sent.append(rig.Host.Sent); };
        rig.start();
        QCOMPARE(sent, (QList<qint64>{0, 0, 80, 80, 160, 160}));
        QCOMPARE(rig.Host.Sent, 0);   // reset at the end
    }

    // A queue handed over while a stopped run's call is still under way waits for that call: the
    // old run ends as any run (the offer to save its rows), then the new queue goes out.
    void handOverWhileStopping()
    {
        Rig rig;
        rig.fill(100);
        SMSQueue fresh;
        // Numbers from 500 up do not occur in the first list of 100, so a row sent from the wrong
        // queue would be noticed.
        for (const QString& n : Numbers(3, 500))
            fresh.append(n, QStringLiteral("new"));
        rig.Op.During = [&](int index) {
            if (index != 0)
                return;
            rig.Host.userSwitch(rig.engine, false);
            // The new queue is only set aside here; the engine's own queue must still show the old
            // 100 rows, since 80 of them are under way.
            rig.engine.handOver(fresh, 1);
            // Unlike a plain switch back on, this must not withdraw the stop: with a hand-over
            // pending the state stays Stopping and the old run ends first.
            rig.Host.userSwitch(rig.engine, true);
            QCOMPARE(rig.engine.state(), SendEngine::State::Stopping);
            QVERIFY(rig.engine.hasPendingHandOver());
            QCOMPARE(rig.engine.queue().count(), 100);
        };
        rig.start();
        QCOMPARE(rig.Host.Questions, (QStringList{SMSTexts::msgConfirmStop(), SMSTexts::msgSaveUnsentToExcel()}));
        // The 20 old rows that never went out are offered for saving before the new queue takes
        // their place.
        QCOMPARE(rig.Host.Exports, QList<QStringList>{rig.Original.mid(80)});
        QCOMPARE(rig.Op.Proxies, 2);
        QCOMPARE(rig.Op.Calls.size(), 2);
        QCOMPARE(rig.Op.Calls[1].Numbers, fresh.mobiles());
        QCOMPARE(rig.Op.Calls[1].Text, QStringLiteral("new"));
        QVERIFY(rig.engine.queue().isEmpty());
        QCOMPARE(rig.Host.Messages.constLast().Text, SMSTexts::msgAllSent());
    }

    // A queue whose cost the user declined waits unsent while the engine is idle; once a start
    // is asked for, and while a run sends or ends, that run keeps its own rows and the declined
    // queue goes.
    void declinedHandOver_data()
    {
        QTest::addColumn<QString>("when");
        QTest::addRow("idle") << "idle";
        QTest::addRow("start-requested") << "start-requested";
        QTest::addRow("during-a-call") << "during-a-call";
        QTest::addRow("stopping") << "stopping";
    }
    void declinedHandOver()
    {
        QFETCH(QString, when);
        Rig rig;
        rig.fill(100);
        rig.Host.ExportAnswer = false;
        SMSQueue fresh;
        for (const QString& n : Numbers(3, 500))
            fresh.append(n, QStringLiteral("new"));
        if (when == QLatin1String("idle")) {
            QVERIFY(rig.engine.handOver(fresh, 2, false));
            QCOMPARE(rig.engine.queue().mobiles(), fresh.mobiles());
            QCOMPARE(rig.engine.SendType(), 2);
            QCOMPARE(rig.engine.state(), SendEngine::State::Idle);
            QVERIFY(!rig.engine.timer().isActive());
            return;
        }
        rig.Op.During = [&](int index) {
            if (index != 0 || when == QLatin1String("start-requested"))
                return;
            if (when == QLatin1String("stopping"))
                rig.Host.userSwitch(rig.engine, false);
            QVERIFY(!rig.engine.handOver(fresh, 1, false));
            QVERIFY(!rig.engine.hasPendingHandOver());
        };
        rig.Host.userSwitch(rig.engine, true);
        if (when == QLatin1String("start-requested"))
            QVERIFY(!rig.engine.handOver(fresh, 1, false));
        rig.Host.runTimers(rig.engine);
        QCOMPARE(rig.Op.Calls.size(), when == QLatin1String("stopping") ? 1 : 2);
        QVERIFY(rig.intact());
        QCOMPARE(rig.engine.queue().count(), when == QLatin1String("stopping") ? 20 : 0);
        QCOMPARE(rig.engine.state(), SendEngine::State::Idle);
    }

    // The start timer comes due while the stop question is open: no call starts before the
    // answer. Yes sends nothing and leaves nothing behind; No starts the run after the answer.
    void timerDueWhileAskingStop_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::addRow("yes") << true;
        QTest::addRow("no") << false;
    }
    void timerDueWhileAskingStop()
    {
        QFETCH(bool, yes);
        Rig rig;
        rig.fill(200);
        rig.Host.userSwitch(rig.engine, true);
        rig.Host.StopAnswer = yes;
        rig.Host.ExportAnswer = false;
        int callsWhileAsking = -1;
        rig.Host.WhileAsking = [&](const QString& text) {
            if (text != SMSTexts::msgConfirmStop())
                return;
            rig.engine.TimerTimer();   // the start timer fires behind the open question
            callsWhileAsking = int(rig.Op.Calls.size());
            QVERIFY(rig.Host.Messages.isEmpty());
        };
        rig.Host.userSwitch(rig.engine, false);
        rig.Host.WhileAsking = {};
        QCOMPARE(callsWhileAsking, 0);
        if (yes) {
            QCOMPARE(rig.engine.state(), SendEngine::State::Idle);
            QVERIFY(!rig.engine.timer().isActive());
            QVERIFY(!rig.Host.Locked);
            rig.Host.runTimers(rig.engine);
            QCOMPARE(rig.Op.Calls.size(), 0);
            rig.start();   // nothing outlives the stopped start
            QCOMPARE(rig.Op.Accepted, rig.Original);
        } else {
            QCOMPARE(rig.engine.state(), SendEngine::State::StartRequested);
            QVERIFY(rig.engine.timer().isActive());
            QVERIFY(rig.Host.switchOn);
            rig.Host.runTimers(rig.engine);
            QCOMPARE(rig.Op.Accepted, rig.Original);
        }
        QCOMPARE(rig.Host.Messages.constLast().Text, SMSTexts::msgAllSent());
        QCOMPARE(rig.engine.state(), SendEngine::State::Idle);
    }

    // A call that ends without an answer after its request went out (whether or not the operator
    // took it): its rows are neither accepted nor unsent. They are held apart and counted, the
    // unsent export leaves them out, and a resume asks before anything goes out again.
    void callWithoutAnswer_data()
    {
        QTest::addColumn<bool>("took");
        QTest::addColumn<int>("choice");   // -1: the user cancels the resume
        QTest::addRow("took, kept aside") << true << int(UncertainChoice::Keep);
        QTest::addRow("lost, sent again") << false << int(UncertainChoice::Resend);
        QTest::addRow("took, sent again") << true << int(UncertainChoice::Resend);
        QTest::addRow("took, exported") << true << int(UncertainChoice::Export);
        QTest::addRow("lost, dropped") << false << int(UncertainChoice::Drop);
        QTest::addRow("took, resume cancelled") << true << -1;
    }
    void callWithoutAnswer()
    {
        QFETCH(bool, took);
        QFETCH(int, choice);
        Rig rig;
        rig.fill(200);
        rig.Op.Script = [&](int call) {
            ScriptedOperator::Answer a;
            // Only the second call goes unanswered. Took decides whether the operator recorded the
            // numbers, which the engine cannot see, so the checks on the first run are the same
            // for both values.
            a.NoAnswer = call == 1;
            a.Took = took;
            return a;
        };
        rig.start();
        const QStringList batch = rig.Original.mid(80, 80);
        QStringList held;
        for (const SMSQueueRow& r : rig.engine.uncertainRows())
            held << r.Mobile;
        QCOMPARE(held, batch);
        QCOMPARE(rig.engine.queue().mobiles(), rig.Original.mid(160));
        QCOMPARE(rig.Host.UncertainShown, 80);
        QCOMPARE(rig.Host.Messages.size(), 1);
        QCOMPARE(rig.Host.Messages[0].Text,
                 SMSTexts::msgConnectionError() + QStringLiteral("\n\n") + SMSTexts::msgUncertainRows(80));
        QCOMPARE(rig.Host.Exports, QList<QStringList>{rig.Original.mid(160)});
        // Holds 80 numbers, or 160 if the operator took the unanswered batch; the second run's
        // share is measured from this point.
        const QStringList acceptedBefore = rig.Op.Accepted;

        rig.Op.Script = [](int) { return ScriptedOperator::Answer{}; };
        rig.Host.Messages.clear();
        // An empty optional stands for closing the question without a choice.
        rig.Host.UncertainAnswer = choice < 0 ? std::nullopt : std::optional(UncertainChoice(choice));
        rig.start();
        QCOMPARE(rig.Host.UncertainAsked.size(), 1);
        const RunSummary asked = rig.Host.UncertainAsked[0];
        // The summary accounts for every row of the first run: 80 accepted, 40 unsent and 80
        // uncertain make 200.
        QCOMPARE(asked.Accepted, 80);
        QCOMPARE(asked.Unsent, 40);
        QCOMPARE(asked.Uncertain, 80);
        if (choice < 0) {
            // Cancelling sends nothing, so the two calls are still those of the first run, and the
            // uncertain rows stay held for the next attempt.
            QCOMPARE(rig.Op.Calls.size(), 2);
            QCOMPARE(rig.engine.state(), SendEngine::State::Idle);
            QVERIFY(!rig.Host.switchOn);
            QVERIFY(!rig.Host.Locked);
            QCOMPARE(rig.engine.uncertainRows().size(), 80);
            return;
        }
        QStringList sent = rig.Op.Accepted.mid(acceptedBefore.size());
        const auto c = UncertainChoice(choice);
        // Resent rows go ahead of the unsent ones, which restores the original order. If the
        // operator had taken the batch, its record now holds those numbers twice; that is the risk
        // the user accepts, so intact() cannot be used here.
        QCOMPARE(sent, (c == UncertainChoice::Resend ? batch : QStringList{}) + rig.Original.mid(160));
        QCOMPARE(rig.Host.UncertainExports,
                 c == UncertainChoice::Export ? QList<QStringList>{batch} : QList<QStringList>{});
        // Keep leaves the 80 rows held and the closing message says so; the other choices settle
        // them.
        QCOMPARE(rig.engine.uncertainRows().size(), c == UncertainChoice::Keep ? 80 : 0);
        QCOMPARE(rig.Host.Messages.constLast().Text,
                 c == UncertainChoice::Keep ? SMSTexts::msgUncertainLeft(80) : SMSTexts::msgAllSent());
        // The resent batch and the 40 unsent rows make 120, cut again into 80 and 40.
        if (c == UncertainChoice::Resend)
            QCOMPARE(rig.batchSizes().mid(2), (QList<qsizetype>{80, 40}));
    }

    // With a journal every batch is written before its call and with its outcome after it. A
    // crash at any moment (a copy of the journal taken then) leaves a run whose counts add up,
    // with the call under way named uncertain; taken up by a new engine, it sends exactly the
    // rows the operator had not taken, and the uncertain batch only on the user's word.
    void crashAtAnyMoment_data()
    {
        QTest::addColumn<int>("call");
        QTest::addColumn<bool>("inCall");
        QTest::addRow("during the first call") << 0 << true;
        QTest::addRow("after the first call") << 0 << false;
        QTest::addRow("during the last call") << 2 << true;
        QTest::addRow("after the last call") << 2 << false;
    }
    void crashAtAnyMoment()
    {
        QFETCH(int, call);
        QFETCH(bool, inCall);
        QTemporaryDir dir;
        SendJournal journal;
        journal.open(dir.filePath(QStringLiteral("SendJournal.sqlite")));
        const QString crashed = dir.filePath(QStringLiteral("crashed.sqlite"));
        QStringList acceptedAtCrash;
        auto crash = [&] {
            // In SQLite's write-ahead mode recent commits may be only in the -wal file, so both
            // files are copied. QFile::copy does not overwrite, so crash() can succeed only once
            // per test.
            for (const char* suffix : {"", "-wal"})
                QVERIFY(QFile::copy(journal.path() + QLatin1String(suffix), crashed + QLatin1String(suffix)));
        };
        Rig rig;
        rig.engine.setJournal(&journal, QStringLiteral("window"));
        rig.fill(200);
        // During runs before the operator records the batch, so in this case the snapshot shows
        // the batch in flight and acceptedAtCrash does not include it.
        rig.Op.During = [&](int index) {
            if (index == call && inCall) {
                crash();
                acceptedAtCrash = rig.Op.Accepted;
            }
        };
        int events = 0;
        rig.Host.OnProcessEvents = [&] {
            // Event 2 * call + 2 is the one right after the call: 2 for the first call, 6 for the
            // third.
            if (++events == 2 * call + 2 && !inCall) {
                crash();
                acceptedAtCrash = rig.Op.Accepted;
            }
        };
        // The original run is left to finish undisturbed; the crash exists only in the copied
        // files.
        rig.start();
        QCOMPARE(rig.Op.Accepted, rig.Original);
        const qint64 firstRun = rig.engine.lastJournalRun();
        QVERIFY(firstRun > 0);
        QCOMPARE(journal.run(firstRun)->State, JournalRunState::Finished);
        QCOMPARE(journal.messageIds(firstRun).size(), 200);

        SendJournal after;
        after.open(crashed);
        const QList<JournalRun> runs = after.runs();
        QCOMPARE(runs.size(), 1);
        const JournalRun run = runs[0];
        QVERIFY(run.Interrupted);
        const qint64 batch = call == 2 ? 40 : 80;
        // Crash during the last call: 160 accepted, 40 uncertain, 0 unsent. Crash after the first
        // call: 80 accepted, 0 uncertain, 120 unsent.
        const qint64 accepted = 80 * call + (inCall ? 0 : batch);
        QCOMPARE(run.Counts.Accepted, accepted);
        QCOMPARE(run.Counts.uncertainTotal(), inCall ? batch : 0);
        QCOMPARE(run.Counts.Unsent, 200 - accepted - (inCall ? batch : 0));
        QCOMPARE(qint64(acceptedAtCrash.size()), accepted);

        // The run is claimed before its rows are taken up, and both come before the new engine
        // adopts it.
        QVERIFY(after.claimRun(run.Id));
        const SendJournal::RunRows rows = after.takeUp(run.Id);
        QCOMPARE(qint64(rows.Uncertain.size()), inCall ? batch : 0);
        FakeHost host;
        ScriptedOperator op;
        SendEngine restarted(host, op.factory());
        restarted.setJournal(&after, QStringLiteral("window"));
        // Adopting the run ties the new engine to the same journal entry, so the final counts
        // below cover the work done before and after the crash.
        restarted.adoptRun(*after.run(run.Id), rows.Unsent, rows.Uncertain);
        host.UncertainAnswer = UncertainChoice::Resend;
        host.userSwitch(restarted, true);
        host.runTimers(restarted);
        // The question appears only if there are uncertain rows. After the last call nothing is
        // left to send either, yet the run still has to be started to be marked finished.
        QCOMPARE(host.UncertainAsked.size(), inCall ? 1 : 0);
        // Joined, the two records give the list once and in order: with Resend the uncertain batch
        // goes out before the unsent rows.
        QCOMPARE(acceptedAtCrash + op.Accepted, rig.Original);
        QCOMPARE(after.run(run.Id)->State, JournalRunState::Finished);
        QCOMPARE(after.run(run.Id)->Counts.Accepted, 200);
    }

    // The journal follows every outcome: accepted rows keep the operator's ids, a refusal
    // returns its rows to unsent, a call without an answer makes them uncertain, and the
    // user's word on them (here: drop) is written too.
    void journalFollowsEveryOutcome()
    {
        QTemporaryDir dir;
        SendJournal journal;
        journal.open(dir.filePath(QStringLiteral("SendJournal.sqlite")));
        Rig rig;
        rig.engine.setJournal(&journal, QStringLiteral("cli"));
        rig.fill(200);
        rig.Op.Script = [](int call) {
            return call == 1 ? ScriptedOperator::Answer{false, QStringLiteral("No credit")}
                             : ScriptedOperator::Answer{false, QStringLiteral("notice")};
        };
        rig.start();
        const qint64 id = rig.engine.journalRun();
        // Reads the journal anew on each call, so every check sees what was written and not an
        // earlier copy.
        auto counts = [&] { return journal.run(id)->Counts; };
        QCOMPARE(counts().Accepted, 80);
        QCOMPARE(counts().Unsent, 120);
        QCOMPARE(journal.run(id)->Origin, QStringLiteral("cli"));
        QCOMPARE(journal.run(id)->UserName, QStringLiteral("demo"));
        QCOMPARE(journal.run(id)->Text, Text);
        QVERIFY(!journal.run(id)->Interrupted);   // this process holds it

        rig.Op.Script = [](int call) {
            ScriptedOperator::Answer a;
            // The call count runs on across runs: calls 0 and 1 were in the first run, so call 2
            // is the first of the resume and covers rows 80 to 159.
            a.NoAnswer = call == 2;
            return a;
        };
        rig.start();
        QCOMPARE(counts().Uncertain, 80);
        QCOMPARE(counts().Unsent, 40);

        rig.Op.Script = [](int) { return ScriptedOperator::Answer{}; };
        rig.Host.UncertainAnswer = UncertainChoice::Drop;
        rig.start();
        // The first 80 and the last 40 rows were accepted. Dropped rows keep their own count, so
        // the total stays at 200 over three runs of the same journal entry.
        QCOMPARE(counts().Accepted, 120);
        QCOMPARE(counts().Dropped, 80);
        QCOMPARE(counts().total(), 200);
        QCOMPARE(journal.run(id)->State, JournalRunState::Finished);
        const QList<JournalMessageId> ids = journal.messageIds(id);
        QCOMPARE(ids.size(), 120);
        QCOMPARE(ids.first().Mobile, rig.Original[0]);
        QCOMPARE(ids.first().MessageId, QStringLiteral("1"));
        QCOMPARE(ids.last().Mobile, rig.Original[199]);
        // Seq is the row's place in the original list, counted from 0; the resumes and the dropped
        // rows before it do not shift it.
        QCOMPARE(ids.last().Seq, 199);
    }

    // The log row of a send is written when its run really starts, with the queued count; a
    // stop during the start wait writes none, a resume no second one.
    void logRowWhenTheRunStarts()
    {
        QTemporaryDir dir;
        SentLog log;
        log.open(dir.filePath(QStringLiteral("SMSDB.sqlite")));
        Rig rig;
        rig.engine.setSentLog(&log);
        rig.Host.ExportAnswer = false;
        rig.fill(120);
        rig.Host.userSwitch(rig.engine, true);
        // The stop comes before the timer fires, so this start never becomes a run and leaves no
        // log row.
        rig.Host.userSwitch(rig.engine, false);
        QCOMPARE(log.rowCount(), 0);
        StopDuringCall(rig, 0);
        rig.start();
        // 120 is the count queued at the start, although the run was stopped after its first 80.
        QCOMPARE(log.queryCounts(), QList<qint64>{120});
        rig.Op.During = {};
        rig.start();
        QCOMPARE(rig.Op.Accepted, rig.Original);
        QCOMPARE(log.queryCounts(), QList<qint64>{120});
        rig.fill(0);
        rig.start();
        // Newest first. A freshly filled queue is a new send and gets its own row, even with
        // nothing in it.
        QCOMPARE(log.queryCounts(), (QList<qint64>{0, 120}));
    }

    // Whatever the operator answers and whatever the user does, after every step the operator
    // has accepted every row once and the queue holds the rest in order: with one call at a
    // time a prefix of the list, in order (checked also while the calls are under way); with
    // four under way, a refused call between accepted ones leaves its rows queued in order.
    void randomisedRuns_data()
    {
        QTest::addColumn<int>("inFlight");
        QTest::addRow("1-in-flight") << 1;
        QTest::addRow("4-in-flight") << 4;
    }
    void randomisedRuns()
    {
        QFETCH(int, inFlight);
        for (quint32 seed = 1; seed <= 40; ++seed) {
            // The seed fixes the whole scenario. The script and the user's actions draw from this
            // one generator, so adding or removing a draw changes everything that follows for each
            // seed.
            QRandomGenerator gen(seed);
            Rig rig;
            rig.engine.setCallsInFlight(inFlight);
            const int sendType = gen.bounded(2) ? 1 : 2;
            // The upper bound is exclusive. Send type 2 makes one call per row, so its lists are
            // kept to at most 59 rows.
            rig.fill(int(gen.bounded(0, sendType == 1 ? 700 : 60)), sendType);
            rig.Host.ExportAnswer = gen.bounded(2);
            rig.Op.Script = [&](int) {
                // Of 100 draws, 10 give a fault, 4 no credit and 3 a disabled account; those 17
                // end the run. Another 8 give a notice, which is still accepted.
                const int r = int(gen.bounded(100));
                if (r < 10)
                    return ScriptedOperator::Answer{true, {}};
                if (r < 14)
                    return ScriptedOperator::Answer{false, QStringLiteral("No credit")};
                if (r < 17)
                    return ScriptedOperator::Answer{false, QStringLiteral("User account is disabled")};
                if (r < 25)
                    return ScriptedOperator::Answer{false, QStringLiteral("some notice")};
                return ScriptedOperator::Answer{};
            };
            auto intact = [&] {
                if (inFlight == 1)
                    return rig.intact();
                // With overlapping calls a later batch may be accepted before an earlier one, so
                // the rows are compared as sorted lists and only the queue itself must be in
                // order.
                QStringList all = rig.Op.Accepted + rig.engine.queue().mobiles();
                all.sort();
                QStringList sortedOriginal = rig.Original;
                sortedOriginal.sort();
                const QStringList queue = rig.engine.queue().mobiles();
                QStringList queueSorted = queue;
                queueSorted.sort();   // the numbers are queued in ascending order
                return all == sortedOriginal && queue == queueSorted;
            };
            auto userActs = [&] {
                if (inFlight == 1)   // with calls under way their rows are both taken and queued
                    QVERIFY2(intact(), qPrintable(QString::number(seed)));
                const int r = int(gen.bounded(100));
                rig.Host.StopAnswer = gen.bounded(2);
                // While the switch is on, 8 draws in 100 turn it off. While it is off and a run is
                // still active, 12 in 100 turn it on again, since a draw below 8 also reaches the
                // second branch.
                if (r < 8 && rig.Host.switchOn)
                    rig.Host.userSwitch(rig.engine, false);
                else if (r < 12 && !rig.Host.switchOn && rig.engine.isRunActive())
                    rig.Host.userSwitch(rig.engine, true);
            };
            rig.Host.OnProcessEvents = userActs;
            rig.Op.During = [&](int) { userActs(); };
            // Each pass resumes what the previous one left. The limit keeps a run that makes no
            // progress from looping for ever; the check after the loop then fails.
            for (int attempt = 0; attempt < 5000 && !rig.engine.queue().isEmpty(); ++attempt) {
                rig.start();
                QCOMPARE(rig.engine.state(), SendEngine::State::Idle);
                QCOMPARE(rig.engine.inFlightCount(), 0);
                QVERIFY2(intact(), qPrintable(QString::number(seed)));
            }
            QVERIFY(rig.engine.queue().isEmpty());
            if (inFlight == 1) {
                QCOMPARE(rig.Op.Accepted, rig.Original);
            } else {
                QStringList accepted = rig.Op.Accepted;
                accepted.sort();
                // Original was built in ascending order, so it needs no sorting here.
                QCOMPARE(accepted, rig.Original);
            }
        }
    }

    // Four calls under way end in the order 3, 1, 2, 0 and the second of them fails or is refused:
    // each batch was journalled in flight before its call, no fifth call starts, the calls beside
    // the failed one are accounted, and the queue keeps every row not accepted in queue order.
    void callsEndingOutOfOrder_data()
    {
        QTest::addColumn<int>("end");   // HeldOperator::End of call 1
        QTest::addColumn<QString>("message");
        QTest::addRow("no-answer") << int(HeldOperator::End::NoAnswer)
                                   << SMSTexts::msgConnectionError() + QStringLiteral("\n\n")
                                          + SMSTexts::msgUncertainRows(80);
        QTest::addRow("no-credit") << int(HeldOperator::End::NoCredit) << SMSTexts::msgNoCredit();
        QTest::addRow("fault") << int(HeldOperator::End::Fault) << SMSTexts::msgConnectionError();
    }
    void callsEndingOutOfOrder()
    {
        QFETCH(int, end);
        QFETCH(QString, message);
        QTemporaryDir dir;
        SendJournal journal;
        journal.open(dir.filePath(QStringLiteral("SendJournal.sqlite")));
        FakeHost host;
        host.ExportAnswer = false;
        HeldOperator op;
        op.Order = {3, 1, 2, 0};
        op.Ends = {HeldOperator::End::Accept, HeldOperator::End(end), HeldOperator::End::Accept,
                   HeldOperator::End::Accept};
        SendEngine engine(host, op.factory());
        engine.setJournal(&journal, QStringLiteral("window"));
        engine.setCallsInFlight(4);
        const QStringList original = Numbers(400);
        for (const QString& m : original)
            engine.queue().append(m, Text);
        engine.setSendType(1);
        QList<qint64> inFlightAtStart;
        op.Started = [&](int) { inFlightAtStart << journal.run(engine.journalRun())->Counts.InFlight; };

        host.userSwitch(engine, true);
        host.runTimers(engine);

        QCOMPARE(inFlightAtStart, (QList<qint64>{80, 160, 240, 320}));
        QCOMPARE(op.Calls.size(), 4);
        for (int c = 0; c < 4; ++c)
            QCOMPARE(op.Calls[c].Numbers, original.mid(80 * c, 80));
        QCOMPARE(host.Messages.size(), 1);
        QCOMPARE(host.Messages[0].Text, message);
        QCOMPARE(engine.state(), SendEngine::State::Idle);
        QCOMPARE(engine.inFlightCount(), 0);
        const bool uncertain = end == int(HeldOperator::End::NoAnswer);
        QStringList held;
        for (const SMSQueueRow& r : engine.uncertainRows())
            held << r.Mobile;
        QCOMPARE(held, uncertain ? original.mid(80, 80) : QStringList{});
        QCOMPARE(engine.queue().mobiles(), (uncertain ? QStringList{} : original.mid(80, 80)) + original.mid(320));
        const JournalRun run = *journal.run(engine.lastJournalRun());
        QCOMPARE(run.Counts.Accepted, 240);
        QCOMPARE(run.Counts.uncertainTotal(), uncertain ? 80 : 0);
        QCOMPARE(run.Counts.Unsent, uncertain ? 80 : 160);
        QCOMPARE(journal.messageIds(run.Id).size(), 240);
    }

    void exportName_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::addRow("no extension") << "/tmp/left"
                                      << "/tmp/left.xls";
        QTest::addRow("already .xls") << "/tmp/unsent1.xls"
                                      << "/tmp/unsent1.xls";
        QTest::addRow("upper case") << "/tmp/UNSENT1.XLS"
                                    << "/tmp/UNSENT1.XLS";
        QTest::addRow("mixed case") << "/tmp/unsent1.Xls"
                                    << "/tmp/unsent1.Xls";
        QTest::addRow("other extension") << "/tmp/left.txt"
                                         << "/tmp/left.txt.xls";
        QTest::addRow("dot in folder") << "/tmp/a.xls/left"
                                       << "/tmp/a.xls/left.xls";
    }
    void exportName()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        QCOMPARE(unsentExportFileName(chosen), written);
    }
};

// Creates a QCoreApplication without a user interface; HeldOperator needs that instance and its
// event loop to deliver its outcomes.
QTEST_GUILESS_MAIN(TestSendEngine)
#include "tst_sendengine.moc"
