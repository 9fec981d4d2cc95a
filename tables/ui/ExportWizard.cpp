#include "tables/ui/ExportWizard.h"

#include "shell/ApplicationLook.h"
#include "shell/ErrorDisplay.h"
#include "shell/LongWork.h"
#include "shell/MessageDlgFa.h"
#include "shell/Seams.h"
#include "tables/core/CsvFormat.h"
#include "tables/core/ExportTable.h"
#include "tables/core/TableCore.h"
#include "tables/ui/untTable.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// One row per export format. The texts are read as UTF-8, and Suffix has no dot, so code that
// builds a file name must add it.
struct FormatInfo
{
    SheetFormat Format;
    const char* name;
    const char* Filter;
    const char* Suffix;
};

// The order here is the order in the format combo. The first row is also the combo's initial
// choice and the fallback of InfoOf, so moving it changes both.
const FormatInfo Formats[] = {
    {SheetFormat::Xls, "Excel 97-2003 (.xls)", "Excel 2003-97 Format (*.xls)", "xls"},
    {SheetFormat::Xlsx, "Excel 2007+ (.xlsx)", "Excel Workbook (*.xlsx)", "xlsx"},
    {SheetFormat::Csv, "CSV / Text", "CSV (*.csv *.txt)", "csv"},
    {SheetFormat::Html, "HTML", "HTML (*.html *.htm)", "html"},
    {SheetFormat::Xml, "XML", "XML (*.xml)", "xml"},
    {SheetFormat::Json, "JSON", "JSON (*.json)", "json"},
    {SheetFormat::Sql, "SQL (INSERT)", "SQL (*.sql)", "sql"},
    {SheetFormat::Sqlite, "SQLite (EXPORT_TABLE)", "SQLite (*.sqlite *.db)", "sqlite"},
};

// Linear search by enum value. A format without a row gets the first one, so the returned
// reference is valid for every input and points into the static table.
const FormatInfo& InfoOf(SheetFormat format)
{
    for (const FormatInfo& f : Formats)
        if (f.Format == format)
            return f;
    return Formats[0];
}

}   // namespace

// The separator is stored as a QChar in the item data and runExport reads it back with toChar().
// The label may therefore differ from the value, as it does for Tab.
QComboBox* newDelimiterCombo(QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->addItem(QStringLiteral(";"), QChar(QLatin1Char(';')));
    combo->addItem(QStringLiteral(","), QChar(QLatin1Char(',')));
    combo->addItem(QStringLiteral("Tab"), QChar(QLatin1Char('\t')));
    combo->addItem(QStringLiteral("|"), QChar(QLatin1Char('|')));
    return combo;
}

QComboBox* newEncodingCombo(QWidget* parent, bool withAuto)
{
    auto* combo = new QComboBox(parent);
    const TextEncoding encodings[] = {TextEncoding::Auto,    TextEncoding::Utf8Bom, TextEncoding::Utf8,
                                      TextEncoding::Utf16LE, TextEncoding::Utf16BE, TextEncoding::Windows1256};
    for (TextEncoding e : encodings) {
        if (e == TextEncoding::Auto && !withAuto)
            continue;
        combo->addItem(e == TextEncoding::Auto ? QStringLiteral("خودکار") : textEncodingName(e), int(e));
    }
    return combo;
}

void ExportExcel(TframeTable* frame)
{
    const bool large = frame->getDataTable()->RecordCount() > XlsMaxSheetRows - 1;
    QString filter = large ? ExcelXlsxFilter : ExcelSaveFilter;
    const QString chosen = getSaveFileNameFa(
        frame, QString(), QString(), ExcelSaveFilter + QStringLiteral(";;") + ExcelXlsxFilter, QString(), &filter);
    if (chosen.isEmpty())
        return;
    const SheetFormat format = filter == ExcelXlsxFilter ? SheetFormat::Xlsx : SheetFormat::Xls;
    const QString path = format == SheetFormat::Xlsx ? xlsxExportFileName(chosen) : excelExportFileName(chosen);
    int sheets = 1;
    try {
        BusyCursor wait;
        keepWindowsAnswering(0);   // the window repaints where the file dialog was
        if (format == SheetFormat::Xlsx)
            sheets = exportTableToFile(*frame->core(), format, path, {}, {}).Sheets;
        else
            sheets = exportTableToXls(*frame->core(), path).Sheets;
    } catch (const SheetError& e) {
        showError(e, frame);
        return;
    }
    MessageDlgFa(exportDoneNotice(path, frame->getDataTable()->RecordCount(), format, sheets), mtInformation, mbOKOnly,
                 frame);
}

