#pragma once

#include <QString>

class TframeTable;

// The column, duplicate, ticked-row and clipboard commands of a table frame, with their dialogs
// and messages. The work itself is done by the headless commands of tables/core/TableOps.h.

// Connects the frame's pop-up items: copy, cut, paste, clear, and copy / cut / delete ticked rows.
void connectFrameCommands(TframeTable* frame);

void CopyToClipBoard(TframeTable* frame);
void meCutClick(TframeTable* frame);
void mePastClick(TframeTable* frame);
void ClearSelectedCells(TframeTable* frame);
void mnCopyCheckedRowsClick(TframeTable* frame);
void mnCutCheckedRowsClick(TframeTable* frame);
void mnDeleteCheckedRowsClick(TframeTable* frame);

void SelectDuplicatedRows(TframeTable* frame);
void DelDuplicatedRows(TframeTable* frame);

void newColumnCommand(TframeTable* frame);
void RenameCol(TframeTable* frame);
// An empty ColName takes the focused column. True when the column was deleted.
bool DelCol(TframeTable* frame, const QString& ColName, bool Confirm);
// Cleans the mobile numbers of the focused column and reports the counts.
void cleanNumbersCommand(TframeTable* frame);
