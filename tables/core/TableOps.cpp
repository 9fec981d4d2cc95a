/*
 * Turns grid positions into record ids and field names, then reads or changes cells by id, so a
 * command need not step the cursor from row to row. Bulk commands hold a BulkScope, which posts an
 * open edit and keeps redrawing off until they end; the column commands only post. Both duplicate
 * commands take one path: duplicateRange picks the rows, keysOf builds a key per record, and a
 * finder returns record numbers that are mapped back to ids through Order(). Record numbers count
 * from 1 in dataset order, while vectors and view rows count from 0.
 */
#include "tables/core/TableOps.h"

#include "tables/core/ClipboardText.h"
#include "tables/core/DataTable.h"
#include "tables/core/Duplicates.h"
#include "tables/core/TableCore.h"
#include "tables/core/TableTexts.h"

#include <algorithm>

namespace {

// Redrawing off for the length of a command, progress back to 0 at its end.
class BulkScope
{
public:
    // The edit is posted before controls go off. Should Post throw, DisableControls has not run
    // yet and the destructor will not run either, so the two calls stay paired.
    explicit BulkScope(TableCore& table) : FTable(table)
    {
        if (FTable.getDataTable()->Editing())
            FTable.getDataTable()->Post();
        FTable.getDataTable()->DisableControls();
    }
    // Runs on early returns and exceptions too, so a command can leave at any point without
    // leaving redrawing off.
    ~BulkScope()
    {
        FTable.Progress().reset();
        FTable.getDataTable()->EnableControls();
    }
    // A copy would call EnableControls a second time for a single DisableControls.
    BulkScope(const BulkScope&) = delete;
    BulkScope& operator=(const BulkScope&) = delete;

private:
    TableCore& FTable;
};

void postPending(TableCore& table)
{
    if (table.getDataTable()->Editing())
        table.getDataTable()->Post();
}

// Keeps the given order. Rows without a record are dropped, so the result can be shorter than the
// input and must not be indexed by position in viewRows.
std::vector<RecordId> recordsOfRows(TableCore& table, const std::vector<int>& viewRows)
{
    std::vector<RecordId> out;
    out.reserve(viewRows.size());
    for (int row : viewRows) {
        const RecordId id = table.view().recordAt(row);
        if (id != NoRecord)
            out.push_back(id);
    }
    return out;
}

// Indexes outside the table are dropped and the order is kept: {2, 0, 9} on a four-column table
// gives the names of columns 2 and 0.
QStringList fieldsOfColumns(TableCore& table, const std::vector<int>& columns)
{
    QStringList out;
    for (int c : columns)
        if (c >= 0 && c < table.columnCount())
            out << table.Columns()[std::size_t(c)].FieldName;
    return out;
}

// Covers the whole table, not just the selected range, in dataset order. The key at index i
// therefore belongs to record number i + 1, which is what the finders' record numbers rely on.
DuplicateKeys keysOf(TableCore& table, const QStringList& fieldNames)
{
    DataTable* data = table.getDataTable();
    FormulaEngine& formula = table.Formula();
    DuplicateKeys keys;
    keys.Reserve(data->RecordCount());
    table.Progress().setMax(data->RecordCount());
    int i = 0;
    // With one field the cell text itself is the key, which spares filling a list for each record.
    if (fieldNames.size() == 1) {
        const QString& name = fieldNames.front();
        for (RecordId id : data->Order()) {
            keys.Add(formula.fieldTextAt(name, id, true));
            table.Progress().setPosition(++i);
        }
        return keys;
    }
    QStringList values;
    for (RecordId id : data->Order()) {
        values.clear();
        for (const QString& name : fieldNames)
            values << formula.fieldTextAt(name, id, true);
        keys.Add(values);
        table.Progress().setPosition(++i);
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

QString newColumn(TableCore& table)
{
    postPending(table);
    return table.AddNewCol(QString(), QString(), ColumnKind::String, true);
}

// Any answer other than "-1" goes through, including an empty one or the current title;
// uniqueTitle decides the final wording. An unknown field returns false before the user is asked.
bool RenameCol(TableCore& table, const QString& fieldName, const std::function<QString(const QString&)>& ask)
{
    postPending(table);
    if (fieldName.isEmpty() || table.columnIndex(fieldName) < 0)
        return false;
    const QString answer = ask(table.columnTitle(fieldName));
    if (answer == QLatin1String("-1"))
        return false;
    table.setColumnTitle(fieldName, table.uniqueTitle(answer));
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
    // Read before the removal, because afterwards the flag may already have been cleared. A table
    // that had unsaved changes keeps them marked.
    const bool saved = table.DataSaved();
    const bool removed = table.removeColumn(fieldName);
    // Removing a column is not itself a change of the table's contents.
    if (saved && !table.DataSaved())
        table.setDataSaved(true);
    return removed;
}

// -------------------------------------------------------------------------------- duplicates

DuplicateRange duplicateRange(TableCore& table, const std::vector<int>& selectedViewRows)
{
    // A single selected row counts as no selection. LastRecNo comes from the last entry of the
    // list, not from the largest number: selected rows with record numbers 7, 2, 5 give 5. An
    // empty range leaves it at 0.
    DuplicateRange range;
    if (selectedViewRows.size() < 2)
        range.records = table.view().records();
    else
        range.records = recordsOfRows(table, selectedViewRows);
    if (!range.records.empty())
        range.LastRecNo = table.getDataTable()->RecNoOf(range.records.back());
    return range;
}

int SelectDuplicatedRows(TableCore& table, const QStringList& fieldNames, const std::vector<int>& selectedViewRows)
{
    if (fieldNames.isEmpty())
        return 0;
    BulkScope scope(table);
    DataTable* data = table.getDataTable();
    DataField* tick = data->FindField(QLatin1String(TickFieldName));
    const DuplicateRange range = duplicateRange(table, selectedViewRows);
    const DuplicateKeys keys = keysOf(table, fieldNames);
    // Indexed like the keys, by dataset position, so both must be built with no record added or
    // removed in between.
    std::vector<bool> ticked(std::size_t(data->RecordCount()), false);
    if (tick) {
        const auto& order = data->Order();
        for (std::size_t i = 0; i < order.size(); ++i)
            ticked[i] = tick->BoolAt(order[i]) == 1;
    }
    const std::vector<int> found = findDuplicatesToTick(keys, ticked, recNosOf(data, range.records), range.LastRecNo);
    // Without a tick field the number found is still returned, but no cell is written.
    if (found.empty() || !tick)
        return int(found.size());
    const std::vector<RecordId> order = data->Order();
    // Record number 3 is order[2], hence the minus one.
    for (int recNo : found)
        tick->SetBoolAt(order[std::size_t(recNo - 1)], 1);
    // One notification after the loop covers all the ticks set directly on the records.
    data->NotifyBulkChange();
    return int(found.size());
}

int DelDuplicatedRows(TableCore& table, const QStringList& fieldNames, const std::vector<int>& selectedViewRows)
{
    if (fieldNames.isEmpty())
        return 0;
    BulkScope scope(table);
    DataTable* data = table.getDataTable();
    const DuplicateRange range = duplicateRange(table, selectedViewRows);
    const DuplicateKeys keys = keysOf(table, fieldNames);
    const std::vector<int> found = findDuplicatesToDelete(keys, recNosOf(data, range.records), range.LastRecNo);
    if (found.empty())
        return 0;
    // Record numbers shift as soon as rows go, so all of them are turned into ids before the one
    // DeleteRecords call. The order reference is not used after that call.
    std::vector<RecordId> ids;
    ids.reserve(found.size());
    const auto& order = data->Order();
    for (int recNo : found)
        ids.push_back(order[std::size_t(recNo - 1)]);
    data->DeleteRecords(ids);
    return int(found.size());
}

int deleteCheckedRows(TableCore& table)
{
    BulkScope scope(table);
    DataTable* data = table.getDataTable();
    DataField* tick = data->FindField(QLatin1String(TickFieldName));
    if (!tick)
        return 0;
    // The cursor goes back to the same record number, not the same record. At number 9 of 10 with
    // four rows deleted, min(9, 6) puts it on 6; an emptied table gets no move.
    const int remembered = data->RecNo();
    std::vector<RecordId> ids;
    const std::vector<RecordId> rows = table.view().records();
    // Positions run from 0 to size - 1, so the last row reaches 100 percent. A single row makes
    // the maximum 0, which ProgressReporter takes as 0 percent.
    table.Progress().setMax(int(rows.size()) - 1);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (tick->BoolAt(rows[i]) == 1)
            ids.push_back(rows[i]);
        table.Progress().setPosition(int(i));
    }
    if (!ids.empty()) {
        data->DeleteRecords(ids);
        if (data->RecordCount() > 0)
            data->SetRecNo(std::min(remembered, data->RecordCount()));
    }
    return int(ids.size());
}

// --------------------------------------------------------------------------------- clipboard

QString copyCellsText(TableCore& table, const std::vector<int>& viewRows, const std::vector<int>& columns)
{
    if (viewRows.empty() || columns.empty())
        return {};
    BulkScope scope(table);
    const QStringList fields = fieldsOfColumns(table, columns);
    const std::vector<RecordId> records = recordsOfRows(table, viewRows);
    FormulaEngine& formula = table.Formula();
    QString out;
    table.Progress().setMax(int(records.size()) - 1);
    for (std::size_t i = 0; i < records.size(); ++i) {
        for (qsizetype f = 0; f < fields.size(); ++f) {
            if (f)
                out += QLatin1Char('\t');
            out += formula.fieldTextAt(fields.at(f), records[i], true);
        }
        // The separator goes between records only: two rows of two cells give a, tab, b, CR, c,
        // tab, d. Rows without a record were dropped earlier and leave no blank line.
        if (i + 1 < records.size())
            out += QLatin1Char('\r');
        table.Progress().setPosition(int(i));
    }
    // Copying moves the cursor to the last copied record.
    if (!records.empty())
        table.getDataTable()->GotoRecord(records.back());
    return out;
}

void clearCells(TableCore& table, const std::vector<int>& viewRows, const std::vector<int>& columns)
{
    if (viewRows.empty() || columns.empty())
        return;
    BulkScope scope(table);
    DataTable* data = table.getDataTable();
    const QStringList fields = fieldsOfColumns(table, columns);
    const std::vector<RecordId> records = recordsOfRows(table, viewRows);
    // Fields are looked up once, before the row loop. Auto-increment columns are left out, so
    // their numbers survive even when their cells are selected.
    std::vector<DataField*> targets;
    for (const QString& name : fields)
        if (DataField* f = data->FindField(name); f && f->DataType() != DataFieldType::AutoInc)
            targets.push_back(f);
    table.Progress().setMax(int(records.size()));
    bool changed = false;
    for (std::size_t i = 0; i < records.size(); ++i) {
        for (DataField* f : targets) {
            if (!f->IsNullAt(records[i])) {
                f->SetNullAt(records[i]);
                changed = true;
            }
        }
        table.Progress().setPosition(int(i) + 1);
    }
    // Every cleared cell is an edit, as typing an empty value would be.
    if (changed || !targets.empty())
        data->NotifyBulkChange();
}

QString copyCheckedRowsText(TableCore& table)
{
    BulkScope scope(table);
    DataTable* data = table.getDataTable();
    DataField* tick = data->FindField(QLatin1String(TickFieldName));
    QString out;
    if (!tick || data->FieldCount() < 1)
        return out;
    QStringList fields;
    // Starts at 1, so the first field never reaches the text. With only that field present, each
    // ticked row gives just a CR.
    for (int i = 1; i < data->FieldCount(); ++i)
        fields << data->Field(i)->FieldName();
    FormulaEngine& formula = table.Formula();
    const std::vector<RecordId> rows = table.view().records();
    table.Progress().setMax(int(rows.size()) - 1);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (tick->BoolAt(rows[i]) == 1) {
            for (qsizetype f = 0; f < fields.size(); ++f) {
                if (f)
                    out += QLatin1Char('\t');
                out += formula.fieldTextAt(fields.at(f), rows[i], true);
            }
            // Written after the last row as well, unlike in copyCellsText.
            out += QLatin1Char('\r');
        }
        table.Progress().setPosition(int(i));
    }
    return out;
}

void pasteText(TableCore& table, const QString& text, int focusedRow, int focusedColumn)
{
    const QStringList lines = splitClipboardLines(text);
    if (lines.isEmpty())
        return;
    // The target is a record number counting from 1: focused row 4 becomes 5, and no focus means
    // record 1.
    int target = focusedRow < 0 ? 1 : focusedRow + 1;
    const int column = focusedColumn < 0 ? 0 : focusedColumn;
    // Refused before anything changes when the pasted columns would not fit the table.
    qsizetype widest = 0;
    // A line has one cell more than it has tabs. Three tabs pasted at column index 2 need 4 + 2 =
    // 6 columns.
    for (const QString& line : lines)
        widest = std::max(widest, line.count(QLatin1Char('\t')) + 1);
    if (qint64(widest) + column > MaxTableColumns)
        throw TableLimitError(TxtTooManyColumns.arg(MaxTableColumns),
                              QStringLiteral("%1 pasted columns from column %2").arg(widest).arg(column + 1));
    // Opened only after the checks, so a refused paste does not even post the row being edited.
    BulkScope scope(table);
    DataTable* data = table.getDataTable();
    table.Progress().setMax(int(lines.size()) - 1);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringList cells = SplitByDelimiter(lines.at(i), QLatin1Char('\t'));
        // Four cells at column 2 with five fields present give an excess of 1, so one column is
        // added. A zero or negative excess skips the loop.
        const int excess = int(cells.size()) + column - data->FieldCount();
        for (int k = 0; k < excess; ++k)
            table.AddNewCol(QString(), QString(), ColumnKind::String, true);
        // An empty table gets its first record here, since the clamp below needs an upper bound of
        // at least 1.
        if (data->RecordCount() == 0)
            data->AppendRecordDirect();
        const RecordId id = data->recordId(std::clamp(target, 1, data->RecordCount()));
        for (qsizetype k = 0; k < cells.size(); ++k) {
            const int c = column + int(k);
            if (c >= table.columnCount())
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
        // A record is appended only when the last one was just filled and more lines follow, so no
        // blank row is left at the end. Three lines pasted at record 5 of 6 fill 5 and 6, append 7
        // and fill it.
        if (data->RecNoOf(id) == data->RecordCount() && i + 1 < lines.size())
            data->AppendRecordDirect();
        table.Progress().setPosition(int(i));
        ++target;
    }
    // After the loop the target is one past the last line's record, so minus one puts the cursor
    // on the last pasted row.
    data->SetRecNo(std::clamp(target - 1, 1, data->RecordCount()));
    data->NotifyBulkChange();
}
