#include "tables/ui/untDataStep.h"

#include "shell/MessageDlgFa.h"
#include "tables/core/DataTable.h"
#include "tables/ui/ExportWizard.h"
#include "tables/ui/ImportWizard.h"
#include "tables/ui/TableCommands.h"
#include "tables/ui/untSelCol.h"
#include "tables/ui/untTable.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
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
    explicit TableSheet(QWidget* parent) : QWidget(parent)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }
};

} // namespace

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
    BuildToolbars();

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
    connect(FAllTabsMenu, &QMenu::aboutToShow, this, &TfrmDataStep::FillAllTabsMenu);
    PageControl->setCornerWidget(btnAllTabs, Qt::TopLeftCorner);
    connect(PageControl, &QTabWidget::tabCloseRequested, this, &TfrmDataStep::TabCloseRequested);
    connect(PageControl, &QTabWidget::currentChanged, this, &TfrmDataStep::ActiveTableChanged);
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

QAction* TfrmDataStep::AddButton(QToolBar* bar, const QString& caption)
{
    QAction* action = bar->addAction(caption);
    action->setToolTip(caption);
    return action;
}

QToolButton* TfrmDataStep::AddMenu(QToolBar* bar, const QString& caption)
{
    auto* button = new QToolButton(bar);
    button->setText(caption);
    button->setToolTip(caption);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setMenu(new QMenu(button));
    button->menu()->setLayoutDirection(Qt::RightToLeft);
    bar->addWidget(button);
    return button;
}

QAction* TfrmDataStep::AddItem(QToolButton* menu, const QString& caption)
{
    QAction* action = menu->menu()->addAction(caption);
    action->setToolTip(caption);
    return action;
}

void TfrmDataStep::BuildToolbars()
{
    dxBarButton1 = AddButton(BarRow1, TxtNewTable);
    dxBarButton2 = AddButton(BarRow1, TxtOpenFromFile);
    BarRow1->addSeparator();
    dxBarButton3 = AddButton(BarRow1, TxtSaveTable);
    dxBarButton4 = AddButton(BarRow1, TxtSaveAs);
    dxBarButton5 = AddButton(BarRow1, TxtCloseTable);
    connect(dxBarButton1, &QAction::triggered, this, &TfrmDataStep::NewTableClick);
    connect(dxBarButton2, &QAction::triggered, this, &TfrmDataStep::OpenTableClick);
    connect(dxBarButton3, &QAction::triggered, this, &TfrmDataStep::SaveTableClick);
    connect(dxBarButton4, &QAction::triggered, this, &TfrmDataStep::SaveTableAsClick);
    connect(dxBarButton5, &QAction::triggered, this, &TfrmDataStep::CloseTableClick);

    mnTicks = AddMenu(BarRow2, TxtMenuTicks);
    dxBarButton6 = AddItem(mnTicks, TxtCheckAll);
    dxBarButton7 = AddItem(mnTicks, TxtUncheckAll);
    dxBarButton8 = AddItem(mnTicks, TxtInvert);
    mnTicks->menu()->addSeparator();
    dxBarButton9 = AddItem(mnTicks, TxtCopyChecked);
    dxBarButton10 = AddItem(mnTicks, TxtCutChecked);
    dxBarButton11 = AddItem(mnTicks, TxtDeleteChecked);
    // The tick items run the frame's own menu commands, so they behave like its pop-up menu.
    connect(dxBarButton6, &QAction::triggered, this, [this] { TriggerFrameAction(&TframeTable::CheckTicks); });
    connect(dxBarButton7, &QAction::triggered, this, [this] { TriggerFrameAction(&TframeTable::UnCheckTicks); });
    connect(dxBarButton8, &QAction::triggered, this, [this] { TriggerFrameAction(&TframeTable::InvertTicks); });
    connect(dxBarButton9, &QAction::triggered, this, [this] { TriggerFrameAction(&TframeTable::mnCopyCheckedRows); });
    connect(dxBarButton10, &QAction::triggered, this, [this] { TriggerFrameAction(&TframeTable::mnCutCheckedRows); });
    connect(dxBarButton11, &QAction::triggered, this,
            [this] { TriggerFrameAction(&TframeTable::mnDeleteCheckedRows); });

    mnColumns = AddMenu(BarRow2, TxtMenuColumns);
    dxBarButton12 = AddItem(mnColumns, TxtAddColumn);
    mnColumns->menu()->addSeparator();
    dxBarButton14 = AddItem(mnColumns, TxtRenameColumn);
    dxBarButton15 = AddItem(mnColumns, TxtDeleteColumn);
    connect(dxBarButton12, &QAction::triggered, this, &TfrmDataStep::AddColumnClick);
    connect(dxBarButton14, &QAction::triggered, this, [this] { RunOnActive(&RenameCol); });
    connect(dxBarButton15, &QAction::triggered, this,
            [this] { RunOnActive([](TframeTable* t) { DelCol(t, QString(), true); }); });

    mnImport = AddMenu(BarRow2, TxtMenuImport);
    dxBarButton16 = AddItem(mnImport, TxtImportExcel);
    dxBarButton17 = AddItem(mnImport, TxtImportOther);
    connect(dxBarButton16, &QAction::triggered, this,
            [this] { RunOnActive([](TframeTable* t) { ImportExcel(t, false); }); });
    connect(dxBarButton17, &QAction::triggered, this, [this] { RunOnActive(&ImportWizard); });

    mnExport = AddMenu(BarRow2, TxtMenuExport);
    dxBarButton18 = AddItem(mnExport, TxtExportExcel);
    dxBarButton19 = AddItem(mnExport, TxtExportOther);
    connect(dxBarButton18, &QAction::triggered, this, [this] { RunOnActive(&ExportExcel); });
    connect(dxBarButton19, &QAction::triggered, this, [this] { RunOnActive(&ExportWizard); });

    mnDuplicates = AddMenu(BarRow2, TxtMenuDuplicates);
    dxBarButton20 = AddItem(mnDuplicates, TxtSelectDuplicates);
    dxBarButton22 = AddItem(mnDuplicates, TxtDeleteDuplicates);
    connect(dxBarButton20, &QAction::triggered, this, [this] { RunOnActive(&SelectDuplicatedRows); });
    connect(dxBarButton22, &QAction::triggered, this, [this] { RunOnActive(&DelDuplicatedRows); });
}

