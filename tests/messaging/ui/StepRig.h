#pragma once

#include "foundation/AppDir.h"
#include "shell/MessageDlgFa.h"
#include "messaging/core/SentLog.h"
#include "messaging/ui/untSMSQueueStep.h"
#include "messaging/ui/untSMSStep.h"
#include "tables/core/TableCore.h"
#include "widgets/TStepBar.h"

#include <QHBoxLayout>
#include <QStackedWidget>
#include <QWidget>

// The two steps as the main window holds them: a step bar, a button frame and a slide holder
// stand in for the main window's, a real sent-message log and chart points behind LogSend.
struct StepRig
{
    QWidget Window;
    TStepBar* StepBar = nullptr;
    QWidget* ButtonFrame = nullptr;
    QStackedWidget* Slides = nullptr;
    TfrmSMSStep* SMSStep = nullptr;
    TfrmSMSQueueStep* QueueStep = nullptr;
    TSentLog Log;
    QList<qint64> Chart;
    TTableCore* Table = nullptr;

    explicit StepRig(SendServiceFactory factory = {})
    {
        Window.setLayoutDirection(Qt::RightToLeft);
        auto* layout = new QVBoxLayout(&Window);
        StepBar = new TStepBar(&Window);
        StepBar->setSteps({{QStringLiteral("1"), {}, {}}, {QStringLiteral("2"), {}, {}}, {QStringLiteral("3"), {}, {}}});
        ButtonFrame = new QWidget(&Window);
        Slides = new QStackedWidget(&Window);
        layout->addWidget(StepBar);
        layout->addWidget(Slides, 1);
        layout->addWidget(ButtonFrame);
        Slides->addWidget(new QWidget);
        SMSStep = new TfrmSMSStep;
        QueueStep = new TfrmSMSQueueStep(nullptr, std::move(factory));
        Slides->addWidget(SMSStep);
        Slides->addWidget(QueueStep);
        Slides->setCurrentIndex(1);
        StepBar->setActiveStep(1);

        Log.open(TSentLog::DefaultPath());
        // What the main window hands the steps.
        QueueStep->setMainWindow({StepBar, ButtonFrame, [this](int step) {
                                      StepBar->setActiveStep(step);
                                      Slides->setCurrentIndex(step);
                                  }});
        SMSStep->setHooks({[this] { return Table; }, [this] { return QueueStep; },
                           [this](qint64 n) {
                               Log.append(n);
                               Chart.append(n);
                           }});
        Window.resize(760, 620);
    }
};
