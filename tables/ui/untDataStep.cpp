#include "tables/ui/untDataStep.h"

#include "foundation/FreedMemory.h"
#include "shell/MessageDlgFa.h"
#include "tables/core/DataTable.h"
#include "tables/core/ImportTable.h"
#include "tables/core/NumberCleanup.h"
#include "tables/ui/ExportWizard.h"
#include "tables/ui/ImportWizard.h"
#include "tables/ui/TableCommands.h"
#include "tables/ui/untSelCol.h"
#include "tables/ui/untTable.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace DataStepTexts;

namespace {

// A tab of the workspace: holds exactly one table frame, which fills it.
class TableSheet final : public QWidget
{
public:
    // The layout is created here because CreateTableFrame adds the frame through sheet->layout()
    // and needs it to exist.
    explicit TableSheet(QWidget* parent) : QWidget(parent)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }
};

}   // namespace

TfrmDataStep::TfrmDataStep(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmDataStep"));
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    BarRow1 = new QToolBar(this);
    BarRow2 = new QToolBar(this);
    for (QToolBar* bar : {BarRow1, BarRow2}) {
        bar->setMovable(false);
        bar->setFloatable(false);
        bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
        bar->setContextMenuPolicy(Qt::PreventContextMenu);
        layout->addWidget(bar);
    }
    buildToolbars();

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    PageControl->setMovable(true);
    PageControl->setTabsClosable(true);
    PageControl->setDocumentMode(true);
    PageControl->tabBar()->setUsesScrollButtons(true);
    btnAllTabs = new QToolButton(PageControl);
    btnAllTabs->setObjectName(QStringLiteral("btnAllTabs"));
    btnAllTabs->setArrowType(Qt::DownArrow);
    btnAllTabs->setPopupMode(QToolButton::InstantPopup);
    btnAllTabs->setAutoRaise(true);
    FAllTabsMenu = new QMenu(btnAllTabs);
    btnAllTabs->setMenu(FAllTabsMenu);
    connect(FAllTabsMenu, &QMenu::aboutToShow, this, &TfrmDataStep::fillAllTabsMenu);
    PageControl->setCornerWidget(btnAllTabs, Qt::TopLeftCorner);
    connect(PageControl, &QTabWidget::tabCloseRequested, this, &TfrmDataStep::tabCloseRequested);
    connect(PageControl, &QTabWidget::currentChanged, this, [this] {
        // The table left behind keeps what was being typed in it.
        if (FShownSheet)
            if (auto* left = FShownSheet->findChild<TframeTable*>(QString(), Qt::FindDirectChildrenOnly))
                left->postPendingEdit();
        FShownSheet = ActiveTableSheet();
        emit activeTableChanged();
    });
    layout->addWidget(PageControl, 1);

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(4, 2, 4, 2);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    ProgressBar->setTextVisible(false);
    ProgressBar->setFixedWidth(220);
    ProgressBar->setMaximumHeight(14);
    // In a right-to-left window the end of the row is the bottom left.
    bottom->addStretch(1);
    bottom->addWidget(ProgressBar);
    layout->addLayout(bottom);
}

TfrmDataStep::~TfrmDataStep() = default;

QAction* TfrmDataStep::addButton(QToolBar* bar, const QString& caption)
{
    QAction* action = bar->addAction(caption);
    action->setToolTip(caption);
    // Connected before the command itself, so the cell being typed is posted first.
    connect(action, &QAction::triggered, this, &TfrmDataStep::postPendingEdits);
    return action;
}

// The menu belongs to its button and the button to the bar, so nothing has to be freed by hand.
// Items are added later through addItem, which relies on the menu set here.
QToolButton* TfrmDataStep::addMenu(QToolBar* bar, const QString& caption)
{
    auto* button = new QToolButton(bar);
    button->setText(caption);
    button->setToolTip(caption);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setMenu(new QMenu(button));
    // A menu is a window of its own, and Qt does not pass the layout direction on to child
    // windows, so it is set again.
    button->menu()->setLayoutDirection(Qt::RightToLeft);
    bar->addWidget(button);
    return button;
}

