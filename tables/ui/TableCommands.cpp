#include "tables/ui/TableCommands.h"

#include "shell/MessageDlgFa.h"
#include "tables/core/NumberCleanup.h"
#include "tables/core/TableOps.h"
#include "tables/ui/untSelCol.h"
#include "tables/ui/untStringInput.h"
#include "tables/ui/untTable.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>

namespace {

// Empty when no column has the focus or the index is out of range; callers take that as nothing to
// do.
QString focusedFieldName(TframeTable* frame)
{
    const int column = frame->focusedColumn();
    TableCore* core = frame->core();
    if (column < 0 || column >= core->columnCount())
        return {};
    return core->Columns()[std::size_t(column)].FieldName;
}

void setClipboardText(const QString& text)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

// Also handed to the core's DelCol as a callback, so both questions have the same wording.
bool confirmed()
{
    return MessageDlgFa(QString::fromUtf8(AreYouSureText), mtInformation, mbYesNo) == mrYes;
}

void duplicates(TframeTable* frame, bool deleting)
{
    if (!frame)
        return;
    QStringList columns;
    const QString prompt = QString::fromUtf8(deleting ? DeleteDuplicatesPrompt : SelectDuplicatesPrompt);
    // Cancelling and choosing no column both end the command before the confirmation.
    if (ChooseColumns(frame, columns, prompt) != mrOk || columns.isEmpty())
        return;
    if (!confirmed())
        return;
    // Read after both dialogs, just before it is used. An empty selection is passed on, not
    // stopped here as in CopyToClipBoard.
    const std::vector<int> selection = frame->selectedRows();
    // The core functions share their names with the frame commands below; the three arguments
    // select the right overload.
    const int found = deleting ? DelDuplicatedRows(*frame->core(), columns, selection)
                               : SelectDuplicatedRows(*frame->core(), columns, selection);
    MessageDlgFa(QString::number(found) + QString::fromUtf8(DuplicatesFoundSuffix), mtInformation, mbOKOnly);
}

}   // namespace

void connectFrameCommands(TframeTable* frame)
{
    // A null action is skipped. The frame is the connection's context object, so the connection
    // ends with it and the captured pointer is not used afterwards.
    auto hook = [frame](QAction* action, void (*command)(TframeTable*)) {
        if (action)
            QObject::connect(action, &QAction::triggered, frame, [frame, command] { command(frame); });
    };
    hook(frame->meCopy, &CopyToClipBoard);
    hook(frame->meCut, &meCutClick);
    hook(frame->mePast, &mePastClick);
    hook(frame->meClear, &ClearSelectedCells);
    hook(frame->mnCopyCheckedRows, &mnCopyCheckedRowsClick);
    hook(frame->mnCutCheckedRows, &mnCutCheckedRowsClick);
    hook(frame->mnDeleteCheckedRows, &mnDeleteCheckedRowsClick);
}

// Copy, cut and clear act on exactly the cells selected. Cells picked one by one need not make a
// rectangle: each row holding some of them gives its selected cells, so nothing the user did not
// pick reaches the clipboard or is erased.
void CopyToClipBoard(TframeTable* frame)
{
    const CellSelection cells = frame->selectedCells();
    if (cells.empty())
        return;
    if (const std::optional<QString> text = copyCellsText(*frame->core(), cells))
        setClipboardText(*text);
}

void meCutClick(TframeTable* frame)
{
    // Copying must come first, since clearing empties the very cells that are copied.
    CopyToClipBoard(frame);
    ClearSelectedCells(frame);
}

void mePastClick(TframeTable* frame)
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QString text = clipboard ? clipboard->text() : QString();
    // A clipboard without text, such as one holding only an image, leaves the table as it is.
    if (text.isEmpty())
        return;
    try {
        // The text goes in at the focused cell; a table limit hit on the way is shown as a
        // warning.
        pasteText(*frame->core(), text, frame->focusedRow(), frame->focusedColumn());
    } catch (const TableLimitError& e) {
        MessageDlgFa(e.text(), mtWarning, mbOK, frame);
    }
}

void ClearSelectedCells(TframeTable* frame)
{
    const CellSelection cells = frame->selectedCells();
    if (!cells.empty())
        clearCells(*frame->core(), cells);
}

void mnCopyCheckedRowsClick(TframeTable* frame)
{
    setClipboardText(copyCheckedRowsText(*frame->core()));
}

void mnCutCheckedRowsClick(TframeTable* frame)
{
    // The checked rows must be copied while they still exist.
    mnCopyCheckedRowsClick(frame);
    mnDeleteCheckedRowsClick(frame);
}

void mnDeleteCheckedRowsClick(TframeTable* frame)
{
    deleteCheckedRows(*frame->core());
}

void SelectDuplicatedRows(TframeTable* frame)
{
    duplicates(frame, false);
}

void DelDuplicatedRows(TframeTable* frame)
{
    duplicates(frame, true);
}

void newColumnCommand(TframeTable* frame)
{
    if (!frame)
        return;
    try {
        newColumn(*frame->core());
    } catch (const TableLimitError& e) {
        MessageDlgFa(e.text(), mtWarning, mbOK, frame);
    }
}

void RenameCol(TframeTable* frame)
{
    if (!frame)
        return;
    const QString field = focusedFieldName(frame);
    if (field.isEmpty())
        return;
    RenameCol(*frame->core(), field,
              [frame](const QString& current) { return InputString(QString(), current, frame); });
}

bool DelCol(TframeTable* frame, const QString& ColName, bool Confirm)
{
    if (!frame)
        return false;
    // An empty name stands for the focused column.
    const QString field = ColName.isEmpty() ? focusedFieldName(frame) : ColName;
    if (field.isEmpty())
        return false;
    // Without Confirm an empty function takes the place of the question.
    return DelCol(*frame->core(), field, Confirm ? std::function<bool()>(&confirmed) : std::function<bool()>());
}

void cleanNumbersCommand(TframeTable* frame)
{
    if (!frame)
        return;
    const QString field = focusedFieldName(frame);
    // The tick column is turned away before any cleaning.
    if (field.isEmpty() || field == QLatin1String(TickFieldName))
        return;
    const NumberCleanupResult result = cleanNumberColumn(*frame->core(), field);
    switch (result.Result) {
    // A missing column ends without a message.
    case NumberCleanupResult::Outcome::NoColumn: break;
    case NumberCleanupResult::Outcome::NotTextColumn:
        MessageDlgFa(NumberCleanupTexts::notTextColumn(), mtWarning, mbOKOnly, frame);
        break;
    case NumberCleanupResult::Outcome::Done:
        MessageDlgFa(NumberCleanupTexts::summary(result), mtInformation, mbOKOnly, frame);
        break;
    }
}
