#include "tables/ui/TableCommands.h"

#include "shell/MessageDlgFa.h"
#include "tables/core/TableOps.h"
#include "tables/ui/untSelCol.h"
#include "tables/ui/untStringInput.h"
#include "tables/ui/untTable.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>

namespace {

QString focusedFieldName(TframeTable* frame)
{
    const int column = frame->FocusedColumn();
    TableCore* core = frame->Core();
    if (column < 0 || column >= core->ColumnCount())
        return {};
    return core->Columns()[std::size_t(column)].FieldName;
}

void setClipboardText(const QString& text)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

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
    if (ChooseColumns(frame, columns, prompt) != mrOk || columns.isEmpty())
        return;
    if (!confirmed())
        return;
    const std::vector<int> selection = frame->SelectedRows();
    const int found = deleting ? DelDuplicatedRows(*frame->Core(), columns, selection)
                               : SelectDuplicatedRows(*frame->Core(), columns, selection);
    MessageDlgFa(QString::number(found) + QString::fromUtf8(DuplicatesFoundSuffix), mtInformation, mbOKOnly);
}

} // namespace

void ConnectFrameCommands(TframeTable* frame)
{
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

void CopyToClipBoard(TframeTable* frame)
{
    const std::vector<int> rows = frame->SelectedRows();
    const std::vector<int> columns = frame->SelectedColumns();
    if (rows.empty() || columns.empty())
        return;
    setClipboardText(CopyCellsText(*frame->Core(), rows, columns));
}

void meCutClick(TframeTable* frame)
{
    CopyToClipBoard(frame);
    ClearSelectedCells(frame);
}

void mePastClick(TframeTable* frame)
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QString text = clipboard ? clipboard->text() : QString();
    if (text.isEmpty())
        return;
    PasteText(*frame->Core(), text, frame->FocusedRow(), frame->FocusedColumn());
}

void ClearSelectedCells(TframeTable* frame)
{
    const std::vector<int> rows = frame->SelectedRows();
    const std::vector<int> columns = frame->SelectedColumns();
    if (rows.empty() || columns.empty())
        return;
    ClearCells(*frame->Core(), rows, columns);
}

void mnCopyCheckedRowsClick(TframeTable* frame)
{
    setClipboardText(CopyCheckedRowsText(*frame->Core()));
}

void mnCutCheckedRowsClick(TframeTable* frame)
{
    mnCopyCheckedRowsClick(frame);
    mnDeleteCheckedRowsClick(frame);
}

void mnDeleteCheckedRowsClick(TframeTable* frame)
{
    DeleteCheckedRows(*frame->Core());
}

void SelectDuplicatedRows(TframeTable* frame)
{
    duplicates(frame, false);
}

void DelDuplicatedRows(TframeTable* frame)
{
    duplicates(frame, true);
}

void NewColumnCommand(TframeTable* frame)
{
    if (frame)
        NewColumn(*frame->Core());
}

void RenameCol(TframeTable* frame)
{
    if (!frame)
        return;
    const QString field = focusedFieldName(frame);
    if (field.isEmpty())
        return;
    RenameCol(*frame->Core(), field, [frame](const QString& current) { return InputString(QString(), current, frame); });
}

bool DelCol(TframeTable* frame, const QString& ColName, bool Confirm)
{
    if (!frame)
        return false;
    const QString field = ColName.isEmpty() ? focusedFieldName(frame) : ColName;
    if (field.isEmpty())
        return false;
    return DelCol(*frame->Core(), field, Confirm ? std::function<bool()>(&confirmed) : std::function<bool()>());
}
