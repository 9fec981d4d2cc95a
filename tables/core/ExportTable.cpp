#include "tables/core/ExportTable.h"

#include "tables/core/TableCore.h"

#include <QFileInfo>

namespace {

// Puts the table's cursor back where the user left it, however the export ends.
struct TCursorGuard
{
    TTableCore& Table;
    TRecordId Saved;
    explicit TCursorGuard(TTableCore& table) : Table(table), Saved(table.GetDataTable()->CurrentId())
    {
        Table.GetDataTable()->DisableControls();
    }
    ~TCursorGuard()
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

TSheetSource TableExportSource(TTableCore& table, QStringList fieldNames, QStringList captions)
{
    DataTable* data = table.GetDataTable();
    data->Post();
    if (fieldNames.isEmpty()) {
        fieldNames = data->FieldNames();
        captions = fieldNames;
    }
    TSheetSource source;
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

TXlsWriteResult ExportTableToXls(TTableCore& table, const QString& fileName)
{
    TCursorGuard guard(table);
    return WriteXlsFile(fileName, TableExportSource(table));
}

int ExportTableToFile(TTableCore& table, TSheetFormat format, const QString& fileName, const QStringList& fieldNames,
                      const QStringList& captions, const TSheetWriteOptions& options, const TSheetProgress& progress)
{
    TCursorGuard guard(table);
    return WriteSheetFile(format, fileName, TableExportSource(table, fieldNames, captions), options, progress);
}
