#include "tables/ui/untTable.h"

#include "shell/LongWork.h"
#include "shell/MessageDlgFa.h"
#include "tables/core/TableTexts.h"
#include "tables/ui/TableGridModel.h"
#include "widgets/VisualOrder.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <set>

TframeTable::TframeTable(QWidget* parent)
    : QWidget(parent)
    , FCore(new TableCore(this))
    , FModel(new TableGridModel(FCore, this))
    , FTableView(new GridView(this))
    , FHeader(new FilterHeader(FTableView))
    , FDelegate(new GridDelegate(FCore, this))
    , FNavigator(new GridNavigator(this))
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
        return section > 0 && section < FCore->columnCount()
               && FCore->Columns()[std::size_t(section)].Kind != ColumnKind::AutoInc
               && !FCore->Columns()[std::size_t(section)].isTick();
    };
    FHeader->Filtered = [this](int section) {
        return section >= 0 && section < FCore->columnCount()
               && FCore->view().hasFilter(FCore->Columns()[std::size_t(section)].FieldName);
    };

    GridRefreshTimer = new QTimer(this);
    GridRefreshTimer->setSingleShot(true);
    GridRefreshTimer->setInterval(100);
    connect(GridRefreshTimer, &QTimer::timeout, this, [this] { FTableView->viewport()->update(); });
    connect(FCore, &TableCore::formulaRefreshRequested, GridRefreshTimer, qOverload<>(&QTimer::start));
    connect(FCore, &TableCore::captionChanged, this, &TframeTable::captionChanged);
    connect(FModel, &TableGridModel::editValueChanged, FCore, &TableCore::TableViewEditValueChanged);
    connect(FDelegate, &GridDelegate::editorCreated, FTableView, &GridView::setActiveEditor);

    connect(FModel, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        const int row = focusedRow();
        FSavedRecord = row >= 0 ? FCore->view().recordAt(row) : NoRecord;
        FSavedColumn = focusedColumn();
    });
    connect(FModel, &QAbstractItemModel::modelReset, this, [this] {
        applyColumns();
        if (FSavedRecord != NoRecord) {
            const int row = FCore->view().rowOf(FSavedRecord);
            if (row >= 0)
                FTableView->selectionModel()->setCurrentIndex(FModel->index(row, std::max(FSavedColumn, 1)),
                                                              QItemSelectionModel::NoUpdate);
        }
        updateNavigator();
    });
    connect(FModel, &QAbstractItemModel::rowsInserted, this, &TframeTable::updateNavigator);
    connect(FModel, &QAbstractItemModel::rowsRemoved, this, &TframeTable::updateNavigator);
    connect(FModel, &QAbstractItemModel::rowsInserted, this, &TframeTable::fitRowNumbers);
    connect(FModel, &QAbstractItemModel::rowsRemoved, this, &TframeTable::fitRowNumbers);
    connect(FModel, &QAbstractItemModel::modelReset, this, &TframeTable::fitRowNumbers);
    // While the model answers nothing the grid keeps its last picture instead of an empty one.
    connect(FModel, &TableGridModel::frozenChanged, this,
            [this](bool frozen) { FTableView->setUpdatesEnabled(!frozen); });
    connect(FTableView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                if (current.isValid() && current.column() == 0 && FModel->columnCount() > 1
                    && !(FModel->flags(current) & Qt::ItemIsSelectable)) {
                    // The tick column is never focused.
                    QTimer::singleShot(0, this, [this, row = current.row()] { focusCell(row, 1); });
                    return;
                }
                if (current.isValid()) {
                    const RecordId record = FCore->view().recordAt(current.row());
                    if (record != NoRecord && record != getDataTable()->CurrentId())
                        getDataTable()->GotoRecord(record);
                }
                updateNavigator();
            });

    connect(FHeader, &QHeaderView::sectionClicked, this, [this](int section) {
        if (section <= 0 || section >= FCore->columnCount() || FCore->Columns()[std::size_t(section)].isTick())
            return;
        postPendingEdit();
        const QString field = FCore->Columns()[std::size_t(section)].FieldName;
        ViewOrder& view = FCore->view();
        if (QApplication::keyboardModifiers() & Qt::ControlModifier) {
            view.clearSort();
            FHeader->setSortIndicatorShown(false);
            return;
        }
        const Qt::SortOrder order = view.sortField().compare(field, Qt::CaseInsensitive) == 0
                                            && view.sortOrder() == Qt::AscendingOrder
                                        ? Qt::DescendingOrder
                                        : Qt::AscendingOrder;
        BusyCursor wait;
        view.setSort(field, order);
        FHeader->setSortIndicatorShown(true);
        FHeader->setSortIndicator(section, order);
    });
    connect(FHeader, &FilterHeader::filterButtonClicked, this, &TframeTable::showFilterPopup);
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
            FCore->setColumnWidth(section, size);
    });
    connect(FHeader, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // Quick customisation: show or hide columns (never the tick column).
        QMenu menu(this);
        for (int i = 0; i < FCore->columnCount(); ++i) {
            const GridColumn& c = FCore->Columns()[std::size_t(i)];
            if (c.isTick())
                continue;
            QAction* a = menu.addAction(c.Caption);
            a->setCheckable(true);
            a->setChecked(c.Visible);
            connect(a, &QAction::toggled, this, [this, i](bool on) { FCore->setColumnVisible(i, on); });
        }
        menu.exec(FHeader->mapToGlobal(pos));
    });
    connect(FTableView->verticalHeader(), &QHeaderView::sectionPressed, this,
            [this](int row) { tableViewIndicatorClick(row, QApplication::keyboardModifiers()); });
    connect(FTableView, &GridView::tickCellClicked, this, &TframeTable::tableViewTickClick);
    connect(FTableView, &GridView::appendRowRequested, this, &TframeTable::tableViewAppendRow);
    connect(FTableView, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu->popup(FTableView->viewport()->mapToGlobal(pos)); });
    connect(FNavigator, &GridNavigator::clicked, this, &TframeTable::navigatorClicked);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (old && (old == this || isAncestorOf(old)) && (!now || !(now == this || isAncestorOf(now))))
            GridExit();
    });

    buildMenu();
    buildSearchPanel();
    qApp->installEventFilter(this);
}