QAction* TfrmDataStep::addItem(QToolButton* menu, const QString& caption)
{
    QAction* action = menu->menu()->addAction(caption);
    action->setToolTip(caption);
    connect(action, &QAction::triggered, this, &TfrmDataStep::postPendingEdits);
    return action;
}

// Items reach the active table in one of three ways: the workspace's own handlers, runOnActive for
// free functions that take a frame, and triggerFrameAction for actions the frame already owns. The
// first bar and the add-column item use handlers.
void TfrmDataStep::buildToolbars()
{
    dxBarButton1 = addButton(BarRow1, TxtNewTable);
    dxBarButton2 = addButton(BarRow1, TxtOpenFromFile);
    BarRow1->addSeparator();
    dxBarButton3 = addButton(BarRow1, TxtSaveTable);
    dxBarButton4 = addButton(BarRow1, TxtSaveAs);
    dxBarButton5 = addButton(BarRow1, TxtCloseTable);
    connect(dxBarButton1, &QAction::triggered, this, &TfrmDataStep::newTableClick);
    connect(dxBarButton2, &QAction::triggered, this, &TfrmDataStep::openTableClick);
    connect(dxBarButton3, &QAction::triggered, this, &TfrmDataStep::saveTableClick);
    connect(dxBarButton4, &QAction::triggered, this, &TfrmDataStep::saveTableAsClick);
    connect(dxBarButton5, &QAction::triggered, this, &TfrmDataStep::closeTableClick);

    mnTicks = addMenu(BarRow2, TxtMenuTicks);
    dxBarButton6 = addItem(mnTicks, TxtCheckAll);
    dxBarButton7 = addItem(mnTicks, TxtUncheckAll);
    dxBarButton8 = addItem(mnTicks, TxtInvert);
    mnTicks->menu()->addSeparator();
    dxBarButton9 = addItem(mnTicks, TxtCopyChecked);
    dxBarButton10 = addItem(mnTicks, TxtCutChecked);
    dxBarButton11 = addItem(mnTicks, TxtDeleteChecked);
    // The tick items run the frame's own menu commands, so they behave like its pop-up menu.
    connect(dxBarButton6, &QAction::triggered, this, [this] { triggerFrameAction(&TframeTable::CheckTicks); });
    connect(dxBarButton7, &QAction::triggered, this, [this] { triggerFrameAction(&TframeTable::UnCheckTicks); });
    connect(dxBarButton8, &QAction::triggered, this, [this] { triggerFrameAction(&TframeTable::InvertTicks); });
    connect(dxBarButton9, &QAction::triggered, this, [this] { triggerFrameAction(&TframeTable::mnCopyCheckedRows); });
    connect(dxBarButton10, &QAction::triggered, this, [this] { triggerFrameAction(&TframeTable::mnCutCheckedRows); });
    connect(dxBarButton11, &QAction::triggered, this,
            [this] { triggerFrameAction(&TframeTable::mnDeleteCheckedRows); });

    mnColumns = addMenu(BarRow2, TxtMenuColumns);
    dxBarButton12 = addItem(mnColumns, TxtAddColumn);
    mnColumns->menu()->addSeparator();
    dxBarButton14 = addItem(mnColumns, TxtRenameColumn);
    dxBarButton15 = addItem(mnColumns, TxtDeleteColumn);
    connect(dxBarButton12, &QAction::triggered, this, &TfrmDataStep::addColumnClick);
    connect(dxBarButton14, &QAction::triggered, this, [this] { runOnActive(&RenameCol); });
    // DelCol takes more arguments and returns a result, so a lambda fits it to the command type.
    // The empty name selects the focused column and true asks for confirmation.
    connect(dxBarButton15, &QAction::triggered, this,
            [this] { runOnActive([](TframeTable* t) { DelCol(t, QString(), true); }); });
    mnColumns->menu()->addSeparator();
    mnCleanNumbers = addItem(mnColumns, NumberCleanupTexts::menuItem());
    connect(mnCleanNumbers, &QAction::triggered, this, [this] { runOnActive(&cleanNumbersCommand); });

    mnImport = addMenu(BarRow2, TxtMenuImport);
    dxBarButton16 = addItem(mnImport, TxtImportExcel);
    dxBarButton17 = addItem(mnImport, TxtImportOther);
    connect(dxBarButton16, &QAction::triggered, this,
            [this] { runOnActive([](TframeTable* t) { ImportExcel(t, false); }); });
    connect(dxBarButton17, &QAction::triggered, this, [this] { runOnActive(&ImportWizard); });

    mnExport = addMenu(BarRow2, TxtMenuExport);
    dxBarButton18 = addItem(mnExport, TxtExportExcel);
    dxBarButton19 = addItem(mnExport, TxtExportOther);
    connect(dxBarButton18, &QAction::triggered, this, [this] { runOnActive(&ExportExcel); });
    connect(dxBarButton19, &QAction::triggered, this, [this] { runOnActive(&ExportWizard); });

    mnDuplicates = addMenu(BarRow2, TxtMenuDuplicates);
    dxBarButton20 = addItem(mnDuplicates, TxtSelectDuplicates);
    dxBarButton22 = addItem(mnDuplicates, TxtDeleteDuplicates);
    connect(dxBarButton20, &QAction::triggered, this, [this] { runOnActive(&SelectDuplicatedRows); });
    connect(dxBarButton22, &QAction::triggered, this, [this] { runOnActive(&DelDuplicatedRows); });
}

