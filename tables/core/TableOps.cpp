#include "tables/core/TableOps.h"

#include "tables/core/ClipboardText.h"
#include "tables/core/DataTable.h"
#include "tables/core/Duplicates.h"
#include "tables/core/TableCore.h"

#include <algorithm>

namespace {

// Redrawing off for the length of a command, progress back to 0 at its end.
class BulkScope
{
public:
    explicit BulkScope(TableCore& table) : FTable(table)
    {
        if (FTable.GetDataTable()->Editing())
            FTable.GetDataTable()->Post();
        FTable.GetDataTable()->DisableControls();
    }
    ~BulkScope()
    {
        FTable.Progress().Reset();
        FTable.GetDataTable()->EnableControls();
    }
    BulkScope(const BulkScope&) = delete;
    BulkScope& operator=(const BulkScope&) = delete;

private:
    TableCore& FTable;
};

void postPending(TableCore& table)
{
    if (table.GetDataTable()->Editing())
        table.GetDataTable()->Post();
}

std::vector<RecordId> recordsOfRows(TableCore& table, const std::vector<int>& viewRows)
{
    std::vector<RecordId> out;
    out.reserve(viewRows.size());
    for (int row : viewRows) {
        const RecordId id = table.View().RecordAt(row);
        if (id != NoRecord)
            out.push_back(id);
    }
    return out;
}

QStringList fieldsOfColumns(TableCore& table, const std::vector<int>& columns)
{
    QStringList out;
    for (int c : columns)
        if (c >= 0 && c < table.ColumnCount())
            out << table.Columns()[std::size_t(c)].FieldName;
    return out;
}

DuplicateKeys keysOf(TableCore& table, const QStringList& fieldNames)
{
    DataTable* data = table.GetDataTable();
    FormulaEngine& formula = table.Formula();
    DuplicateKeys keys;
    keys.Reserve(data->RecordCount());
    table.Progress().SetMax(data->RecordCount());
    int i = 0;
    if (fieldNames.size() == 1) {
        const QString& name = fieldNames.front();
        for (RecordId id : data->Order()) {
            keys.Add(formula.FieldTextAt(name, id, true));
            table.Progress().SetPosition(++i);
        }
        return keys;
    }
    QStringList values;
    for (RecordId id : data->Order()) {
        values.clear();
        for (const QString& name : fieldNames)
            values << formula.FieldTextAt(name, id, true);
        keys.Add(values);
        table.Progress().SetPosition(++i);
    }
    return keys;
}

std::vector<int> recNosOf(DataTable* data, const std::vector<RecordId>& records)
{
    std::vector<int> out;
    out.reserve(records.size());
    for (RecordId id : records)
        out.push_back(data->RecNoOf(id));
    return out;
}

} // namespace

// ----------------------------------------------------------------------------------- columns

QString NewColumn(TableCore& table)
{
    postPending(table);
    return table.AddNewCol(QString(), QString(), ColumnKind::String, true);
}

bool RenameCol(TableCore& table, const QString& fieldName, const std::function<QString(const QString&)>& ask)
{
    postPending(table);
    if (fieldName.isEmpty() || table.ColumnIndex(fieldName) < 0)
        return false;
    const QString answer = ask(table.ColumnTitle(fieldName));
    if (answer == QLatin1String("-1"))
        return false;
    table.SetColumnTitle(fieldName, table.UniqueTitle(answer));
    table.DataTableAfterDelete();
    return true;
}

bool DelCol(TableCore& table, const QString& fieldName, const std::function<bool()>& confirm)
{
    postPending(table);
    if (fieldName.isEmpty())
        return false;
    if (confirm && !confirm())
        return false;
    const bool saved = table.DataSaved();
    const bool removed = table.RemoveColumn(fieldName);
    // Removing a column is not itself a change of the table's contents.
    if (saved && !table.DataSaved())
        table.SetDataSaved(true);
    return removed;
}

// -------------------------------------------------------------------------------- duplicates

