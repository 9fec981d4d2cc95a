#pragma once

#include "messaging/core/SMSQueue.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// The operator's bulk-send operation, as the engine needs it.
class ISendService
{
public:
    virtual ~ISendService() = default;
    // Hands the numbers and the text to the operator. Error is in-out: the value of the previous
    // call goes in, the operator's answer comes out. Raises on any failure of the call itself.
    virtual QStringList SendBulkSMS(const QString& UserName, const QString& Password, const QStringList& MobNum,
                                    const QString& SMS, QString& Error) = 0;
};

// Makes the proxy of one run.
using SendServiceFactory = std::function<std::unique_ptr<ISendService>()>;
// Milliseconds from any fixed point; only differences are used.
using EngineClock = std::function<qint64()>;

// What the engine needs of the window (or of the command line) that drives it.
class ISendEngineHost
{
public:
    enum class MessageKind { Warning = 0, Error = 1, Information = 2 };

    virtual ~ISendEngineHost() = default;
    // The signed-in user's name and password, read for every call.
    virtual QString userName() = 0;
    virtual QString password() = 0;
    // Locking disables the main window's step bar and buttons and brings the queue step to the
    // front; unlocking enables them again.
    virtual void setWindowLocked(bool locked) = 0;
    // The one-second start timer; when it fires the host calls SendEngine::TimerTimer().
    virtual void startTimer() = 0;
    virtual void stopTimer() = 0;
    // Puts the on/off switch into a state without raising its change event.
    virtual void setSwitch(bool on) = 0;
    virtual void showCurrent(const QString& mobile, const QString& sms) = 0;
    virtual void showProgress(qint64 total, qint64 sent) = 0;
    virtual void showSpeed(double thousandsPerHour) = 0;
    // Lets pending user input through: the only moments a stop request can arrive.
    virtual void processEvents() = 0;
    virtual void showMessage(const QString& text, MessageKind kind) = 0;
    // An information question with Yes and No; true on Yes.
    virtual bool confirm(const QString& text) = 0;
    // Asks for a file name and writes the queue's rows to an Excel file (name + ".xls").
    virtual void exportUnsent(const SMSQueue& queue) = 0;
};

// The send engine of the queue step. It owns the send queue and empties it through the service:
// batches of up to BatchSize numbers with one text (SendType 1) or one row per call (SendType 2).
//
// The queue always holds every row the service has not accepted, in order: a batch stays at the
// head of the queue while its call is under way and leaves it only once the service accepted it,
// so a failed or refused call loses nothing and an accepted one is never sent again.
//
// States: Idle → StartRequested (switch on, timer running) → Running (inside SendSMS) → Idle, or
// → Stopping (stop confirmed while a call is under way) → Idle once that call has returned.
class SendEngine final
{
public:
    enum class State { Idle, StartRequested, Running, Stopping };
    static constexpr qsizetype BatchSize = 80;
    static constexpr const char* NoMobileText = "XXXXXXXXXX";

    SendEngine(ISendEngineHost& host, SendServiceFactory serviceFactory, EngineClock clock = {});
    ~SendEngine();
    Q_DISABLE_COPY_MOVE(SendEngine)

    SMSQueue& queue() { return FQueue; }
    const SMSQueue& queue() const { return FQueue; }

    int SendType() const { return FSendType; }
    void setSendType(int sendType) { FSendType = sendType; }

    State state() const { return FState; }
    bool StopeSend() const { return FStopeSend; }
    bool isRunActive() const { return FState == State::Running || FState == State::Stopping; }
    // The rows of the call under way (still at the head of the queue), empty between calls.
    qsizetype inFlightCount() const { return FInFlight; }
    // Calls made in the current or last run.
    int callCount() const { return FCalls; }

    // The switch's change event: value 1 starts (or, during a stopping run, resumes) sending;
    // any other value asks to stop.
    void EngStatusStateChanged(int value);
    // The start timer fired.
    void TimerTimer();
    // A whole run, from the current queue to its end, a stop or an error.
    void SendSMS();

private:
    void switchOn();
    void stopRequest();
    void ResetEngine();
    void offerExport();
    void endStopped();
    void endRebuilt();

    ISendEngineHost& FHost;
    SendServiceFactory FServiceFactory;
    EngineClock FClock;
    SMSQueue FQueue;
    int FSendType = 0;
    bool FStopeSend = false;
    State FState = State::Idle;
    quint64 FRunGeneration = 0;
    qsizetype FInFlight = 0;
    int FCalls = 0;
};

// The file the unsent rows are exported to: the chosen name with ".xls" appended.
QString unsentExportFileName(const QString& chosenName);
