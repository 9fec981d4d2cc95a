#include "messaging/core/SendEngine.h"

#include "messaging/core/SMSTexts.h"
#include "messaging/core/SendJournal.h"
#include "messaging/core/SentLog.h"
#include "services/ServiceError.h"
#include "tables/core/ExportTable.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <algorithm>
#include <exception>
#include <utility>

namespace {

const QString ErrorAccountDisabled = QStringLiteral("User account is disabled");
const QString ErrorNoCredit = QStringLiteral("No credit");

qint64 SteadyMs()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

}   // namespace

void ISendService::startSendBulkSMS(const QString& UserName, const QString& Password, const QStringList& MobNum,
                                    const QString& SMS, const QString& Error, SendCallDone done)
{
    SendCallResult result;
    result.Error = Error;
    try {
        result.Ids = SendBulkSMS(UserName, Password, MobNum, SMS, result.Error);
    } catch (...) {
        result.Error = Error;
        result.Failure = std::current_exception();
    }
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [done = std::move(done), result = std::move(result)] { done(result); },
        Qt::QueuedConnection);
}

SendEngine::SendEngine(ISendEngineHost& host, SendServiceFactory serviceFactory, EngineClock clock)
    : FHost(host)
    , FServiceFactory(std::move(serviceFactory))
    , FClock(clock ? std::move(clock) : EngineClock(SteadyMs))
{
    FTimer.setObjectName(QStringLiteral("Timer"));
    FTimer.setInterval(1000);
    FTimer.setSingleShot(true);
    connect(&FTimer, &QTimer::timeout, this, &SendEngine::TimerTimer);
}

SendEngine::~SendEngine()
{
    leaveRun();
}

void SendEngine::setJournal(SendJournal* journal, const QString& origin)
{
    FJournal = journal;
    FOrigin = origin;
}

RunSummary SendEngine::summary() const
{
    RunSummary s;
    s.Run = FRun;
    s.Accepted = FAccepted;
    s.Unsent = FQueue.count();
    s.Uncertain = FUncertain.size();
    if (!FQueue.isEmpty())
        s.Text = FQueue.first().SMS;
    else if (!FUncertain.isEmpty())
        s.Text = FUncertain.first().SMS;
    return s;
}

void SendEngine::EngStatusStateChanged(int value)
{
    FSwitchOn = value == 1;   // where the user put it
    if (value == 1)
        switchOn();
    else
        stopRequest();
}

void SendEngine::switchOn()
{
    if (FState == State::Idle && !FPending && !FUncertain.isEmpty()) {
        // Rows whose fate is unknown go out again only on the user's word.
        const std::optional<UncertainChoice> choice = FHost.askAboutUncertain(summary());
        if (!choice || !settleUncertain(*choice)) {
            showSwitch(false);
            return;
        }
        if (FQueue.isEmpty() && FUncertain.isEmpty()) {
            finishRun();
            showSwitch(false);
            return;
        }
    }
    FHost.setWindowLocked(true);
    switch (FState) {
    case State::Idle:
        FStopeSend = false;
        setState(State::StartRequested);
        FTimer.start();
        break;
    case State::StartRequested: FStopeSend = false; break;
    case State::Running:
    case State::Stopping:
        // A queue handed over meanwhile waits for this run to end; otherwise the run under way
        // takes up the queue again. A second run is never started beside it.
        if (!FPending) {
            FStopeSend = false;
            setState(State::Running);
        }
        break;
    }
}

void SendEngine::stopRequest()
{
    if (FState == State::Idle || FAskingStop)
        return;
    FAskingStop = true;
    const bool yes = FHost.confirm(SMSTexts::msgConfirmStop());
    FAskingStop = false;
    const bool startDue = std::exchange(FStartDue, false);
    if (FState == State::Idle)
        return;
    if (!yes) {
        showSwitch(true);
        // The start wait ended while the question was open: the run starts now.
        if (startDue && FState == State::StartRequested)
            FTimer.start();
        return;
    }
    confirmStop();
}

void SendEngine::stopNow()
{
    if (FState == State::Idle)
        return;
    showSwitch(false);
    confirmStop();
}

