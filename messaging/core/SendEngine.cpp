#include "messaging/core/SendEngine.h"

#include "messaging/core/SMSTexts.h"
#include "messaging/core/SendJournal.h"
#include "messaging/core/SentLog.h"
#include "services/ServiceError.h"

#include <QElapsedTimer>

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

} // namespace

SendEngine::SendEngine(ISendEngineHost& host, SendServiceFactory serviceFactory, EngineClock clock)
    : FHost(host)
    , FServiceFactory(std::move(serviceFactory))
    , FClock(clock ? std::move(clock) : EngineClock(SteadyMs))
{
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
            FHost.setSwitch(false);
            return;
        }
        if (FQueue.isEmpty() && FUncertain.isEmpty()) {
            finishRun();
            FHost.setSwitch(false);
            return;
        }
    }
    FHost.setWindowLocked(true);
    switch (FState) {
    case State::Idle:
        FStopeSend = false;
        FState = State::StartRequested;
        FHost.startTimer();
        break;
    case State::StartRequested:
        FStopeSend = false;
        break;
    case State::Running:
    case State::Stopping:
        // A queue handed over meanwhile waits for this run to end; otherwise the run under way
        // takes up the queue again. A second run is never started beside it.
        if (!FPending) {
            FStopeSend = false;
            FState = State::Running;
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
        FHost.setSwitch(true);
        // The start wait ended while the question was open: the run starts now.
        if (startDue && FState == State::StartRequested)
            FHost.startTimer();
        return;
    }
    confirmStop();
}

void SendEngine::stopNow()
{
    if (FState == State::Idle)
        return;
    FHost.setSwitch(false);
    confirmStop();
}

void SendEngine::confirmStop()
{
    FStopeSend = true;
    FHost.setWindowLocked(false);
    if (FState == State::StartRequested) {
        // Nothing was sent yet: a confirmed stop sends nothing at all.
        FHost.stopTimer();
        FState = State::Idle;
        offerExport();
        startPending();
    } else {
        // The call under way decides what is left; the offer to save the rest follows it.
        FState = State::Stopping;
    }
}

void SendEngine::TimerTimer()
{
    FHost.stopTimer();
    if (FAskingStop) {
        // The user is being asked whether to stop: no call starts before the answer.
        FStartDue = true;
        return;
    }
    SendSMS();
}

void SendEngine::handOver(const SMSQueue& queue, int sendType)
{
    if (FState == State::Running || FState == State::Stopping) {
        FPending = PendingQueue{queue, sendType};
        return;
    }
    replaceQueue(queue, sendType);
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
    FHost.setSwitch(true);
    FHost.setWindowLocked(true);
    FStopeSend = false;
    FState = State::StartRequested;
    FHost.startTimer();
}

void SendEngine::adoptRun(const JournalRun& run, const QList<SMSQueueRow>& unsent,
                          const QList<SMSQueueRow>& uncertain)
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
    case UncertainChoice::Keep:
        return true;
    case UncertainChoice::Resend:
        to = JournalRowState::Unsent;
        break;
    case UncertainChoice::Export:
        if (!FHost.exportUncertain(FUncertain))
            return false;
        to = JournalRowState::Exported;
        break;
    case UncertainChoice::Drop:
        to = JournalRowState::Dropped;
        break;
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
    if (FJournal && FRun && FJournal->holdsRun(FRun)) {
        try {
            FJournal->endRun(FRun, JournalRunState::Left);
        } catch (const JournalError&) {
            // The run stays active in the journal and is offered as interrupted: nothing lost.
            FJournal->releaseRun(FRun);
        }
    }
    FRun = 0;
}

void SendEngine::finishRun()
{
    if (FJournal && FRun && FJournal->holdsRun(FRun)) {
        try {
            FJournal->endRun(FRun, JournalRunState::Finished);
        } catch (const JournalError&) {
            FJournal->releaseRun(FRun);
        }
    }
    FRun = 0;
}

void SendEngine::uncertainChanged()
{
    FHost.showUncertain(FUncertain.size());
}

