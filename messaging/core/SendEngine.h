#pragma once

#include "foundation/UserMessage.h"
#include "messaging/core/SMSQueue.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class SendJournal;
class SentLog;
struct JournalRun;
enum class JournalRunState : int;

// What a call started with ISendService::startSendBulkSMS handed back.
struct SendCallResult
{
    QStringList Ids;
    QString Error;                // the operator's Error (when the call did not raise)
    std::exception_ptr Failure;   // what the call raised, if it did
};
using SendCallDone = std::function<void(SendCallResult)>;

// The operator's bulk-send operation, as the engine needs it.
class ISendService
{
public:
    virtual ~ISendService() = default;
    // Hands the numbers and the text to the operator and returns its message ids, one per number.
    // Error is in-out: the value of the previous call goes in, the operator's answer comes out.
    // Raises on any failure of the call itself: a ServiceError says whether the request may have
    // reached the operator; any other exception is taken as "it may have".
    virtual QStringList SendBulkSMS(const QString& UserName, const QString& Password, const QStringList& MobNum,
                                    const QString& SMS, QString& Error) = 0;
    // The same call for several calls at once: returns at once, and done is called later from
    // the event loop of the calling thread with the outcome. This default makes the call at once
    // and only hands its outcome over later, so a service that cannot overlap its calls still
    // serves, one call after the other.
    virtual void startSendBulkSMS(const QString& UserName, const QString& Password, const QStringList& MobNum,
                                  const QString& SMS, const QString& Error, SendCallDone done);
};

// Makes the proxy of one run.
using SendServiceFactory = std::function<std::unique_ptr<ISendService>()>;
// Milliseconds from any fixed point; only differences are used.
using EngineClock = std::function<qint64()>;

// What the user decides about rows whose call ended without an answer (the operator may or may
// not have taken them).
enum class UncertainChoice {
    Keep,     // leave them aside (the journal keeps them uncertain)
    Resend,   // send them again with the unsent rows
    Export,   // save them to a file and set them aside
    Drop,     // set them aside without sending
};

// What a question about an unfinished run shows.
struct RunSummary
{
    qint64 Run = 0;   // the journal's run id, 0 without a journal
    qint64 Accepted = 0;
    qint64 Unsent = 0;
    qint64 Uncertain = 0;
    QString Text;
};

// What the engine needs of the window (or of the command line) that drives it.
class ISendEngineHost
{
public:
    using MessageKind = ::MessageKind;

    virtual ~ISendEngineHost() = default;
    // The signed-in user's name and password, read for every call.
    virtual QString userName() = 0;
    virtual QString password() = 0;
    // Locking disables the main window's step bar and buttons and brings the queue step to the
    // front; unlocking enables them again.
    virtual void setWindowLocked(bool locked) = 0;
    virtual void showCurrent(const QString& mobile, const QString& sms) = 0;
    virtual void showProgress(qint64 total, qint64 sent) = 0;
    virtual void showSpeed(double thousandsPerHour) = 0;
    // Rows held apart because their call ended without an answer.
    virtual void showUncertain(qint64 count) { Q_UNUSED(count); }
    // Lets pending user input through: the only moments a stop request can arrive.
    virtual void processEvents() = 0;
    virtual void showMessage(const QString& text, MessageKind kind) = 0;
    // An information question with Yes and No; true on Yes.
    virtual bool confirm(const QString& text) = 0;
    // Asks for a file name and writes the queue's rows to an Excel file (name + ".xls").
    virtual void exportUnsent(const SMSQueue& queue) = 0;
    // Before sending resumes while rows are uncertain: what becomes of them. nullopt when the
    // user cancels; then nothing starts.
    virtual std::optional<UncertainChoice> askAboutUncertain(const RunSummary& summary) = 0;
    // Writes the uncertain rows to a file the user chooses; false when nothing was written.
    virtual bool exportUncertain(const QList<SMSQueueRow>& rows) = 0;
};

