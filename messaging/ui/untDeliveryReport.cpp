#include "messaging/ui/untDeliveryReport.h"

#include "account/core/Session.h"
#include "messaging/core/SMSTexts.h"
#include "services/ServiceFactory.h"
#include "shell/ErrorDisplay.h"
#include "shell/MessageDlgFa.h"
#include "shell/Seams.h"
#include "tables/core/ExportTable.h"
#include "tables/core/ExportWriters.h"
#include "tables/core/TableSink.h"
#include "widgets/Charts.h"

#include <QAbstractTableModel>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QString TxtCaption = QStringLiteral("گزارش ارسال");
const QString TxtRuns = QStringLiteral("ارسالها");
const QString TxtRunTime = QStringLiteral("زمان ارسال");
const QString TxtRunText = QStringLiteral("متن پیامک");
const QString TxtRunCount = QStringLiteral("تعداد");
const QString TxtRefresh = QStringLiteral("بروزرسانی وضعیت");
const QString TxtStop = QStringLiteral("توقف");
const QString TxtExport = QStringLiteral("ذخیره جدول در فایل");
const QString TxtFailedTable = QStringLiteral("شماره های ناموفق در جدول جدید");
const QString TxtClose = QStringLiteral("بستن");
const QString TxtNoFailed = QStringLiteral("در این ارسال شماره ناموفقی وجود ندارد .");
const QString TxtNoRun = QStringLiteral("هنوز ارسالی در دفتر ارسال ثبت نشده است .");
const QString TxtSummary = QStringLiteral("پیامکهای پذیرفته شده : %1    در انتظار وضعیت نهایی : %2");
const QString XlsxFilter = QStringLiteral("Excel Workbook (*.xlsx)");
const QString CsvFilter = QStringLiteral("CSV (*.csv)");

QColor statusColor(const QString& status)
{
    using namespace DeliveryStatuses;
    if (status == Delivered)
        return QColor(0x2e, 0x9d, 0x4f);
    if (status == Sent)
        return QColor(0x1e, 0x5f, 0xa8);
    if (status == Queued)
        return QColor(0x8f, 0xb8, 0xe6);
    if (status == Failed)
        return QColor(0xd0, 0x36, 0x36);
    if (status == Expired)
        return QColor(0xf0, 0x9a, 0x2a);
    if (status == NotFound)
        return QColor(0x6b, 0x6b, 0x6b);
    if (status.isEmpty())
        return QColor(0xc8, 0xc8, 0xc8);
    return QColor(0x9b, 0x59, 0xb6);
}

QString startOfText(QString text)
{
    // Pairs go first so that each becomes one space; replacing the lone LF first would leave the
    // CR behind. A text of 41 characters is then cut to 40 plus the dots, while one of 40 stays
    // whole.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text.size() > 40 ? text.left(40) + QStringLiteral(" ...") : text;
}

}   // namespace

// The report's rows for the grid: number, status label, last check.
class DeliveryTableModel final : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Takes a borrowed pointer; null empties the grid. The reset calls bracket the change because
    // the row count may differ, and views then drop their old indexes.
    void setReport(const DeliveryReport* report)
    {
        beginResetModel();
        FReport = report;
        endResetModel();
    }
    void statusesChanged()
    {
        // The mobile number stays the same, so columns 1 and 2 alone are announced. Without rows
        // the last index would be row -1, hence the test.
        if (rowCount() > 0)
            Q_EMIT dataChanged(index(0, 1), index(rowCount() - 1, 2));
    }
    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() || !FReport ? 0 : int(FReport->rows().size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 3; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!FReport || !index.isValid())
            return {};
        const JournalDelivery& d = FReport->rows().at(index.row());
        if (role == Qt::DisplayRole) {
            switch (index.column()) {
            case 0: return d.Mobile;
            case 1: return deliveryStatusLabel(d.Status);
            case 2: return deliveryCheckedText(d.Checked);
            }
        } else if (role == Qt::UserRole) {   // the raw value
            switch (index.column()) {
            case 0: return d.Mobile;
            case 1: return d.Status;
            case 2: return d.Checked;
            }
        } else if (role == Qt::ForegroundRole && index.column() == 1 && deliveryStatusFailed(d.Status)) {
            return statusColor(d.Status);
        }
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        if (orientation == Qt::Horizontal)
            return deliveryReportHeadings().value(section);
        return section + 1;
    }

