#include "messaging/core/SendEngine.h"
#include "messaging/core/SMSTexts.h"

#include <QElapsedTimer>

#include <exception>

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

SendEngine::~SendEngine() = default;

void SendEngine::EngStatusStateChanged(int value)
{
    if (value == 1)
        switchOn();
    else
        stopRequest();
}

void SendEngine::switchOn()
{
    FHost.setWindowLocked(true);
    FStopeSend = false;
    switch (FState) {
    case State::Idle:
        FState = State::StartRequested;
        FHost.startTimer();
        break;
    case State::StartRequested:
        break;
    case State::Running:
    case State::Stopping:
        // The run under way takes up the queue again; a second run is never started beside it.
        FState = State::Running;
        break;
    }
}

void SendEngine::stopRequest()
{
    if (FState == State::Idle)
        return;
    if (!FHost.confirm(SMSTexts::msgConfirmStop())) {
        FHost.setSwitch(true);
        return;
    }
    FStopeSend = true;
    FHost.setWindowLocked(false);
    if (FState == State::StartRequested) {
        // Nothing was sent yet: a confirmed stop sends nothing at all.
        FHost.stopTimer();
        FState = State::Idle;
        offerExport();
    } else {
        // The call under way decides what is left; the offer to save the rest follows it.
        FState = State::Stopping;
    }
}

void SendEngine::TimerTimer()
{
    FHost.stopTimer();
    SendSMS();
}

void SendEngine::SendSMS()
{
    if (FState != State::StartRequested)
        return;
    FState = State::Running;
    FCalls = 0;
    FInFlight = 0;
    FRunGeneration = FQueue.generation();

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

    const qint64 total = FQueue.count();
    FHost.showProgress(total, 0);
    if (FSendType != 1 && FSendType != 2) {
        ResetEngine();
        return;
    }
    const QString runText = FSendType == 1 && !FQueue.isEmpty() ? FQueue.first().SMS : QString();
    QString error;

    for (;;) {
        if (FQueue.generation() != FRunGeneration) {
            endRebuilt();
            return;
        }
        if (FQueue.isEmpty()) {
            FHost.showMessage(SMSTexts::msgAllSent(), ISendEngineHost::MessageKind::Information);
            ResetEngine();
            return;
        }

        const qsizetype batchSize = FSendType == 1 ? qMin(BatchSize, FQueue.count()) : 1;
        QStringList numbers;
        numbers.reserve(batchSize);
        for (qsizetype i = 0; i < batchSize; ++i)
            numbers.append(FQueue.at(i).Mobile);
        const QString text = FSendType == 1 ? runText : FQueue.first().SMS;
        FHost.showCurrent(numbers.constLast(), text);

        const qint64 started = FClock();
        FHost.processEvents();
        if (FQueue.generation() != FRunGeneration) {
            endRebuilt();
            return;
        }
        if (FStopeSend) {
            endStopped();
            return;
        }

        bool failed = false;
        FInFlight = batchSize;
        ++FCalls;
        try {
            service->SendBulkSMS(FHost.userName().trimmed(), FHost.password().trimmed(), numbers, text, error);
        } catch (...) {
            failed = true;
        }
        FInFlight = 0;

        const bool rebuilt = FQueue.generation() != FRunGeneration;
        const bool refused = !failed && (error == ErrorAccountDisabled || error == ErrorNoCredit);
        if (!failed && !refused && !rebuilt)
            FQueue.takeFirst(batchSize);

        FHost.processEvents();
        if (FQueue.generation() != FRunGeneration) {
            endRebuilt();
            return;
        }
        FHost.showProgress(total, total - FQueue.count());

        if (failed) {
            FHost.showMessage(SMSTexts::msgConnectionError(), ISendEngineHost::MessageKind::Error);
            ResetEngine();
            return;
        }
        if (error == ErrorAccountDisabled) {
            FHost.showMessage(SMSTexts::msgAccountDisabled(), ISendEngineHost::MessageKind::Warning);
            ResetEngine();
            return;
        }
        if (error == ErrorNoCredit) {
            FHost.showMessage(SMSTexts::msgNoCredit(), ISendEngineHost::MessageKind::Warning);
            ResetEngine();
            return;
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

void SendEngine::endStopped()
{
    // The stop handler already unlocked the window and put the switch off.
    FState = State::Idle;
    FInFlight = 0;
    offerExport();
}

void SendEngine::endRebuilt()
{
    // The user built a new queue while this run was stopping: the old rows are gone, and the
    // new queue gets a run of its own when the switch was put on for it.
    FInFlight = 0;
    if (FState == State::Running) {
        FState = State::StartRequested;
        FHost.startTimer();
    } else {
        FState = State::Idle;
    }
}

void SendEngine::ResetEngine()
{
    FState = State::Idle;
    FInFlight = 0;
    FHost.setWindowLocked(false);
    FHost.setSwitch(false);
    FHost.showSpeed(0);
    FHost.showProgress(0, 0);
    FHost.showCurrent(QString::fromLatin1(NoMobileText), QString());
    offerExport();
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
