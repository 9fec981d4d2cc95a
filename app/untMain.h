#pragma once

#include "messaging/core/SentLog.h"

#include <QList>
#include <QMainWindow>
#include <QStringList>
#include <functional>
#include <memory>

class IWorkspace;
class QLabel;
class QWidget;
class TSlideHolder;
class TStepBar;

// What the start-up parameters ask for.
struct TCommandLinePlan
{
    bool NewTable = false;     // no parameters at all: one new table with three columns
    QStringList Documents;     // the ".VDC" parameters, in order
};

// The main window: the three workflow steps under a step bar, the chart of recent sends, the
// report and about buttons, today's Persian date. Closing it ends the program.
class TfrmMain final : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmMain)

public:
    // The three step frames are made by their own layers; unset hooks leave an empty panel.
    // A factory creates the frame (the main window places it on its panel).
    using StepFactory = std::function<QWidget*(TfrmMain* mainWindow)>;
    static StepFactory DataStepFactory;
    static StepFactory SMSStepFactory;
    static StepFactory SMSQueueStepFactory;
    // The workspace behind the data step; unset, the data step itself is asked (dynamic_cast).
    static std::function<IWorkspace*(QWidget* dataStep)> WorkspaceFactory;
    // The account report and about windows, shown modally over the main window.
    static std::function<void(QWidget* parent)> ShowReportWindow;
    // False while the window must stay open whatever the user answers (a send under way).
    static std::function<bool()> CloseAllowed;
    static std::function<void(QWidget* parent)> ShowAboutWindow;

    // arguments: the program's parameters without the program name.
    explicit TfrmMain(const QStringList& arguments, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // The main window that contains a widget (the step frames find it so), or nullptr.
    static TfrmMain* Of(const QWidget* widget);
    static TfrmMain* Instance();   // the one main window of the run, or nullptr

    TStepBar* StepControl() const { return FStepControl; }
    TSlideHolder* SlideShow() const { return FSlideShow; }
    QWidget* cxTabControl1() const { return FButtonFrame; }   // the report and about buttons' frame
    QWidget* Step1Panel() const { return FStepPanels[0]; }
    QWidget* Step2Panel() const { return FStepPanels[1]; }
    QWidget* Step3Panel() const { return FStepPanels[2]; }
    QWidget* FDataStep() const { return FDataStepFrame; }
    QWidget* FSMSStep() const { return FSMSStepFrame; }
    QWidget* FSMSQueueStep() const { return FSMSQueueStepFrame; }
    IWorkspace* Workspace() const { return FWorkspace; }
    TSentLog& SentLog() { return FSentLog; }
    QString StatusText() const;

    // Makes a step active and shows its slide (the queue step holds step 2 while sending).
    void ShowStep(int index);

    // A prepared send: one log row with the queued count, then one chart point. Throws
    // SentLogError and adds no point when the row cannot be written.
    void LogSend(qint64 smsCount);
    void AppendChartValue(qint64 value);
    QList<qint64> ChartValues() const { return FChartValues; }

    // The close question for every unsaved table; true when the window may close.
    bool FormCloseQuery();

    static TCommandLinePlan PlanCommandLine(const QStringList& arguments);
    // The dropped paths that are table documents: non-empty names under 520 characters ending
    // in ".VDC" (any case) that are not folders.
    static QStringList DroppedDocuments(const QStringList& paths);
    // Files dropped from the shell: the table documents among them are opened.
    void WMDropFiles(const QStringList& paths);

Q_SIGNALS:
    // The window has closed and the program is ending.
    void formClosed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildWindow();
    void FormCreate(const QStringList& arguments);
    QWidget* PlaceStep(int index, const StepFactory& factory);
    void LoadChart();
    void StepControlStepClick(int index);
    void cxButton1Click();
    void cxButton2Click();
    void OpenDocuments(const QStringList& files);

    TStepBar* FStepControl = nullptr;
    TSlideHolder* FSlideShow = nullptr;
    QWidget* FStepPanels[3] = {};
    QWidget* FBottomStrip = nullptr;
    QWidget* FButtonFrame = nullptr;
    QWidget* FChartHost = nullptr;
    QLabel* FStatusLabel = nullptr;
    QWidget* FDataStepFrame = nullptr;
    QWidget* FSMSStepFrame = nullptr;
    QWidget* FSMSQueueStepFrame = nullptr;
    IWorkspace* FWorkspace = nullptr;
    TSentLog FSentLog;
    QList<qint64> FChartValues;
    struct ChartParts;
    std::unique_ptr<ChartParts> FChart;
    bool FFirstShow = true;
};
