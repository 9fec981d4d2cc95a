#include "tables/ui/untTable.h"

#include "shell/MessageDlgFa.h"
#include "tables/core/TableTexts.h"
#include "tables/ui/TableGridModel.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <set>

TframeTable::TframeTable(QWidget* parent)
    : QWidget(parent), FCore(new TableCore(this)), FModel(new TableGridModel(FCore, this)),
      FTableView(new GridView(this)), FHeader(new FilterHeader(FTableView)), FDelegate(new GridDelegate(FCore, this)),
      FNavigator(new GridNavigator(this))
{
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FTableView, 1);
    layout->addWidget(FNavigator);

    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(12);
    FTableView->setFont(font);
    FTableView->setHorizontalHeader(FHeader);
    FTableView->setModel(FModel);
    FTableView->setItemDelegate(FDelegate);
    FTableView->EmptyText = TxtEmptyGrid;
    FTableView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FTableView->setSelectionBehavior(QAbstractItemView::SelectItems);
    FTableView->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                                | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    FTableView->setTabKeyNavigation(true);
    FTableView->setWordWrap(false);
    FTableView->setTextElideMode(Qt::ElideRight);
    FTableView->setContextMenuPolicy(Qt::CustomContextMenu);
    FTableView->verticalHeader()->setDefaultSectionSize(25);
    FTableView->verticalHeader()->setMinimumSectionSize(16);
    FTableView->verticalHeader()->setFixedWidth(40);
    FTableView->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    FTableView->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    FHeader->setMinimumHeight(25);
    FHeader->setDefaultSectionSize(100);
    FHeader->setSectionsMovable(true);
    FHeader->setSortIndicatorShown(false);
    FHeader->setTextElideMode(Qt::ElideRight);
    FHeader->setContextMenuPolicy(Qt::CustomContextMenu);
    FHeader->Filterable = [this](int section) {
        return section > 0 && section < FCore->ColumnCount() && FCore->Columns()[std::size_t(section)].Kind != ColumnKind::AutoInc
               && !FCore->Columns()[std::size_t(section)].IsTick();
    };
    FHeader->Filtered = [this](int section) {
        return section >= 0 && section < FCore->ColumnCount() && FCore->View().HasFilter(FCore->Columns()[std::size_t(section)].FieldName);
    };

    GridRefreshTimer = new QTimer(this);
    GridRefreshTimer->setSingleShot(true);
    GridRefreshTimer->setInterval(100);
    connect(GridRefreshTimer, &QTimer::timeout, this, [this] { FTableView->viewport()->update(); });
    connect(FCore, &TableCore::FormulaRefreshRequested, GridRefreshTimer, qOverload<>(&QTimer::start));
    connect(FCore, &TableCore::CaptionChanged, this, &TframeTable::CaptionChanged);
    connect(FModel, &TableGridModel::EditValueChanged, FCore, &TableCore::TableViewEditValueChanged);
    connect(FDelegate, &GridDelegate::EditorCreated, FTableView, &GridView::SetActiveEditor);

    connect(FModel, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        const int row = FocusedRow();
        FSavedRecord = row >= 0 ? FCore->View().RecordAt(row) : NoRecord;
        FSavedColumn = FocusedColumn();
    });
    connect(FModel, &QAbstractItemModel::modelReset, this, [this] {
        ApplyColumns();
        if (FSavedRecord != NoRecord) {
            const int row = FCore->View().RowOf(FSavedRecord);
            if (row >= 0)
                FTableView->selectionModel()->setCurrentIndex(FModel->index(row, std::max(FSavedColumn, 1)),
                                                              QItemSelectionModel::NoUpdate);
        }
        UpdateNavigator();
    });
    connect(FModel, &QAbstractItemModel::rowsInserted, this, &TframeTable::UpdateNavigator);
    connect(FModel, &QAbstractItemModel::rowsRemoved, this, &TframeTable::UpdateNavigator);
    connect(FTableView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                if (current.isValid() && current.column() == 0 && FModel->columnCount() > 1
                    && !(FModel->flags(current) & Qt::ItemIsSelectable)) {
                    // The tick column is never focused.
                    QTimer::singleShot(0, this, [this, row = current.row()] { FocusCell(row, 1); });
                    return;
                }
                if (current.isValid()) {
                    const RecordId record = FCore->View().RecordAt(current.row());
                    if (record != NoRecord && record != GetDataTable()->CurrentId())
                        GetDataTable()->GotoRecord(record);
                }
                UpdateNavigator();
            });

    connect(FHeader, &QHeaderView::sectionClicked, this, [this](int section) {
        if (section <= 0 || section >= FCore->ColumnCount() || FCore->Columns()[std::size_t(section)].IsTick())
            return;
        if (GetDataTable()->Editing())
            GetDataTable()->Post();
        const QString field = FCore->Columns()[std::size_t(section)].FieldName;
        ViewOrder& view = FCore->View();
        if (QApplication::keyboardModifiers() & Qt::ControlModifier) {
            view.ClearSort();
            FHeader->setSortIndicatorShown(false);
            return;
        }
        const Qt::SortOrder order = view.SortField().compare(field, Qt::CaseInsensitive) == 0 && view.SortOrder() == Qt::AscendingOrder
                                        ? Qt::DescendingOrder : Qt::AscendingOrder;
        view.SetSort(field, order);
        FHeader->setSortIndicatorShown(true);
        FHeader->setSortIndicator(section, order);
    });
    connect(FHeader, &FilterHeader::FilterButtonClicked, this, &TframeTable::ShowFilterPopup);
    connect(FHeader, &QHeaderView::sectionMoved, this, [this](int, int oldVisual, int newVisual) {
        if (FApplyingColumns)
            return;
        FApplyingColumns = true;
        FHeader->moveSection(newVisual, oldVisual);   // the model's column order is the grid order
        FApplyingColumns = false;
        QTimer::singleShot(0, this, [this, oldVisual, newVisual] { TableViewColumnPosChanged(oldVisual, newVisual); });
    });
    connect(FHeader, &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (!FApplyingColumns)
            FCore->SetColumnWidth(section, size);
    });
    connect(FHeader, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // Quick customisation: show or hide columns (never the tick column).
        QMenu menu(this);
        for (int i = 0; i < FCore->ColumnCount(); ++i) {
            const GridColumn& c = FCore->Columns()[std::size_t(i)];
            if (c.IsTick())
                continue;
            QAction* a = menu.addAction(c.Caption);
            a->setCheckable(true);
            a->setChecked(c.Visible);
            connect(a, &QAction::toggled, this, [this, i](bool on) { FCore->SetColumnVisible(i, on); });
        }
        menu.exec(FHeader->mapToGlobal(pos));
    });
    connect(FTableView->verticalHeader(), &QHeaderView::sectionPressed, this,
            [this](int row) { TableViewIndicatorClick(row, QApplication::keyboardModifiers()); });
    connect(FTableView, &GridView::TickCellClicked, this, &TframeTable::TableViewTickClick);
    connect(FTableView, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu->popup(FTableView->viewport()->mapToGlobal(pos)); });
    connect(FNavigator, &GridNavigator::Clicked, this, &TframeTable::NavigatorClicked);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (old && (old == this || isAncestorOf(old)) && (!now || !(now == this || isAncestorOf(now))))
            GridExit();
    });

    BuildMenu();
    BuildSearchPanel();
    qApp->installEventFilter(this);
}

