#include "tables/ui/ImportWizard.h"

#include "shell/ApplicationLook.h"
#include "shell/ErrorDisplay.h"
#include "shell/LongWork.h"
#include "shell/MessageDlgFa.h"
#include "shell/Seams.h"
#include "tables/core/ExportWriters.h"
#include "tables/core/ImportTable.h"
#include "tables/core/TableCore.h"
#include "tables/core/TableTexts.h"
#include "tables/ui/ExportWizard.h"
#include "tables/ui/untTable.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Limits the preview's read and is also printed in the preview box's title, so the two stay in
// step.
constexpr int PreviewRows = 50;

// Reading a file, on the table's shared bar (the rows are added afterwards with their own).
SheetProgress readingProgress(TableCore& table)
{
    // The bar counts in int while a reader reports 64-bit amounts, so progress is scaled to a
    // fixed 1000 steps: 512 done of 2048 gives 250. The product is worked out in 64 bits, and done
    // is capped at total, so the position stays within the maximum.
    constexpr int Steps = 1000;
    table.Progress().setMax(Steps);
    // The function holds the table by reference and must not outlive it.
    return [&table](std::int64_t done, std::int64_t total) {
        // A total of zero or less gives no ratio and would divide by zero; the bar then stays
        // where it is, but keepAlive still runs.
        if (total > 0)
            table.Progress().setPosition(int(std::min(done, total) * Steps / total));
        table.Progress().keepAlive();
        return true;
    };
}

}   // namespace

void ImportExcel(TframeTable* frame, bool FirstRowIsHeader)
{
    const QString path = getOpenFileNameFa(frame, QString(), QString(), ExcelOpenFilter);
    if (path.isEmpty())
        return;
    int sheets = 1;
    ImportExcelResult result;
    try {
        BusyCursor wait;
        keepWindowsAnswering(0);   // the window repaints where the file dialog was
        const Sheet sheet = readExcelWorkbook(path, readingProgress(*frame->core()));
        frame->core()->Progress().reset();
        sheets = sheet.SheetsRead;
        result = importSheetAsNewColumns(*frame->core(), sheet, FirstRowIsHeader);
    } catch (const VelmoraError& e) {
        frame->core()->Progress().reset();
        showError(e, frame);
        return;
    } catch (const std::bad_alloc&) {
        frame->core()->Progress().reset();
        showError(TxtOutOfMemory, frame);
        return;
    }
    // A list that went on over several sheets was read whole: say so, since the first sheet alone
    // is what the user may expect.
    if (sheets > 1)
        MessageDlgFa(TxtSheetsJoined.arg(result.Rows).arg(sheets), mtInformation, mbOKOnly, frame);
}

// The frame is passed twice, as the table to fill and as the dialog's parent. exec returns once
// the dialog is closed, so the wizard can live on the stack.
void ImportWizard(TframeTable* frame)
{
    ImportWizardDialog wizard(frame, frame);
    wizard.exec();
}

