#include "tables/core/ExportTable.h"

#include "tables/core/TableCore.h"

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
        if (Saved != NoRecord && data->IsLive(Saved))
            data->GotoRecord(Saved);
        Table.Progress().reset();
        data->EnableControls();
    }
};

} // namespace

QString excelExportFileName(const QString& chosen)
{
    if (QFileInfo(chosen).suffix().toUpper() == QLatin1String("XLS"))
        return chosen;
    return chosen + QStringLiteral(".xls");
}

SheetSource tableExportSource(TableCore& table, QStringList fieldNames, QStringList captions)
{
    DataTable* data = table.getDataTable();
    data->Post();
    if (fieldNames.isEmpty()) {
        fieldNames = data->FieldNames();
        captions = fieldNames;
    }
    SheetSource source;
    source.Headings = captions;
    while (source.Headings.size() < fieldNames.size())
        source.Headings.append(fieldNames[source.Headings.size()]);
    source.rowCount = data->RecordCount();
    table.Progress().setMax(data->RecordCount());
    source.ReadRow = [&table, fieldNames](std::int64_t row, std::vector<QVariant>& cells) {
        DataTable* d = table.getDataTable();
        d->SetRecNo(int(row) + 1);
        for (std::size_t c = 0; c < cells.size(); ++c) {
            const QString text = table.GetFieldAsString(fieldNames[qsizetype(c)], true);
            cells[c] = text.isEmpty() ? QVariant() : QVariant(text);
        }
        if (d->RecNo() == d->RecordCount())
            table.Progress().reset();
        else
            table.Progress().setPosition(d->RecNo());
    };
    return source;
}

XlsWriteResult exportTableToXls(TableCore& table, const QString& fileName)
{
    CursorGuard guard(table);
    return writeXlsFile(fileName, tableExportSource(table));
}

SheetWriteResult exportTableToFile(TableCore& table, SheetFormat format, const QString& fileName,
                                   const QStringList& fieldNames, const QStringList& captions,
                                   const SheetWriteOptions& options, const SheetProgress& progress)
{
    CursorGuard guard(table);
    return writeSheetFile(format, fileName, tableExportSource(table, fieldNames, captions), options, progress);
}
