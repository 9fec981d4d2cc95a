#pragma once

#include "messaging/core/SendEngine.h"
#include "messaging/core/SendJournal.h"
#include "messaging/ui/QueueHandOver.h"

#include <QWidget>
#include <memory>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTimer;
class Session;
class SentLog;
class CapacityBar;
class CostPanel;
class RoundGauge;
class ToggleSwitch;

// The third workflow step: the send queue and the engine that empties it through the operator,
// with its on/off switch, progress, speed and the number and text under way.
class TfrmSMSQueueStep final : public QWidget, public QueueHandOver, private ISendEngineHost
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmSMSQueueStep)

public:
    // session: whose messages are sent. log: the sent-message log a run writes its row to when it
    // starts. sender: the service of one run; unset, the main service of the session's factory.
    // Runs are journalled in the send journal of AppDir.
    TfrmSMSQueueStep(const Session& session, SentLog& log, SendServiceFactory sender = {}, QWidget* parent = nullptr);
    ~TfrmSMSQueueStep() override;

    // True from the switch put on until the run has ended (a send is under way or about to start).
    bool isSending() const { return FEngine->state() != SendEngine::State::Idle; }

    SMSQueue& vtSMSQueue() { return FEngine->queue(); }
    SendEngine& engine() { return *FEngine; }
    int SendType() const { return FEngine->SendType(); }
    void setSendType(int sendType) { FEngine->setSendType(sendType); }
    bool StopeSend() const { return FEngine->StopeSend(); }

    // The switch's change event (value 1 starts; anything else asks to stop).
    void EngStatusStateChanged(int value);
    // Puts the switch on without its event and starts the engine as the switch would.
    void SMSEngOn();
    // A newly built queue: handed to the engine, which starts with it (after the run still ending,
    // if any). False when nothing starts (the journal cannot be opened and the user declined).
    // start false (its cost declined): the queue waits unsent until the engine is switched on,
    // or is dropped while a run is under way or ending (SendEngine::handOver).
    bool handOver(const SMSQueue& queue, int sendType, bool start = true);
    // A newly built queue, handed over once its cost review (costPanel) says so; the window answers
    // while the review reads the account's figures, and the switch waits for it. On No or cancel
    // the queue waits in the step unsent (switching the engine on sends it), unless a run still
    // ending keeps its own rows. A queue reviewed while another one is replaces it.
    void reviewAndHandOver(SMSQueue queue, int sendType, qint64 leftOut) override;
    // A stop the user confirmed elsewhere (the question when closing the main window).
    void requestStop();
    // Offers the runs of the signed-in user that the end of the program cut off, one after the
    // other until the user resumes one. Only while idle with nothing queued.
    void offerUnfinishedRuns();

    SendJournal& journal() { return FJournal; }

    ToggleSwitch* EngStatus = nullptr;
    CapacityBar* SMSProgress = nullptr;
    RoundGauge* SMSSpeed = nullptr;
    QLabel* lblMobile = nullptr;
    QPlainTextEdit* moSMS = nullptr;
    QLabel* lblUncertain = nullptr;        // rows held apart after a call without an answer
    QSpinBox* seCallsInFlight = nullptr;   // calls under way at once, a setting kept between runs
    QTimer* Timer = nullptr;               // the engine's start timer
    // What a handed-over queue will cost, shown before its first call.
    CostPanel* costPanel = nullptr;
    // Opens the delivery report at the last run (off while sending).
    QPushButton* btnDeliveryReport = nullptr;

Q_SIGNALS:
    // While a run sends, the main window keeps this step in front and locks its step bar and its
    // report and about buttons.
    void windowLockChanged(bool locked);
    // The delivery report is asked for, at the run sent last (0 when none in this session).
    void deliveryReportRequested(qint64 run);
    // The cost panel asks for one of the main window's steps (the message step, to change the queue).
    void stepRequested(int index);

private:
    QString userName() override;
    QString password() override;
    void setWindowLocked(bool locked) override;
    void showCurrent(const QString& mobile, const QString& sms) override;
    void showProgress(qint64 total, qint64 sent) override;
    void showSpeed(double thousandsPerHour) override;
    void processEvents() override;
    void showMessage(const QString& text, MessageKind kind) override;
    bool confirm(const QString& text) override;
    void exportUnsent(const SMSQueue& queue) override;
    void showUncertain(qint64 count) override;
    std::optional<UncertainChoice> askAboutUncertain(const RunSummary& summary) override;
    bool exportUncertain(const QList<SMSQueueRow>& rows) override;

    // Opens the journal when it is not open yet; false when sending must not go on.
    // Opens the send journal once (a damaged one set aside, the user told); error says why not.
    bool openJournal(QString& error);
    bool journalReady();
    bool exportRows(const QList<SMSQueueRow>& rows);
    void callsInFlightChanged(int n);

    const Session& FSession;
    SendJournal FJournal;
    bool FWithoutJournal = false;   // the user agreed to send without a journal
    bool FRunShown = false;         // a run holds the window: the gauge shows its speed
    std::unique_ptr<SendEngine> FEngine;
};
