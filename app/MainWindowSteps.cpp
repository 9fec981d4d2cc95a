/*
 * Fills the main window's static factory hooks, so that the window obtains its steps and its
 * workspace without building them itself. InstallMainWindowSteps() only stores the hooks and
 * creates no widget, so it has to run before anything calls them. Links between the steps go
 * through guarded pointers or are looked up on use, and fall back to a neutral answer once their
 * target is gone.
 */
#include "app/MainWindowSteps.h"

#include "app/IWorkspace.h"
#include "app/untMain.h"
#include "messaging/ui/untSMSQueueStep.h"
#include "messaging/ui/untSMSStep.h"
#include "tables/ui/untDataStep.h"
#include "tables/ui/untTable.h"
#include "widgets/TStepBar.h"

#include <QPointer>

namespace {

// The main window's view of the data step.
class TDataStepWorkspace final : public IWorkspace
{
public:
    explicit TDataStepWorkspace(TfrmDataStep* step) : FStep(step) {}

    void NewTableWithTextColumns(const QStringList& titles) override
    {
        if (FStep)
            FStep->NewTableWithTextColumns(titles);
    }
    void OpenTableFile(const QString& fileName, bool autoLoad) override
    {
        if (FStep)
            FStep->OpenTableFile(fileName, autoLoad);
    }
    int TabCount() const override { return FStep ? FStep->TabCount() : 0; }
    void SetActiveTab(int index) override
    {
        if (FStep)
            FStep->SetActiveTab(index);
    }
    bool ActiveTableUnsaved() const override { return FStep && FStep->ActiveTableUnsaved(); }
    int SaveActiveTable() override { return FStep ? FStep->SaveActiveTable() : 2; }

private:
    // Turns null when the step is destroyed. Each method tests it first and then does nothing, or
    // answers 0, false or 2 (cancelled).
    QPointer<TfrmDataStep> FStep;
};

} // namespace

void InstallMainWindowSteps()
{
    TfrmMain::DataStepFactory = [](TfrmMain*) -> QWidget* {
        auto* step = new TfrmDataStep;
        SetDataStep(step);
        return step;
    };
    TfrmMain::WorkspaceFactory = [](QWidget* dataStep) -> IWorkspace* {
        // Lives as long as the run, like the data step itself.
        static TDataStepWorkspace* workspace = nullptr;
        // Callers must not keep a workspace from an earlier call, as it is freed here. On the
        // first call the pointer is null and the delete does nothing.
        delete workspace;
        workspace = new TDataStepWorkspace(qobject_cast<TfrmDataStep*>(dataStep));
        return workspace;
    };
    TfrmMain::SMSQueueStepFactory = [](TfrmMain* mainWindow) -> QWidget* {
        auto* step = new TfrmSMSQueueStep;
        QPointer<TfrmMain> window(mainWindow);
        step->setMainWindow({mainWindow->StepControl(), mainWindow->cxTabControl1(), [window](int index) {
                                 if (window)
                                     window->ShowStep(index);
                             }});
        QPointer<TfrmSMSQueueStep> queueStep(step);
        // Closing is refused only while the queue step exists and its engine has a run active. A
        // later call of this factory replaces the test.
        TfrmMain::CloseAllowed = [queueStep] { return !queueStep || !queueStep->Engine().isRunActive(); };
        return step;
    };
    TfrmMain::SMSStepFactory = [](TfrmMain* mainWindow) -> QWidget* {
        auto* step = new TfrmSMSStep;
        TfrmSMSStep::Hooks hooks;
        hooks.ActiveTable = []() -> TTableCore* {
            TframeTable* table = ::ActiveTable();
            return table ? table->Core() : nullptr;
        };
        QPointer<TfrmMain> window(mainWindow);
        // Looked up at each call and not captured here, so the queue step may be created after
        // this one.
        hooks.SMSQueue = [window]() -> TfrmSMSQueueStep* {
            return window ? qobject_cast<TfrmSMSQueueStep*>(window->FSMSQueueStep()) : nullptr;
        };
        hooks.LogSend = [window](qint64 count) {
            if (window)
                window->LogSend(count);
        };
        step->setHooks(std::move(hooks));
        return step;
    };
}