ImportWizardDialog::ImportWizardDialog(TframeTable* frame, QWidget* parent) : QDialog(parent), FFrame(frame)
{
    setWindowTitle(QStringLiteral("وارد کردن اطلاعات"));
    setTitleButtons(this, TitleButtons::Close);
    setLayoutDirection(Qt::RightToLeft);
    resize(900, 560);

    edtFileName = new QLineEdit(this);
    edtFileName->setLayoutDirection(Qt::LeftToRight);
    btnBrowse = new QPushButton(QStringLiteral("انتخاب فایل ..."), this);
    cbFormat = new QComboBox(this);
    cbFormat->addItem(QStringLiteral("از روی پسوند فایل"));
    cbFormat->addItem(QStringLiteral("Excel 97-2003 (.xls)"), int(SheetFormat::Xls));
    cbFormat->addItem(QStringLiteral("Excel 2007+ (.xlsx)"), int(SheetFormat::Xlsx));
    cbFormat->addItem(QStringLiteral("OpenDocument (.ods)"), int(SheetFormat::Ods));
    cbFormat->addItem(QStringLiteral("متن / CSV"), int(SheetFormat::Csv));
    cbDelimiter = newDelimiterCombo(this);
    cbEncoding = newEncodingCombo(this, true);
    cbHeaderRow = new QCheckBox(QStringLiteral("سطر اول عنوان ستونهاست"), this);
    cbHeaderRow->setChecked(true);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(edtFileName, 1);
    fileRow->addWidget(btnBrowse);
    auto* options = new QFormLayout;
    options->addRow(QStringLiteral("فایل :"), fileRow);
    options->addRow(QStringLiteral("قالب :"), cbFormat);
    auto* csvRow = new QHBoxLayout;
    csvRow->addWidget(new QLabel(QStringLiteral("جداکننده :"), this));
    csvRow->addWidget(cbDelimiter);
    lblDelimiter = new QLabel(this);
    csvRow->addWidget(lblDelimiter);
    csvRow->addWidget(new QLabel(QStringLiteral("کدگذاری :"), this));
    csvRow->addWidget(cbEncoding);
    csvRow->addWidget(cbHeaderRow);
    csvRow->addStretch();
    options->addRow(QStringLiteral("متن :"), csvRow);

    Preview = new QTableWidget(this);
    Preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* previewBox = new QGroupBox(QStringLiteral("پیش نمایش (%1 سطر اول)").arg(PreviewRows), this);
    (new QVBoxLayout(previewBox))->addWidget(Preview);

    Mapping = new QTableWidget(0, 2, this);
    Mapping->setHorizontalHeaderLabels({QStringLiteral("ستون جدول"), QStringLiteral("ستون فایل")});
    Mapping->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    Mapping->verticalHeader()->hide();
    auto* mappingBox = new QGroupBox(QStringLiteral("ستونهای فایل در کدام ستون جدول وارد شوند"), this);
    (new QVBoxLayout(mappingBox))->addWidget(Mapping);

    lblStatus = new QLabel(this);
    auto* buttons = new QDialogButtonBox(this);
    // Enter never imports on its own (an accept button would be the dialog's default), nor opens the
    // file dialog: the user sees the preview and the mapping, then clicks.
    btnImport = buttons->addButton(QStringLiteral("وارد کردن"), QDialogButtonBox::ActionRole);
    QPushButton* cancel = buttons->addButton(QStringLiteral("لغو"), QDialogButtonBox::RejectRole);
    btnImport->setEnabled(false);
    for (QPushButton* b : {btnBrowse, btnImport, cancel})
        b->setAutoDefault(false);
    edtFileName->installEventFilter(this);

    // The mapping beside the preview, so that it has the dialog's height for the table's columns.
    auto* body = new QHBoxLayout;
    body->addWidget(mappingBox, 2);
    body->addWidget(previewBox, 3);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(options);
    layout->addLayout(body, 1);
    layout->addWidget(lblStatus);
    layout->addWidget(buttons);

    const TableCore& core = *FFrame->core();
    FFields = importTargetFields(core);
    Mapping->setRowCount(int(FFields.size()));
    for (int i = 0; i < FFields.size(); ++i) {
        auto* item = new QTableWidgetItem(core.columnTitle(FFields[i]));
        item->setFlags(Qt::ItemIsEnabled);
        Mapping->setItem(i, 0, item);
        Mapping->setCellWidget(i, 1, new QComboBox(Mapping));
    }
    Mapping->resizeRowsToContents();
    // Every column of the table in view without scrolling, as far as a 768-pixel screen allows.
    const int wanted = Mapping->verticalHeader()->length() + Mapping->horizontalHeader()->sizeHint().height()
                       + 2 * Mapping->frameWidth() + 4;
    Mapping->setMinimumHeight(std::min(wanted, 440));

    connect(btnBrowse, &QPushButton::clicked, this, [this] {
        const QString path = getOpenFileNameFa(
            this, QString(), QString(),
            QStringLiteral("Spreadsheets and text (*.xls *.xlsx *.ods *.csv *.txt *.tsv);;All files (*)"));
        if (!path.isEmpty()) {
            edtFileName->setText(path);
            loadPreview();
        }
    });
    connect(edtFileName, &QLineEdit::editingFinished, this, &ImportWizardDialog::loadPreview);
    connect(edtFileName, &QLineEdit::textChanged, this, [this] { FDelimiterFound = false; });
    for (QComboBox* combo : {cbFormat, cbDelimiter, cbEncoding})
        connect(combo, &QComboBox::currentIndexChanged, this, &ImportWizardDialog::loadPreview);
    connect(cbDelimiter, &QComboBox::activated, lblDelimiter, &QLabel::clear);
    connect(cbHeaderRow, &QCheckBox::toggled, this, &ImportWizardDialog::loadPreview);
    connect(btnImport, &QPushButton::clicked, this, [this] {
        if (runImport())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

ImportWizardDialog::~ImportWizardDialog()
{
    // Hiding the dialog takes the focus from the file name, which would load it again.
    edtFileName->disconnect(this);
}

bool ImportWizardDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in the file box shows the file's preview and mapping; the import is a click away.
    if (watched == edtFileName && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            loadPreview();
            // The focus moves on only when there is something to map. Leaving the file box emits
            // editingFinished, but that second loadPreview finds its key unchanged and returns at
            // once.
            if (Mapping->rowCount() > 0 && btnImport->isEnabled())
                Mapping->setFocus(Qt::TabFocusReason);
            // The key is used up here and reaches neither the line edit nor the dialog.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ImportWizardDialog::findDelimiter(const QString& path)
{
    // Set before the guess, so that a file without a clear delimiter is not examined again at each
    // change of an option.
    FDelimiterFound = true;
    const std::optional<QChar> found = guessCsvFileDelimiter(path);
    if (!found)
        return;
    const int at = cbDelimiter->findData(*found);
    if (at < 0)
        return;
    // Without the block the new index would call loadPreview from inside the loadPreview that is
    // running. The blocked combo is a different object from the label, which updates as usual.
    const QSignalBlocker block(cbDelimiter);
    cbDelimiter->setCurrentIndex(at);
    lblDelimiter->setText(QStringLiteral("(از روی فایل)"));
}

SheetFormat ImportWizardDialog::chosenFormat(bool* ok) const
{
    *ok = true;
    // A format picked by hand wins over the extension, and the path is not looked at.
    if (cbFormat->currentData().isValid())
        return SheetFormat(cbFormat->currentData().toInt());
    // Only a starting value: when *ok comes back false the returned format means nothing. That
    // happens when the extension is not recognized, or names a format other than the four listed
    // here.
    SheetFormat format = SheetFormat::Csv;
    *ok = sheetFormatFromPath(edtFileName->text(), &format)
          && (format == SheetFormat::Xls || format == SheetFormat::Xlsx || format == SheetFormat::Ods
              || format == SheetFormat::Csv);
    return format;
}

CsvOptions ImportWizardDialog::chosenCsv() const
{
    CsvOptions csv;
    csv.Delimiter = cbDelimiter->currentData().toChar();
    csv.Encoding = TextEncoding(cbEncoding->currentData().toInt());
    return csv;
}

void ImportWizardDialog::loadPreview()
{
    // A new text file: its delimiter is found from its first lines; the user may choose another.
    {
        bool known = false;
        const QString path = edtFileName->text().trimmed();
        if (!FDelimiterFound && !path.isEmpty() && chosenFormat(&known) == SheetFormat::Csv && known)
            findDelimiter(path);
    }
    const QString key = QStringList({edtFileName->text().trimmed(), QString::number(cbFormat->currentIndex()),
                                     QString::number(cbDelimiter->currentIndex()),
                                     QString::number(cbEncoding->currentIndex()),
                                     QString::number(cbHeaderRow->isChecked())})
                            .join(QChar(0));
    if (key == FLoadedKey)
        return;
    FLoadedKey = key;
    Preview->clear();
    Preview->setRowCount(0);
    Preview->setColumnCount(0);
    btnImport->setEnabled(false);
    FPreview = {};
    const QString path = edtFileName->text().trimmed();
    if (path.isEmpty())
        return;
    bool known = false;
    const SheetFormat format = chosenFormat(&known);
    const bool text = known && format == SheetFormat::Csv;
    cbDelimiter->setEnabled(text);
    cbEncoding->setEnabled(text);
    cbHeaderRow->setEnabled(text);
    if (!known) {
        lblStatus->setText(QStringLiteral("قالب فایل را انتخاب کنید."));
        return;
    }
    try {
        BusyCursor wait;
        SheetReadOptions options;
        options.MaxRows = PreviewRows;
        options.FirstRowIsHeader = !text || cbHeaderRow->isChecked();
        FPreview = readSheetFile(format, path, options, chosenCsv());
    } catch (const SheetError& e) {
        lblStatus->setText(e.userText());
        return;
    } catch (const std::bad_alloc&) {
        lblStatus->setText(TxtOutOfMemory);
        return;
    }
    const int columns = FPreview.columnCount();
    QStringList sources;
    for (int c = 0; c < columns; ++c) {
        const QString heading = c < FPreview.Headings.size() ? FPreview.Headings[c] : QString();
        sources.append(heading.isEmpty() ? QStringLiteral("ستون %1").arg(c + 1) : heading);
    }
    Preview->setColumnCount(columns);
    Preview->setHorizontalHeaderLabels(sources);
    Preview->setRowCount(int(FPreview.Rows.size()));
    for (std::size_t r = 0; r < FPreview.Rows.size(); ++r)
        for (int c = 0; c < columns; ++c)
            Preview->setItem(int(r), c, new QTableWidgetItem(FPreview.Text(r, c)));

    const TableCore& core = *FFrame->core();
    for (int i = 0; i < FFields.size(); ++i) {
        auto* combo = static_cast<QComboBox*>(Mapping->cellWidget(i, 1));
        combo->clear();
        combo->addItem(QStringLiteral("-"), -1);
        for (int c = 0; c < columns; ++c)
            combo->addItem(sources[c], c);
        // A source column whose heading is the field's title or name fills it at first.
        const QString title = core.columnTitle(FFields[i]);
        for (int c = 0; c < columns; ++c) {
            if (sources[c].compare(title, Qt::CaseInsensitive) == 0
                || sources[c].compare(FFields[i], Qt::CaseInsensitive) == 0) {
                combo->setCurrentIndex(c + 1);
                break;
            }
        }
    }
    lblStatus->setText(QStringLiteral("%1 ستون در فایل.").arg(columns));
    btnImport->setEnabled(columns > 0);
}

// Lists every field, the unassigned ones with -1, in the order of FFields.
std::vector<ImportMapping> ImportWizardDialog::chosenMapping() const
{
    std::vector<ImportMapping> mapping;
    for (int i = 0; i < FFields.size(); ++i) {
        auto* combo = static_cast<QComboBox*>(Mapping->cellWidget(i, 1));
        mapping.push_back({FFields[i], combo->currentData().toInt()});
    }
    return mapping;
}

bool ImportWizardDialog::runImport()
{
    const std::vector<ImportMapping> mapping = chosenMapping();
    if (std::none_of(mapping.begin(), mapping.end(), [](const ImportMapping& m) { return m.SourceColumn >= 0; })) {
        MessageDlgFa(QStringLiteral("لطفا دست کم یک ستون فایل را به ستونی از جدول نسبت دهید ."), mtWarning, mbOKOnly,
                     this);
        return false;
    }
    bool known = false;
    const SheetFormat format = chosenFormat(&known);
    const bool header = format != SheetFormat::Csv || cbHeaderRow->isChecked();
    ImportResult result;
    try {
        BusyCursor wait;
        SheetReadOptions options;
        options.FirstRowIsHeader = header;
        keepWindowsAnswering(0);
        const Sheet sheet = readSheetFile(format, edtFileName->text().trimmed(), options, chosenCsv(),
                                          readingProgress(*FFrame->core()));
        FFrame->core()->Progress().reset();
        result = importSheetMapped(*FFrame->core(), sheet, mapping, QString(), header ? 2 : 1);
    } catch (const VelmoraError& e) {
        FFrame->core()->Progress().reset();
        showError(e, this);
        return false;
    } catch (const std::bad_alloc&) {
        FFrame->core()->Progress().reset();
        showError(TxtOutOfMemory, this);
        return false;
    }
    QString text = QStringLiteral("%1 سطر وارد شد .").arg(result.Inserted);
    if (result.Rejected > 0)
        text += QStringLiteral("\n%1 سطر وارد نشد ؛ علت آنها در فایل %2 نوشته شد .")
                    .arg(result.Rejected)
                    .arg(result.ErrorLogPath);
    MessageDlgFa(text, result.Rejected > 0 ? mtWarning : mtInformation, mbOKOnly, this);
    return true;
}