TframeTable::~TframeTable()
{
    // Ends the application-wide filter before the members and child widgets go away.
    qApp->removeEventFilter(this);
}

// Passing nullptr detaches the core from progress reporting. The sink gets its bar before the core
// gets the sink.
void TframeTable::setProgressBar(QProgressBar* bar)
{
    FProgressBar = bar;
    FProgressSink.setBar(bar);
    FCore->Progress().setSink(bar ? &FProgressSink : nullptr);
}

void TframeTable::buildMenu()
{
    PopupMenu = new QMenu(this);
    auto item = [this](QMenu* menu, const QString& caption, const QKeySequence& shortcut = {}) {
        QAction* a = menu->addAction(caption);
        // Connected before the command itself, so the cell being typed is posted first.
        connect(a, &QAction::triggered, this, &TframeTable::postPendingEdit);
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

void TframeTable::buildSearchPanel()
{
    // The caption stands in screen order, from the left: blanks, "...", the word.
    gbSearch = new QGroupBox(visualOrderText(QStringLiteral("                ") + TxtSearchPanel), this);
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
    btnSearchLetters = button(TxtSearchLetters, TxtSearchLettersHint);
    btnSearchLetters->setObjectName(QStringLiteral("btnSearchLetters"));
    btnSearchLetters->setCheckable(true);
    btnSearchLetters->setChecked(true);
    btnSearchLetters->setFixedSize(btnSearchLetters->sizeHint().expandedTo(QSize(34, 22)));
    layout->addWidget(edtSearch, 1);
    layout->addWidget(btnSearchLetters);
    layout->addWidget(btnSearchNext);
    layout->addWidget(btnSearchBack);
    layout->addWidget(btnSearchClose);
    gbSearch->setFixedWidth(320);
    // A strip above the grid at the frame's top right corner rather than a box over the grid's
    // first rows, so the row a search scrolls to is never under the panel.
    auto* strip = new QHBoxLayout;
    strip->setContentsMargins(0, 0, 0, 0);
    strip->addWidget(gbSearch);   // right to left: the first item stands at the right
    strip->addStretch(1);
    static_cast<QVBoxLayout*>(QWidget::layout())->insertLayout(0, strip);
    connect(btnSearchNext, &QToolButton::clicked, this, &TframeTable::btnSearchNextClick);
    connect(btnSearchBack, &QToolButton::clicked, this, &TframeTable::btnSearchBackClick);
    connect(btnSearchClose, &QToolButton::clicked, this, &TframeTable::btnSearchCloseClick);
    connect(edtSearch, &QLineEdit::textChanged, this, &TframeTable::edtSearchChange);
    connect(btnSearchLetters, &QToolButton::toggled, this, &TframeTable::edtSearchChange);
    edtSearch->installEventFilter(this);
}

LetterMatch TframeTable::searchLetterMatch() const
{
    return btnSearchLetters->isChecked() ? LetterMatch::Equivalent : LetterMatch::Exact;
}

// Copies visibility, width and sort mark from the core to the header. The flag is held throughout
// so that the resize handler ignores these changes. The loop stops at the smaller of the two
// column counts, because the model may show fewer columns than the core has.
void TframeTable::applyColumns()
{
    FApplyingColumns = true;
    for (int i = 0; i < FCore->columnCount() && i < FModel->columnCount(); ++i) {
        const GridColumn& c = FCore->Columns()[std::size_t(i)];
        FTableView->setColumnHidden(i, !c.Visible);
        FHeader->setSectionResizeMode(i, c.isTick() ? QHeaderView::Fixed : QHeaderView::Interactive);
        FHeader->resizeSection(i, c.Width);
    }
    // Sort indicator follows the view's sort column.
    const int sorted = FCore->view().sortField().isEmpty() ? -1 : FCore->columnIndex(FCore->view().sortField());
    FHeader->setSortIndicatorShown(sorted >= 0);
    if (sorted >= 0)
        FHeader->setSortIndicator(sorted, FCore->view().sortOrder());
    FApplyingColumns = false;
}

// The core rebuilds first, then the header copies its columns, and the delayed repaint is
// requested last.
void TframeTable::InitTable(bool vAddNewCol)
{
    FCore->InitTable(vAddNewCol);
    applyColumns();
    GridRefreshTimer->start();
}

QString TframeTable::AddNewCol(const QString& ColName, const QString& Title, ColumnKind FieldType,
                               bool CanChangeColName)
{
    return FCore->AddNewCol(ColName, Title, FieldType, CanChangeColName);
}

int TframeTable::focusedRow() const
{
    const QModelIndex current = FTableView->currentIndex();
    return current.isValid() ? current.row() : -1;
}

int TframeTable::focusedColumn() const
{
    const QModelIndex current = FTableView->currentIndex();
    return current.isValid() ? current.column() : -1;
}

// The set removes duplicates from overlapping ranges and sorts the rows: ranges 5-6 and 2-5 give
// 2, 3, 4, 5, 6. tableViewIndicatorClick relies on this order when it takes the first and last
// entry.
std::vector<int> TframeTable::selectedRows() const
{
    std::set<int> rows;
    for (const QItemSelectionRange& range : FTableView->selectionModel()->selection())
        for (int r = range.top(); r <= range.bottom(); ++r)
            rows.insert(r);
    return {rows.begin(), rows.end()};
}

// Hidden columns are left out because a whole-row selection spans them too, though the user cannot
// see them.
std::vector<int> TframeTable::selectedColumns() const
{
    std::set<int> columns;
    for (const QItemSelectionRange& range : FTableView->selectionModel()->selection())
        for (int c = range.left(); c <= range.right(); ++c)
            if (!FTableView->isColumnHidden(c))
                columns.insert(c);
    return {columns.begin(), columns.end()};
}

CellSelection TframeTable::selectedCells() const
{
    CellSelection cells;
    for (const QItemSelectionRange& range : FTableView->selectionModel()->selection())
        cells.push_back({range.top(), range.bottom(), range.left(), range.right()});
    return cells;
}

// Makes the cell current and the sole selection, then scrolls to it. A row or column outside the
// model is ignored, so callers need not check the upper end.
void TframeTable::focusCell(int row, int column)
{
    const QModelIndex index = FModel->index(row, column);
    if (!index.isValid())
        return;
    FTableView->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    FTableView->scrollTo(index);
}

// Both ends are inclusive. The old selection is replaced but the current cell does not move, and
// one invalid corner leaves everything unchanged.
void TframeTable::selectCells(int firstRow, int lastRow, int firstColumn, int lastColumn)
{
    const QModelIndex topLeft = FModel->index(firstRow, firstColumn);
    const QModelIndex bottomRight = FModel->index(lastRow, lastColumn);
    if (!topLeft.isValid() || !bottomRight.isValid())
        return;
    FTableView->selectionModel()->select(QItemSelection(topLeft, bottomRight), QItemSelectionModel::ClearAndSelect);
}

// Selection starts at column 1 to leave out column 0, so at least two columns are needed.
void TframeTable::meSelRowClick()
{
    const int row = focusedRow();
    if (row < 0 || FModel->columnCount() < 2)
        return;
    selectCells(row, row, 1, FModel->columnCount() - 1);
}

void TframeTable::meSelAllClick()
{
    if (FModel->rowCount() == 0 || FModel->columnCount() < 2)
        return;
    selectCells(0, FModel->rowCount() - 1, 1, FModel->columnCount() - 1);
}

// Unlike the row and select-all commands, this one works on whichever column has the focus.
void TframeTable::meSelColClick()
{
    const int column = focusedColumn();
    if (column < 0 || FModel->rowCount() == 0)
        return;
    selectCells(0, FModel->rowCount() - 1, column, column);
}

void TframeTable::meDelRowClick()
{
    std::vector<int> rows = selectedRows();
    // With nothing selected, the focused row is the one deleted.
    if (rows.empty() && focusedRow() >= 0)
        rows.push_back(focusedRow());
    if (rows.empty())
        return;
    if (MessageDlgFa(TxtAreYouSure, mtInformation, mbYesNo, this) != mrYes)
        return;
    // Rows are turned into record ids before anything is deleted, because row numbers shift as
    // records go.
    std::vector<RecordId> ids;
    ids.reserve(rows.size());
    for (int row : rows)
        ids.push_back(FCore->view().recordAt(row));
    getDataTable()->DeleteRecords(ids);
}

void TframeTable::tableViewIndicatorClick(int row, Qt::KeyboardModifiers modifiers)
{
    if (FModel->columnCount() < 2)
        return;
    if (modifiers & Qt::ShiftModifier) {
        const std::vector<int> rows = selectedRows();
        const int first = rows.empty() ? row : std::min(rows.front(), row);
        const int last = rows.empty() ? row : std::max(rows.back(), row);
        selectCells(first, last, 1, FModel->columnCount() - 1);
        return;
    }
    FTableView->selectionModel()->setCurrentIndex(FModel->index(row, std::max(focusedColumn(), 1)),
                                                  QItemSelectionModel::NoUpdate);
    meSelRowClick();
}

void TframeTable::tableViewTickClick(int row)
{
    // The click brings a row number; the tick belongs to the record, so a row without a record is
    // ignored.
    const RecordId record = FCore->view().recordAt(row);
    if (record != NoRecord)
        FCore->toggleTick(record);
}

void TframeTable::TableViewColumnPosChanged(int from, int to)
{
    FCore->moveColumn(from, to);
}

void TframeTable::postPendingEdit()
{
    FTableView->closeActiveEditor();
    if (getDataTable()->Editing())
        getDataTable()->Post();
}

// Stores a pending edit when the focus leaves the frame.
void TframeTable::GridExit()
{
    if (getDataTable()->Editing())
        getDataTable()->Post();
}

bool TframeTable::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel) {
        // Scrolling never drags an open cell editor along.
        if (FTableView->isEditing())
            FTableView->closeActiveEditor();
        // Returning false lets the wheel event go on to its target, so scrolling still happens
        // after the editor has closed.
        return false;
    }
    if (watched == edtSearch && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter and Escape in the search box act as the next and close buttons. Returning true
        // consumes the key, so a surrounding dialog does not also react to it.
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

void TframeTable::paintSearchEdit(bool found)
{
    QPalette p = edtSearch->palette();
    p.setColor(QPalette::Base, found ? Qt::white : QColor(0xff, 0x60, 0x60));
    edtSearch->setPalette(p);
}

void TframeTable::SearchClick()
{
    edtSearch->clear();
    paintSearchEdit(true);
    gbSearch->show();
    edtSearch->setFocus();
}

bool TframeTable::SearchText(const QString& AText, TSearchDirection Direction)
{
    const int column = focusedColumn();
    int field = -1;
    const bool found = FCore->SearchText(AText, Direction, &field, searchLetterMatch());
    const int row = FCore->view().rowOf(getDataTable()->CurrentId());
    if (found) {
        const int gridColumn = FCore->columnIndex(getDataTable()->Field(field)->FieldName());
        if (row >= 0)
            focusCell(row, gridColumn >= 0 ? gridColumn : std::max(column, 1));
        return true;
    }
    if (row >= 0 && column >= 0)
        focusCell(row, column);
    return false;
}

void TframeTable::btnSearchNextClick()
{
    paintSearchEdit(SearchText(edtSearch->text(), SDown));
}

void TframeTable::btnSearchBackClick()
{
    paintSearchEdit(SearchText(edtSearch->text(), SUp));
}

void TframeTable::btnSearchCloseClick()
{
    gbSearch->hide();
    FTableView->setFocus();
}

void TframeTable::edtSearchChange()
{
    // Typing removes the red left by a failed search; the search itself waits for a button or
    // Enter.
    paintSearchEdit(true);
}

// -------------------------------------------------------------------------------------- navigator

void TframeTable::updateNavigator()
{
    // Rows are shown counting from 1. Without a focused row the -1 becomes 0.
    FNavigator->setInfo(focusedRow() + 1, FModel->rowCount());
}

void TframeTable::fitRowNumbers()
{
    QHeaderView* numbers = FTableView->verticalHeader();
    // Measures as many 8s as the largest row number has digits: 1234 rows measure "8888". An empty
    // table still measures one digit, and the result, with 14 pixels added, is never narrower than
    // 40.
    const QString widest(QString::number(std::max(FModel->rowCount(), 1)).size(), QLatin1Char('8'));
    const int width = std::max(40, numbers->fontMetrics().horizontalAdvance(widest) + 14);
    if (numbers->width() != width)
        numbers->setFixedWidth(width);
}

void TframeTable::navigatorClicked(int button)
{
    DataTable* data = getDataTable();
    const int rows = FModel->rowCount();
    const int row = focusedRow();
    const int column = std::max(focusedColumn(), 1);
    const int page = std::max(1, FTableView->viewport()->height()
                                     / std::max(1, FTableView->verticalHeader()->defaultSectionSize()));
    auto go = [&](int target) {
        if (rows > 0)
            focusCell(std::clamp(target, 0, rows - 1), column);
    };
    switch (button) {
    case GridNavigator::nbFirst: go(0); break;
    case GridNavigator::nbPriorPage: go(row - page); break;
    case GridNavigator::nbPrior: go(row - 1); break;
    case GridNavigator::nbNext: go(row + 1); break;
    case GridNavigator::nbNextPage: go(row + page); break;
    case GridNavigator::nbLast: go(rows - 1); break;
    case GridNavigator::nbInsert: addRecord(false); break;
    case GridNavigator::nbAppend: addRecord(true); break;
    case GridNavigator::nbDelete: meDelRowClick(); break;
    case GridNavigator::nbEdit:
        if (FTableView->currentIndex().isValid())
            FTableView->edit(FTableView->currentIndex());
        break;
    case GridNavigator::nbPost:
        FTableView->closeActiveEditor();
        data->Post();
        break;
    case GridNavigator::nbCancel: data->Cancel(); break;
    case GridNavigator::nbRefresh: FCore->view().refresh(); break;
    case GridNavigator::nbSaveBookmark:
        if (row >= 0)
            FBookmark = FCore->view().recordAt(row);
        break;
    case GridNavigator::nbGotoBookmark:
        if (FBookmark != NoRecord && FCore->view().rowOf(FBookmark) >= 0)
            focusCell(FCore->view().rowOf(FBookmark), column);
        break;
    case GridNavigator::nbFilter:
        if (FHeader->Filterable(focusedColumn()))
            showFilterPopup(focusedColumn());
        break;
    default: break;
    }
}

void TframeTable::addRecord(bool atEnd)
{
    DataTable* data = getDataTable();
    const int column = std::max(focusedColumn(), 1);
    postPendingEdit();
    if (atEnd || data->IsEmpty())
        data->Append();
    else
        data->Insert();
    data->Post();
    FCore->markAddedBlankRow(data->CurrentId());
    const int newRow = FCore->view().rowOf(data->CurrentId());
    if (newRow >= 0)
        focusCell(newRow, column);
}

void TframeTable::tableViewAppendRow()
{
    const int row = focusedRow();
    const RecordId last = row >= 0 ? FCore->view().recordAt(row) : NoRecord;
    if (last == NoRecord)
        return;
    // Holding Down on a blank last row does not pile up blank rows.
    if (!FCore->isBlankRow(last))
        addRecord(true);
}

void TframeTable::showFilterPopup(int column)
{
    if (column < 0 || column >= FCore->columnCount())
        return;
    postPendingEdit();
    const QString field = FCore->Columns()[std::size_t(column)].FieldName;
    FilterPopup* popup = nullptr;
    {
        BusyCursor wait;
        popup = new FilterPopup(FCore->view().filterValues(field), FCore->view().hiddenValues(field), this,
                                searchLetterMatch());
    }
    connect(popup, &FilterPopup::letterMatchChanged, btnSearchLetters,
            [this](LetterMatch match) { btnSearchLetters->setChecked(match == LetterMatch::Equivalent); });
    connect(popup, &FilterPopup::applied, this, [this, field](const QSet<QString>& hidden) {
        BusyCursor wait;
        FCore->view().setHiddenValues(field, hidden);
        FHeader->viewport()->update();
    });
    // Under the button, opening towards the reading direction, and always whole on the screen.
    const QRect r = FHeader->filterButtonRect(column);
    QPoint at = FHeader->mapToGlobal(
        QPoint(isRightToLeft() ? r.right() + 1 - popup->width() : r.left(), FHeader->height()));
    if (const QScreen* screen = FHeader->screen()) {
        const QRect free = screen->availableGeometry();
        at.setX(std::clamp(at.x(), free.left(), std::max(free.left(), free.right() + 1 - popup->width())));
        at.setY(std::clamp(at.y(), free.top(), std::max(free.top(), free.bottom() + 1 - popup->height())));
    }
    popup->move(at);
    popup->show();
    popup->SearchBox()->setFocus();
}
