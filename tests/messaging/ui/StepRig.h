#pragma once

#include "account/core/Session.h"
#include "foundation/AppDir.h"
#include "messaging/core/SentLog.h"
#include "messaging/ui/CostPanel.h"
#include "messaging/ui/untSMSQueueStep.h"
#include "messaging/ui/untSMSStep.h"
#include "services/ServiceFactory.h"
#include "shell/MessageDlgFa.h"
#include "tables/core/ActiveTable.h"
#include "tables/core/TableCore.h"
#include "tests/common/FixedCredentials.h"
#include "widgets/StepBar.h"
#include "widgets/ToggleSwitch.h"

#include <QHBoxLayout>
#include <QStackedWidget>
#include <QTest>
#include <QWidget>

// The two steps as the main window holds them: a step bar, a button frame and a slide holder
// stand in for the main window's, a real sent-message log whose rows add chart points, and a
// table standing in for the data step's active one.
struct StepRig : ActiveTableSource
{
    FixedCredentials Credentials;
    ServiceFactory Services;
    Session UserSession{Credentials, Services};
    SentLog Log;
    QList<qint64> Chart;
    TableCore* Table = nullptr;
    QWidget Window;
    StepBar* StepControl = nullptr;
    QWidget* ButtonFrame = nullptr;
    QStackedWidget* Slides = nullptr;
    TfrmSMSStep* SMSStep = nullptr;
    TfrmSMSQueueStep* QueueStep = nullptr;

    TableCore* activeTableCore() const override { return Table; }

    // The cost review of the queue just built has decided (its figures come while the window
    // answers, the switch waiting meanwhile; then the queue is handed over or kept).
    bool reviewed(int timeoutMs = 15000)
    {
        return QTest::qWaitFor([this] { return QueueStep->EngStatus->isEnabled(); }, timeoutMs);
    }

    explicit StepRig(SendServiceFactory factory = {}, FixedCredentials credentials = {})
        : Credentials(std::move(credentials))
    {
        Window.setLayoutDirection(Qt::RightToLeft);
        auto* layout = new QVBoxLayout(&Window);
        StepControl = new StepBar(&Window);
        StepControl->setSteps(
            {{QStringLiteral("1"), {}, {}}, {QStringLiteral("2"), {}, {}}, {QStringLiteral("3"), {}, {}}});
        ButtonFrame = new QWidget(&Window);
        Slides = new QStackedWidget(&Window);
        layout->addWidget(StepControl);
        layout->addWidget(Slides, 1);
        layout->addWidget(ButtonFrame);
        Slides->addWidget(new QWidget);
        QueueStep = new TfrmSMSQueueStep(UserSession, Log, std::move(factory));
        SMSStep = new TfrmSMSStep(UserSession, *this, *QueueStep);
        Slides->addWidget(SMSStep);
        Slides->addWidget(QueueStep);
        Slides->setCurrentIndex(1);
        StepControl->setActiveStep(1);

        Log.open(SentLog::defaultPath());
        // What the main window does with the two.
        QObject::connect(&Log, &SentLog::appended, &Window, [this](qint64 n) { Chart.append(n); });
        QObject::connect(QueueStep, &TfrmSMSQueueStep::windowLockChanged, &Window, [this](bool locked) {
            ButtonFrame->setEnabled(!locked);
            StepControl->setEnabled(!locked);
            if (locked) {
                StepControl->setActiveStep(2);
                Slides->setCurrentIndex(2);
            }
        });
        QObject::connect(QueueStep, &TfrmSMSQueueStep::stepRequested, &Window, [this](int step) {
            StepControl->setActiveStep(step);
            Slides->setCurrentIndex(step);
        });
        Window.resize(760, 620);
    }
};