void SendEngine::confirmStop()
{
    FStopeSend = true;
    FHost.setWindowLocked(false);
    if (FState == State::StartRequested) {
        // Nothing was sent yet: a confirmed stop sends nothing at all.
        FTimer.stop();
        setState(State::Idle);
        offerExport();
        startPending();
    } else {
        // The call under way decides what is left; the offer to save the rest follows it.
        setState(State::Stopping);
    }
}

void SendEngine::TimerTimer()
{
    FTimer.stop();
    if (FAskingStop) {
        // The user is being asked whether to stop: no call starts before the answer.
        FStartDue = true;
        return;
    }
    SendSMS();
}

bool SendEngine::handOver(const SMSQueue& queue, int sendType, bool send)
{
    if (!takesHandOver(send))
        return false;
    if (FState == State::Running || FState == State::Stopping) {
        FPending = PendingQueue{queue, sendType};
        return true;
    }
    replaceQueue(queue, sendType);
    return true;
}

void SendEngine::replaceQueue(const SMSQueue& queue, int sendType)
{
    if (!FUncertain.isEmpty() && FHost.confirm(SMSTexts::msgSaveUncertainToExcel(FUncertain.size())))
        settleUncertain(UncertainChoice::Export);
    leaveRun();
    FUncertain.clear();
    FHaveRun = false;
    FAccepted = 0;
    FQueue.clear();
    for (qsizetype i = 0; i < queue.count(); ++i)
        FQueue.appendRow(queue.at(i));
    FSendType = sendType;
    uncertainChanged();
}

void SendEngine::startPending()
{
    if (!FPending)
        return;
    const PendingQueue pending = std::move(*FPending);
    FPending.reset();
    replaceQueue(pending.Queue, pending.SendType);
    FSwitchOn = true;
    FHost.setWindowLocked(true);
    FStopeSend = false;
    setState(State::StartRequested);
    FTimer.start();
}

void SendEngine::setState(State state)
{
    FState = state;
    Q_EMIT stateChanged(FState);
}

void SendEngine::showSwitch(bool on)
{
    FSwitchOn = on;
    Q_EMIT stateChanged(FState);
}

void SendEngine::adoptRun(const JournalRun& run, const QList<SMSQueueRow>& unsent, const QList<SMSQueueRow>& uncertain)
{
    if (FState != State::Idle)
        return;
    leaveRun();
    FQueue.clear();
    for (const SMSQueueRow& row : unsent)
        FQueue.appendRow(row);
    FUncertain = uncertain;
    FSendType = run.SendType;
    FRun = run.Id;
    FLastRun = run.Id;
    FAccepted = run.Counts.Accepted;
    // A run taken up again is no new send: no second log row.
    FHaveRun = true;
    FRunGeneration = FQueue.generation();
    uncertainChanged();
}

bool SendEngine::settleUncertain(UncertainChoice choice)
{
    if (FUncertain.isEmpty() || choice == UncertainChoice::Keep)
        return true;
    JournalRowState to = JournalRowState::Unsent;
    switch (choice) {
    case UncertainChoice::Keep: return true;
    case UncertainChoice::Resend: to = JournalRowState::Unsent; break;
    case UncertainChoice::Export:
        if (!FHost.exportUncertain(FUncertain))
            return false;
        to = JournalRowState::Exported;
        break;
    case UncertainChoice::Drop: to = JournalRowState::Dropped; break;
    }
    if (FJournal && FRun) {
        try {
            FJournal->settleUncertain(FRun, to);
        } catch (const JournalError& e) {
            FHost.showMessage(SMSTexts::msgJournalFailed() + QStringLiteral("\n") + e.detail(),
                              ISendEngineHost::MessageKind::Error);
            return false;
        }
    }
    if (choice == UncertainChoice::Resend)
        FQueue.mergeBySeq(FUncertain);
    FUncertain.clear();
    uncertainChanged();
    return true;
}

bool SendEngine::finishIfDone()
{
    if (FState != State::Idle || !FQueue.isEmpty() || !FUncertain.isEmpty())
        return false;
    finishRun();
    return true;
}