TframeTable::~TframeTable()
{
    qApp->removeEventFilter(this);
}

void TframeTable::SetProgressBar(QProgressBar* bar)
{
    FProgressBar = bar;
    FProgressSink.SetBar(bar);
    FCore->Progress().SetSink(bar ? &FProgressSink : nullptr);
}

void TframeTable::BuildMenu()
{
    PopupMenu = new QMenu(this);
    auto item = [this](QMenu* menu, const QString& caption, const QKeySequence& shortcut = {}) {
        QAction* a = menu->addAction(caption);
        a->setToolTip(caption);
        a->setStatusTip(caption);
        if (!shortcut.isEmpty()) {
            a->setShortcut(shortcut);
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            FTableView->addAction(a);
        }
        return a;
    };
    mnTicks = PopupMenu->addMenu(TxtMnTicks);
    mnTicks->setToolTipsVisible(true);
    PopupMenu->setToolTipsVisible(true);
    CheckTicks = item(mnTicks, TxtCheckTicks);
    UnCheckTicks = item(mnTicks, TxtUnCheckTicks);
    InvertTicks = item(mnTicks, TxtInvertTicks);
    mnTicks->addSeparator();
    mnCopyCheckedRows = item(mnTicks, TxtCopyCheckedRows);
    mnCutCheckedRows = item(mnTicks, TxtCutCheckedRows);
    mnDeleteCheckedRows = item(mnTicks, TxtDeleteCheckedRows);
    PopupMenu->addSeparator();
    meCut = item(PopupMenu, TxtCut, QKeySequence(Qt::CTRL | Qt::Key_X));
    meCopy = item(PopupMenu, TxtCopy, QKeySequence(Qt::CTRL | Qt::Key_C));
    mePast = item(PopupMenu, TxtPaste, QKeySequence(Qt::CTRL | Qt::Key_V));
    meDelRow = item(PopupMenu, TxtDelRow, QKeySequence(Qt::Key_Delete));
    meClear = item(PopupMenu, TxtClear);
    PopupMenu->addSeparator();
    meSelRow = item(PopupMenu, TxtSelRow);
    meSelCol = item(PopupMenu, TxtSelCol);
    meSelAll = item(PopupMenu, TxtCheckTicks, QKeySequence(Qt::CTRL | Qt::Key_A));
    PopupMenu->addSeparator();
    Search = item(PopupMenu, TxtSearch, QKeySequence(Qt::CTRL | Qt::Key_F));

    connect(CheckTicks, &QAction::triggered, this, &TframeTable::CheckTicksClick);
    connect(UnCheckTicks, &QAction::triggered, this, &TframeTable::UnCheckTicksClick);
    connect(InvertTicks, &QAction::triggered, this, &TframeTable::InvertTicksClick);
    connect(meDelRow, &QAction::triggered, this, &TframeTable::meDelRowClick);
    connect(meSelRow, &QAction::triggered, this, &TframeTable::meSelRowClick);
    connect(meSelCol, &QAction::triggered, this, &TframeTable::meSelColClick);
    connect(meSelAll, &QAction::triggered, this, &TframeTable::meSelAllClick);
    connect(Search, &QAction::triggered, this, &TframeTable::SearchClick);
}

