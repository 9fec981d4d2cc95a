#include "tables/core/TableOps.h"

#include "tables/core/ClipboardText.h"
#include "tables/core/DataTable.h"
#include "tables/core/Duplicates.h"
#include "tables/core/TableCore.h"

#include <algorithm>

namespace {

// Redrawing off for the length of a command, progress back to 0 at its end.
class TBulkScope
{
public:
    explicit TBulkScope(TTableCore& table) : FTable(table)
    {
        if (FTable.GetDataTable()->Editing())
            FTable.GetDataTable()->Post();
        FTable.GetDataTable()->DisableControls();
    }
    ~TBulkScope()
    {
        FTable.Progress().Reset();
        FTable.GetDataTable()->EnableControls();
    }
    TBulkScope(const TBulkScope&) = delete;
    TBulkScope& operator=(const TBulkScope&) = delete;

private:
    TTableCore& FTable;
};

void postPending(TTableCore& table)
{
    if (table.GetDataTable()->Editing())
        table.GetDataTable()->Post();
}

std::vector<TRecordId> recordsOfRows(TTableCore& table, const std::vector<int>& viewRows)
{
    std::vector<TRecordId> out;
    out.reserve(viewRows.size());
    for (int row : viewRows) {
        const TRecordId id = table.View().RecordAt(row);
        if (id != NoRecord)
            out.push_back(id);
    }
    return out;
}

QStringList fieldsOfColumns(TTableCore& table, const std::vector<int>& columns)
{
    QStringList out;
    for (int c : columns)
        if (c >= 0 && c < table.ColumnCount())
            out << table.Columns()[std::size_t(c)].FieldName;
    return out;
}

TDuplicateKeys keysOf(TTableCore& table, const QStringList& fieldNames)
{
    DataTable* data = table.GetDataTable();
    TFormulaEngine& formula = table.Formula();
    TDuplicateKeys keys;
    keys.Reserve(data->RecordCount());
    table.Progress().SetMax(data->RecordCount());
    int i = 0;
    if (fieldNames.size() == 1) {
        const QString& name = fieldNames.front();
        for (TRecordId id : data->Order()) {
            keys.Add(formula.FieldTextAt(name, id, true));
            table.Progress().SetPosition(++i);
        }
        return keys;
    }
    QStringList values;
    for (TRecordId id : data->Order()) {
        values.clear();
        for (const QString& name : fieldNames)
            values << formula.FieldTextAt(name, id, true);
        keys.Add(values);
        table.Progress().SetPosition(++i);
    }
    return keys;
}

std::vector<int> recNosOf(DataTable* data, const std::vector<TRecordId>& records)
{
    std::vector<int> out;
    out.reserve(records.size());
    for (TRecordId id : records)
        out.push_back(data->RecNoOf(id));
    return out;
}

} // namespace

// ----------------------------------------------------------------------------------- columns

QString NewColumn(TTableCore& table)
{
    postPending(table);
    return table.AddNewCol(QString(), QString(), TColumnKind::String, true);
}

bool RenameCol(TTableCore& table, const QString& fieldName, const std::function<QString(const QString&)>& ask)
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

bool DelCol(TTableCore& table, const QString& fieldName, const std::function<bool()>& confirm)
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

TDuplicateRange DuplicateRange(TTableCore& table, const std::vector<int>& selectedViewRows)
{
    TDuplicateRange range;
    if (selectedViewRows.size() < 2)
        range.Records = table.View().Records();
    else
        range.Records = recordsOfRows(table, selectedViewRows);
    if (!range.Records.empty())
        range.LastRecNo = table.GetDataTable()->RecNoOf(range.Records.back());
    return range;
}

int SelectDuplicatedRows(TTableCore& table, const QStringList& fieldNames, const std::vector<int>& selectedViewRows)
{
    if (fieldNames.isEmpty())
        return 0;
    TBulkScope scope(table);
    DataTable* data = table.GetDataTable();
    TField* tick = data->FindField(QLatin1String(TickFieldName));
    const TDuplicateRange range = DuplicateRange(table, selectedViewRows);
    const TDuplicateKeys keys = keysOf(table, fieldNames);
    std::vector<bool> ticked(std::size_t(data->RecordCount()), false);
    if (tick) {
        const auto& order = data->Order();
        for (std::size_t i = 0; i < order.size(); ++i)
            ticked[i] = tick->BoolAt(order[i]) == 1;
    }
    const std::vector<int> found = FindDuplicatesToTick(keys, ticked, recNosOf(data, range.Records), range.LastRecNo);
    if (found.empty() || !tick)
        return int(found.size());
    const std::vector<TRecordId> order = data->Order();
    for (int recNo : found)
        tick->SetBoolAt(order[std::size_t(recNo - 1)], 1);
    data->NotifyBulkChange();
    return int(found.size());
}