bool SendEngine::beginFreshRun()
{
    leaveRun();
    FUncertain.clear();
    FAccepted = 0;
    uncertainChanged();
    if (FJournal && !FQueue.isEmpty()) {
        try {
            JournalRunStart start;
            start.UserName = FHost.userName().trimmed();
            start.SendType = FSendType;
            start.Text = FQueue.first().SMS;
            start.Origin = FOrigin;
            FRun = FJournal->beginRun(start, FQueue);
            FLastRun = FRun;
        } catch (const JournalError& e) {
            FJournalStopped = true;
            FJournalTrouble = e.detail();
            FHost.showMessage(SMSTexts::msgJournalFailed() + QStringLiteral("\n") + e.detail(),
                              ISendEngineHost::MessageKind::Error);
            return false;
        }
    }
    if (FSentLog) {
        try {
            FSentLog->append(FQueue.count());
        } catch (const SentLogError& e) {
            FHost.showMessage(e.text(), ISendEngineHost::MessageKind::Error);
            leaveRun();
            return false;
        }
    }
    FHaveRun = true;
    FRunGeneration = FQueue.generation();
    return true;
}

void SendEngine::leaveRun()
{
    endJournalRun(JournalRunState::Left);
}

void SendEngine::finishRun()
{
    endJournalRun(JournalRunState::Finished);
}

void SendEngine::endJournalRun(JournalRunState state)
{
    if (FJournal && FRun && FJournal->holdsRun(FRun)) {
        try {
            FJournal->endRun(FRun, state);
        } catch (const JournalError&) {
            // The journal writes the end (and the outcomes before it) when it can; until then
            // the run stays claimed, so that no other process takes its calls for unanswered.
        }
    }
    FRun = 0;
}

void SendEngine::uncertainChanged()
{
    FHost.showUncertain(FUncertain.size());
}

// One run, with one call or several under way. The calls under way hold the rows at the head
// of the queue (in queue order, each batch journalled in flight before its call); the next batch
// is taken from the rows behind them. Calls may end in any order: an accepted batch leaves the
// queue wherever it stands, an uncertain one joins the uncertain rows in queue order, a refused
// or failed one stays where it is. Once a call is refused or fails, or the user stops, no
// further call starts; the run ends when the calls under way have ended.
struct SendEngine::Sending
{
    int Limit = 1;
    std::vector<std::unique_ptr<ISendService>> Services;
    std::vector<std::optional<Flight>> Slots;   // one per service: its call under way
    int Running = 0;
    qsizetype NextIndex = 0;   // the queue's first row not yet handed over
    qint64 Total = 0;
    QString Text;    // the one text of SendType 1
    QString Error;   // the in-out Error handed from call to call
    bool Halted = false;
    std::optional<Outcome> Failure;   // the first call that ended the run
    QString FailureError;
    QString JournalError;
    qsizetype UncertainRows = 0;
    std::deque<Completion> Completions;   // accepted calls, for the speed
    // The call made on this thread (one call at a time) once it has returned, with its slot;
    // the loop settles it. Calls on sender threads are settled as their outcome arrives, also
    // while a question is open, so that the journal holds every answer at once.
    std::optional<std::pair<size_t, SendCallResult>> Returned;
    QEventLoop* Wait = nullptr;
};

