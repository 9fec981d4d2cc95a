#include "tables/core/ExportTable.h"

#include "tables/core/TableCore.h"

#include <QFileInfo>

namespace {

// Puts the table's cursor back where the user left it, however the export ends.
struct CursorGuard
{
    TableCore& Table;
    RecordId Saved;
    explicit CursorGuard(TableCore& table) : Table(table), Saved(table.GetDataTable()->CurrentId())
    {
        Table.GetDataTable()->DisableControls();
    }
    ~CursorGuard()
    {
        DataTable* data = Table.GetDataTable();
        if (Saved != NoRecord && data->IsLive(Saved))
            data->GotoRecord(Saved);
        Table.Progress().Reset();
        data->EnableControls();
    }
};

} // namespace

QString ExcelExportFileName(const QString& chosen)
{
    if (QFileInfo(chosen).suffix().toUpper() == QLatin1String("XLS"))
        return chosen;
    return chosen + QStringLiteral(".xls");
}

SheetSource TableExportSource(TableCore& table, QStringList fieldNames, QStringList captions)
{
    DataTable* data = table.GetDataTable();
    data->Post();
    if (fieldNames.isEmpty()) {
        fieldNames = data->FieldNames();
        captions = fieldNames;
    }
    SheetSource source;
    source.Headings = captions;
    while (source.Headings.size() < fieldNames.size())
        source.Headings.append(fieldNames[source.Headings.size()]);
    source.RowCount = data->RecordCount();
    table.Progress().SetMax(data->RecordCount());
    source.ReadRow = [&table, fieldNames](std::int64_t row, std::vector<QVariant>& cells) {
        DataTable* d = table.GetDataTable();
        d->SetRecNo(int(row) + 1);
        for (std::size_t c = 0; c < cells.size(); ++c) {
            const QString text = table.GetFieldAsString(fieldNames[qsizetype(c)], true);
            cells[c] = text.isEmpty() ? QVariant() : QVariant(text);
        }
        if (d->RecNo() == d->RecordCount())
            table.Progress().Reset();
        else
            table.Progress().SetPosition(d->RecNo());
    };
    return source;
}

XlsWriteResult ExportTableToXls(TableCore& table, const QString& fileName)
{
    CursorGuard guard(table);
    return WriteXlsFile(fileName, TableExportSource(table));
}

int ExportTableToFile(TableCore& table, SheetFormat format, const QString& fileName, const QStringList& fieldNames,
                      const QStringList& captions, const SheetWriteOptions& options, const SheetProgress& progress)
{
    CursorGuard guard(table);
    return WriteSheetFile(format, fileName, TableExportSource(table, fieldNames, captions), options, progress);
}
