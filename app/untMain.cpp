#include "app/untMain.h"

#include "account/core/PersianDate.h"
#include "account/ui/untNorvik.h"
#include "account/ui/untReports.h"
#include "foundation/AppDir.h"
#include "messaging/core/SentLog.h"
#include "messaging/ui/SendJournalTexts.h"
#include "messaging/ui/untSMSQueueStep.h"
#include "shell/ApplicationLook.h"
#include "shell/ErrorDisplay.h"
#include "shell/FormCreation.h"
#include "shell/MessageDlgFa.h"
#include "tables/ui/TableWorkspace.h"
#include "tables/ui/untDataStep.h"
#include "widgets/Charts.h"
#include "widgets/SlideHolder.h"
#include "widgets/StepBar.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Names longer than this are refused, as the shell's drop handle can give no more.
constexpr int kMaxDroppedNameLength = 520;

// The suffix is the text after the last dot, compared in upper case: "a.vdc" and "list.old.Vdc"
// pass, "a.vdc.txt" does not. Just the name is looked at, so a missing file or a folder can pass
// too.
bool IsDocumentName(const QString& name)
{
    return QFileInfo(name).suffix().toUpper() == QStringLiteral("VDC") && name.contains(u'.');
}

}   // namespace

TfrmMain::TfrmMain(const QStringList& arguments, MainWindowSteps steps, SentLog& log, const Session& session,
                   TfrmChangePassword* changePassword, QWidget* parent)
    : QMainWindow(parent)
    , FSteps(steps)
    , FSentLog(log)
    , FSession(session)
    , FChangePassword(changePassword)
{
    buildWindow();
    FormCreate(arguments);
}

// Defaulted here and not in the header, because the unique_ptr can delete ChartParts only where
// that type is complete.
TfrmMain::~TfrmMain() = default;

void TfrmMain::buildWindow()
{
    setWindowTitle(QString::fromLatin1(ApplicationTitle));
    setLayoutDirection(Qt::RightToLeft);
    setAcceptDrops(false);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    FStepControl = new StepBar(central);
    FStepControl->setObjectName(QStringLiteral("StepControl"));
    FStepControl->setFixedHeight(65);
    FStepControl->addStep(QStringLiteral("مرحله اول"), QStringLiteral("اطلاعات مدیریت"),
                          QStringLiteral("در این قسمت می توانید اطلاعات خود را برای ارسال پیامک وارد نمائید"));
    FStepControl->addStep(QStringLiteral("مرحله دوم"), QStringLiteral("پیامک ارسال نحوه"),
                          QStringLiteral("در این قسمت باید نحوه ارسال پیامک مشخص شود"));
    FStepControl->addStep(QStringLiteral("مرحله سوم"), QStringLiteral("پیامک ارسال صف"),
                          QStringLiteral("در این قسمت میتوانید گزارشات مربوط به ارسال پیامک را مشاهده نمائید"));
    // The descriptions keep their words in screen order ("پیامک ارسال نحوه").
    FStepControl->setDescriptionsInVisualOrder(true);
    connect(FStepControl, &StepBar::stepClicked, this, &TfrmMain::StepControlStepClick);
    layout->addWidget(FStepControl);

    FSlideShow = new SlideHolder(central);
    FSlideShow->setObjectName(QStringLiteral("SlideShow"));
    static const char* const panelNames[3] = {"Step1Panel", "Step2Panel", "Step3Panel"};
    for (int i = 0; i < 3; ++i) {
        FStepPanels[i] = new QWidget;
        FStepPanels[i]->setObjectName(QString::fromLatin1(panelNames[i]));
        auto* panelLayout = new QVBoxLayout(FStepPanels[i]);
        panelLayout->setContentsMargins(0, 0, 0, 0);
        // On a screen too short for a step, the step scrolls rather than pushing the chart and
        // the buttons off the screen.
        auto* scroller = new QScrollArea;
        scroller->setFrameShape(QFrame::NoFrame);
        scroller->setWidgetResizable(true);
        scroller->setWidget(FStepPanels[i]);
        FSlideShow->addPanel(scroller);
    }
    layout->addWidget(FSlideShow, 1);

    // Bottom strip: the chart, and at the trailing end the two large buttons.
    FBottomStrip = new QWidget(central);
    FBottomStrip->setObjectName(QStringLiteral("RzPanel1"));
    FBottomStrip->setFixedHeight(122);
    auto* strip = new QHBoxLayout(FBottomStrip);
    strip->setContentsMargins(4, 2, 4, 2);
    strip->setSpacing(4);

    FButtonFrame = new QWidget(FBottomStrip);
    FButtonFrame->setObjectName(QStringLiteral("cxTabControl1"));
    auto* buttons = new QHBoxLayout(FButtonFrame);
    buttons->setContentsMargins(2, 2, 2, 2);
    auto makeButton = [&](const char* name, const QString& caption, QStyle::StandardPixmap icon) {
        auto* b = new QToolButton(FButtonFrame);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(caption);
        b->setIcon(style()->standardIcon(icon));
        b->setIconSize(QSize(48, 48));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setAutoRaise(false);
        b->setFixedSize(128, 106);
        buttons->addWidget(b);
        return b;
    };
    auto* report = makeButton("cxButton1", QStringLiteral("دریافت گزارشات"), QStyle::SP_FileDialogDetailedView);
    auto* about = makeButton("cxButton2", QStringLiteral("مهندسی نرم افزار نورویک"), QStyle::SP_MessageBoxInformation);
    // What became of the messages of the journalled runs.
    auto* delivery = makeButton("btnDeliveryReport", QStringLiteral("گزارش ارسال"), QStyle::SP_FileDialogContentsView);
    connect(report, &QToolButton::clicked, this, &TfrmMain::cxButton1Click);
    connect(about, &QToolButton::clicked, this, &TfrmMain::cxButton2Click);
    connect(delivery, &QToolButton::clicked, this, [this] { Q_EMIT deliveryReportRequested(0); });
    strip->addWidget(FButtonFrame);   // first in a right-to-left row: the right end

    FChart = new AreaChart;
    FChart->setObjectName(QStringLiteral("cxGrid1"));
    FChart->setColors(QColor(0x2e, 0x86, 0xde, 150), QColor(0x1e, 0x5f, 0xa8));
    FChart->setLayoutDirection(Qt::LeftToRight);   // newest point on the right
    // Without a legend the series' name stands as the chart's title, centred below it.
    FChartTitle = new QLabel(QStringLiteral("پیام های ارسالی"));
    FChartTitle->setObjectName(QStringLiteral("chartTitle"));
    FChartTitle->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    FChartHost = new QWidget(FBottomStrip);
    auto* chartColumn = new QVBoxLayout(FChartHost);
    chartColumn->setContentsMargins(0, 0, 0, 0);
    chartColumn->setSpacing(0);
    chartColumn->addWidget(FChart, 1);
    chartColumn->addWidget(FChartTitle);
    strip->addWidget(FChartHost, 1);
    layout->addWidget(FBottomStrip);

    setCentralWidget(central);

    FStatusLabel = new QLabel(this);
    FStatusLabel->setAlignment(Qt::AlignCenter);
    statusBar()->setObjectName(QStringLiteral("dxStatusBar1"));
    statusBar()->addWidget(FStatusLabel, 1);
    statusBar()->setSizeGripEnabled(false);

    resize(713, 659);
}

