#pragma once

#include "tables/core/DataTable.h"
#include "tables/core/Formula.h"
#include "tables/core/TableTypes.h"
#include "tables/core/TextSearch.h"
#include "tables/core/ViewOrder.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <vector>

// One open table without its window: the rows (DataTable), the column schema (SettingTable), the
// grid's columns in grid order, the view order, formulas, the changed mark, ticks and search.
// TframeTable shows one of these; everything here works headless.
//
// SettingTable has the fields FieldName (100), FieldTitle (100), FieldType (20) and Formul (500),
// one record per column in creation order.
// The most columns a table holds (the tick column included): Excel's grid, and far fewer than
// the table file's 65,535 field definitions.
inline constexpr int MaxTableColumns = 16384;

// A table asked to grow beyond what it holds; text() says so in Persian.
class TableLimitError : public VelmoraError
{
public:
    using VelmoraError::VelmoraError;
};

class TableCore final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TableCore)

public:
    explicit TableCore(QObject* parent = nullptr);
    ~TableCore() override;

    DataTable* getDataTable() const { return FDataTable; }
    DataTable* getSettingTable() const { return FSettingTable; }
    ViewOrder& view() { return *FView; }
    FormulaEngine& Formula() { return *FFormula; }
    ProgressReporter& Progress() { return FProgress; }

    // FileName: the document this table was loaded from or last saved to; "" for a new table.
    const QString& FileName() const { return FFileName; }
    void SetFileName(const QString& fileName) { FFileName = fileName; }
    bool DataSaved() const { return FDataSaved; }
    // Sets the mark; the save sets it true and restores the caption itself.
    void setDataSaved(bool saved);
    // "* name.VDC" or "* جدول جدید": the caption a changed table's sheet shows.
    QString changedCaption() const;

    // Adds the four SettingTable fields when SettingTable has none.
    static void createSettingFields(DataTable* settingTable);

    // Builds the grid columns from SettingTable, adds the tick column when missing, optionally a
    // first text column, appends one empty row; leaves the table unchanged (DataSaved true).
    // Throws DatabaseError when SettingTable names an unknown column kind.
    void InitTable(bool vAddNewCol);
    // Adds a column and returns its name. Empty ColName/Title mean none given. Throws
    // TableLimitError when the table already has MaxTableColumns fields.
    QString AddNewCol(const QString& ColName, const QString& Title, ColumnKind FieldType, bool CanChangeColName);
    // base + the smallest number from 1 that no DataTable field has (case-insensitive).
    QString newColName(const QString& base) const;
    // Removes a column: its field, grid column and SettingTable record. False when there is none.
    bool removeColumn(const QString& fieldName);
    // Title of a column from SettingTable ("" when unknown); sets SettingTable and the grid caption.
    QString columnTitle(const QString& fieldName) const;
    void setColumnTitle(const QString& fieldName, const QString& title);
    // answer, or answer + the smallest number from 1 making a title no SettingTable record has.
    QString uniqueTitle(const QString& answer) const;
    ColumnKind columnKind(const QString& fieldName) const;   // from SettingTable; String when unknown

    // Grid columns in grid order; index 0 is the tick column.
    const std::vector<GridColumn>& Columns() const { return FColumns; }
    int columnCount() const { return int(FColumns.size()); }
    int columnIndex(const QString& fieldName) const;   // -1 when missing
    // Moves a column; a column dropped at index 0 goes to index 1, so the tick column stays first.
    void moveColumn(int from, int to);
    void setColumnWidth(int index, int width);
    void setColumnVisible(int index, bool visible);
    // Replaces the grid columns (a layout read back); the tick column is kept first.
    void setColumns(std::vector<GridColumn> columns);

    // Rows the table adds blank by itself (the row InitTable appends, a row the grid appends) stay
    // marked until something is written to them. A save leaves out the marked blank rows that end
    // the table, so opening and saving a document does not grow it.
    void markAddedBlankRow(RecordId record);
    // True when the record has no value in any column but the tick and formula columns.
    bool isBlankRow(RecordId record) const;
    // How many records, from the first in dataset order, a save writes.
    int rowsToSave() const;

    // The value of a column in the current record as text (formula columns computed when calcFormul).
    QString GetFieldAsString(const QString& fieldName, bool calcFormul);
    // What the grid shows for a record in a column.
    QString displayText(int column, RecordId record);

    // The changed mark: DataSaved false and the "* " caption. Despite its name, the handler of all
    // four dataset events: after insert, after edit, after post and after delete.
    void DataTableAfterDelete();
    void TableViewEditValueChanged() { DataTableAfterDelete(); }

    // Tick operations over the rows the view shows; rows hidden by a filter keep their ticks.
    void CheckTicks();
    void UnCheckTicks();
    void InvertTicks();
    void toggleTick(RecordId record);   // a click on a tick cell
    bool isTicked(RecordId record) const;
    int tickedCount() const;   // over every record

    // Searches the rows the view shows, in view order, from the current record's row (see
    // SearchText of the grid). On a hit the record is current and foundField is its field's index;
    // otherwise the current record is kept. With LetterMatch::Equivalent the Arabic and Persian
    // forms of ye, kaf and the digits are one letter.
    bool SearchText(const QString& AText, TSearchDirection Direction, int* foundField = nullptr,
                    LetterMatch match = LetterMatch::Exact);
    // The matching rule: upper-cased (Latin a..z only) needle contained in the field's stored text.
    static bool matchesText(QStringView stored, const QString& upperNeedle);
    static QString upperLatin(const QString& text);

signals:
    void columnsReset();   // the grid columns changed as a whole
    void captionChanged(const QString& caption);
    void dataSavedChanged(bool saved);
    void formulaRefreshRequested();   // the grid's formula refresh timer

private:
    enum class TickOp { Check, Uncheck, Invert };
    void tickOperation(TickOp op);
    DataField* tickField() const;
    GridColumn columnFor(const QString& name, const QString& title, ColumnKind kind, const QString& formula) const;
    void placeColumn(GridColumn column);

    DataTable* FDataTable;
    DataTable* FSettingTable;
    ViewOrder* FView;
    std::unique_ptr<FormulaEngine> FFormula;
    std::vector<GridColumn> FColumns;
    ProgressReporter FProgress;
    QString FFileName;
    bool FDataSaved = true;
    bool FInitializing = false;
    QString FLastCaption;
    QSet<RecordId> FAddedBlankRows;
    mutable QHash<QString, int> FNameHints;   // newColName: base -> lowest number perhaps free
    mutable std::uint64_t FNameHintsAt = 0;
};