private:
    // Not owned: TfrmDeliveryReport holds the report and passes null here before replacing it.
    const DeliveryReport* FReport = nullptr;
};

TfrmDeliveryReport::TfrmDeliveryReport(const Session& session, TableSink& tables, qint64 run,
                                       const QString& journalPath, QWidget* parent)
    : QDialog(parent)
    , FSession(session)
    , FTables(tables)
{
    setObjectName(QStringLiteral("frmDeliveryReport"));
    setWindowTitle(TxtCaption);
    setLayoutDirection(Qt::RightToLeft);
    resize(1100, 640);

    lvRuns = new QTableWidget(0, 3, this);
    lvRuns->setObjectName(QStringLiteral("lvRuns"));
    lvRuns->setHorizontalHeaderLabels({TxtRunTime, TxtRunText, TxtRunCount});
    lvRuns->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvRuns->setSelectionMode(QAbstractItemView::SingleSelection);
    lvRuns->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvRuns->verticalHeader()->hide();
    lvRuns->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    lvRuns->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    lvRuns->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);

    chartStatus = new PieChart(this);
    chartStatus->setObjectName(QStringLiteral("chartStatus"));
    chartStatus->setPieSize(0.7);
    chartStatus->setMinimumHeight(220);

    FModel = new DeliveryTableModel(this);
    gridStatus = new QTableView(this);
    gridStatus->setObjectName(QStringLiteral("gridStatus"));
    gridStatus->setModel(FModel);
    gridStatus->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridStatus->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    gridStatus->verticalHeader()->setDefaultSectionSize(22);

    lblSummary = new QLabel(this);
    lblSummary->setObjectName(QStringLiteral("lblSummary"));

    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);

    btnRefresh = new QPushButton(TxtRefresh, this);
    btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
    btnStop = new QPushButton(TxtStop, this);
    btnStop->setObjectName(QStringLiteral("btnStop"));
    btnExport = new QPushButton(TxtExport, this);
    btnExport->setObjectName(QStringLiteral("btnExport"));
    btnFailedTable = new QPushButton(TxtFailedTable, this);
    btnFailedTable->setObjectName(QStringLiteral("btnFailedTable"));
    btnClose = new QPushButton(TxtClose, this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnRefresh->setAutoDefault(false);
    btnStop->setAutoDefault(false);
    btnExport->setAutoDefault(false);
    btnFailedTable->setAutoDefault(false);
    btnClose->setAutoDefault(false);

    auto* runsBox = new QWidget(this);
    auto* runsLayout = new QVBoxLayout(runsBox);
    runsLayout->setContentsMargins(0, 0, 0, 0);
    runsLayout->addWidget(new QLabel(TxtRuns, runsBox));
    runsLayout->addWidget(lvRuns, 1);

    auto* reportBox = new QWidget(this);
    auto* reportLayout = new QVBoxLayout(reportBox);
    reportLayout->setContentsMargins(0, 0, 0, 0);
    reportLayout->addWidget(chartStatus, 2);
    reportLayout->addWidget(lblSummary);
    reportLayout->addWidget(gridStatus, 3);

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(runsBox);
    split->addWidget(reportBox);
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);
    split->setChildrenCollapsible(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnRefresh);
    buttons->addWidget(btnStop);
    buttons->addWidget(ProgressBar, 1);
    buttons->addWidget(btnExport);
    buttons->addWidget(btnFailedTable);
    buttons->addWidget(btnClose);

    auto* root = new QVBoxLayout(this);
    root->addWidget(split, 1);
    root->addLayout(buttons);

    connect(btnRefresh, &QPushButton::clicked, this, &TfrmDeliveryReport::refreshClick);
    connect(btnStop, &QPushButton::clicked, this, &TfrmDeliveryReport::stopClick);
    connect(btnExport, &QPushButton::clicked, this, &TfrmDeliveryReport::exportClick);
    connect(btnFailedTable, &QPushButton::clicked, this, &TfrmDeliveryReport::failedTableClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmDeliveryReport::reject);
    connect(lvRuns, &QTableWidget::itemSelectionChanged, this, &TfrmDeliveryReport::runChosen);

    try {
        FJournal.open(journalPath);
        loadRuns(run);
    } catch (const JournalError& e) {
        lblSummary->setText(e.userText());
    }
    updateButtons();
}

