#include "messaging/ui/untSMSQueueStep.h"

#include "account/core/Session.h"
#include "foundation/IniFile.h"
#include "foundation/Settings.h"
#include "messaging/core/QueueSheet.h"
#include "messaging/core/RunTakeUp.h"
#include "messaging/core/SendServiceSoap.h"
#include "messaging/core/SentLog.h"
#include "messaging/ui/CostPanel.h"
#include "messaging/ui/SMSStepTexts.h"
#include "messaging/ui/SendJournalTexts.h"
#include "messaging/ui/UnfinishedRunDialog.h"
#include "shell/ErrorDisplay.h"
#include "shell/LongWork.h"
#include "shell/MessageDlgFa.h"
#include "shell/Seams.h"
#include "tables/core/ExportTable.h"
#include "tables/core/SheetTypes.h"
#include "tables/core/XlsWriter.h"
#include "tables/core/XlsxWriter.h"
#include "widgets/CapacityBar.h"
#include "widgets/RoundGauge.h"
#include "widgets/TextDirection.h"
#include "widgets/ToggleSwitch.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The gauge keeps itself square (its height follows its width); the step around it is laid out by
// height alone, so that where it scrolls it takes its window's height rather than its preferred one.
class GaugeHolder final : public QWidget
{
public:
    using QWidget::QWidget;
    bool hasHeightForWidth() const override { return false; }
};

}   // namespace