void SendEngine::SendSMS()
{
    if (FState != State::StartRequested)
        return;
    setState(State::Running);
    FCalls = 0;
    FInFlight = 0;
    FJournalStopped = false;

    std::unique_ptr<ISendService> service;
    try {
        service = FServiceFactory();
    } catch (...) {
    }
    if (!service) {
        FHost.showMessage(SMSTexts::msgConnectionError(), ISendEngineHost::MessageKind::Error);
        ResetEngine();
        return;
    }
    if (FSendType != 1 && FSendType != 2) {
        ResetEngine();
        return;
    }
    // A journal that failed takes no call until what it could not write is in and it has room
    // again (or its deleted file is back).
    if (FJournal && FJournal->isOpen() && FJournal->troubled() && !FJournal->recover()) {
        journalFailed();
        return;
    }
    // A queue built anew starts a run of its own: journalled and logged before its first call.
    if ((!FHaveRun || FQueue.generation() != FRunGeneration) && !beginFreshRun()) {
        ResetEngine(false);
        return;
    }

    Sending run;
    run.Limit = FCallsInFlight;
    run.Total = FQueue.count();
    run.Text = FSendType == 1 && !FQueue.isEmpty() ? FQueue.first().SMS : QString();
    run.Services.push_back(std::move(service));
    run.Slots.resize(1);
    FHost.showProgress(run.Total, 0);

    for (;;) {
        while (!run.Halted && !FStopeSend && !FAskingStop && run.Running < run.Limit
               && run.NextIndex < FQueue.count()) {
            if (!startFlight(run))
                break;
        }
        if (run.Running == 0)
            break;
        if (!run.Returned) {
            QEventLoop wait;
            run.Wait = &wait;
            // Input goes through, so the stop switch answers while the calls are under way.
            wait.exec(QEventLoop::AllEvents);
            run.Wait = nullptr;
        }
        if (run.Returned) {
            auto [slot, result] = std::move(*run.Returned);
            run.Returned.reset();
            settleFlight(run, slot, std::move(result));
        }
        passInput(run);
    }
    endOfRun(run);
}

void SendEngine::recordOutcome(qint64 batch, Outcome outcome, const QString& error, const QStringList& ids,
                               const QString& failure, QString& journalError)
{
    if (!batch)
        return;
    try {
        switch (outcome) {
        case Outcome::Accepted: FJournal->batchAccepted(batch, error, ids); break;
        case Outcome::Refused: FJournal->batchRefused(batch, error); break;
        case Outcome::NotSent: FJournal->batchNotSent(batch, failure); break;
        case Outcome::Uncertain: FJournal->batchUncertain(batch, failure); break;
        }
    } catch (const JournalError& e) {
        journalError = e.detail();
    }
}

SendEngine::Batch SendEngine::nextBatch(const Sending& run) const
{
    // A batch is named in the journal by its first row and its count, so it takes rows with
    // consecutive numbers only (rows sent again after an uncertain call are the only ones with
    // gaps between them).
    const qsizetype at = run.NextIndex;
    const qsizetype count = FQueue.consecutiveAt(at, FSendType == 1 ? BatchSize : 1);
    Batch batch;
    batch.Numbers.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        batch.Numbers.append(FQueue.at(at + i).Mobile);
    batch.Text = FSendType == 1 ? run.Text : FQueue.at(at).SMS;
    return batch;
}

bool SendEngine::startFlight(Sending& run)
{
    // A free service, or one more while fewer than the limit exist; a factory that fails here
    // leaves the run with the services it has.
    size_t slot = 0;
    while (slot < run.Slots.size() && run.Slots[slot])
        ++slot;
    if (slot == run.Slots.size()) {
        std::unique_ptr<ISendService> more;
        try {
            more = FServiceFactory();
        } catch (...) {
        }
        if (!more)
            return false;
        run.Services.push_back(std::move(more));
        run.Slots.emplace_back();
    }

    const Batch batch = nextBatch(run);
    FHost.showCurrent(batch.Numbers.constLast(), batch.Text);
    const qint64 started = FClock();
    // The user's input first: a stop, or a call ending, may change what comes next. The rows
    // behind the calls under way stay the same ones; only where they stand may change.
    passInput(run);
    if (FStopeSend || run.Halted || FAskingStop || run.NextIndex >= FQueue.count())
        return false;

    const qsizetype at = run.NextIndex;
    const qsizetype count = batch.Numbers.size();
    Flight flight;
    flight.FirstSeq = FQueue.at(at).Seq;
    flight.Count = count;
    flight.Started = started;
    if (FJournal && FRun) {
        try {
            flight.Batch = FJournal->batchInFlight(FRun, flight.FirstSeq, count);
        } catch (const JournalError& e) {
            run.JournalError = e.detail();
            run.Halted = true;
            return false;
        }
    }
    run.Slots[slot] = flight;
    ++run.Running;
    run.NextIndex += count;
    FInFlight += count;
    ++FCalls;
    const QString user = FHost.userName().trimmed();
    const QString password = FHost.password().trimmed();
    if (run.Limit == 1) {
        // One call at a time goes on this thread, as every other service call does (its own
        // event loop lets the user's input through).
        SendCallResult result;
        result.Error = run.Error;
        try {
            result.Ids = run.Services[slot]->SendBulkSMS(user, password, batch.Numbers, batch.Text, result.Error);
        } catch (...) {
            result.Failure = std::current_exception();
        }
        run.Returned.emplace(slot, std::move(result));
        return true;
    }
    SendCallDone done = [this, &run, slot](SendCallResult result) {
        settleFlight(run, slot, std::move(result));
        FHost.showProgress(run.Total, run.Total - FQueue.count());
        if (run.Wait)
            run.Wait->quit();
    };
    try {
        run.Services[slot]->startSendBulkSMS(user, password, batch.Numbers, batch.Text, run.Error, std::move(done));
    } catch (...) {
        SendCallResult failed;
        failed.Failure = std::current_exception();
        settleFlight(run, slot, std::move(failed));
        FHost.showProgress(run.Total, run.Total - FQueue.count());
    }
    return true;
}

