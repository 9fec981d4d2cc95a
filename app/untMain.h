#pragma once

#include <QList>
#include <QMainWindow>
#include <QStringList>
#include <memory>

class AreaChart;
class QLabel;
class QWidget;
class Session;
class SentLog;
class SlideHolder;
class StepBar;
class TableWorkspace;
class TfrmChangePassword;
class TfrmSMSQueueStep;

// What the start-up parameters ask for.
struct CommandLinePlan
{
    bool NewTable = false;   // no parameters at all: one new table with three columns
    QStringList Documents;   // the ".VDC" parameters, in order
};

// The three step frames the main window places on its panels.
struct MainWindowSteps
{
    QWidget& dataStep;
    TableWorkspace& workspace;   // the data step's workspace functions
    QWidget& smsStep;
    TfrmSMSQueueStep& queueStep;
};

// The main window: the three workflow steps under a step bar, the chart of recent sends, the
// report and about buttons, today's Persian date. Closing it ends the program.
class TfrmMain final : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmMain)

public:
    // arguments: the program's parameters without the program name. The steps are placed on the
    // panels and become the window's children. log: the sent-message log the chart shows (opened
    // before, by ProgramWindows::openSentLog). session and changePassword: what the report window
    // needs (changePassword is absent when its creation failed). ProgramWindows::connectSteps
    // connects it with its steps.
    TfrmMain(const QStringList& arguments, MainWindowSteps steps, SentLog& log, const Session& session,
             TfrmChangePassword* changePassword, QWidget* parent = nullptr);
    ~TfrmMain() override;

    StepBar* StepControl() const { return FStepControl; }
    SlideHolder* SlideShow() const { return FSlideShow; }
    QWidget* cxTabControl1() const { return FButtonFrame; }   // the report and about buttons' frame
    QWidget* Step1Panel() const { return FStepPanels[0]; }
    QWidget* Step2Panel() const { return FStepPanels[1]; }
    QWidget* Step3Panel() const { return FStepPanels[2]; }
    QWidget* FDataStep() const { return &FSteps.dataStep; }
    QWidget* FSMSStep() const { return &FSteps.smsStep; }
    TfrmSMSQueueStep* FSMSQueueStep() const { return &FSteps.queueStep; }
    TableWorkspace& workspace() const { return FSteps.workspace; }
    SentLog& sentLog() { return FSentLog; }
    QString statusText() const;

    // Makes a step active and shows its slide (the queue step holds step 2 while sending).
    void showStep(int index);
    // While a send is under way: the queue step in front, the step bar and the buttons locked.
    void lockForSending(bool locked);

    // One point on the right of the chart (every row written to the log adds one).
    void appendChartValue(qint64 value);
    QList<qint64> chartValues() const;
    // The labels of the chart's value axis, from the bottom up, and the chart's title.
    QStringList valueAxisLabels() const;
    QLabel* chartTitle() const { return FChartTitle; }

    // The close question for every unsaved table; true when the window may close.
    bool FormCloseQuery();

    static CommandLinePlan planCommandLine(const QStringList& arguments);
    // The dropped paths that are table documents: non-empty names under 520 characters ending
    // in ".VDC" (any case) that are not folders.
    static QStringList droppedDocuments(const QStringList& paths);
    // Files dropped from the shell: the table documents among them are opened.
    void WMDropFiles(const QStringList& paths);

Q_SIGNALS:
    // The window has closed and the program is ending.
    void formClosed();
    // The delivery report is asked for (run 0: the newest).
    void deliveryReportRequested(qint64 run);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildWindow();
    void FormCreate(const QStringList& arguments);
    void placeStep(int index, QWidget& frame);
    void loadChart();
    void StepControlStepClick(int index);
    void cxButton1Click();
    void cxButton2Click();
    void openDocuments(const QStringList& files);

    StepBar* FStepControl = nullptr;
    SlideHolder* FSlideShow = nullptr;
    QWidget* FStepPanels[3] = {};
    QWidget* FBottomStrip = nullptr;
    QWidget* FButtonFrame = nullptr;
    QWidget* FChartHost = nullptr;
    QLabel* FChartTitle = nullptr;
    QLabel* FStatusLabel = nullptr;
    MainWindowSteps FSteps;
    SentLog& FSentLog;
    const Session& FSession;
    TfrmChangePassword* FChangePassword;
    AreaChart* FChart = nullptr;
    bool FFirstShow = true;
};
