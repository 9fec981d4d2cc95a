#pragma once

#include "tables/core/TableCore.h"
#include "tables/core/TableOps.h"
#include "tables/ui/GridPieces.h"

#include <QWidget>
#include <vector>

class QAction;
class QGroupBox;
class QLineEdit;
class QMenu;
class QProgressBar;
class QTimer;
class QToolButton;
class TableGridModel;

// One open table: the grid over DataTable with its navigator, pop-up menu and search panel.
// The data, schema, view order, formulas, ticks and search live in Core (headless); the frame
// adds what needs a window: focus, selections, dialogs and the progress bar.
class TframeTable final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TframeTable)

public:
    explicit TframeTable(QWidget* parent = nullptr);
    ~TframeTable() override;

    TableCore* core() const { return FCore; }
    DataTable* getDataTable() const { return FCore->getDataTable(); }
    DataTable* getSettingTable() const { return FCore->getSettingTable(); }
    GridView* TableView() const { return FTableView; }
    GridView* Grid() const { return FTableView; }
    TableGridModel* model() const { return FModel; }
    GridNavigator* Navigator() const { return FNavigator; }

    const QString& FileName() const { return FCore->FileName(); }
    void SetFileName(const QString& fileName) { FCore->SetFileName(fileName); }
    bool DataSaved() const { return FCore->DataSaved(); }
    void setDataSaved(bool saved) { FCore->setDataSaved(saved); }
    // The workspace's shared progress bar.
    QProgressBar* ProgressBar() const { return FProgressBar; }
    void setProgressBar(QProgressBar* bar);

    void InitTable(bool vAddNewCol);
    QString AddNewCol(const QString& ColName, const QString& Title, ColumnKind FieldType, bool CanChangeColName);
    QString GetFieldAsString(const QString& FieldName, bool CalcFormul)
    {
        return FCore->GetFieldAsString(FieldName, CalcFormul);
    }
    // Searches from the current record; on a hit the record's cell in the matching column is focused.
    bool SearchText(const QString& AText, TSearchDirection Direction);

    // Grid state for the row and clipboard operations (view rows, grid column indexes).
    int focusedRow() const;                     // -1 when none
    int focusedColumn() const;                  // -1 when none
    std::vector<int> selectedRows() const;      // ascending view rows with a selected cell
    std::vector<int> selectedColumns() const;   // ascending grid columns with a selected cell
    // The selected cells themselves, as the grid holds them (not always one rectangle).
    CellSelection selectedCells() const;
    RecordId recordOfRow(int row) const { return FCore->view().recordAt(row); }
    void focusCell(int row, int column);
    // Commits the cell being typed (the editor's value written, the record posted), so that the
    // command that follows sees it and the table's unsaved mark. Every table command runs it first.
    void postPendingEdit();
    // Stop redrawing the grid during long work (nested calls allowed).
    void beginUpdate() { getDataTable()->DisableControls(); }
    void endUpdate() { getDataTable()->EnableControls(); }

    // Pop-up menu items; items of the later table commands are connected by their owners.
    QMenu* PopupMenu = nullptr;
    QMenu* mnTicks = nullptr;
    QAction* CheckTicks = nullptr;
    QAction* UnCheckTicks = nullptr;
    QAction* InvertTicks = nullptr;
    QAction* mnCopyCheckedRows = nullptr;
    QAction* mnCutCheckedRows = nullptr;
    QAction* mnDeleteCheckedRows = nullptr;
    QAction* meCut = nullptr;
    QAction* meCopy = nullptr;
    QAction* mePast = nullptr;
    QAction* meDelRow = nullptr;
    QAction* meClear = nullptr;
    QAction* meSelRow = nullptr;
    QAction* meSelCol = nullptr;
    QAction* meSelAll = nullptr;
    QAction* Search = nullptr;

    // Search panel.
    QGroupBox* gbSearch = nullptr;
    QLineEdit* edtSearch = nullptr;
    QToolButton* btnSearchNext = nullptr;
    QToolButton* btnSearchBack = nullptr;
    QToolButton* btnSearchClose = nullptr;
    // Checked (the default): Arabic and Persian forms of ye, kaf and the digits are one letter,
    // in the search and in the column filters' lists.
    QToolButton* btnSearchLetters = nullptr;
    LetterMatch searchLetterMatch() const;

    QTimer* GridRefreshTimer = nullptr;

    // Handlers.
    void CheckTicksClick() { FCore->CheckTicks(); }
    void UnCheckTicksClick() { FCore->UnCheckTicks(); }
    void InvertTicksClick() { FCore->InvertTicks(); }
    void meSelRowClick();
    void meSelAllClick();
    void meSelColClick();
    void meDelRowClick();
    void SearchClick();
    void btnSearchNextClick();
    void btnSearchBackClick();
    void btnSearchCloseClick();
    void edtSearchChange();
    void GridExit();
    void TableViewColumnPosChanged(int from, int to);
    void tableViewIndicatorClick(int row, Qt::KeyboardModifiers modifiers);
    void tableViewTickClick(int row);
    // Down on the last row: a new row below it, unless the last row is still blank.
    void tableViewAppendRow();

signals:
    // The sheet caption a changed table shows ("* ..."), for the workspace.
    void captionChanged(const QString& caption);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenu();
    void buildSearchPanel();
    void applyColumns();
    void updateNavigator();
    // The row numbers' column is as wide as the largest number needs.
    void fitRowNumbers();
    void navigatorClicked(int button);
    // A new record at the end (append) or before the current one (insert), focused.
    void addRecord(bool atEnd);
    void showFilterPopup(int column);
    void selectCells(int firstRow, int lastRow, int firstColumn, int lastColumn);
    void paintSearchEdit(bool found);

    TableCore* FCore;
    TableGridModel* FModel;
    GridView* FTableView;
    FilterHeader* FHeader;
    GridDelegate* FDelegate;
    GridNavigator* FNavigator;
    QProgressBar* FProgressBar = nullptr;
    ProgressBarSink FProgressSink;
    RecordId FBookmark = NoRecord;
    RecordId FSavedRecord = NoRecord;
    int FSavedColumn = -1;
    bool FApplyingColumns = false;
};