// index is 0 to 2 and is not checked. setParent leaves a widget hidden, so without the show call
// the step would not appear on its panel.
void TfrmMain::placeStep(int index, QWidget& frame)
{
    frame.setParent(FStepPanels[index]);
    FStepPanels[index]->layout()->addWidget(&frame);
    frame.show();
}

void TfrmMain::FormCreate(const QStringList& arguments)
{
    try {
        placeStep(0, FSteps.dataStep);
        connect(&FSentLog, &SentLog::appended, this, &TfrmMain::appendChartValue);
        placeStep(1, FSteps.smsStep);
        placeStep(2, FSteps.queueStep);

        FStatusLabel->setText(PersianDateToStr(nowSerial()));

        loadChart();

        setAcceptDrops(true);

        const CommandLinePlan plan = planCommandLine(arguments);
        if (plan.NewTable)
            FSteps.workspace.newTableWithTextColumns(
                {QStringLiteral("نام"), QStringLiteral("نام خانوادگی"), QStringLiteral("شماره همراه")});
        openDocuments(plan.Documents);
    } catch (const std::exception& e) {
        showError(e, this, ErrorBox::Standard);
    }
}

void TfrmMain::loadChart()
{
    // After a failed open the chart stays empty, on the 0 to 1 scale set by buildWindow.
    if (!FSentLog.isOpen())
        return;
    for (qint64 v : FSentLog.chartStartValues())
        appendChartValue(v);
}

void TfrmMain::appendChartValue(qint64 value)
{
    FChart->appendValue(value);
}

QList<qint64> TfrmMain::chartValues() const
{
    return FChart->values();
}

QStringList TfrmMain::valueAxisLabels() const
{
    return FChart->valueAxisLabels();
}

QString TfrmMain::statusText() const
{
    return FStatusLabel->text();
}