TfrmSMSQueueStep::TfrmSMSQueueStep(const Session& session, SentLog& log, SendServiceFactory sender, QWidget* parent)
    : QWidget(parent)
    , FSession(session)
{
    using namespace SMSStepTexts;
    setObjectName(QStringLiteral("frmSMSQueueStep"));
    setLayoutDirection(Qt::RightToLeft);
    if (!sender)
        sender = mainServiceSender(session.services(), true);
    ISendEngineHost& host = *this;
    FEngine = std::make_unique<SendEngine>(host, std::move(sender));
    FEngine->setSentLog(&log);
    FEngine->setCallsInFlight(Settings().SendCallsInFlight);

    // The switch, the progress and the speed stay in view on any screen; only the cost panel
    // scrolls where the step is short (and folds to its summary line on request).
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);
    root->setSpacing(4);

    auto* panel = new QGroupBox(enginePanel(), this);
    panel->setObjectName(QStringLiteral("Panel"));
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setVerticalSpacing(4);

    EngStatus = new ToggleSwitch(panel);
    EngStatus->setObjectName(QStringLiteral("EngStatus"));
    EngStatus->setOnCaption(switchOn());
    EngStatus->setOffCaption(switchOff());
    EngStatus->setState(false);
    grid->addWidget(new QLabel(engineStatusLabel(), panel), 0, 0);
    grid->addWidget(EngStatus, 0, 1, Qt::AlignLeading);

    lblMobile = new QLabel(noMobile(), panel);
    lblMobile->setObjectName(QStringLiteral("lblMobile"));
    lblMobile->setLayoutDirection(Qt::LeftToRight);
    lblMobile->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(new QLabel(sendingToLabel(), panel), 1, 0);
    grid->addWidget(lblMobile, 1, 1, Qt::AlignLeading);

    moSMS = new QPlainTextEdit(panel);
    moSMS->setObjectName(QStringLiteral("moSMS"));
    moSMS->setReadOnly(true);
    followTextDirection(moSMS);
    // Two lines at the least: the rest of the step comes first on a short screen.
    moSMS->setMinimumHeight(moSMS->fontMetrics().lineSpacing() * 2 + 2 * moSMS->frameWidth()
                            + int(moSMS->document()->documentMargin() * 2));
    moSMS->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    grid->addWidget(new QLabel(textLabel(), panel), 2, 0, Qt::AlignTop);
    grid->addWidget(moSMS, 2, 1, 1, 5);
    grid->setRowStretch(2, 1);
    lblUncertain = new QLabel(panel);
    lblUncertain->setObjectName(QStringLiteral("lblUncertain"));
    lblUncertain->setToolTip(SendJournalTexts::uncertainExplained());
    lblUncertain->hide();
    grid->addWidget(lblUncertain, 3, 0, 1, 6);
    btnDeliveryReport = new QPushButton(QStringLiteral("گزارش ارسال"), panel);
    btnDeliveryReport->setObjectName(QStringLiteral("btnDeliveryReport"));
    connect(btnDeliveryReport, &QPushButton::clicked, this,
            [this] { Q_EMIT deliveryReportRequested(FEngine->lastJournalRun()); });
    grid->addWidget(btnDeliveryReport, 0, 5, Qt::AlignTrailing);
    seCallsInFlight = new QSpinBox(panel);
    seCallsInFlight->setObjectName(QStringLiteral("seCallsInFlight"));
    seCallsInFlight->setRange(1, SendEngine::MaxCallsInFlight);
    seCallsInFlight->setValue(FEngine->callsInFlight());
    seCallsInFlight->setToolTip(callsInFlightHint());
    auto* callsLabel = new QLabel(callsInFlightLabel(), panel);
    callsLabel->setBuddy(seCallsInFlight);
    callsLabel->setToolTip(callsInFlightHint());
    grid->addWidget(callsLabel, 0, 3, Qt::AlignTrailing);
    grid->addWidget(seCallsInFlight, 0, 4, Qt::AlignTrailing);
    grid->setColumnStretch(2, 1);

    auto* speedBox = new GaugeHolder(this);
    auto* speedLayout = new QHBoxLayout(speedBox);
    speedLayout->setContentsMargins(0, 0, 0, 0);
    SMSSpeed = new RoundGauge(speedBox);
    SMSSpeed->setObjectName(QStringLiteral("SMSSpeed"));
    SMSSpeed->setRange(0, 200);
    SMSSpeed->setDialText(dialText());
    SMSSpeed->setValueFormat(gaugeFormat());
    SMSSpeed->addBand(120, 170, QColor(255, 165, 0));
    SMSSpeed->addBand(170, 200, Qt::red);
    SMSSpeed->setMinimumSize(160, 160);
    SMSSpeed->setMaximumSize(200, 200);
    // A fast line sends thousands of messages an hour: the dial widens to hold the speed.
    SMSSpeed->setRangeFollowsValue(true);
    auto* speedLabels = new QVBoxLayout;
    speedLabels->addStretch();
    speedLabels->addWidget(new QLabel(speedLabel(), speedBox));
    auto* unit = new QLabel(speedUnit(), speedBox);
    unit->setObjectName(QStringLiteral("lblSpeedUnit"));
    speedLabels->addWidget(unit);
    speedLabels->addStretch();
    speedLayout->addLayout(speedLabels);
    speedLayout->addWidget(SMSSpeed);

    auto* middle = new QHBoxLayout;
    middle->addWidget(panel, 1);
    middle->addWidget(speedBox);
    root->addLayout(middle, 1);
    costPanel = new CostPanel(session, this);
    auto* costScroller = new QScrollArea(this);
    costScroller->setObjectName(QStringLiteral("CostScroller"));
    costScroller->setFocusPolicy(Qt::NoFocus);
    costScroller->setFrameShape(QFrame::NoFrame);
    costScroller->setWidgetResizable(true);
    costScroller->setWidget(costPanel);
    costScroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    costScroller->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // At the least its summary line shows.
    costScroller->setMinimumHeight(
        std::max(costPanel->lblCostSummary->sizeHint().height(), costPanel->btnCostDetails->sizeHint().height())
        + fontMetrics().height() + 8);
    root->addWidget(costScroller);

    SMSProgress = new CapacityBar(this);
    SMSProgress->setObjectName(QStringLiteral("SMSProgress"));
    SMSProgress->setItemDescription(progressItem());
    SMSProgress->setItemHint(progressItemHint());
    SMSProgress->setCapacityTextFormat(capacityFormat());
    SMSProgress->setFreeFormat(freeFormat());
    SMSProgress->setLegendFormat(legendFormat());
    SMSProgress->setCapacityDescription(capacityDescription());
    SMSProgress->setFreeDescription(freeDescription());
    root->addWidget(SMSProgress);
    showProgress(0, 0);

    Timer = &FEngine->timer();
    connect(FEngine.get(), &SendEngine::stateChanged, EngStatus,
            [this] { EngStatus->setState(FEngine->switchShowsOn()); });
    connect(costPanel, &CostPanel::stepRequested, this, &TfrmSMSQueueStep::stepRequested);

    // Tab reads the first line from the right, then the text.
    setTabOrder(EngStatus, seCallsInFlight);
    setTabOrder(seCallsInFlight, btnDeliveryReport);
    setTabOrder(btnDeliveryReport, moSMS);
    connect(EngStatus, &ToggleSwitch::stateChanged, this, &TfrmSMSQueueStep::EngStatusStateChanged);
    connect(seCallsInFlight, &QSpinBox::valueChanged, this, &TfrmSMSQueueStep::callsInFlightChanged);
}