void ExportWizard(TframeTable* frame)
{
    // The frame is passed twice: as the source of the data and as the parent window. exec() blocks
    // until the dialog closes, so the dialog can live on the stack.
    ExportWizardDialog wizard(frame, frame);
    wizard.exec();
}

// Builds the controls first, then chooses the starting format, and only then connects the signals.
// The frame is used again by runExport, so it must outlive the dialog.
ExportWizardDialog::ExportWizardDialog(TframeTable* frame, QWidget* parent) : QDialog(parent), FFrame(frame)
{
    setWindowTitle(QStringLiteral("صادر کردن اطلاعات"));
    setTitleButtons(this, TitleButtons::Close);
    setLayoutDirection(Qt::RightToLeft);
    resize(560, 520);

    cbFormat = new QComboBox(this);
    for (const FormatInfo& f : Formats)
        cbFormat->addItem(QString::fromUtf8(f.name), int(f.Format));
    edtFileName = new QLineEdit(this);
    edtFileName->setLayoutDirection(Qt::LeftToRight);
    btnBrowse = new QPushButton(QStringLiteral("انتخاب فایل ..."), this);
    cbDelimiter = newDelimiterCombo(this);
    cbEncoding = newEncodingCombo(this, false);
    cbHeaderRow = new QCheckBox(QStringLiteral("سطر اول عنوان ستونها"), this);
    cbHeaderRow->setChecked(true);

    FieldList = new QListWidget(this);
    const TableCore& core = *FFrame->core();
    const DataTable* data = core.getDataTable();
    for (int i = 0; i < data->FieldCount(); ++i) {
        const QString name = data->Field(i)->FieldName();
        // A column without a title is listed under its field name. The shown text becomes the
        // exported caption, while the field name in Qt::UserRole identifies the column.
        auto* item = new QListWidgetItem(core.columnTitle(name).isEmpty() ? name : core.columnTitle(name), FieldList);
        item->setData(Qt::UserRole, name);
        // Without the selectable flag a row can be ticked but not highlighted, so the tick is the
        // only state that counts.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    Progress = new QProgressBar(this);
    Progress->setValue(0);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(edtFileName, 1);
    fileRow->addWidget(btnBrowse);
    auto* csvRow = new QHBoxLayout;
    csvRow->addWidget(cbDelimiter);
    csvRow->addWidget(cbEncoding);
    csvRow->addWidget(cbHeaderRow);
    csvRow->addStretch();
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("قالب :"), cbFormat);
    form->addRow(QStringLiteral("فایل :"), fileRow);
    form->addRow(QStringLiteral("متن :"), csvRow);
    form->addRow(QStringLiteral("ستونها :"), FieldList);

    auto* buttons = new QDialogButtonBox(this);
    btnExport = buttons->addButton(QStringLiteral("صادر کردن"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("لغو"), QDialogButtonBox::RejectRole);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(Progress);
    layout->addWidget(buttons);

    // Runs on each change of format. The separator, encoding and heading options apply to CSV
    // alone and are greyed out otherwise, though they keep their values.
    auto formatChanged = [this] {
        const bool text = chosenFormat() == SheetFormat::Csv;
        cbDelimiter->setEnabled(text);
        cbEncoding->setEnabled(text);
        cbHeaderRow->setEnabled(text);
        // Keep the typed name, with the new format's extension.
        const QString name = edtFileName->text().trimmed();
        if (!name.isEmpty()) {
            // completeBaseName() drops only the last extension: "out/list.v2.xls" becomes
            // "out/list.v2.xlsx" when the format changes to .xlsx. A bare "list" has the path "."
            // and becomes "./list.csv" for CSV.
            const QFileInfo info(name);
            edtFileName->setText(info.path() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('.')
                                 + QString::fromUtf8(InfoOf(chosenFormat()).Suffix));
        }
    };
    // A table longer than one .xls sheet is offered the .xlsx format first.
    if (FFrame->getDataTable()->RecordCount() > XlsMaxSheetRows - 1)
        cbFormat->setCurrentIndex(cbFormat->findData(int(SheetFormat::Xlsx)));
    connect(cbFormat, &QComboBox::currentIndexChanged, this, formatChanged);
    // The signal reports later changes only, so the first state of the CSV controls has to be set
    // by hand.
    formatChanged();
    connect(btnBrowse, &QPushButton::clicked, this, [this] {
        const FormatInfo& f = InfoOf(chosenFormat());
        const QString path = getSaveFileNameFa(this, QString(), edtFileName->text(), QString::fromUtf8(f.Filter),
                                               QString::fromUtf8(f.Suffix));
        if (!path.isEmpty())
            edtFileName->setText(path);
    });
    // The dialog closes only after a successful export. After a failure it stays open with all
    // choices in place for another try.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (runExport())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Relies on each combo item holding its SheetFormat as an int, as the constructor stores it.
SheetFormat ExportWizardDialog::chosenFormat() const
{
    return SheetFormat(cbFormat->currentData().toInt());
}

bool ExportWizardDialog::runExport()
{
    QStringList fields, captions;
    for (int i = 0; i < FieldList->count(); ++i) {
        const QListWidgetItem* item = FieldList->item(i);
        if (item->checkState() == Qt::Checked) {
            fields.append(item->data(Qt::UserRole).toString());
            captions.append(item->text());
        }
    }
    if (fields.isEmpty()) {
        MessageDlgFa(QStringLiteral("لطفا ستونهای مورد نظر را انتخاب نمائید :"), mtWarning, mbOKOnly, this);
        FieldList->setFocus();
        return false;
    }
    const QString path = edtFileName->text().trimmed();
    if (path.isEmpty()) {
        MessageDlgFa(QStringLiteral("لطفا نام فایل را وارد نمائید ."), mtWarning, mbOKOnly, this);
        edtFileName->setFocus();
        return false;
    }
    SheetWriteOptions options;
    options.Csv.Delimiter = cbDelimiter->currentData().toChar();
    options.Csv.Encoding = TextEncoding(cbEncoding->currentData().toInt());
    options.Csv.HeaderRow = cbHeaderRow->isChecked();
    const SheetProgress progress = [this](std::int64_t done, std::int64_t total) {
        const int percent = total > 0 ? int(done * 100 / total) : 0;
        if (percent != Progress->value()) {
            Progress->setValue(percent);
            Progress->repaint();
        }
        keepWindowsAnswering();
        return true;
    };
    SheetWriteResult written;
    try {
        BusyCursor wait;
        Progress->setValue(0);
        keepWindowsAnswering(0);
        written = exportTableToFile(*FFrame->core(), chosenFormat(), path, fields, captions, options, progress);
    } catch (const SheetError& e) {
        Progress->setValue(0);
        showError(e, this);
        return false;
    }
    QString notice = exportDoneNotice(path, FFrame->getDataTable()->RecordCount(), chosenFormat(), written.Sheets);
    if (written.Replaced > 0)
        notice += u'\n'
                  + QStringLiteral("%1 نویسه که در کدگذاری Windows-1256 نیست با نزدیکترین شکل خود "
                                   "نوشته شد (مانند ي به جای ی و رقمهای لاتین به جای رقمهای فارسی) .")
                        .arg(written.Replaced);
    MessageDlgFa(notice, mtInformation, mbOKOnly, this);
    return true;
}