// The bar and the slides each hold an index of their own, so both are set here to keep them in
// agreement.
void TfrmMain::showStep(int index)
{
    FStepControl->setActiveStep(index);
    FSlideShow->setCurrentIndex(index);
}

// Unlocking enables the controls again but leaves the queue step in front.
void TfrmMain::lockForSending(bool locked)
{
    FButtonFrame->setEnabled(!locked);
    FStepControl->setEnabled(!locked);
    if (locked)
        showStep(2);
}

// The clicked index is ignored: the slide follows the step the bar itself reports as active.
void TfrmMain::StepControlStepClick(int)
{
    FSlideShow->setCurrentIndex(FStepControl->activeStep());
}

void TfrmMain::cxButton1Click()
{
    // The report and about windows are made per click, shown modally and freed.
    if (auto report = createForm<TfrmReports>(FSession, FChangePassword, this))
        report->exec();
}

void TfrmMain::cxButton2Click()
{
    if (auto about = createForm<TfrmNorvik>(FSession, this))
        about->exec();
}

// Depends on its arguments alone. "a.vdc b.txt" gives one document, "b.txt" alone gives neither a
// document nor a new table, and no parameters give the new table.
CommandLinePlan TfrmMain::planCommandLine(const QStringList& arguments)
{
    // The program's own options (--appdir) are not document parameters.
    const QStringList params = withoutAppDirOption(arguments);
    CommandLinePlan plan;
    // Tested on the parameters and not on the documents found, so a parameter of another kind also
    // holds back the new table.
    plan.NewTable = params.isEmpty();
    for (const QString& p : params)
        if (IsDocumentName(p))
            plan.Documents.append(p);
    return plan;
}

QStringList TfrmMain::droppedDocuments(const QStringList& paths)
{
    QStringList documents;
    for (const QString& path : paths) {
        // The limit itself is refused: 519 characters is the longest path taken.
        if (path.isEmpty() || path.size() >= kMaxDroppedNameLength)
            continue;
        // A folder can bear a document's name, such as "old.vdc". A path that does not exist is no
        // folder and passes here.
        if (!IsDocumentName(path) || QFileInfo(path).isDir())
            continue;
        documents.append(path);
    }
    return documents;
}

void TfrmMain::openDocuments(const QStringList& files)
{
    for (const QString& file : files)
        FSteps.workspace.OpenTableFile(file, true);
}

// Any drag with URLs is taken, whatever the files are; the choice by name waits for the drop.
void TfrmMain::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

// URLs that are not local files, such as web addresses, are left out, since they have no path to
// open. The drop is accepted even when no document remains among the paths.
void TfrmMain::dropEvent(QDropEvent* event)
{
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    event->acceptProposedAction();
    WMDropFiles(paths);
}

void TfrmMain::WMDropFiles(const QStringList& paths)
{
    openDocuments(droppedDocuments(paths));
}

bool TfrmMain::FormCloseQuery()
{
    // Closing would end the program with a batch on the wire and its queue unsaved: the user is
    // told why and may stop the send from here (the window closes once the send has ended).
    if (FSteps.queueStep.isSending()) {
        if (MessageDlgFa(SendJournalTexts::closeWhileSending(), mtWarning, mbYesNo, this) == mrYes)
            FSteps.queueStep.requestStop();
        return false;
    }
    TableWorkspace& workspace = FSteps.workspace;
    workspace.postPendingEdits();   // a value still being typed counts as a change
    bool canClose = true;
    const int tabs = workspace.tabCount();
    for (int i = 0; i < tabs; ++i) {
        workspace.setActiveTab(i);
        if (!workspace.activeTableUnsaved())
            continue;
        const int answer = MessageDlgFa(DataStepTexts::TxtUnsavedQuestion, mtInformation, mbYesNoCancel, this);
        if (answer == mrYes) {
            if (workspace.saveActiveTable() == mrCancel)
                canClose = false;
        } else if (answer != mrNo) {
            // Cancel, or the question closed without an answer.
            canClose = false;
        }
    }
    return canClose;
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    event->accept();
    // Sent before quit, so that directly connected slots run before the program is told to end.
    Q_EMIT formClosed();
    // The hidden sign-in window and every other window end with the program.
    QCoreApplication::quit();
}

// The first show sizes the window before the base class handles the event and sets the focus after
// it. The flag is cleared then, so a later show, after a restore for example, leaves the size and
// focus alone.
void TfrmMain::showEvent(QShowEvent* event)
{
    if (FFirstShow)
        fitToScreen(this, size());
    QMainWindow::showEvent(event);
    if (FFirstShow) {
        FFirstShow = false;
        FStepControl->setFocus();
    }
}
