#pragma once

#include "messaging/core/SendEngine.h"

#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QPlainTextEdit;
class QTimer;
class TCapacityBar;
class TRoundGauge;
class TToggleSwitch;

// The third workflow step: the send queue and the engine that empties it through the operator,
// with its on/off switch, progress, speed and the number and text under way.
class TfrmSMSQueueStep final : public QWidget, private ISendEngineHost
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmSMSQueueStep)

public:
    // What the step needs of the main window: the step bar and the report/about button frame it
    // locks while sending, and the way to bring a step (2, this one) to the front.
    struct MainWindowParts
    {
        QWidget* StepControl = nullptr;
        QWidget* ButtonFrame = nullptr;
        std::function<void(int step)> ShowStep;
    };

    // serviceFactory: the proxy of one run; unset, the main service at its default endpoint.
    explicit TfrmSMSQueueStep(QWidget* parent = nullptr, SendServiceFactory serviceFactory = {});
    ~TfrmSMSQueueStep() override;

    void setMainWindow(MainWindowParts parts);

    TSMSQueue& vtSMSQueue() { return FEngine->queue(); }
    TSendEngine& Engine() { return *FEngine; }
    int SendType() const { return FEngine->SendType(); }
    void setSendType(int sendType) { FEngine->setSendType(sendType); }
    bool StopeSend() const { return FEngine->StopeSend(); }

    // The switch's change event (value 1 starts; anything else asks to stop).
    void EngStatusStateChanged(int value);
    // Puts the switch on without its event and starts the engine as the switch would.
    void SMSEngOn();

    TToggleSwitch* EngStatus = nullptr;
    TCapacityBar* SMSProgress = nullptr;
    TRoundGauge* SMSSpeed = nullptr;
    QLabel* lblMobile = nullptr;
    QPlainTextEdit* moSMS = nullptr;
    QTimer* Timer = nullptr;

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
    void exportUnsent(const TSMSQueue& queue) override;

    void TimerTimer();

    MainWindowParts FMain;
    std::unique_ptr<TSendEngine> FEngine;
};