// The parameter is a plain function pointer, so a lambda passed here must capture nothing.
void TfrmDataStep::runOnActive(void (*command)(TframeTable* table))
{
    if (TframeTable* table = ActiveTable())
        command(table);
}

// The argument names a member of the frame class, not one frame's action. It is resolved on the
// active frame at each click, so a single toolbar item serves every tab; a frame whose action is
// not set is skipped.
void TfrmDataStep::triggerFrameAction(QAction* TframeTable::*action)
{
    TframeTable* table = ActiveTable();
    if (table && table->*action)
        (table->*action)->trigger();
}

// ---------------------------------------------------------------------------------- workspace

QWidget* TfrmDataStep::AddTableSheet(const QString& caption)
{
    auto* sheet = new TableSheet(PageControl);
    const int index = PageControl->addTab(sheet, caption);
    // The tab becomes current while it is still empty, so activeTableChanged can be sent before
    // the frame exists and ActiveTable then returns nullptr.
    PageControl->setCurrentIndex(index);
    return sheet;
}

// The sheet must have a layout, as pages from AddTableSheet do. The caption handler looks up the
// sheet at each change instead of storing a tab index, because tabs can be dragged to new
// positions.
TframeTable* TfrmDataStep::CreateTableFrame(QWidget* sheet)
{
    auto* frame = new TframeTable(sheet);
    sheet->layout()->addWidget(frame);
    connectFrameCommands(frame);
    // A changed table shows "* ..." on its own tab.
    connect(frame, &TframeTable::captionChanged, this,
            [this, frame](const QString& caption) { setSheetCaption(sheetOf(frame), caption); });
    return frame;
}

// The frame is placed in its tab and connected before InitTable runs, so a caption change sent
// during initialisation already reaches the tab.
TframeTable* TfrmDataStep::NewTable(bool addFirstCol)
{
    QWidget* sheet = AddTableSheet(TxtNewTable);
    TframeTable* frame = CreateTableFrame(sheet);
    frame->setProgressBar(ProgressBar);
    frame->InitTable(addFirstCol);
    return frame;
}

bool TfrmDataStep::OpenTableFile(const QString& fileName, bool autoOpen)
{
    TframeTable* frame = NewTable(true);
    QPointer<QWidget> sheet = sheetOf(frame);
    const int result = LoadTableDialog(this, frame->getDataTable(), frame->getSettingTable(), frame->core(), autoOpen,
                                       fileName);
    if (result == 1)
        return true;
    delete frame;
    // The tab opened for the document: the active one, as the load left it.
    if (QWidget* active = ActiveTableSheet(); active && active == sheet)
        delete active;
    else
        delete sheet.data();
    return false;
}