void TfrmDataStep::RunOnActive(void (*command)(TframeTable* table))
{
    if (TframeTable* table = ActiveTable())
        command(table);
}

void TfrmDataStep::TriggerFrameAction(QAction* TframeTable::*action)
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
    PageControl->setCurrentIndex(index);
    return sheet;
}

TframeTable* TfrmDataStep::CreateTableFrame(QWidget* sheet)
{
    auto* frame = new TframeTable(sheet);
    sheet->layout()->addWidget(frame);
    ConnectFrameCommands(frame);
    // A changed table shows "* ..." on its own tab.
    connect(frame, &TframeTable::CaptionChanged, this,
            [this, frame](const QString& caption) { SetSheetCaption(SheetOf(frame), caption); });
    return frame;
}

TframeTable* TfrmDataStep::NewTable(bool addFirstCol)
{
    QWidget* sheet = AddTableSheet(TxtNewTable);
    TframeTable* frame = CreateTableFrame(sheet);
    frame->SetProgressBar(ProgressBar);
    frame->InitTable(addFirstCol);
    return frame;
}

bool TfrmDataStep::OpenTableFile(const QString& fileName, bool autoOpen)
{
    TframeTable* frame = NewTable(true);
    QPointer<QWidget> sheet = SheetOf(frame);
    const int result = LoadTableDialog(this, frame->GetDataTable(), frame->GetSettingTable(), frame->Core(), autoOpen, fileName);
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
    return sheet->findChild<TframeTable*>(QString(), Qt::FindDirectChildrenOnly);
}

TableCore* TfrmDataStep::activeTableCore() const
{
    TframeTable* frame = ActiveTable();
    return frame ? frame->Core() : nullptr;
}

QWidget* TfrmDataStep::ActiveTableSheet() const
{
    return PageControl->count() > 0 ? PageControl->currentWidget() : nullptr;
}

QWidget* TfrmDataStep::SheetOf(const TframeTable* frame) const
{
    if (!frame)
        return nullptr;
    QWidget* sheet = frame->parentWidget();
    return sheet && PageControl->indexOf(sheet) >= 0 ? sheet : nullptr;
}

TframeTable* TfrmDataStep::FrameOf(const DataTable* dataTable) const
{
    if (!dataTable)
        return nullptr;
    for (TframeTable* frame : Tables())
        if (frame->GetDataTable() == dataTable)
            return frame;
    return nullptr;
}