void TframeTable::BuildSearchPanel()
{
    gbSearch = new QGroupBox(QStringLiteral("                ") + TxtSearchPanel, this);
    gbSearch->setVisible(false);
    gbSearch->setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(gbSearch);
    layout->setContentsMargins(6, 4, 6, 6);
    edtSearch = new QLineEdit(gbSearch);
    edtSearch->setLayoutDirection(Qt::RightToLeft);
    edtSearch->setAutoFillBackground(true);
    auto button = [this](const QString& glyph, const QString& hint) {
        auto* b = new QToolButton(gbSearch);
        b->setText(glyph);
        b->setToolTip(hint);
        b->setFixedSize(24, 22);
        return b;
    };
    btnSearchNext = button(QStringLiteral("▼"), TxtSearchNext);
    btnSearchBack = button(QStringLiteral("▲"), TxtSearchBack);
    btnSearchClose = button(QStringLiteral("✕"), TxtSearchClose);
    layout->addWidget(edtSearch, 1);
    layout->addWidget(btnSearchNext);
    layout->addWidget(btnSearchBack);
    layout->addWidget(btnSearchClose);
    gbSearch->resize(320, 62);
    connect(btnSearchNext, &QToolButton::clicked, this, &TframeTable::btnSearchNextClick);
    connect(btnSearchBack, &QToolButton::clicked, this, &TframeTable::btnSearchBackClick);
    connect(btnSearchClose, &QToolButton::clicked, this, &TframeTable::btnSearchCloseClick);
    connect(edtSearch, &QLineEdit::textChanged, this, &TframeTable::edtSearchChange);
    edtSearch->installEventFilter(this);
}