int DelDuplicatedRows(TTableCore& table, const QStringList& fieldNames, const std::vector<int>& selectedViewRows)
{
    if (fieldNames.isEmpty())
        return 0;
    TBulkScope scope(table);
    DataTable* data = table.GetDataTable();
    const TDuplicateRange range = DuplicateRange(table, selectedViewRows);
    const TDuplicateKeys keys = keysOf(table, fieldNames);
    const std::vector<int> found = FindDuplicatesToDelete(keys, recNosOf(data, range.Records), range.LastRecNo);
    if (found.empty())
        return 0;
    std::vector<TRecordId> ids;
    ids.reserve(found.size());
    const auto& order = data->Order();
    for (int recNo : found)
        ids.push_back(order[std::size_t(recNo - 1)]);
    data->DeleteRecords(ids);
    return int(found.size());
}

int DeleteCheckedRows(TTableCore& table)
{
    TBulkScope scope(table);
    DataTable* data = table.GetDataTable();
    TField* tick = data->FindField(QLatin1String(TickFieldName));
    if (!tick)
        return 0;
    const int remembered = data->RecNo();
    std::vector<TRecordId> ids;
    const std::vector<TRecordId> rows = table.View().Records();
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

QString CopyCellsText(TTableCore& table, const std::vector<int>& viewRows, const std::vector<int>& columns)
{
    if (viewRows.empty() || columns.empty())
        return {};
    TBulkScope scope(table);
    const QStringList fields = fieldsOfColumns(table, columns);
    const std::vector<TRecordId> records = recordsOfRows(table, viewRows);
    TFormulaEngine& formula = table.Formula();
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

void ClearCells(TTableCore& table, const std::vector<int>& viewRows, const std::vector<int>& columns)
{
    if (viewRows.empty() || columns.empty())
        return;
    TBulkScope scope(table);
    DataTable* data = table.GetDataTable();
    const QStringList fields = fieldsOfColumns(table, columns);
    const std::vector<TRecordId> records = recordsOfRows(table, viewRows);
    std::vector<TField*> targets;
    for (const QString& name : fields)
        if (TField* f = data->FindField(name); f && f->DataType() != TFieldType::AutoInc)
            targets.push_back(f);
    table.Progress().SetMax(int(records.size()));
    bool changed = false;
    for (std::size_t i = 0; i < records.size(); ++i) {
        for (TField* f : targets) {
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

QString CopyCheckedRowsText(TTableCore& table)
{
    TBulkScope scope(table);
    DataTable* data = table.GetDataTable();
    TField* tick = data->FindField(QLatin1String(TickFieldName));
    QString out;
    if (!tick || data->FieldCount() < 1)
        return out;
    QStringList fields;
    for (int i = 1; i < data->FieldCount(); ++i)
        fields << data->Field(i)->FieldName();
    TFormulaEngine& formula = table.Formula();
    const std::vector<TRecordId> rows = table.View().Records();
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

void PasteText(TTableCore& table, const QString& text, int focusedRow, int focusedColumn)
{
    const QStringList lines = SplitClipboardLines(text);
    if (lines.isEmpty())
        return;
    int target = focusedRow < 0 ? 1 : focusedRow + 1;
    const int column = focusedColumn < 0 ? 0 : focusedColumn;
    TBulkScope scope(table);
    DataTable* data = table.GetDataTable();
    table.Progress().SetMax(int(lines.size()) - 1);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringList cells = SplitByDelimiter(lines.at(i), QLatin1Char('\t'));
        const int excess = int(cells.size()) + column - data->FieldCount();
        for (int k = 0; k < excess; ++k)
            table.AddNewCol(QString(), QString(), TColumnKind::String, true);
        if (data->RecordCount() == 0)
            data->AppendRecordDirect();
        const TRecordId id = data->RecordId(std::clamp(target, 1, data->RecordCount()));
        for (qsizetype k = 0; k < cells.size(); ++k) {
            const int c = column + int(k);
            if (c >= table.ColumnCount())
                break;
            TField* f = data->FindField(table.Columns()[std::size_t(c)].FieldName);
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