TframeTable* TfrmDataStep::ActiveTable() const
{
    QWidget* sheet = ActiveTableSheet();
    if (!sheet)
        return nullptr;
    // Only direct children are searched, so a frame must sit immediately under its page to be
    // found.
    return sheet->findChild<TframeTable*>(QString(), Qt::FindDirectChildrenOnly);
}

TableCore* TfrmDataStep::activeTableCore() const
{
    TframeTable* frame = ActiveTable();
    return frame ? frame->core() : nullptr;
}

QWidget* TfrmDataStep::ActiveTableSheet() const
{
    return PageControl->count() > 0 ? PageControl->currentWidget() : nullptr;
}

// The parent counts as a sheet only while it is a page of the tab widget; a frame placed anywhere
// else gives nullptr.
QWidget* TfrmDataStep::sheetOf(const TframeTable* frame) const
{
    if (!frame)
        return nullptr;
    QWidget* sheet = frame->parentWidget();
    return sheet && PageControl->indexOf(sheet) >= 0 ? sheet : nullptr;
}

// Tables are matched by address, so a different DataTable with equal content gives nullptr.
TframeTable* TfrmDataStep::frameOf(const DataTable* dataTable) const
{
    if (!dataTable)
        return nullptr;
    for (TframeTable* frame : Tables())
        if (frame->getDataTable() == dataTable)
            return frame;
    return nullptr;
}

// Pages without a frame are left out, so a position in this list need not equal a tab index.
QList<TframeTable*> TfrmDataStep::Tables() const
{
    QList<TframeTable*> tables;
    for (int i = 0; i < PageControl->count(); ++i)
        if (auto* frame = PageControl->widget(i)->findChild<TframeTable*>(QString(), Qt::FindDirectChildrenOnly))
            tables.append(frame);
    return tables;
}

void TfrmDataStep::setSheetCaption(QWidget* sheet, const QString& caption)
{
    // A null sheet and a sheet that is no longer a page both end as -1 and change nothing, so
    // callers can pass the result of sheetOf unchecked.
    const int index = sheet ? PageControl->indexOf(sheet) : -1;
    if (index >= 0)
        PageControl->setTabText(index, caption);
}

// ----------------------------------------------------------------------------------- commands

void TfrmDataStep::newTableClick()
{
    newTableWithTextColumns({TxtTitleGender, TxtTitleName, TxtTitleFamily, TxtTitleMobile});
}

void TfrmDataStep::newTableWithTextColumns(const QStringList& titles)
{
    // No default column is made, so the titles supply the columns in the order given.
    TframeTable* frame = NewTable(false);
    for (const QString& title : titles)
        frame->AddNewCol(QString(), title, ColumnKind::String, true);
}

void TfrmDataStep::newTableFromSheet(const Sheet& sheet)
{
    TframeTable* frame = NewTable(false);
    DataTable* data = frame->getDataTable();
    // A new table starts with one empty row; the sheet's rows take its place.
    if (!sheet.Rows.empty() && data->RecordCount() == 1) {
        data->First();
        data->Delete();
    }
    importSheetAsNewColumns(*frame->core(), sheet, true);
}

void TfrmDataStep::postPendingEdits()
{
    for (TframeTable* frame : Tables())
        frame->postPendingEdit();
}

int TfrmDataStep::tabCount() const
{
    return PageControl->count();
}

void TfrmDataStep::setActiveTab(int index)
{
    // An index outside the tabs is ignored: with three tabs, 0 to 2 are accepted and 3 or -1 leave
    // the current tab alone.
    if (index >= 0 && index < PageControl->count())
        PageControl->setCurrentIndex(index);
}

bool TfrmDataStep::activeTableUnsaved() const
{
    const TframeTable* frame = ActiveTable();
    // Without an active table the answer is false, so nothing needs to be asked about saving.
    return frame && !frame->DataSaved();
}

