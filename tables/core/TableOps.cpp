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

DuplicateKeys keysOf(TableCore& table, const QStringList& fieldNames)
{
    DataTable* data = table.getDataTable();
    FormulaEngine& formula = table.Formula();
    DuplicateKeys keys;
    keys.Reserve(data->RecordCount());
    table.Progress().setMax(data->RecordCount());
    int i = 0;
    std::vector<FormulaEngine::FieldReader> readers;
    for (const QString& name : fieldNames)
        readers.push_back(formula.fieldReader(name, true));
    if (readers.size() == 1) {
        FormulaEngine::FieldReader& reader = readers.front();
        // The stored texts are read in place: nothing writes to the table until the search ends.
        if (const DataField* stored = reader.storedTextField()) {
            for (RecordId id : data->Order()) {
                keys.AddView(stored->TextAt(id));
                table.Progress().setPosition(++i);
            }
            return keys;
        }
        for (RecordId id : data->Order()) {
            keys.Add(reader.textAt(id));
            table.Progress().setPosition(++i);
        }
        return keys;
    }
    QStringList values;
    for (RecordId id : data->Order()) {
        values.clear();
        for (FormulaEngine::FieldReader& reader : readers)
            values << reader.textAt(id);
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

}   // namespace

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

namespace {

// A run of view rows whose selected cells are in the same columns.
struct SelectionBand
{
    int FirstRow = 0;
    int LastRow = 0;
    std::vector<int> Columns;   // ascending grid columns, shown ones only
};

// The selection as bands, top to bottom: a sweep over the rows where a range starts or ends,
// keeping how many ranges cover each column, so a million-row "select all" is one band.
std::vector<SelectionBand> selectionBands(TableCore& table, const CellSelection& selection)
{
    const int rows = table.view().rowCount();
    const int columns = table.columnCount();
    struct Edge
    {
        int Row;
        int Left;
        int Right;
        int Delta;
    };
    std::vector<Edge> edges;
    edges.reserve(selection.size() * 2);
    for (const CellRange& r : selection) {
        const int top = std::max(r.Top, 0), bottom = std::min(r.Bottom, rows - 1);
        const int left = std::max(r.Left, 0), right = std::min(r.Right, columns - 1);
        if (top > bottom || left > right)
            continue;
        edges.push_back({top, left, right, 1});
        edges.push_back({bottom + 1, left, right, -1});
    }
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.Row < b.Row; });
    std::vector<int> cover(std::size_t(std::max(columns, 0)), 0);
    std::vector<SelectionBand> bands;
    for (std::size_t e = 0; e < edges.size();) {
        const int row = edges[e].Row;
        for (; e < edges.size() && edges[e].Row == row; ++e)
            for (int c = edges[e].Left; c <= edges[e].Right; ++c)
                cover[std::size_t(c)] += edges[e].Delta;
        if (e == edges.size())
            break;
        std::vector<int> selected;
        for (int c = 0; c < columns; ++c)
            if (cover[std::size_t(c)] > 0 && table.Columns()[std::size_t(c)].Visible)
                selected.push_back(c);
        if (selected.empty())
            continue;
        const int last = edges[e].Row - 1;
        if (!bands.empty() && bands.back().LastRow == row - 1 && bands.back().Columns == selected)
            bands.back().LastRow = last;
        else
            bands.push_back({row, last, std::move(selected)});
    }
    return bands;
}

}   // namespace

std::optional<QString> copyCellsText(TableCore& table, const CellSelection& selection)
{
    BulkScope scope(table);
    const std::vector<SelectionBand> bands = selectionBands(table, selection);
    if (bands.empty())
        return std::nullopt;
    int total = 0;
    for (const SelectionBand& band : bands)
        total += band.LastRow - band.FirstRow + 1;
    FormulaEngine& formula = table.Formula();
    table.Progress().setMax(total - 1);
    QString out;
    int written = 0;
    RecordId last = NoRecord;
    for (const SelectionBand& band : bands) {
        const QStringList fields = fieldsOfColumns(table, band.Columns);
        for (int row = band.FirstRow; row <= band.LastRow; ++row) {
            const RecordId id = table.view().recordAt(row);
            if (id == NoRecord)
                continue;
            if (written)
                out += QLatin1Char('\r');
            for (qsizetype f = 0; f < fields.size(); ++f) {
                if (f)
                    out += QLatin1Char('\t');
                out += formula.fieldTextAt(fields.at(f), id, true);
            }
            table.Progress().setPosition(written++);
            last = id;
        }
    }
    if (last != NoRecord)
        table.getDataTable()->GotoRecord(last);
    return out;
}

void clearCells(TableCore& table, const CellSelection& selection)
{
    BulkScope scope(table);
    DataTable* data = table.getDataTable();
    const std::vector<SelectionBand> bands = selectionBands(table, selection);
    if (bands.empty())
        return;
    int total = 0;
    for (const SelectionBand& band : bands)
        total += band.LastRow - band.FirstRow + 1;
    table.Progress().setMax(total);
    int done = 0;
    bool anyTarget = false;
    for (const SelectionBand& band : bands) {
        std::vector<DataField*> targets;
        for (const QString& name : fieldsOfColumns(table, band.Columns))
            if (DataField* f = data->FindField(name); f && f->DataType() != DataFieldType::AutoInc)
                targets.push_back(f);
        anyTarget = anyTarget || !targets.empty();
        for (int row = band.FirstRow; row <= band.LastRow; ++row) {
            const RecordId id = table.view().recordAt(row);
            if (id != NoRecord)
                for (DataField* f : targets)
                    if (!f->IsNullAt(id))
                        f->SetNullAt(id);
            table.Progress().setPosition(++done);
        }
    }
    // Every cleared cell is an edit, as typing an empty value would be.
    if (anyTarget)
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