// The send engine of the queue step. It owns the send queue and empties it through the service:
// batches of up to BatchSize numbers with one text (SendType 1) or one row per call (SendType 2).
//
// The queue always holds every row never handed over, in order: a batch stays at the head of the
// queue while its call is under way and leaves it once the service accepted it. A call that ends
// without an answer after its request went out (a time-out, a dropped connection) may or may not
// have been carried out: its rows leave the queue for the uncertain rows, which are sent again
// only on the user's word. So a refused or failed call loses nothing and nothing is sent twice
// behind the user's back.
//
// A run has up to callsInFlight() calls under way (one by default). The batches under way are the
// first rows of the queue, in queue order; they may end in any order, and each leaves the queue
// (accepted), joins the uncertain rows (no answer) or stays where it is (refused, not sent) as it
// ends. One call at a time goes through ISendService::SendBulkSMS on the engine's thread; several
// go through ISendService::startSendBulkSMS while the engine waits in an event loop that lets the
// user's input through, as a call of its own does.
//
// With a journal, every run is written to it before its first call and every batch is marked in
// flight before its call and with its outcome after it; a run that a crash interrupted can be
// taken up again (adoptRun). At the journal's first failed write no further call starts; the
// calls under way are waited for and their outcomes written (the journal keeps room for them),
// and the run stays this engine's, to go on once the journal is well again. With a sent-message log, a run writes its
// log row when it really starts.
//
// States: Idle → StartRequested (switch on, timer running) → Running (inside SendSMS) → Idle, or
// → Stopping (stop confirmed while calls are under way) → Idle once they have returned.
// While the stop question is open no call starts, also when the start timer fires meanwhile.
// The on/off switch follows stateChanged: it shows switchShowsOn().
class SendEngine final : public QObject
{
    Q_OBJECT

public:
    enum class State { Idle, StartRequested, Running, Stopping };
    static constexpr qsizetype BatchSize = 80;
    // How many calls may be under way at once.
    static constexpr int MaxCallsInFlight = 8;
    static constexpr const char* NoMobileText = "XXXXXXXXXX";

    SendEngine(ISendEngineHost& host, SendServiceFactory serviceFactory, EngineClock clock = {});
    // A run still open in the journal is left there for a later resume.
    ~SendEngine() override;
    Q_DISABLE_COPY_MOVE(SendEngine)

    // The journal runs are written to (none: runs are not journalled) and what it records as
    // their origin ("window", "cli").
    void setJournal(SendJournal* journal, const QString& origin);
    SendJournal* journal() const { return FJournal; }
    // The log a run writes its row to when it starts (none: no row).
    void setSentLog(SentLog* log) { FSentLog = log; }

    // Filled while the engine is idle (a newly built queue replaces the run of the old one).
    SMSQueue& queue() { return FQueue; }
    const SMSQueue& queue() const { return FQueue; }
    // The rows whose call ended without an answer, in queue order.
    const QList<SMSQueueRow>& uncertainRows() const { return FUncertain; }
    // The journal's id of the current run (0 when none or not journalled).
    qint64 journalRun() const { return FRun; }
    // The journal's id of the last run begun or taken up, also once it has finished.
    qint64 lastJournalRun() const { return FLastRun; }
    RunSummary summary() const;

    // Calls under way at once (1 to MaxCallsInFlight; 1 by default: one call after the other).
    // Batches still go out in queue order, each journalled in flight before its call; a stop, a
    // refusal or a failure starts no further call and waits for the calls already under way.
    // Read when a run starts.
    void setCallsInFlight(int n) { FCallsInFlight = qBound(1, n, MaxCallsInFlight); }
    int callsInFlight() const { return FCallsInFlight; }

    int SendType() const { return FSendType; }
    void setSendType(int sendType) { FSendType = sendType; }

    State state() const { return FState; }
    // Where the switch stands: where the user put it, or where the engine put it back (a start
    // refused, a stop declined, a run ended, a waiting queue started).
    bool switchShowsOn() const { return FSwitchOn; }
    // The one-second wait between the switch put on and the first call; its timeout is TimerTimer.
    QTimer& timer() { return FTimer; }
    bool StopeSend() const { return FStopeSend; }
    bool isRunActive() const { return FState == State::Running || FState == State::Stopping; }
    // The rows of the calls under way (still at the head of the queue), 0 between calls.
    qsizetype inFlightCount() const { return FInFlight; }
    // Calls made in the current or last run.
    int callCount() const { return FCalls; }
    // The current or last run stopped because its journal could not be written (or was gone).
    bool journalStopped() const { return FJournalStopped; }
    // What went wrong with the journal then.
    QString journalTrouble() const { return FJournalTrouble; }