void TframeTable::PlaceSearchPanel()
{
    // Anchored to the frame's top right corner.
    gbSearch->move(width() - gbSearch->width() - 24, 2);
    gbSearch->raise();
}

void TframeTable::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    PlaceSearchPanel();
}

void TframeTable::ApplyColumns()
{
    FApplyingColumns = true;
    for (int i = 0; i < FCore->ColumnCount() && i < FModel->columnCount(); ++i) {
        const GridColumn& c = FCore->Columns()[std::size_t(i)];
        FTableView->setColumnHidden(i, !c.Visible);
        FHeader->setSectionResizeMode(i, c.IsTick() ? QHeaderView::Fixed : QHeaderView::Interactive);
        FHeader->resizeSection(i, c.Width);
    }
    // Sort indicator follows the view's sort column.
    const int sorted = FCore->View().SortField().isEmpty() ? -1 : FCore->ColumnIndex(FCore->View().SortField());
    FHeader->setSortIndicatorShown(sorted >= 0);
    if (sorted >= 0)
        FHeader->setSortIndicator(sorted, FCore->View().SortOrder());
    FApplyingColumns = false;
}

void TframeTable::InitTable(bool vAddNewCol)
{
    FCore->InitTable(vAddNewCol);
    ApplyColumns();
    GridRefreshTimer->start();
}

QString TframeTable::AddNewCol(const QString& ColName, const QString& Title, ColumnKind FieldType, bool CanChangeColName)
{
    return FCore->AddNewCol(ColName, Title, FieldType, CanChangeColName);
}

int TframeTable::FocusedRow() const
{
    const QModelIndex current = FTableView->currentIndex();
    return current.isValid() ? current.row() : -1;
}

int TframeTable::FocusedColumn() const
{
    const QModelIndex current = FTableView->currentIndex();
    return current.isValid() ? current.column() : -1;
}

std::vector<int> TframeTable::SelectedRows() const
{
    std::set<int> rows;
    for (const QItemSelectionRange& range : FTableView->selectionModel()->selection())
        for (int r = range.top(); r <= range.bottom(); ++r)
            rows.insert(r);
    return {rows.begin(), rows.end()};
}

std::vector<int> TframeTable::SelectedColumns() const
{
    std::set<int> columns;
    for (const QItemSelectionRange& range : FTableView->selectionModel()->selection())
        for (int c = range.left(); c <= range.right(); ++c)
            if (!FTableView->isColumnHidden(c))
                columns.insert(c);
    return {columns.begin(), columns.end()};
}

void TframeTable::FocusCell(int row, int column)
{
    const QModelIndex index = FModel->index(row, column);
    if (!index.isValid())
        return;
    FTableView->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    FTableView->scrollTo(index);
}

void TframeTable::SelectCells(int firstRow, int lastRow, int firstColumn, int lastColumn)
{
    const QModelIndex topLeft = FModel->index(firstRow, firstColumn);
    const QModelIndex bottomRight = FModel->index(lastRow, lastColumn);
    if (!topLeft.isValid() || !bottomRight.isValid())
        return;
    FTableView->selectionModel()->select(QItemSelection(topLeft, bottomRight), QItemSelectionModel::ClearAndSelect);
}