TfrmDeliveryReport::~TfrmDeliveryReport() = default;

// Fills the list and picks the run whose id is choose. An id that is not found falls back to the
// first row; with no runs at all chosenRow stays -1 and nothing is selected.
void TfrmDeliveryReport::loadRuns(qint64 choose)
{
    const QList<JournalRun> runs = FJournal.runs(FSession.userName().trimmed());
    // Keeps itemSelectionChanged quiet while rows are filled and selected, so runChosen runs once,
    // called by hand at the end, rather than on a half-filled table.
    QSignalBlocker block(lvRuns);
    lvRuns->setRowCount(int(runs.size()));
    int chosenRow = runs.isEmpty() ? -1 : 0;
    for (int i = 0; i < runs.size(); ++i) {
        const JournalRun& r = runs.at(i);
        auto* when = new QTableWidgetItem(deliveryCheckedText(r.Started));
        // The run id travels in the first column's item; selectRun and runChosen read it back from
        // there.
        when->setData(Qt::UserRole, r.Id);
        lvRuns->setItem(i, 0, when);
        lvRuns->setItem(i, 1, new QTableWidgetItem(startOfText(r.Text)));
        lvRuns->setItem(i, 2, new QTableWidgetItem(QString::number(r.RowCount)));
        if (r.Id == choose)
            chosenRow = i;
    }
    if (runs.isEmpty())
        lblSummary->setText(TxtNoRun);
    if (chosenRow >= 0)
        chooseRow(chosenRow);
    runChosen();
}

qint64 TfrmDeliveryReport::currentRun() const
{
    return FReport ? FReport->run() : 0;
}

// An unknown id leaves the selection as it is. A match changes it through chooseRow, and the
// selection signal then leads to runChosen.
void TfrmDeliveryReport::selectRun(qint64 run)
{
    for (int i = 0; i < lvRuns->rowCount(); ++i)
        if (lvRuns->item(i, 0)->data(Qt::UserRole).toLongLong() == run)
            chooseRow(i);
}