    // A newly built queue. While a run is still ending (a stop confirmed during its call) the
    // new queue waits: when that call has returned, the old run ends as any run does (its
    // failure shown, the offer to save its unsent rows) and the new queue's run starts.
    // send false: the user declined what it costs. It waits unsent while the engine is idle
    // (switching on sends it); otherwise the run under way or ending keeps its own rows and the
    // queue is dropped. True when the queue was taken.
    bool handOver(const SMSQueue& queue, int sendType, bool send = true);
    bool takesHandOver(bool send) const { return send || (FState == State::Idle && !FPending); }
    bool hasPendingHandOver() const { return FPending.has_value(); }
    // Takes up a run of the journal that this process has claimed: its unsent rows become the
    // queue and its uncertain rows are held apart. Only while idle.
    void adoptRun(const JournalRun& run, const QList<SMSQueueRow>& unsent, const QList<SMSQueueRow>& uncertain);
    // Applies the user's word on the uncertain rows; false when nothing could be done (the
    // export was cancelled, the journal failed).
    bool settleUncertain(UncertainChoice choice);
    // Closes the run in the journal when nothing is left to send or to decide; true then.
    bool finishIfDone();

    // The switch's change event: value 1 starts (or, during a stopping run, resumes) sending;
    // any other value asks to stop.
    void EngStatusStateChanged(int value);
    // A stop the user has already confirmed elsewhere (closing the main window).
    void stopNow();
    // The start timer fired.
    void TimerTimer();
    // A whole run, from the current queue to its end, a stop or an error.
    void SendSMS();

Q_SIGNALS:
    // The state changed, or the switch is to show switchShowsOn() again.
    void stateChanged(SendEngine::State state);

private:
    enum class Outcome { Accepted, Refused, NotSent, Uncertain };

    void switchOn();
    void stopRequest();
    void confirmStop();
    void ResetEngine(bool offerSave = true);
    void offerExport();
    void endStopped();
    void startPending();
    void setState(State state);
    // Puts the switch back where the engine stands (the user's flip did not take).
    void showSwitch(bool on);
    void replaceQueue(const SMSQueue& queue, int sendType);
    bool beginFreshRun();
    // The current run ends in the journal: left for a later resume, or finished.
    void leaveRun();
    void finishRun();
    void endJournalRun(JournalRunState state);
    void journalFailed();
    void noteJournalTrouble();
    void uncertainChanged();

    // The calls of one run: up to callsInFlight() of them under way at once.
    struct Flight
    {
        qint64 FirstSeq = 0;
        qsizetype Count = 0;
        qint64 Batch = 0;     // the journal's batch, 0 without a journal
        qint64 Started = 0;   // engine clock
    };
    struct Completion
    {
        qint64 At = 0;
        qsizetype Rows = 0;
    };
    // The rows the next call takes: the first ones behind the calls under way.
    struct Batch
    {
        QStringList Numbers;
        QString Text;
    };
    struct Sending;
    Batch nextBatch(const Sending& run) const;
    bool startFlight(Sending& run);
    // Lets the user's input through (calls on sender threads may end meanwhile); then the progress.
    void passInput(Sending& run);
    void settleFlight(Sending& run, size_t slot, SendCallResult result);
    void endOfRun(Sending& run);
    // What a call came to: the exception it raised (failure gets its detail), else the operator's Error.
    static Outcome callOutcome(const std::exception_ptr& raised, const QString& error, QString& failure);
    void recordOutcome(qint64 batch, Outcome outcome, const QString& error, const QStringList& ids,
                       const QString& failure, QString& journalError);

    ISendEngineHost& FHost;
    SendServiceFactory FServiceFactory;
    EngineClock FClock;
    SMSQueue FQueue;
    QList<SMSQueueRow> FUncertain;
    int FSendType = 0;
    bool FStopeSend = false;
    State FState = State::Idle;
    bool FSwitchOn = false;
    QTimer FTimer;
    qsizetype FInFlight = 0;
    int FCalls = 0;
    int FCallsInFlight = 1;

    // The stop question is open; the start timer fired while it was.
    bool FAskingStop = false;
    bool FStartDue = false;

    struct PendingQueue
    {
        SMSQueue Queue;
        int SendType = 0;
    };
    std::optional<PendingQueue> FPending;

    SendJournal* FJournal = nullptr;
    QString FOrigin;
    SentLog* FSentLog = nullptr;
    // The queue (by its generation) whose run has started: its log row is written and its
    // journal run begun. A queue filled anew starts a fresh run.
    bool FHaveRun = false;
    quint64 FRunGeneration = 0;
    qint64 FRun = 0;
    qint64 FLastRun = 0;
    qint64 FAccepted = 0;
    bool FJournalStopped = false;
    QString FJournalTrouble;
};

// The file the unsent rows are exported to: the chosen name, with ".xls" appended unless it
// already ends so (any case), as for every .xls export: "unsent1.xls" stays "unsent1.xls".
QString unsentExportFileName(const QString& chosenName);
