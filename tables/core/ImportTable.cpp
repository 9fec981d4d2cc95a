#include "tables/core/ImportTable.h"

#include "tables/core/TableTexts.h"

#include "foundation/AppDir.h"
#include "tables/core/OdsReader.h"
#include "tables/core/TableCore.h"
#include "tables/core/XlsReader.h"
#include "tables/core/XlsxReader.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>

namespace {

// A file that cannot be opened, or is shorter than the signature, gives false, so the caller stays
// with the format the extension suggests.
bool StartsWith(const QString& path, QByteArrayView magic)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return f.read(magic.size()) == magic;
}

// Turns Persian and Arabic-Indic digits and the Arabic decimal separator into the ASCII forms that
// the C locale parses: "۱۲٫۵" becomes "12.5". Other characters pass unchanged.
QString AsciiDigits(QString text)
{
    for (QChar& ch : text) {
        const char16_t u = ch.unicode();
        if (u >= 0x06F0 && u <= 0x06F9)
            ch = QChar(u - 0x06F0 + '0');
        else if (u >= 0x0660 && u <= 0x0669)
            ch = QChar(u - 0x0660 + '0');
        else if (u == 0x066B)
            ch = QLatin1Char('.');
    }
    return text;
}

// The value a field receives from a sheet cell, or the reason it cannot.
struct Converted
{
    // Starts as true so that the early returns in Convert mean "store null".
    bool Null = true;
    QString Text;
    double Number = 0;
    int Bool = -1;
    QString Error;
};

Converted Convert(const DataField& field, const QVariant& cell)
{
    Converted out;
    if (!cell.isValid())
        return out;
    const QString text = sheetCellText(cell);
    if (text == QLatin1String("Null") || text.isEmpty())
        return out;
    out.Null = false;
    switch (field.DataType()) {
    case DataFieldType::String: out.Text = text; break;
    case DataFieldType::Boolean:
        if (cell.typeId() == QMetaType::Bool)
            out.Bool = cell.toBool() ? 1 : 0;
        else if (text.trimmed().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0
                 || text.trimmed() == QLatin1String("1"))
            out.Bool = 1;
        else if (text.trimmed().compare(QLatin1String("False"), Qt::CaseInsensitive) == 0
                 || text.trimmed() == QLatin1String("0"))
            out.Bool = 0;
        else
            out.Error = QStringLiteral("مقدار «%1» بله/خیر (True/False) نیست").arg(text);
        break;
    case DataFieldType::Float:
    case DataFieldType::Currency: {
        if (cell.typeId() == QMetaType::Double) {
            out.Number = cell.toDouble();
            break;
        }
        bool ok = false;
        out.Number = QLocale::c().toDouble(AsciiDigits(text.trimmed()), &ok);
        if (!ok || !std::isfinite(out.Number))
            out.Error = QStringLiteral("مقدار «%1» عدد نیست").arg(text);
        break;
    }
    case DataFieldType::AutoInc: out.Error = QStringLiteral("ستون فرمول مقدار نمی گیرد"); break;
    }
    return out;
}

// Expects a result of Convert for the same field with an empty Error; the field type picks which
// member of the result is read.
void Store(DataField& field, RecordId id, const Converted& v)
{
    if (v.Null) {
        field.SetNullAt(id);
        return;
    }
    switch (field.DataType()) {
    case DataFieldType::String: field.SetStringAt(id, v.Text); break;
    case DataFieldType::Boolean: field.SetBoolAt(id, v.Bool); break;
    case DataFieldType::Float:
    case DataFieldType::Currency: field.SetFloatAt(id, v.Number); break;
    case DataFieldType::AutoInc: break;
    }
}

// Holds the grid's redrawing off and puts the progress bar back to 0 on every way out.
struct BulkGuard
{
    TableCore& Table;
    explicit BulkGuard(TableCore& table) : Table(table) { Table.getDataTable()->DisableControls(); }
    ~BulkGuard()
    {
        Table.Progress().reset();
        Table.getDataTable()->EnableControls();
    }
};

}   // namespace

// Goes by the extension alone, ignoring case; anything other than XLSX, even no extension, counts
// as Xls.
SheetFormat excelImportFormat(const QString& path)
{
    return QFileInfo(path).suffix().toUpper() == QLatin1String("XLSX") ? SheetFormat::Xlsx : SheetFormat::Xls;
}