void TfrmDeliveryReport::chooseRow(int row)
{
    lvRuns->selectionModel()->setCurrentIndex(lvRuns->model()->index(row, 0),
                                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TfrmDeliveryReport::runChosen()
{
    if (FRefreshing)
        return;
    const QList<QTableWidgetItem*> chosen = lvRuns->selectedItems();
    const qint64 run = chosen.isEmpty() ? 0 : lvRuns->item(chosen.first()->row(), 0)->data(Qt::UserRole).toLongLong();
    if (run == currentRun() && FReport)
        return;
    FModel->setReport(nullptr);
    FReport.reset();
    if (run > 0) {
        try {
            auto report = std::make_unique<DeliveryReport>(FJournal, run);
            report->load();
            FReport = std::move(report);
        } catch (const VelmoraError& e) {
            showError(e, this);
        }
    }
    FModel->setReport(FReport.get());
    showReport();
    updateButtons();
}

void TfrmDeliveryReport::showReport()
{
    QList<PieChart::Slice> slices;
    if (FReport) {
        for (const auto& [status, n] : FReport->counts())
            slices.append({QStringLiteral("%1 : %2").arg(deliveryStatusLabel(status)).arg(n), n, statusColor(status)});
    }
    chartStatus->setSlices(slices);
    if (!FReport)
        return;
    FModel->statusesChanged();
    lblSummary->setText(TxtSummary.arg(FReport->rows().size()).arg(FReport->pendingCount()));
}

QList<QPair<QString, qint64>> TfrmDeliveryReport::chartSlices() const
{
    QList<QPair<QString, qint64>> out;
    for (const PieChart::Slice& s : chartStatus->slices())
        out.append({s.Label, s.Value});
    return out;
}

// Must follow a change of report or of FRefreshing. During a refresh btnStop is the one button of
// these four left on and the run list is locked; otherwise the other three need a report with
// rows.
void TfrmDeliveryReport::updateButtons()
{
    const bool have = FReport && !FReport->rows().isEmpty();
    btnRefresh->setEnabled(have && !FRefreshing);
    btnStop->setEnabled(FRefreshing);
    btnExport->setEnabled(have && !FRefreshing);
    btnFailedTable->setEnabled(have && !FRefreshing);
    lvRuns->setEnabled(!FRefreshing);
}

void TfrmDeliveryReport::refreshClick()
{
    if (FRefreshing || !FReport)
        return;
    FRefreshing = true;
    FStopRequested = false;
    updateButtons();
    DeliveryReport::Outcome outcome;
    QString failure;
    try {
        const auto service = FSession.services().mainService();
        // The stop button and the window's other input answer also while a call is under way;
        // the buttons that would start other work are off meanwhile.
        service->transport().setProcessUserInput(true);
        QElapsedTimer shown;
        shown.start();
        int percent = 0;
        outcome = FReport->refresh(*service, FSession.userName().trimmed(), FSession.password().trimmed(),
                                   [&](qint64 done, qint64 total) {
                                       const int p = total > 0 ? int(done * 100 / total) : 0;
                                       if (p != percent)
                                           ProgressBar->setValue(percent = p);
                                       if (shown.elapsed() > 250) {
                                           showReport();
                                           shown.restart();
                                       }
                                       QCoreApplication::processEvents();
                                       return !FStopRequested;
                                   });
    } catch (const VelmoraError& e) {
        failure = e.userText();
    }
    FRefreshing = false;
    ProgressBar->setValue(0);
    showReport();
    updateButtons();
    if (outcome.Failed)
        MessageDlgFa(SMSTexts::msgConnectionError(), mtError, mbOKOnly, this);
    else if (!failure.isEmpty())
        MessageDlgFa(failure, mtError, mbOKOnly, this);
    if (FCloseRequested)
        QDialog::reject();
}

void TfrmDeliveryReport::stopClick()
{
    // Just a flag: the refresh goes on until its progress callback next returns.
    FStopRequested = true;
}

void TfrmDeliveryReport::reject()
{
    // Closing during a refresh stops it; the window closes once the call under way has returned.
    if (FRefreshing) {
        FStopRequested = true;
        FCloseRequested = true;
        return;
    }
    QDialog::reject();
}

void TfrmDeliveryReport::closeEvent(QCloseEvent* event)
{
    // Same delay as in reject(), for the window's own close button; without ignore() Qt would
    // close the window at once.
    if (FRefreshing) {
        FStopRequested = true;
        FCloseRequested = true;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TfrmDeliveryReport::exportClick()
{
    if (!FReport || FRefreshing)
        return;
    QString filter = XlsxFilter;
    QString path = getSaveFileNameFa(this, TxtExport, QString(), XlsxFilter + QStringLiteral(";;") + CsvFilter,
                                     QString(), &filter);
    if (path.isEmpty())
        return;
    // A name with a type the writers know keeps it; any other gets the chosen filter's.
    SheetFormat format = SheetFormat::Xlsx;
    if (!sheetFormatFromPath(path, &format)) {
        format = filter == CsvFilter ? SheetFormat::Csv : SheetFormat::Xlsx;
        path += format == SheetFormat::Csv ? QStringLiteral(".csv") : QStringLiteral(".xlsx");
    }
    const SheetSource source = FReport->exportSource();
    SheetWriteResult written;
    try {
        SheetWriteOptions options;
        written = writeSheetFile(format, path, source, options);
    } catch (const VelmoraError& e) {
        showError(e, this);
        return;
    }
    MessageDlgFa(exportDoneNotice(path, source.rowCount, format, written.Sheets), mtInformation, mbOKOnly, this);
}

void TfrmDeliveryReport::failedTableClick()
{
    if (!FReport || FRefreshing)
        return;
    const Sheet sheet = FReport->failedSheet();
    if (sheet.Rows.empty()) {
        MessageDlgFa(TxtNoFailed, mtInformation, mbOKOnly, this);
        return;
    }
    try {
        FTables.newTableFromSheet(sheet);
    } catch (const VelmoraError& e) {
        showError(e, this);
        return;
    }
    Q_EMIT failedTableOpened();
    accept();
}