void TframeTable::meSelRowClick()
{
    const int row = FocusedRow();
    if (row < 0 || FModel->columnCount() < 2)
        return;
    SelectCells(row, row, 1, FModel->columnCount() - 1);
}

void TframeTable::meSelAllClick()
{
    if (FModel->rowCount() == 0 || FModel->columnCount() < 2)
        return;
    SelectCells(0, FModel->rowCount() - 1, 1, FModel->columnCount() - 1);
}

void TframeTable::meSelColClick()
{
    const int column = FocusedColumn();
    if (column < 0 || FModel->rowCount() == 0)
        return;
    SelectCells(0, FModel->rowCount() - 1, column, column);
}

void TframeTable::meDelRowClick()
{
    std::vector<int> rows = SelectedRows();
    if (rows.empty() && FocusedRow() >= 0)
        rows.push_back(FocusedRow());
    if (rows.empty())
        return;
    if (MessageDlgFa(TxtAreYouSure, mtInformation, mbYesNo, this) != mrYes)
        return;
    std::vector<RecordId> ids;
    ids.reserve(rows.size());
    for (int row : rows)
        ids.push_back(FCore->View().RecordAt(row));
    GetDataTable()->DeleteRecords(ids);
}

void TframeTable::TableViewIndicatorClick(int row, Qt::KeyboardModifiers modifiers)
{
    if (FModel->columnCount() < 2)
        return;
    if (modifiers & Qt::ShiftModifier) {
        const std::vector<int> rows = SelectedRows();
        const int first = rows.empty() ? row : std::min(rows.front(), row);
        const int last = rows.empty() ? row : std::max(rows.back(), row);
        SelectCells(first, last, 1, FModel->columnCount() - 1);
        return;
    }
    FTableView->selectionModel()->setCurrentIndex(FModel->index(row, std::max(FocusedColumn(), 1)), QItemSelectionModel::NoUpdate);
    meSelRowClick();
}

void TframeTable::TableViewTickClick(int row)
{
    const RecordId record = FCore->View().RecordAt(row);
    if (record != NoRecord)
        FCore->ToggleTick(record);
}

void TframeTable::TableViewColumnPosChanged(int from, int to)
{
    FCore->MoveColumn(from, to);
}

void TframeTable::GridExit()
{
    if (GetDataTable()->Editing())
        GetDataTable()->Post();
}

