#include "tables/ui/untSaveTable.h"

#include "shell/MessageDlgFa.h"
#include "shell/Seams.h"
#include "tables/core/DocumentSteps.h"
#include "tables/core/TableDocument.h"
#include "tables/ui/untDataStep.h"
#include "tables/ui/untLoadTable.h"
#include "tables/ui/untTable.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <QTimer>

using namespace DataStepTexts;

TfrmSaveTable::TfrmSaveTable(TfrmDataStep* workspace, QWidget* parent) : QDialog(parent), FWorkspace(workspace)
{
    setUpDocumentWindow(this, TxtSaveTable, TxtSaving, lblMessage, ProgressBar, edtFileName, AutoSave);
    connect(AutoSave, &QTimer::timeout, this, &TfrmSaveTable::AutoSaveTimer);
}

void TfrmSaveTable::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TfrmSaveTable::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        return;   // the window closes itself when its work is done
    QDialog::keyPressEvent(event);
}

void TfrmSaveTable::closeEvent(QCloseEvent* event)
{
    if (!FDone)
        event->ignore();
}

void TfrmSaveTable::FormShow()
{
    SetFileName(vFName);
    AutoSave->start();
}

void TfrmSaveTable::SetFileName(const QString& fileName)
{
    // A blank name leaves the edit box as it was. If nothing else fills it, Save finds an empty
    // path and reports that.
    if (fileName.trimmed().isEmpty())
        return;
    edtFileName->setText(TableDocument::withExtension(fileName));
}

void TfrmSaveTable::AutoSaveTimer()
{
    AutoSave->stop();
    if (!vFName.trimmed().isEmpty() && vAutoSave) {
        Save();
        return;
    }
    // Save() asks before an existing document is replaced; the dialog does not ask as well.
    const QString picked = getSaveFileNameFa(this, TxtSaveTable, QString(), TableDocument::DialogFilter, QString(),
                                             nullptr, OverwriteQuestion::Caller);
    if (picked.isEmpty()) {
        finish(2);
        return;
    }
    SetFileName(picked);
    Save();
}

void TfrmSaveTable::Save()
{
    const QString path = edtFileName->text().trimmed();
    const DocumentSaveCheck check = checkDocumentSave(path, vAutoSave);
    if (check.Refusal) {
        MessageDlgFa(*check.Refusal, this);
        finish(2);
        return;
    }
    if (check.OverwriteQuestion && MessageDlgFa(*check.OverwriteQuestion, mtInformation, mbYesNo, this) != mrYes) {
        finish(2);
        return;
    }
    std::optional<GridLayout> layout;
    if (vGridView)
        layout = gridLayoutOf(*vGridView);
    // Blank rows the table added at its end itself, never written to, are not the user's.
    const int rows = vGridView && vGridView->getDataTable() == vDataTable ? vGridView->rowsToSave() : -1;
    const DocumentOutcome saved = saveDocument(
        path, vDataTable, vSettingTable, layout, [this](int percent) { ZipperArchiveItemProgress(percent); }, rows,
        vAutoSave);
    if (saved.Message)
        MessageDlgFa(*saved.Message, this);
    if (!saved.Done) {
        finish(2);
        return;
    }

    // The table saved is the one these datasets belong to (the active one when the workspace
    // started the save, which is how it always starts it).
    if (TfrmDataStep* ws = FWorkspace) {
        TframeTable* frame = ws->frameOf(vDataTable);
        if (!frame)
            frame = ws->ActiveTable();
        if (frame) {
            frame->SetFileName(saved.FileName);
            frame->setDataSaved(true);
            ws->setSheetCaption(ws->sheetOf(frame), saved.Caption);
        }
    }
    finish(1);
}

void TfrmSaveTable::ZipperArchiveItemProgress(int percent)
{
    // Same rule as in the load window: an unchanged percentage does nothing, and user input stays
    // queued while paint events are handled.
    if (ProgressBar->value() == percent)
        return;
    ProgressBar->setValue(percent);
    ProgressBar->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmSaveTable::finish(int result)
{
    // closeEvent reads this flag, so it must be true before done() ends the dialog.
    FDone = true;
    done(result);
}

int SaveTableDialog(TfrmDataStep* workspace, DataTable* dataTable, DataTable* settingTable, TableCore* gridView,
                    bool autoSave, const QString& fileName)
{
    TfrmSaveTable window(workspace, workspace ? workspace->window() : nullptr);
    window.vDataTable = dataTable;
    window.vSettingTable = settingTable;
    window.vFName = fileName;
    window.vAutoSave = autoSave;
    window.vGridView = gridView;
    return window.exec();
}
