#pragma once

#include "messaging/core/SendEngine.h"

#include <QWidget>
#include <memory>

class QLabel;
class QPlainTextEdit;
class QTimer;
class Session;
class CapacityBar;
class CostPanel;
class RoundGauge;
class ToggleSwitch;

// The third workflow step: the send queue and the engine that empties it through the operator,
// with its on/off switch, progress, speed and the number and text under way.
class TfrmSMSQueueStep final : public QWidget, private ISendEngineHost
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmSMSQueueStep)

public:
    // session: whose messages are sent. sender: the service of one run; unset, the main service
    // of the session's factory.
    explicit TfrmSMSQueueStep(const Session& session, SendServiceFactory sender = {}, QWidget* parent = nullptr);
    ~TfrmSMSQueueStep() override;

    // True from the start of a run until it has ended (a send is under way).
    bool isSending() const { return FEngine->isRunActive(); }

    SMSQueue& vtSMSQueue() { return FEngine->queue(); }
    SendEngine& engine() { return *FEngine; }
    int SendType() const { return FEngine->SendType(); }
    void setSendType(int sendType) { FEngine->setSendType(sendType); }
    bool StopeSend() const { return FEngine->StopeSend(); }

    // The switch's change event (value 1 starts; anything else asks to stop).
    void EngStatusStateChanged(int value);
    // Puts the switch on without its event and starts the engine as the switch would.
    void SMSEngOn();

    ToggleSwitch* EngStatus = nullptr;
    CapacityBar* SMSProgress = nullptr;
    RoundGauge* SMSSpeed = nullptr;
    QLabel* lblMobile = nullptr;
    QPlainTextEdit* moSMS = nullptr;
    QTimer* Timer = nullptr;
    // What a handed-over queue will cost, shown before its first call.
    CostPanel* costPanel = nullptr;

Q_SIGNALS:
    // While a run sends, the main window keeps this step in front and locks its step bar and its
    // report and about buttons.
    void windowLockChanged(bool locked);

private:
    QString userName() override;
    QString password() override;
    void setWindowLocked(bool locked) override;
    void startTimer() override;
    void stopTimer() override;
    void setSwitch(bool on) override;
    void showCurrent(const QString& mobile, const QString& sms) override;
    void showProgress(qint64 total, qint64 sent) override;
    void showSpeed(double thousandsPerHour) override;
    void processEvents() override;
    void showMessage(const QString& text, MessageKind kind) override;
    bool confirm(const QString& text) override;
    void exportUnsent(const SMSQueue& queue) override;

    void TimerTimer();

    const Session& FSession;
    std::unique_ptr<SendEngine> FEngine;
};