int TfrmDataStep::saveActiveTable()
{
    TframeTable* frame = ActiveTable();
    return frame ? saveTable(frame, true, frame->FileName()) : 2;
}

void TfrmDataStep::openTableClick()
{
    // With no name and automatic loading off, the choice of file is left to the load window. The
    // new tab is already open behind it and is removed again on a cancel.
    OpenTableFile(QString(), false);
}

int TfrmDataStep::saveTable(TframeTable* frame, bool autoSave, const QString& fileName)
{
    frame->postPendingEdit();
    return SaveTableDialog(this, frame->getDataTable(), frame->getSettingTable(), frame->core(), autoSave, fileName);
}

void TfrmDataStep::saveTableClick()
{
    TframeTable* frame = ActiveTable();
    if (!frame)
        return;
    // A name of spaces counts as none. A table with a file name is saved to it automatically; one
    // without opens the save window with automatic saving off.
    if (!frame->FileName().trimmed().isEmpty())
        saveTable(frame, true, frame->FileName());
    else
        saveTable(frame, false, QString());
}

void TfrmDataStep::saveTableAsClick()
{
    if (TframeTable* frame = ActiveTable())
        saveTable(frame, false, QString());
}

void TfrmDataStep::addColumnClick()
{
    TframeTable* frame = ActiveTable();
    if (!frame)
        return;
    try {
        frame->AddNewCol(QString(), QString(), ColumnKind::String, true);
    } catch (const TableLimitError& e) {
        MessageDlgFa(e.text(), mtWarning, mbOK, this);
    }
}

// Works on the active tab only, so a caller that means another tab must activate it first. A page
// without a frame is closed without a question.
bool TfrmDataStep::closeActive()
{
    TframeTable* frame = ActiveTable();
    QWidget* sheet = ActiveTableSheet();
    if (!sheet)
        return false;
    if (frame && !frame->DataSaved()) {
        switch (MessageDlgFa(TxtUnsavedQuestion, mtInformation, mbYesNoCancel, this)) {
        case mrYes:
            // Only result 1 lets the closing go on. Cancelling the save window or a failed save
            // therefore keeps the tab and its changes.
            if (saveTable(frame, true, frame->FileName()) != 1)
                return false;
            break;
        case mrNo: break;
        // Cancel, or dismissing the question without an answer, keeps the table open.
        default: return false;
        }
    }
    // The frame is deleted before the page that owns it, to avoid a second delete. Destroying the
    // page also removes its tab. Freed memory is released last, once the table's data is gone.
    delete frame;
    delete sheet;
    releaseFreedMemory();
    return true;
}

void TfrmDataStep::closeTableClick()
{
    // The toolbar command needs a table in the active tab, whereas the tab's own close button also
    // closes a page that has none.
    if (ActiveTable())
        closeActive();
}

bool TfrmDataStep::PageControlCanClose()
{
    return closeActive();
}

void TfrmDataStep::tabCloseRequested(int index)
{
    // The close logic works on the active tab, so the pressed tab becomes active first.
    postPendingEdits();
    PageControl->setCurrentIndex(index);
    PageControlCanClose();
}

void TfrmDataStep::fillAllTabsMenu()
{
    // Clearing deletes the menu's old actions together with their connections, so handlers do not
    // pile up each time it opens.
    FAllTabsMenu->clear();
    for (int i = 0; i < PageControl->count(); ++i) {
        QAction* action = FAllTabsMenu->addAction(PageControl->tabText(i));
        action->setCheckable(true);
        action->setChecked(i == PageControl->currentIndex());
        QWidget* sheet = PageControl->widget(i);
        // The handler keeps the page, not its index, because the tabs can be reordered. The index
        // is looked up when the item is chosen, and a page no longer among the tabs gives -1 and
        // is ignored.
        connect(action, &QAction::triggered, this, [this, sheet] {
            const int at = PageControl->indexOf(sheet);
            if (at >= 0)
                PageControl->setCurrentIndex(at);
        });
    }
}
