#pragma once

#include "messaging/core/SMSTexts.h"
#include "messaging/core/SendEngine.h"
#include "services/ServiceError.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <optional>

// The window side of the engine, recorded; the user's answers are scripted.
class FakeHost final : public ISendEngineHost
{
public:
    struct Message
    {
        QString Text;
        MessageKind Kind;
    };

    QString User = QStringLiteral("  demo ");
    QString Pass = QStringLiteral(" secret  ");
    bool Locked = false;
    bool switchOn = false;
    int StartsAsked = 0;   // times the engine went to StartRequested
    QString CurrentMobile, CurrentSMS;
    qint64 Total = -1, Sent = -1;
    QList<double> Speeds;
    QList<Message> Messages;
    QStringList Questions;
    QList<QStringList> Exports;
    bool StopAnswer = true;
    bool ExportAnswer = true;
    std::function<void()> OnProcessEvents;
    // The answer about uncertain rows before a resume (nullopt: the user cancels) and what the
    // engine was told.
    std::optional<UncertainChoice> UncertainAnswer = UncertainChoice::Keep;
    QList<RunSummary> UncertainAsked;
    QList<QStringList> UncertainExports;
    qint64 UncertainShown = 0;

    QString userName() override { return User; }
    QString password() override { return Pass; }
    void setWindowLocked(bool locked) override { Locked = locked; }
    // The switch follows the engine, as the queue step's does.
    void follow(SendEngine& engine)
    {
        QObject::connect(&engine, &SendEngine::stateChanged, &engine, [this, &engine](SendEngine::State state) {
            switchOn = engine.switchShowsOn();
            if (state == SendEngine::State::StartRequested && FLastState != state)
                ++StartsAsked;
            FLastState = state;
        });
    }
    void showCurrent(const QString& mobile, const QString& sms) override
    {
        CurrentMobile = mobile;
        CurrentSMS = sms;
    }
    void showProgress(qint64 total, qint64 sent) override
    {
        Total = total;
        Sent = sent;
    }
    void showSpeed(double v) override { Speeds.append(v); }
    void processEvents() override
    {
        if (OnProcessEvents)
            OnProcessEvents();
    }
    void showMessage(const QString& text, MessageKind kind) override { Messages.append({text, kind}); }
    // What happens while a question is open (a timer firing, a reply arriving).
    std::function<void(const QString& text)> WhileAsking;
    bool confirm(const QString& text) override
    {
        Questions.append(text);
        if (WhileAsking)
            WhileAsking(text);
        return text == SMSTexts::msgConfirmStop() ? StopAnswer : ExportAnswer;
    }
    void exportUnsent(const SMSQueue& queue) override { Exports.append(queue.mobiles()); }
    void showUncertain(qint64 count) override { UncertainShown = count; }
    std::optional<UncertainChoice> askAboutUncertain(const RunSummary& summary) override
    {
        UncertainAsked.append(summary);
        return UncertainAnswer;
    }
    bool exportUncertain(const QList<SMSQueueRow>& rows) override
    {
        QStringList mobiles;
        for (const SMSQueueRow& r : rows)
            mobiles.append(r.Mobile);
        UncertainExports.append(mobiles);
        return ExportAnswer;
    }

private:
    SendEngine::State FLastState = SendEngine::State::Idle;

public:
    // The user flips the switch.
    void userSwitch(SendEngine& engine, bool on)
    {
        switchOn = on;
        engine.EngStatusStateChanged(on ? 1 : 0);
    }
    // Lets the start timer fire until no start is pending.
    static void runTimers(SendEngine& engine)
    {
        while (engine.timer().isActive())
            engine.TimerTimer();
    }
};

// A service whose answers are scripted per call; it keeps the numbers it accepted.
struct ScriptedOperator
{
    struct Call
    {
        QStringList Numbers;
        QString Text;
        QString ErrorIn;
        QString User;
        QString Pass;
    };
    struct Answer
    {
        bool Throw = false;      // the call fails before its request reaches the operator (a fault)
        QString Error;           // the Error the call hands back (ignored when Throw)
        bool NoAnswer = false;   // the request went out and no answer came back (a time-out)
        bool Took = false;       // with NoAnswer: the operator had taken the batch all the same
    };

    QList<Call> Calls;
    QStringList Accepted;
    QStringList AcceptedTexts;
    int Proxies = 0;
    std::function<Answer(int call)> Script = [](int) { return Answer{}; };
    std::function<void(int call)> During;   // what happens while the call is under way

    SendServiceFactory factory()
    {
        return [this]() -> std::unique_ptr<ISendService> {
            ++Proxies;
            return std::make_unique<Proxy>(*this);
        };
    }

private:
    class Proxy final : public ISendService
    {
    public:
        explicit Proxy(ScriptedOperator& op) : FOp(op) {}
        QStringList SendBulkSMS(const QString& UserName, const QString& Password, const QStringList& MobNum,
                                const QString& SMS, QString& Error) override
        {
            const int index = int(FOp.Calls.size());
            FOp.Calls.append({MobNum, SMS, Error, UserName, Password});
            if (FOp.During)
                FOp.During(index);
            const Answer a = FOp.Script(index);
            if (a.Throw)
                throw ServiceError(ServiceError::Kind::Fault, QStringLiteral("Server was unable to process request."));
            if (a.NoAnswer) {
                if (a.Took)
                    FOp.Accepted += MobNum;
                ServiceError e(ServiceError::Kind::Timeout, QStringLiteral("No reply within 30000 ms"));
                e.setRequestSent(true);
                throw e;
            }
            Error = a.Error;
            QStringList ids;
            if (Error != QLatin1String("No credit") && Error != QLatin1String("User account is disabled")) {
                FOp.Accepted += MobNum;
                for (qsizetype i = 0; i < MobNum.size(); ++i) {
                    FOp.AcceptedTexts.append(SMS);
                    ids.append(QString::number(FOp.Accepted.size() - MobNum.size() + i + 1));
                }
            }
            return ids;
        }

    private:
        ScriptedOperator& FOp;
    };
};
