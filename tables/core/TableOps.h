#pragma once

#include "tables/core/TableTypes.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class TableCore;

// Column, duplicate, ticked-row and clipboard commands on one table, without a window. The frame
// passes what the grid knows (focused column, selected rows and columns in the order the grid
// lists them, as view rows and grid column indexes) and shows the dialogs and messages.

// ----------------------------------------------------------------------------------- columns

// A text column "C" + the smallest free number, titled the same, at the right end.
QString newColumn(TableCore& table);
// Retitles a column. ask(currentTitle) returns the answer; "-1" cancels. The answer is made
// unique by a number suffix. Returns true when the title changed (the table is marked changed).
bool RenameCol(TableCore& table, const QString& fieldName, const std::function<QString(const QString&)>& ask);
// Deletes a column with its values and schema record. confirm() is asked first when given.
// Deleting does not mark the table changed.
bool DelCol(TableCore& table, const QString& fieldName, const std::function<bool()>& confirm = {});

// -------------------------------------------------------------------------------- duplicates

// The rows visited as first occurrences: fewer than two selected rows mean every row the view
// shows, in view order; otherwise the selected rows in the order given. Also gives the record
// number bounding the repeats (that of the range's last row).
struct DuplicateRange
{
    std::vector<RecordId> records;
    int LastRecNo = 0;
};
DuplicateRange duplicateRange(TableCore& table, const std::vector<int>& selectedViewRows);

// Ticks the later copies of each key in the range; ticked rows are passed over and not counted.
// Returns the number of rows ticked.
int SelectDuplicatedRows(TableCore& table, const QStringList& fieldNames, const std::vector<int>& selectedViewRows);
// Deletes the later copies of each key in the range (ticks play no part). Returns the number deleted.
int DelDuplicatedRows(TableCore& table, const QStringList& fieldNames, const std::vector<int>& selectedViewRows);
// Deletes the ticked rows the view shows; rows hidden by a filter stay. Returns the number deleted.
int deleteCheckedRows(TableCore& table);

// --------------------------------------------------------------------------------- clipboard

// Cells the grid has selected: rectangles of view rows and grid columns, both ends included, as the
// grid holds them. They may overlap, and together need not make one rectangle (cells picked one
// by one with Ctrl).
struct CellRange
{
    int Top = 0;
    int Bottom = 0;
    int Left = 0;
    int Right = 0;
};
using CellSelection = std::vector<CellRange>;
// The selected cells as clipboard text: every row holding a selected cell, in view order, with
// the selected cells of that row in grid order (hidden columns left out); cells separated by tab,
// rows by CR (none after the last). For one rectangle, or rows that share their columns, these
// are the selected rows by the selected columns. Nothing when no shown cell is selected.
std::optional<QString> copyCellsText(TableCore& table, const CellSelection& selection);
// Empties exactly the selected cells (cells a field cannot hold empty, such as formula columns, stay).
void clearCells(TableCore& table, const CellSelection& selection);

// The ticked rows the view shows, every field but the first, each row followed by CR.
QString copyCheckedRowsText(TableCore& table);
// Pastes clipboard text at the focused cell (-1: none focused), adding text columns on the right
// and rows at the bottom as needed. Cells a field cannot take are skipped.
void pasteText(TableCore& table, const QString& text, int focusedRow, int focusedColumn);

// The texts of the commands' prompts and result.
inline constexpr const char* SelectDuplicatesPrompt =
    "لطفا ستونهای را که میخواهید اطلاعات آنها بررسی شود  ، مشخص کنید :";
inline constexpr const char* DeleteDuplicatesPrompt = "لطفا ستونهای را که میخواهید مقایسه شوند ، انتخاب نمائید :";
inline constexpr const char* DuplicatesFoundSuffix = " عدد مورد تکراری یافت شد .";
inline constexpr const char* AreYouSureText = "آیا مطمئن هستید ؟";