void SendEngine::passInput(Sending& run)
{
    FHost.processEvents();
    FHost.showProgress(run.Total, run.Total - FQueue.count());
}

void SendEngine::endOfRun(Sending& run)
{
    FInFlight = 0;
    // The calls are over: the services and their connections go before any question is asked.
    run.Services.clear();

    if (!run.JournalError.isEmpty()) {
        journalFailed();
        return;
    }
    if (run.Failure) {
        switch (*run.Failure) {
        case Outcome::NotSent:
        case Outcome::Uncertain:
            // The calls beside the failed one may have ended without an answer too.
            FHost.showMessage(run.UncertainRows == 0 ? SMSTexts::msgConnectionError()
                                                     : SMSTexts::msgConnectionError() + QStringLiteral("\n\n")
                                                           + SMSTexts::msgUncertainRows(run.UncertainRows),
                              ISendEngineHost::MessageKind::Error);
            break;
        case Outcome::Refused:
            FHost.showMessage(run.FailureError == ErrorNoCredit ? SMSTexts::msgNoCredit()
                                                                : SMSTexts::msgAccountDisabled(),
                              ISendEngineHost::MessageKind::Warning);
            break;
        case Outcome::Accepted: break;
        }
        ResetEngine();
        return;
    }
    if (FStopeSend) {
        endStopped();
        return;
    }
    if (FUncertain.isEmpty()) {
        finishRun();
        noteJournalTrouble();
        FHost.showMessage(SMSTexts::msgAllSent(), ISendEngineHost::MessageKind::Information);
    } else {
        FHost.showMessage(SMSTexts::msgUncertainLeft(FUncertain.size()), ISendEngineHost::MessageKind::Information);
    }
    ResetEngine();
}

SendEngine::Outcome SendEngine::callOutcome(const std::exception_ptr& raised, const QString& error, QString& failure)
{
    if (!raised)
        return error == ErrorAccountDisabled || error == ErrorNoCredit ? Outcome::Refused : Outcome::Accepted;
    try {
        std::rethrow_exception(raised);
    } catch (const ServiceError& e) {
        failure = e.detail();
        return e.mayHaveArrived() ? Outcome::Uncertain : Outcome::NotSent;
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
        return Outcome::Uncertain;
    } catch (...) {
        return Outcome::Uncertain;
    }
}