DuplicateRange duplicateRange(TableCore& table, const std::vector<int>& selectedViewRows)
{
    DuplicateRange range;
    if (selectedViewRows.size() < 2)
        range.Records = table.View().Records();
    else
        range.Records = recordsOfRows(table, selectedViewRows);
    if (!range.Records.empty())
        range.LastRecNo = table.GetDataTable()->RecNoOf(range.Records.back());
    return range;
}

int SelectDuplicatedRows(TableCore& table, const QStringList& fieldNames, const std::vector<int>& selectedViewRows)
{
    if (fieldNames.isEmpty())
        return 0;
    BulkScope scope(table);
    DataTable* data = table.GetDataTable();
    DataField* tick = data->FindField(QLatin1String(TickFieldName));
    const DuplicateRange range = duplicateRange(table, selectedViewRows);
    const DuplicateKeys keys = keysOf(table, fieldNames);
    std::vector<bool> ticked(std::size_t(data->RecordCount()), false);
    if (tick) {
        const auto& order = data->Order();
        for (std::size_t i = 0; i < order.size(); ++i)
            ticked[i] = tick->BoolAt(order[i]) == 1;
    }
    const std::vector<int> found = FindDuplicatesToTick(keys, ticked, recNosOf(data, range.Records), range.LastRecNo);
    if (found.empty() || !tick)
        return int(found.size());
    const std::vector<RecordId> order = data->Order();
    for (int recNo : found)
        tick->SetBoolAt(order[std::size_t(recNo - 1)], 1);
    data->NotifyBulkChange();
    return int(found.size());
}

int DelDuplicatedRows(TableCore& table, const QStringList& fieldNames, const std::vector<int>& selectedViewRows)
{
    if (fieldNames.isEmpty())
        return 0;
    BulkScope scope(table);
    DataTable* data = table.GetDataTable();
    const DuplicateRange range = duplicateRange(table, selectedViewRows);
    const DuplicateKeys keys = keysOf(table, fieldNames);
    const std::vector<int> found = FindDuplicatesToDelete(keys, recNosOf(data, range.Records), range.LastRecNo);
    if (found.empty())
        return 0;
    std::vector<RecordId> ids;
    ids.reserve(found.size());
    const auto& order = data->Order();
    for (int recNo : found)
        ids.push_back(order[std::size_t(recNo - 1)]);
    data->DeleteRecords(ids);
    return int(found.size());
}

int DeleteCheckedRows(TableCore& table)
{
    BulkScope scope(table);
    DataTable* data = table.GetDataTable();
    DataField* tick = data->FindField(QLatin1String(TickFieldName));
    if (!tick)
        return 0;
    const int remembered = data->RecNo();
    std::vector<RecordId> ids;
    const std::vector<RecordId> rows = table.View().Records();
    table.Progress().SetMax(int(rows.size()) - 1);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (tick->BoolAt(rows[i]) == 1)
            ids.push_back(rows[i]);
        table.Progress().SetPosition(int(i));
    }
    if (!ids.empty()) {
        data->DeleteRecords(ids);
        if (data->RecordCount() > 0)
            data->SetRecNo(std::min(remembered, data->RecordCount()));
    }
    return int(ids.size());
}

// --------------------------------------------------------------------------------- clipboard

QString CopyCellsText(TableCore& table, const std::vector<int>& viewRows, const std::vector<int>& columns)
{
    if (viewRows.empty() || columns.empty())
        return {};
    BulkScope scope(table);
    const QStringList fields = fieldsOfColumns(table, columns);
    const std::vector<RecordId> records = recordsOfRows(table, viewRows);
    FormulaEngine& formula = table.Formula();
    QString out;
    table.Progress().SetMax(int(records.size()) - 1);
    for (std::size_t i = 0; i < records.size(); ++i) {
        for (qsizetype f = 0; f < fields.size(); ++f) {
            if (f)
                out += QLatin1Char('\t');
            out += formula.FieldTextAt(fields.at(f), records[i], true);
        }
        if (i + 1 < records.size())
            out += QLatin1Char('\r');
        table.Progress().SetPosition(int(i));
    }
    if (!records.empty())
        table.GetDataTable()->GotoRecord(records.back());
    return out;
}