QList<TframeTable*> TfrmDataStep::Tables() const
{
    QList<TframeTable*> tables;
    for (int i = 0; i < PageControl->count(); ++i)
        if (auto* frame = PageControl->widget(i)->findChild<TframeTable*>(QString(), Qt::FindDirectChildrenOnly))
            tables.append(frame);
    return tables;
}

void TfrmDataStep::SetSheetCaption(QWidget* sheet, const QString& caption)
{
    const int index = sheet ? PageControl->indexOf(sheet) : -1;
    if (index >= 0)
        PageControl->setTabText(index, caption);
}

// ----------------------------------------------------------------------------------- commands

void TfrmDataStep::NewTableClick()
{
    NewTableWithTextColumns({TxtTitleGender, TxtTitleName, TxtTitleFamily, TxtTitleMobile});
}

void TfrmDataStep::NewTableWithTextColumns(const QStringList& titles)
{
    TframeTable* frame = NewTable(false);
    for (const QString& title : titles)
        frame->AddNewCol(QString(), title, ColumnKind::String, true);
}

int TfrmDataStep::TabCount() const
{
    return PageControl->count();
}

void TfrmDataStep::SetActiveTab(int index)
{
    if (index >= 0 && index < PageControl->count())
        PageControl->setCurrentIndex(index);
}

bool TfrmDataStep::ActiveTableUnsaved() const
{
    const TframeTable* frame = ActiveTable();
    return frame && !frame->DataSaved();
}

int TfrmDataStep::SaveActiveTable()
{
    TframeTable* frame = ActiveTable();
    return frame ? SaveTable(frame, true, frame->FileName()) : 2;
}

void TfrmDataStep::OpenTableClick()
{
    OpenTableFile(QString(), false);
}

int TfrmDataStep::SaveTable(TframeTable* frame, bool autoSave, const QString& fileName)
{
    frame->Grid()->CloseActiveEditor();
    if (frame->GetDataTable()->Editing())
        frame->GetDataTable()->Post();
    return SaveTableDialog(this, frame->GetDataTable(), frame->GetSettingTable(), frame->Core(), autoSave, fileName);
}

void TfrmDataStep::SaveTableClick()
{
    TframeTable* frame = ActiveTable();
    if (!frame)
        return;
    if (!frame->FileName().trimmed().isEmpty())
        SaveTable(frame, true, frame->FileName());
    else
        SaveTable(frame, false, QString());
}

void TfrmDataStep::SaveTableAsClick()
{
    if (TframeTable* frame = ActiveTable())
        SaveTable(frame, false, QString());
}

void TfrmDataStep::AddColumnClick()
{
    if (TframeTable* frame = ActiveTable())
        frame->AddNewCol(QString(), QString(), ColumnKind::String, true);
}

bool TfrmDataStep::CloseActive()
{
    TframeTable* frame = ActiveTable();
    QWidget* sheet = ActiveTableSheet();
    if (!sheet)
        return false;
    if (frame && !frame->DataSaved()) {
        switch (MessageDlgFa(TxtUnsavedQuestion, mtInformation, mbYesNoCancel, this)) {
        case mrYes:
            if (SaveTable(frame, true, frame->FileName()) != 1)
                return false;
            break;
        case mrNo: break;
        default: return false;
        }
    }
    delete frame;
    delete sheet;
    return true;
}

void TfrmDataStep::CloseTableClick()
{
    if (ActiveTable())
        CloseActive();
}

bool TfrmDataStep::PageControlCanClose()
{
    return CloseActive();
}

void TfrmDataStep::TabCloseRequested(int index)
{
    // The close logic works on the active tab, so the pressed tab becomes active first.
    PageControl->setCurrentIndex(index);
    PageControlCanClose();
}

void TfrmDataStep::FillAllTabsMenu()
{
    FAllTabsMenu->clear();
    for (int i = 0; i < PageControl->count(); ++i) {
        QAction* action = FAllTabsMenu->addAction(PageControl->tabText(i));
        action->setCheckable(true);
        action->setChecked(i == PageControl->currentIndex());
        QWidget* sheet = PageControl->widget(i);
        connect(action, &QAction::triggered, this, [this, sheet] {
            const int at = PageControl->indexOf(sheet);
            if (at >= 0)
                PageControl->setCurrentIndex(at);
        });
    }
}