bool TframeTable::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel) {
        // Scrolling never drags an open cell editor along.
        if (FTableView->IsEditing())
            FTableView->CloseActiveEditor();
        return false;
    }
    if (watched == edtSearch && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            btnSearchNext->click();
            return true;
        }
        if (key == Qt::Key_Escape) {
            btnSearchClose->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ----------------------------------------------------------------------------------------- search

void TframeTable::PaintSearchEdit(bool found)
{
    QPalette p = edtSearch->palette();
    p.setColor(QPalette::Base, found ? Qt::white : QColor(0xff, 0x60, 0x60));
    edtSearch->setPalette(p);
}

void TframeTable::SearchClick()
{
    edtSearch->clear();
    PaintSearchEdit(true);
    PlaceSearchPanel();
    gbSearch->show();
    edtSearch->setFocus();
}

bool TframeTable::SearchText(const QString& AText, TSearchDirection Direction)
{
    const int column = FocusedColumn();
    int field = -1;
    const bool found = FCore->SearchText(AText, Direction, &field);
    const int row = FCore->View().RowOf(GetDataTable()->CurrentId());
    if (found) {
        const int gridColumn = FCore->ColumnIndex(GetDataTable()->Field(field)->FieldName());
        if (row >= 0)
            FocusCell(row, gridColumn >= 0 ? gridColumn : std::max(column, 1));
        return true;
    }
    if (row >= 0 && column >= 0)
        FocusCell(row, column);
    return false;
}

void TframeTable::btnSearchNextClick()
{
    PaintSearchEdit(SearchText(edtSearch->text(), SDown));
}

void TframeTable::btnSearchBackClick()
{
    PaintSearchEdit(SearchText(edtSearch->text(), SUp));
}

void TframeTable::btnSearchCloseClick()
{
    gbSearch->hide();
    FTableView->setFocus();
}

void TframeTable::edtSearchChange()
{
    PaintSearchEdit(true);
}

// -------------------------------------------------------------------------------------- navigator

void TframeTable::UpdateNavigator()
{
    FNavigator->SetInfo(FocusedRow() + 1, FModel->rowCount());
}

void TframeTable::NavigatorClicked(int button)
{
    DataTable* data = GetDataTable();
    const int rows = FModel->rowCount();
    const int row = FocusedRow();
    const int column = std::max(FocusedColumn(), 1);
    const int page = std::max(1, FTableView->viewport()->height() / std::max(1, FTableView->verticalHeader()->defaultSectionSize()));
    auto go = [&](int target) {
        if (rows > 0)
            FocusCell(std::clamp(target, 0, rows - 1), column);
    };
    switch (button) {
    case GridNavigator::nbFirst: go(0); break;
    case GridNavigator::nbPriorPage: go(row - page); break;
    case GridNavigator::nbPrior: go(row - 1); break;
    case GridNavigator::nbNext: go(row + 1); break;
    case GridNavigator::nbNextPage: go(row + page); break;
    case GridNavigator::nbLast: go(rows - 1); break;
    case GridNavigator::nbInsert:
    case GridNavigator::nbAppend: {
        if (button == GridNavigator::nbInsert && !data->IsEmpty())
            data->Insert();
        else
            data->Append();
        data->Post();
        const int newRow = FCore->View().RowOf(data->CurrentId());
        if (newRow >= 0)
            FocusCell(newRow, column);
        break;
    }
    case GridNavigator::nbDelete: meDelRowClick(); break;
    case GridNavigator::nbEdit:
        if (FTableView->currentIndex().isValid())
            FTableView->edit(FTableView->currentIndex());
        break;
    case GridNavigator::nbPost:
        FTableView->CloseActiveEditor();
        data->Post();
        break;
    case GridNavigator::nbCancel: data->Cancel(); break;
    case GridNavigator::nbRefresh: FCore->View().Refresh(); break;
    case GridNavigator::nbSaveBookmark:
        if (row >= 0)
            FBookmark = FCore->View().RecordAt(row);
        break;
    case GridNavigator::nbGotoBookmark:
        if (FBookmark != NoRecord && FCore->View().RowOf(FBookmark) >= 0)
            FocusCell(FCore->View().RowOf(FBookmark), column);
        break;
    case GridNavigator::nbFilter:
        if (FHeader->Filterable(FocusedColumn()))
            ShowFilterPopup(FocusedColumn());
        break;
    default: break;
    }
}

void TframeTable::ShowFilterPopup(int column)
{
    if (column < 0 || column >= FCore->ColumnCount())
        return;
    if (GetDataTable()->Editing())
        GetDataTable()->Post();
    const QString field = FCore->Columns()[std::size_t(column)].FieldName;
    const QHash<QString, QSet<QString>> filters = FCore->View().Filters();
    const auto current = filters.constFind(field.toLower());
    auto* popup = new FilterPopup(FCore->View().DistinctValues(field), current == filters.cend() ? nullptr : &current.value(), this);
    connect(popup, &FilterPopup::Applied, this, [this, field](const QSet<QString>& allowed, bool clear) {
        if (clear)
            FCore->View().ClearFilter(field);
        else
            FCore->View().SetFilter(field, allowed);
        FHeader->viewport()->update();
    });
    const QRect r = FHeader->FilterButtonRect(column);
    popup->move(FHeader->mapToGlobal(QPoint(r.left(), FHeader->height())));
    popup->show();
}
