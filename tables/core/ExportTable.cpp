#include "tables/core/ExportTable.h"

#include "tables/core/TableCore.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Puts the table's cursor back where the user left it, however the export ends.
struct CursorGuard
{
    TableCore& Table;
    RecordId Saved;
    explicit CursorGuard(TableCore& table) : Table(table), Saved(table.getDataTable()->CurrentId())
    {
        Table.getDataTable()->DisableControls();
    }
    ~CursorGuard()
    {
        DataTable* data = Table.getDataTable();
        // With no saved record, or one that is no longer live, the cursor stays where the last
        // read left it.
        if (Saved != NoRecord && data->IsLive(Saved))
            data->GotoRecord(Saved);
        Table.Progress().reset();
        data->EnableControls();
    }
};

}   // namespace

QString excelExportFileName(const QString& chosen)
{
    // suffix() is the part after the last dot, so "list.xlsx" becomes "list.xlsx.xls".
    if (QFileInfo(chosen).suffix().toUpper() == QLatin1String("XLS"))
        return chosen;
    return chosen + QStringLiteral(".xls");
}

QString xlsxExportFileName(const QString& chosen)
{
    if (QFileInfo(chosen).suffix().toUpper() == QLatin1String("XLSX"))
        return chosen;
    return chosen + QStringLiteral(".xlsx");
}

QString severalSheetsNotice(SheetFormat format, int sheets)
{
    if (sheets <= 1)
        return {};
    if (format == SheetFormat::Xls)
        return QStringLiteral(
                   "اطلاعات در %1 برگه فایل اکسل ذخیره شد ، چون هر برگه فایل اکسل 97-2003 حداکثر 65,535 سطر دارد . "
                   "برای ذخیره در یک برگه ، قالب xlsx را انتخاب کنید .")
            .arg(sheets);
    return QStringLiteral("اطلاعات در %1 برگه فایل اکسل ذخیره شد ، چون هر برگه فایل اکسل حداکثر 1,048,575 سطر دارد .")
        .arg(sheets);
}

QString exportDoneNotice(const QString& path, std::int64_t rows, SheetFormat format, int sheets)
{
    // The path isolated left to right: in a Persian line its first slash would move to its end.
    const QString file = QChar(0x2066) + QDir::toNativeSeparators(path) + QChar(0x2069);
    QString text = QStringLiteral("%1 سطر در فایل %2 ذخیره شد .").arg(rows).arg(file);
    const QString several = severalSheetsNotice(format, sheets);
    if (!several.isEmpty())
        text += u'\n' + several;
    return text;
}

SheetSource tableExportSource(TableCore& table, QStringList fieldNames, QStringList captions)
{
    DataTable* data = table.getDataTable();
    data->Post();
    // Captions passed without field names are replaced too, so the two lists stay in step.
    if (fieldNames.isEmpty()) {
        fieldNames = data->FieldNames();
        captions = fieldNames;
    }
    SheetSource source;
    source.Headings = captions;
    // Missing captions fall back to field names: fields A, B, C with the single caption X give X,
    // B, C.
    while (source.Headings.size() < fieldNames.size())
        source.Headings.append(fieldNames[source.Headings.size()]);
    source.rowCount = data->RecordCount();
    // The field names are copied into the reader, while the table is held by reference. Rows count
    // from 0 here and records from 1.
    source.ReadRow = [&table, fieldNames](std::int64_t row, std::vector<QVariant>& cells) {
        table.getDataTable()->SetRecNo(int(row) + 1);
        for (std::size_t c = 0; c < cells.size(); ++c) {
            const QString text = table.GetFieldAsString(fieldNames[qsizetype(c)], true);
            // An empty text becomes an invalid value, which the writers below can tell from text:
            // JSON gets null, SQL gets NULL.
            cells[c] = text.isEmpty() ? QVariant() : QVariant(text);
        }
    };
    return source;
}

namespace {

// The writer's progress (its finishing included) on the table's bar, counted in records.
SheetProgress TableBarProgress(TableCore& table, const SheetProgress& outer)
{
    const int records = table.getDataTable()->RecordCount();
    table.Progress().setMax(records);
    return [&table, outer, records](std::int64_t done, std::int64_t total) {
        // Multiplying before dividing keeps the fraction: 50 of 100 units over 200 records gives
        // position 100. The cap keeps the bar within its maximum, and a zero total avoids a
        // division by zero.
        table.Progress().setPosition(total > 0 ? int(std::min(done, total) * records / total) : 0);
        table.Progress().keepAlive();   // also while the bar stays on one percent
        // Without an outer callback the answer is true, so the export goes on.
        return outer ? outer(done, total) : true;
    };
}

}   // namespace

XlsWriteResult exportTableToXls(TableCore& table, const QString& fileName, const SheetProgress& progress)
{
    // Must come before the source is built, so that the position saved is the one from before any
    // row is read.
    CursorGuard guard(table);
    return writeXlsFile(fileName, tableExportSource(table), {}, TableBarProgress(table, progress));
}

SheetWriteResult exportTableToFile(TableCore& table, SheetFormat format, const QString& fileName,
                                   const QStringList& fieldNames, const QStringList& captions,
                                   const SheetWriteOptions& options, const SheetProgress& progress)
{
    CursorGuard guard(table);
    return writeSheetFile(format, fileName, tableExportSource(table, fieldNames, captions), options,
                          TableBarProgress(table, progress));
}

std::int64_t sheetRowLimit(SheetFormat format)
{
    switch (format) {
    // One row of the sheet is taken by the captions.
    case SheetFormat::Xls: return XlsMaxSheetRows - 1;
    case SheetFormat::Xlsx: return SheetMaxRows - 1;
    default: return 0;
    }
}