void TfrmSMSQueueStep::callsInFlightChanged(int n)
{
    // Read when a run starts: a run under way keeps its number.
    FEngine->setCallsInFlight(n);
    // The engine already has the new number here, so a failed write loses the stored setting but
    // not the choice made in this window.
    try {
        saveSendCallsInFlight(n);
    } catch (const IniWriteError& e) {
        MessageDlgFa(SMSStepTexts::callsInFlightSaveFailed(e.path()), mtWarning, mbOKOnly, this);
    }
}

// The widgets and the host functions still exist while this body runs, so calls the engine makes
// to its host on the way out still find them.
TfrmSMSQueueStep::~TfrmSMSQueueStep()
{
    // The engine leaves its run in the journal before the journal closes.
    FEngine.reset();
}

void TfrmSMSQueueStep::EngStatusStateChanged(int value)
{
    FEngine->EngStatusStateChanged(value);
}

void TfrmSMSQueueStep::SMSEngOn()
{
    EngStatus->setState(true);
    EngStatusStateChanged(1);
}

bool TfrmSMSQueueStep::handOver(const SMSQueue& queue, int sendType, bool start)
{
    if (!FEngine->takesHandOver(start) || !journalReady())
        return false;
    FEngine->handOver(queue, sendType, start);
    if (start)
        SMSEngOn();
    return true;
}

void TfrmSMSQueueStep::reviewAndHandOver(SMSQueue queue, int sendType, qint64 leftOut)
{
    auto reviewed = std::make_shared<const SMSQueue>(std::move(queue));
    EngStatus->setEnabled(false);
    costPanel->review(reviewed, sendType, leftOut, [this, reviewed, sendType](bool send) {
        EngStatus->setEnabled(true);
        handOver(*reviewed, sendType, send);
    });
}

void TfrmSMSQueueStep::requestStop()
{
    FEngine->stopNow();
}

// Opens the journal and gives it to the engine once; later calls return at the first test. error
// is written only on failure. A journal set aside counts as success: the user is warned and the
// engine gets FJournal all the same.
bool TfrmSMSQueueStep::openJournal(QString& error)
{
    if (FJournal.isOpen())
        return true;
    const SendJournal::OpenOutcome opened = FJournal.openOrSetAside(SendJournal::defaultPath());
    if (opened.Result == SendJournal::OpenResult::Failed) {
        error = opened.Error;
        return false;
    }
    if (opened.Result == SendJournal::OpenResult::SetAside)
        MessageDlgFa(SendJournalTexts::journalSetAside(opened.SetAsideAs), mtWarning, mbOKOnly, this);
    FEngine->setJournal(&FJournal, QStringLiteral("window"));
    return true;
}

bool TfrmSMSQueueStep::journalReady()
{
    if (FWithoutJournal)
        return true;
    QString error;
    if (openJournal(error))
        return true;
    if (MessageDlgFa(SendJournalTexts::sendWithoutJournal(error), mtWarning, mbYesNo, this) != mrYes)
        return false;
    // Remembered for the life of this step, so later queues pass the first test without a
    // question. A No is not remembered, and the next hand-over tries to open the journal again.
    FWithoutJournal = true;
    FEngine->setJournal(nullptr, QString());
    return true;
}

void TfrmSMSQueueStep::offerUnfinishedRuns()
{
    if (FEngine->state() != SendEngine::State::Idle || FEngine->hasPendingHandOver() || !FEngine->queue().isEmpty()
        || !FEngine->uncertainRows().isEmpty())
        return;
    if (QString error; !openJournal(error)) {
        MessageDlgFa(SendJournalTexts::journalUnavailable(error), mtWarning, mbOKOnly, this);
        return;
    }
    try {
        for (const JournalRun& listed : FJournal.runs(FSession.userName().trimmed())) {
            if (!listed.Interrupted || !FJournal.claimRun(listed.Id))
                continue;
            const RunTakeUp taken = takeUpRun(FJournal, listed);
            if (taken.isEmpty()) {
                FJournal.endRun(listed.Id, JournalRunState::Finished);
                continue;
            }
            UnfinishedRunDialog dialog(taken.summary(), taken.Run.Started, true, this);
            if (dialog.exec() != QDialog::Accepted) {
                // Offered again at the next start.
                FJournal.releaseRun(taken.Run.Id);
                continue;
            }
            taken.adoptInto(*FEngine);
            FEngine->settleUncertain(dialog.choice());
            if (FEngine->finishIfDone())
                continue;
            SMSEngOn();
            return;
        }
    } catch (const JournalError& e) {
        MessageDlgFa(SendJournalTexts::journalUnavailable(e.detail()), mtWarning, mbOKOnly, this);
    }
}