void SendEngine::SendSMS()
{
    if (FState != State::StartRequested)
        return;
    FState = State::Running;
    FCalls = 0;
    FInFlight = 0;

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
    // A queue built anew starts a run of its own: journalled and logged before its first call.
    if ((!FHaveRun || FQueue.generation() != FRunGeneration) && !beginFreshRun()) {
        ResetEngine(false);
        return;
    }

    const qint64 total = FQueue.count();
    FHost.showProgress(total, 0);
    const QString runText = FSendType == 1 && !FQueue.isEmpty() ? FQueue.first().SMS : QString();
    QString error;

    for (;;) {
        if (FQueue.isEmpty()) {
            if (FUncertain.isEmpty()) {
                finishRun();
                FHost.showMessage(SMSTexts::msgAllSent(), ISendEngineHost::MessageKind::Information);
            } else {
                FHost.showMessage(SMSTexts::msgUncertainLeft(FUncertain.size()),
                                  ISendEngineHost::MessageKind::Information);
            }
            ResetEngine();
            return;
        }

        // A batch is named in the journal by its first row and its count, so it takes rows
        // with consecutive numbers only (rows sent again after an uncertain call are the
        // only ones with gaps between them).
        const qsizetype batchSize = FQueue.consecutiveAtHead(FSendType == 1 ? BatchSize : 1);
        QStringList numbers;
        numbers.reserve(batchSize);
        for (qsizetype i = 0; i < batchSize; ++i)
            numbers.append(FQueue.at(i).Mobile);
        const QString text = FSendType == 1 ? runText : FQueue.first().SMS;
        FHost.showCurrent(numbers.constLast(), text);

        const qint64 started = FClock();
        FHost.processEvents();
        if (FStopeSend) {
            endStopped();
            return;
        }

        qint64 batch = 0;
        if (FJournal && FRun) {
            try {
                batch = FJournal->batchInFlight(FRun, FQueue.first().Seq, batchSize);
            } catch (const JournalError& e) {
                journalFailed(e.detail());
                return;
            }
        }

        Outcome outcome = Outcome::Accepted;
        QStringList ids;
        QString failure;
        FInFlight = batchSize;
        ++FCalls;
        try {
            ids = service->SendBulkSMS(FHost.userName().trimmed(), FHost.password().trimmed(), numbers, text, error);
            if (error == ErrorAccountDisabled || error == ErrorNoCredit)
                outcome = Outcome::Refused;
        } catch (const ServiceError& e) {
            outcome = e.mayHaveArrived() ? Outcome::Uncertain : Outcome::NotSent;
            failure = e.detail();
        } catch (const std::exception& e) {
            outcome = Outcome::Uncertain;
            failure = QString::fromUtf8(e.what());
        } catch (...) {
            outcome = Outcome::Uncertain;
        }
        FInFlight = 0;

        // The journal first: a crash between the two leaves the batch uncertain, never unsent.
        QString journalError;
        if (batch) {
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
        if (outcome == Outcome::Accepted) {
            FQueue.takeFirst(batchSize);
            FAccepted += batchSize;
        } else if (outcome == Outcome::Uncertain) {
            FUncertain += FQueue.takeFirst(batchSize);
            uncertainChanged();
        }

        FHost.processEvents();
        FHost.showProgress(total, total - FQueue.count());

        if (!journalError.isEmpty()) {
            journalFailed(journalError);
            return;
        }
        switch (outcome) {
        case Outcome::NotSent:
            FHost.showMessage(SMSTexts::msgConnectionError(), ISendEngineHost::MessageKind::Error);
            ResetEngine();
            return;
        case Outcome::Uncertain:
            FHost.showMessage(SMSTexts::msgConnectionError() + QStringLiteral("\n\n")
                                  + SMSTexts::msgUncertainRows(batchSize),
                              ISendEngineHost::MessageKind::Error);
            ResetEngine();
            return;
        case Outcome::Refused:
            FHost.showMessage(error == ErrorNoCredit ? SMSTexts::msgNoCredit() : SMSTexts::msgAccountDisabled(),
                              ISendEngineHost::MessageKind::Warning);
            ResetEngine();
            return;
        case Outcome::Accepted:
            break;
        }

        const qint64 elapsed = FClock() - started;
        if (elapsed > 0)
            FHost.showSpeed(double(batchSize) * 3600000.0 / double(elapsed) / 1000.0);
        if (FStopeSend) {
            endStopped();
            return;
        }
    }
}

void SendEngine::journalFailed(const QString& detail)
{
    // Without the journal a crash from here on could lose which rows the operator took.
    FHost.showMessage(SMSTexts::msgJournalFailed() + QStringLiteral("\n") + detail,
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
    FState = State::Idle;
    FInFlight = 0;
    offerExport();
    startPending();
}

void SendEngine::ResetEngine(bool offerSave)
{
    FState = State::Idle;
    FInFlight = 0;
    FHost.setWindowLocked(false);
    FHost.setSwitch(false);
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
    return chosenName + QStringLiteral(".xls");
}