void SendEngine::settleFlight(Sending& run, size_t slot, SendCallResult result)
{
    if (slot >= run.Slots.size() || !run.Slots[slot])
        return;
    const Flight flight = *run.Slots[slot];
    run.Slots[slot].reset();
    --run.Running;
    FInFlight -= flight.Count;

    QString failure;
    const Outcome outcome = callOutcome(result.Failure, result.Error, failure);
    if (!result.Failure)
        run.Error = result.Error;

    QString journalError;
    recordOutcome(flight.Batch, outcome, result.Error, result.Ids, failure, journalError);
    // Written or not, the first failed write of the journal starts no further call.
    if (flight.Batch && FJournal->troubled() && journalError.isEmpty())
        journalError = FJournal->trouble();
    if (!journalError.isEmpty() && run.JournalError.isEmpty())
        run.JournalError = journalError;

    if (outcome == Outcome::Accepted || outcome == Outcome::Uncertain) {
        const qsizetype at = FQueue.indexOfSeq(flight.FirstSeq);
        const QList<SMSQueueRow> rows = FQueue.takeAt(at, flight.Count);
        run.NextIndex -= rows.size();
        if (outcome == Outcome::Accepted) {
            FAccepted += rows.size();
        } else {
            const qsizetype before = FUncertain.size();
            FUncertain += rows;
            std::inplace_merge(FUncertain.begin(), FUncertain.begin() + before, FUncertain.end(),
                               [](const SMSQueueRow& a, const SMSQueueRow& b) { return a.Seq < b.Seq; });
            run.UncertainRows += rows.size();
            uncertainChanged();
        }
    }
    if (outcome != Outcome::Accepted) {
        run.Halted = true;
        if (!run.Failure) {
            run.Failure = outcome;
            run.FailureError = result.Error;
        }
    }
    if (!journalError.isEmpty())
        run.Halted = true;

    if (outcome == Outcome::Accepted && journalError.isEmpty()) {
        // The speed over the time this call was under way: every row accepted meanwhile, by
        // this call and by the calls beside it (with one call at a time, just this batch).
        const qint64 now = FClock();
        run.Completions.push_back({now, flight.Count});
        qint64 oldest = flight.Started;
        for (const std::optional<Flight>& f : run.Slots) {
            if (f)
                oldest = qMin(oldest, f->Started);
        }
        while (!run.Completions.empty() && run.Completions.front().At <= oldest)
            run.Completions.pop_front();
        qint64 rows = 0;
        for (const Completion& c : run.Completions) {
            if (c.At > flight.Started)
                rows += c.Rows;
        }
        const qint64 elapsed = now - flight.Started;
        if (elapsed > 0)
            FHost.showSpeed(double(rows) * 3600000.0 / double(elapsed) / 1000.0);
    }
}

void SendEngine::noteJournalTrouble()
{
    // Everything went out and was recorded, but the run's end could not be written: the run
    // stays open in the journal (a later start finds nothing left in it), and the summary
    // says the journal failed.
    if (FJournal && FJournal->troubled()) {
        FJournalStopped = true;
        FJournalTrouble = FJournal->trouble();
    }
}

void SendEngine::journalFailed()
{
    // Without the journal a crash from here on could lose which rows the operator took: no call
    // starts until it is well again. What the calls brought back goes in as soon as it can,
    // which with the room the journal keeps is now.
    FJournalStopped = true;
    const QString detail = FJournal->trouble();
    FJournalTrouble = detail;
    FJournal->recover();
    if (FQueue.isEmpty() && FUncertain.isEmpty())
        finishRun();
    const qint64 run = FLastRun;
    FHost.showMessage((run ? SMSTexts::msgJournalStopped(run, FJournal->pendingRows()) : SMSTexts::msgJournalFailed())
                          + (detail.isEmpty() ? QString() : QStringLiteral("\n") + detail),
                      ISendEngineHost::MessageKind::Error);
    if (FState == State::Stopping) {
        endStopped();
        return;
    }
    ResetEngine();
}

void SendEngine::endStopped()
{
    // The stop handler already unlocked the window and put the switch off.
    setState(State::Idle);
    FInFlight = 0;
    offerExport();
    startPending();
}

void SendEngine::ResetEngine(bool offerSave)
{
    FState = State::Idle;
    FInFlight = 0;
    FHost.setWindowLocked(false);
    showSwitch(false);
    FHost.showSpeed(0);
    FHost.showProgress(0, 0);
    FHost.showCurrent(QString::fromLatin1(NoMobileText), QString());
    if (offerSave)
        offerExport();
    startPending();
}

void SendEngine::offerExport()
{
    if (!FQueue.isEmpty() && FHost.confirm(SMSTexts::msgSaveUnsentToExcel()))
        FHost.exportUnsent(FQueue);
}

QString unsentExportFileName(const QString& chosenName)
{
    return excelExportFileName(chosenName);
}