QString TfrmSMSQueueStep::userName()
{
    return FSession.userName();
}

QString TfrmSMSQueueStep::password()
{
    return FSession.password();
}

void TfrmSMSQueueStep::setWindowLocked(bool locked)
{
    // Unlocked, no run is under way (done, stopped, refused or failed): the gauge rests at zero,
    // also when a call that was under way at a stop ends afterwards.
    FRunShown = locked;
    if (!locked)
        SMSSpeed->setValue(0);
    seCallsInFlight->setEnabled(!locked);
    btnDeliveryReport->setEnabled(!locked);
    Q_EMIT windowLockChanged(locked);
}

void TfrmSMSQueueStep::showCurrent(const QString& mobile, const QString& sms)
{
    lblMobile->setText(mobile);
    // A copy, so the line ends change for display alone and the caller's text stays as it is.
    QString text = sms;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    moSMS->setPlainText(text);
}

void TfrmSMSQueueStep::showProgress(qint64 total, qint64 sent)
{
    SMSProgress->setTotalCapacity(double(total));
    SMSProgress->setItemValue(double(sent));
}

void TfrmSMSQueueStep::showSpeed(double thousandsPerHour)
{
    SMSSpeed->setValue(FRunShown ? thousandsPerHour : 0);
}

void TfrmSMSQueueStep::processEvents()
{
    // Clicks and timer ticks are handled inside this call, so the engine may find its state
    // changed when it returns, for example because the switch was put off.
    QCoreApplication::processEvents();
}

void TfrmSMSQueueStep::showMessage(const QString& text, MessageKind kind)
{
    MessageDlgFa(text, kind, mbOKOnly, this);
}

bool TfrmSMSQueueStep::confirm(const QString& text)
{
    return MessageDlgFa(text, mtInformation, mbYesNo, this) == mrYes;
}

void TfrmSMSQueueStep::exportUnsent(const SMSQueue& queue)
{
    exportRows(queue.rows());
}

bool TfrmSMSQueueStep::exportRows(const QList<SMSQueueRow>& queueRows)
{
    // The .xls of the queue step, or an .xlsx (offered first when the rows need several .xls sheets).
    QString filter = queueRows.size() > XlsMaxSheetRows - 1 ? ExcelXlsxFilter : ExcelSaveFilter;
    const QString chosen = getSaveFileNameFa(
        this, QString(), QString(), ExcelSaveFilter + QStringLiteral(";;") + ExcelXlsxFilter, QString(), &filter);
    if (chosen.isEmpty())
        return false;
    const SheetSource source = queueRowsSheet(queueRows);
    const SheetProgress answering = [](std::int64_t, std::int64_t) {
        keepWindowsAnswering();
        return true;
    };
    const bool xlsx = filter == ExcelXlsxFilter;
    const QString path = xlsx ? xlsxExportFileName(chosen) : unsentExportFileName(chosen);
    int sheets = 1;
    try {
        BusyCursor wait;
        keepWindowsAnswering(0);
        if (xlsx)
            sheets = writeXlsxFile(path, source, answering);
        else
            sheets = writeXlsFile(path, source, {}, answering).Sheets;
    } catch (const std::exception& e) {
        showError(e, this, ErrorBox::Standard);
        return false;
    }
    showMessage(exportDoneNotice(path, queueRows.size(), xlsx ? SheetFormat::Xlsx : SheetFormat::Xls, sheets),
                MessageKind::Information);
    return true;
}

void TfrmSMSQueueStep::showUncertain(qint64 count)
{
    lblUncertain->setText(SendJournalTexts::uncertainLabel() + QString::number(count));
    lblUncertain->setVisible(count > 0);
}

std::optional<UncertainChoice> TfrmSMSQueueStep::askAboutUncertain(const RunSummary& summary)
{
    std::optional<JournalRun> run;
    // The start time is extra information for the dialog. If the run has no journal entry (Run is
    // 0), the journal is closed or reading fails, an invalid QDateTime goes in and the question is
    // asked all the same.
    if (summary.Run && FJournal.isOpen()) {
        try {
            run = FJournal.run(summary.Run);
        } catch (const JournalError&) {
        }
    }
    UnfinishedRunDialog dialog(summary, run ? run->Started : QDateTime(), false, this);
    // An empty result tells the engine that the user made no choice, which differs from each
    // choice the dialog offers.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.choice();
}

bool TfrmSMSQueueStep::exportUncertain(const QList<SMSQueueRow>& rows)
{
    return exportRows(rows);
}