void ClearCells(TableCore& table, const std::vector<int>& viewRows, const std::vector<int>& columns)
{
    if (viewRows.empty() || columns.empty())
        return;
    BulkScope scope(table);
    DataTable* data = table.GetDataTable();
    const QStringList fields = fieldsOfColumns(table, columns);
    const std::vector<RecordId> records = recordsOfRows(table, viewRows);
    std::vector<DataField*> targets;
    for (const QString& name : fields)
        if (DataField* f = data->FindField(name); f && f->DataType() != DataFieldType::AutoInc)
            targets.push_back(f);
    table.Progress().SetMax(int(records.size()));
    bool changed = false;
    for (std::size_t i = 0; i < records.size(); ++i) {
        for (DataField* f : targets) {
            if (!f->IsNullAt(records[i])) {
                f->SetNullAt(records[i]);
                changed = true;
            }
        }
        table.Progress().SetPosition(int(i) + 1);
    }
    // Every cleared cell is an edit, as typing an empty value would be.
    if (changed || !targets.empty())
        data->NotifyBulkChange();
}

QString CopyCheckedRowsText(TableCore& table)
{
    BulkScope scope(table);
    DataTable* data = table.GetDataTable();
    DataField* tick = data->FindField(QLatin1String(TickFieldName));
    QString out;
    if (!tick || data->FieldCount() < 1)
        return out;
    QStringList fields;
    for (int i = 1; i < data->FieldCount(); ++i)
        fields << data->Field(i)->FieldName();
    FormulaEngine& formula = table.Formula();
    const std::vector<RecordId> rows = table.View().Records();
    table.Progress().SetMax(int(rows.size()) - 1);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (tick->BoolAt(rows[i]) == 1) {
            for (qsizetype f = 0; f < fields.size(); ++f) {
                if (f)
                    out += QLatin1Char('\t');
                out += formula.FieldTextAt(fields.at(f), rows[i], true);
            }
            out += QLatin1Char('\r');
        }
        table.Progress().SetPosition(int(i));
    }
    return out;
}

void PasteText(TableCore& table, const QString& text, int focusedRow, int focusedColumn)
{
    const QStringList lines = SplitClipboardLines(text);
    if (lines.isEmpty())
        return;
    int target = focusedRow < 0 ? 1 : focusedRow + 1;
    const int column = focusedColumn < 0 ? 0 : focusedColumn;
    BulkScope scope(table);
    DataTable* data = table.GetDataTable();
    table.Progress().SetMax(int(lines.size()) - 1);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringList cells = SplitByDelimiter(lines.at(i), QLatin1Char('\t'));
        const int excess = int(cells.size()) + column - data->FieldCount();
        for (int k = 0; k < excess; ++k)
            table.AddNewCol(QString(), QString(), ColumnKind::String, true);
        if (data->RecordCount() == 0)
            data->AppendRecordDirect();
        const RecordId id = data->recordId(std::clamp(target, 1, data->RecordCount()));
        for (qsizetype k = 0; k < cells.size(); ++k) {
            const int c = column + int(k);
            if (c >= table.ColumnCount())
                break;
            DataField* f = data->FindField(table.Columns()[std::size_t(c)].FieldName);
            if (!f)
                continue;
            try {
                f->SetFromStringAt(id, cells.at(k));
            } catch (const DatabaseError&) {
                // A value the field cannot hold (a word in a number column) is skipped.
            }
        }
        if (data->RecNoOf(id) == data->RecordCount() && i + 1 < lines.size())
            data->AppendRecordDirect();
        table.Progress().SetPosition(int(i));
        ++target;
    }
    data->SetRecNo(std::clamp(target - 1, 1, data->RecordCount()));
    data->NotifyBulkChange();
}
