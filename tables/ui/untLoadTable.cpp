#include "tables/ui/untLoadTable.h"

#include "shell/MessageDlgFa.h"
#include "shell/Seams.h"
#include "tables/core/DocumentSteps.h"
#include "tables/core/TableDocument.h"
#include "tables/core/TableTexts.h"
#include "tables/ui/untDataStep.h"
#include "tables/ui/untTable.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

using namespace DataStepTexts;

// Creates the child widgets and returns them through the reference parameters, so the caller's
// pointers are valid once this returns. The window owns them all as parent. The timer is only
// configured here; the caller connects it and starts it.
void setUpDocumentWindow(QDialog* window, const QString& caption, const QString& message, QLabel*& label,
                         QProgressBar*& bar, QLineEdit*& fileNameEdit, QTimer*& timer)
{
    window->setWindowTitle(caption);
    // CustomizeWindowHint with only a title hint leaves out the close button, so the title bar
    // offers no way to stop the work halfway.
    window->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    window->setLayoutDirection(Qt::RightToLeft);
    window->setModal(true);
    auto* layout = new QVBoxLayout(window);
    label = new QLabel(message, window);
    label->setObjectName(QStringLiteral("lblMessage"));
    bar = new QProgressBar(window);
    bar->setObjectName(QStringLiteral("ProgressBar"));
    bar->setRange(0, 100);
    bar->setValue(0);
    fileNameEdit = new QLineEdit(window);
    fileNameEdit->setObjectName(QStringLiteral("edtFileName"));
    fileNameEdit->setReadOnly(true);
    fileNameEdit->hide();
    layout->addWidget(label);
    layout->addWidget(bar);
    layout->addWidget(fileNameEdit);
    window->setFixedSize(360, 90);
    timer = new QTimer(window);
    timer->setInterval(100);
    timer->setSingleShot(true);
}

TfrmLoadTable::TfrmLoadTable(TfrmDataStep* workspace, QWidget* parent) : QDialog(parent), FWorkspace(workspace)
{
    setUpDocumentWindow(this, TxtLoadCaption, TxtLoading, lblMessage, ProgressBar, edtFileName, AutoOpen);
    connect(AutoOpen, &QTimer::timeout, this, &TfrmLoadTable::AutoOpenTimer);
}

void TfrmLoadTable::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

// QDialog would treat Escape as reject and end exec() while the document is still being read, so
// the key is swallowed before the base class sees it.
void TfrmLoadTable::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}

void TfrmLoadTable::closeEvent(QCloseEvent* event)
{
    if (!FDone)
        event->ignore();
}

void TfrmLoadTable::FormShow()
{
    edtFileName->setText(vFName);
    // The work is put off by the timer's 100 ms instead of running inside the show event, which
    // gives the window a chance to appear before reading blocks the event loop.
    AutoOpen->start();
}

void TfrmLoadTable::AutoOpenTimer()
{
    AutoOpen->stop();
    // A name alone is not enough: with vAutoOpen false, or with a blank name, the user is asked.
    // Cancelling that choice closes the window with 2.
    if (!vFName.trimmed().isEmpty() && vAutoOpen) {
        Load();
        return;
    }
    const QString picked = getOpenFileNameFa(this, TxtLoadCaption, QString(), TableDocument::DialogFilter);
    if (picked.isEmpty()) {
        finish(2);
        return;
    }
    edtFileName->setText(picked);
    Load();
}

void TfrmLoadTable::Load()
{
    const QString path = edtFileName->text();
    if (const std::optional<UserMessage> missing = checkDocumentLoad(path)) {
        MessageDlgFa(*missing, this);
        finish(2);
        return;
    }
    TfrmDataStep* ws = FWorkspace;
    TframeTable* frame = ws ? ws->frameOf(vDataTable) : nullptr;
    if (ws && !frame)
        frame = ws->ActiveTable();
    // The grid behind this window must not paint while its datasets are being replaced: the
    // progress steps let paint events through.
    struct Freeze
    {
        QWidget* W;
        ~Freeze()
        {
            if (W)
                W->setUpdatesEnabled(true);
        }
    } freeze{frame};
    if (frame)
        frame->setUpdatesEnabled(false);
    const DocumentOutcome loaded = loadDocument(
        path, vDataTable, vSettingTable, [this](int percent) { UnZipperArchiveItemProgress(percent); },
        [&](const DocumentOutcome& opened, const std::optional<GridLayout>& layout) {
            if (!frame)
                return;
            frame->SetFileName(opened.FileName);
            ws->setSheetCaption(ws->sheetOf(frame), opened.Caption);
            frame->InitTable(true);
            if (layout && vGridView)
                applyGridLayout(*vGridView, *layout);
        });
    if (loaded.Message)
        MessageDlgFa(*loaded.Message, this);
    finish(loaded.Done ? 1 : 2);
}

void TfrmLoadTable::UnZipperArchiveItemProgress(int percent)
{
    // Repeated percentages return at once, which spares a repaint and an event round when the
    // reader reports the same value many times.
    if (ProgressBar->value() == percent)
        return;
    ProgressBar->setValue(percent);
    ProgressBar->repaint();
    // Lets the window redraw during the read. Mouse and keyboard events are held back, so the user
    // cannot start another action while the datasets are half filled.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmLoadTable::finish(int result)
{
    // Set before done(), so that closeEvent accepts any close request from here on.
    FDone = true;
    done(result);
}

int LoadTableDialog(TfrmDataStep* workspace, DataTable* dataTable, DataTable* settingTable, TableCore* gridView,
                    bool autoOpen, const QString& fileName)
{
    TfrmLoadTable window(workspace, workspace ? workspace->window() : nullptr);
    window.vDataTable = dataTable;
    window.vSettingTable = settingTable;
    window.vFName = fileName;
    window.vAutoOpen = autoOpen;
    window.vGridView = gridView;
    return window.exec();
}