Sheet readExcelWorkbook(const QString& path, const SheetProgress& progress)
{
    // Decided before the signature test because ODS and XLSX are both ZIP files and begin with the
    // same bytes.
    if (QFileInfo(path).suffix().toUpper() == QLatin1String("ODS"))
        return readOdsFile(path, {}, progress);
    SheetFormat format = excelImportFormat(path);
    // The first bytes overrule the extension in both directions, so an XLSX workbook named "a.xls"
    // still reaches the XLSX reader. When neither signature contradicts the extension, its choice
    // stands.
    if (format == SheetFormat::Xls && StartsWith(path, "PK\x03\x04"))
        format = SheetFormat::Xlsx;
    else if (format == SheetFormat::Xlsx && StartsWith(path, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        format = SheetFormat::Xls;
    return format == SheetFormat::Xlsx ? readXlsxFile(path, {}, progress) : readXlsFile(path, {}, progress);
}

ImportExcelResult importSheetAsNewColumns(TableCore& table, const Sheet& sheet, bool FirstRowIsHeader)
{
    ImportExcelResult result;
    DataTable* data = table.getDataTable();
    data->Post();
    const int columns = sheet.columnCount();
    if (columns == 0)
        return result;
    if (data->FieldCount() + columns > MaxTableColumns)
        throw TableLimitError(
            TxtTooManyColumns.arg(MaxTableColumns),
            QStringLiteral("%1 columns in the file, %2 in the table").arg(columns).arg(data->FieldCount()));
    BulkGuard guard(table);
    std::vector<DataField*> fields;
    for (int c = 0; c < columns; ++c) {
        const QString title = FirstRowIsHeader && c < sheet.Headings.size() ? sheet.Headings[c] : QString();
        const QString name = table.AddNewCol(QString(), title, ColumnKind::String, true);
        result.NewColumns.append(name);
        fields.push_back(data->FieldByName(name));
    }
    ProgressReporter& progress = table.Progress();
    progress.setMax(int(sheet.Rows.size()));
    for (const auto& row : sheet.Rows) {
        const RecordId id = data->AppendRecordDirect();
        for (std::size_t c = 0; c < row.size() && c < fields.size(); ++c) {
            if (row[c].isValid())
                fields[c]->SetStringAt(id, sheetCellText(row[c]));
        }
        ++result.Rows;
        progress.setPosition(data->RecordCount());
    }
    if (result.Rows > 0)
        data->NotifyBulkChange();
    return result;
}

// Leaves out AutoInc fields, the same ones importSheetMapped skips, so each name offered here can
// really receive values.
QStringList importTargetFields(const TableCore& table)
{
    QStringList names;
    const DataTable* data = table.getDataTable();
    for (int i = 0; i < data->FieldCount(); ++i)
        if (data->Field(i)->DataType() != DataFieldType::AutoInc)
            names.append(data->Field(i)->FieldName());
    return names;
}

ImportResult importSheetMapped(TableCore& table, const Sheet& sheet, const std::vector<ImportMapping>& mapping,
                               const QString& errorLogPath, int firstDataRow)
{
    ImportResult result;
    DataTable* data = table.getDataTable();
    data->Post();
    struct MappedField
    {
        DataField* Field;
        int Source;
        QString Title;
    };
    std::vector<MappedField> targets;
    for (const ImportMapping& m : mapping) {
        if (m.SourceColumn < 0)
            continue;
        DataField* field = data->FieldByName(m.FieldName);
        if (field->DataType() == DataFieldType::AutoInc)
            continue;
        targets.push_back({field, m.SourceColumn, table.columnTitle(m.FieldName)});
    }
    if (targets.empty())
        return result;

    QStringList log;
    BulkGuard guard(table);
    ProgressReporter& progress = table.Progress();
    progress.setMax(int(sheet.Rows.size()));
    std::vector<Converted> values(targets.size());
    for (std::size_t r = 0; r < sheet.Rows.size(); ++r) {
        const auto& row = sheet.Rows[r];
        QString reason;
        for (std::size_t t = 0; t < targets.size() && reason.isEmpty(); ++t) {
            const std::size_t src = std::size_t(targets[t].Source);
            values[t] = Convert(*targets[t].Field, src < row.size() ? row[src] : QVariant());
            if (!values[t].Error.isEmpty())
                reason = QStringLiteral("ستون %1: %2").arg(targets[t].Title, values[t].Error);
        }
        if (!reason.isEmpty()) {
            ++result.Rejected;
            log.append(QStringLiteral("سطر %1: %2").arg(qint64(r) + firstDataRow).arg(reason));
        } else {
            const RecordId id = data->AppendRecordDirect();
            for (std::size_t t = 0; t < targets.size(); ++t)
                Store(*targets[t].Field, id, values[t]);
            ++result.Inserted;
        }
        progress.setPosition(int(r) + 1);
    }
    if (result.Inserted > 0)
        data->NotifyBulkChange();

    if (result.Rejected > 0) {
        result.ErrorLogPath = errorLogPath.isEmpty() ? AppDir() + QStringLiteral("error.log") : errorLogPath;
        QSaveFile file(result.ErrorLogPath);
        const QByteArray text = (QStringLiteral("%1\n%2 سطر وارد شد، %3 سطر رد شد.\n")
                                     .arg(QDateTime::currentDateTime().toString(Qt::ISODate))
                                     .arg(result.Inserted)
                                     .arg(result.Rejected)
                                 + log.join(QLatin1Char('\n')) + QLatin1Char('\n'))
                                    .toUtf8();
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
            throw SheetError(QStringLiteral("فایل %1 نوشته نشد.").arg(result.ErrorLogPath), file.errorString());
    }
    return result;
}
