#include "tables/ui/GridPieces.h"

#include "shell/LongWork.h"
#include "tables/core/Formula.h"
#include "tables/core/TableCore.h"
#include "tables/core/TableTexts.h"
#include "tables/ui/TableGridModel.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyleOptionHeader>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

// ---------------------------------------------------------------------------------- FilterHeader

FilterHeader::FilterHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    // A QHeaderView created on its own ignores clicks on its sections by default, unlike the one
    // QTableView makes for itself.
    setSectionsClickable(true);
    setHighlightSections(true);
}

// The one place that fixes where the button is; painting and hit testing both use it, so they
// can't drift apart. For a section at x = 100 that is 80 wide, the button starts at 100 + 80 - 14
// - 2 = 164 from left to right, and at 102 from right to left.
QRect FilterHeader::filterButtonRect(int logicalIndex) const
{
    const int x = sectionViewportPosition(logicalIndex);
    const int w = sectionSize(logicalIndex);
    const int size = 14;
    // At the section's trailing edge (the left side in a right-to-left grid).
    const int left = isRightToLeft() ? x + 2 : x + w - size - 2;
    return QRect(left, (height() - size) / 2, size, size);
}

// Puts the arrow on the inner side of the filter button. With the button at 164 the arrow starts
// at 164 - 3 - 10 = 151. From right to left, with the button at 102, right() is 115 and the arrow
// starts at 118.
QRect FilterHeader::sortArrowRect(int logicalIndex) const
{
    const QRect button = filterButtonRect(logicalIndex);
    const int w = 10;
    const int left = isRightToLeft() ? button.right() + 3 : button.left() - 3 - w;
    return QRect(left, button.top(), w, button.height());
}

// Takes the sort arrow away from the style for filterable sections and remembers its direction, so
// that paintSection can draw it beside the filter button. Other sections keep the arrow of the
// style.
void FilterHeader::initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const
{
    QHeaderView::initStyleOptionForIndex(option, logicalIndex);
    if (Filterable && Filterable(logicalIndex) && option->sortIndicator != QStyleOptionHeader::None) {
        FArrowSection = logicalIndex;
        FArrow = int(option->sortIndicator);
        option->sortIndicator = QStyleOptionHeader::None;
    }
}

void FilterHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    // Cleared before the base class paints, because that call runs initStyleOptionForIndex, which
    // sets it again for a sorted section. Without the reset, an arrow left from an earlier paint
    // could show up on a section that is no longer sorted.
    FArrowSection = -1;
    // The base class may change pen, brush or clipping; saving the state keeps this from leaking
    // into the drawing below.
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    if (!Filterable || !Filterable(logicalIndex))
        return;
    if (FArrowSection == logicalIndex) {
        QStyleOptionHeader arrow;
        arrow.initFrom(this);
        // sortArrowRect counts from the top of the header, so the rectangle is shifted by the top
        // of the area being painted.
        arrow.rect = sortArrowRect(logicalIndex).translated(0, rect.top());
        arrow.sortIndicator = QStyleOptionHeader::SortIndicator(FArrow);
        arrow.orientation = Qt::Horizontal;
        painter->save();
        style()->drawPrimitive(QStyle::PE_IndicatorHeaderArrow, &arrow, painter, this);
        painter->restore();
    }
    const QRect r = filterButtonRect(logicalIndex);
    // The Filtered callback is optional; when it isn't set, the button is drawn as inactive.
    const bool on = Filtered && Filtered(logicalIndex);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(palette().color(QPalette::Mid)));
    painter->setBrush(on ? QColor(0x3d, 0x7e, 0xdb) : palette().color(QPalette::Button));
    // A one-pixel outline reaches one pixel past the rectangle on the right and bottom, hence the
    // -1 on both sides.
    painter->drawRoundedRect(r.adjusted(0, 0, -1, -1), 2, 2);
    QPolygon arrow;
    const QPoint c = r.center();
    arrow << QPoint(c.x() - 3, c.y() - 1) << QPoint(c.x() + 4, c.y() - 1) << QPoint(c.x(), c.y() + 3);
    painter->setPen(Qt::NoPen);
    painter->setBrush(on ? Qt::white : palette().color(QPalette::ButtonText));
    painter->drawPolygon(arrow);
    painter->restore();
}

void FilterHeader::mousePressEvent(QMouseEvent* event)
{
    const int section = logicalIndexAt(event->position().toPoint());
    if (section >= 0 && Filterable && Filterable(section)
        && filterButtonRect(section).contains(event->position().toPoint())) {
        FPressedFilter = section;
        event->accept();
        return;
    }
    FPressedFilter = -1;
    QHeaderView::mousePressEvent(event);
}

void FilterHeader::mouseReleaseEvent(QMouseEvent* event)
{
    if (FPressedFilter >= 0) {
        const int section = FPressedFilter;
        // Cleared before the signal goes out, so a slot that opens a popup finds no press pending.
        // As with a normal button, releasing outside the button cancels the click.
        FPressedFilter = -1;
        if (filterButtonRect(section).contains(event->position().toPoint()))
            emit filterButtonClicked(section);
        event->accept();
        return;
    }
    QHeaderView::mouseReleaseEvent(event);
}

// ---------------------------------------------------------------------------------- GridDelegate

GridDelegate::GridDelegate(TableCore* table, QObject* parent) : QStyledItemDelegate(parent), FTable(table) {}

// Turns typed text into a plain number, or returns an empty string when it isn't one. "۱۲,۵۰۰"
// becomes "12500"; a text such as "12*3" fails as a number and goes to the formula evaluator. An
// empty result thus stands for both blank and invalid input, and callers that care must test for
// blank first.
QString GridDelegate::calcNumber(const QString& text)
{
    QString t = text.trimmed();
    // Commas are dropped as thousands separators before anything else, so a formula can't use them
    // to separate arguments.
    t.remove(QLatin1Char(','));
    // Persian digits start at U+06F0 and Arabic-Indic ones at U+0660. Subtracting the start gives
    // the value: U+06F5 - U+06F0 = 5, written back as "5".
    for (QChar& c : t) {
        if (c.unicode() >= 0x06F0 && c.unicode() <= 0x06F9)
            c = QChar(u'0' + (c.unicode() - 0x06F0));
        else if (c.unicode() >= 0x0660 && c.unicode() <= 0x0669)
            c = QChar(u'0' + (c.unicode() - 0x0660));
    }
    if (t.isEmpty())
        return {};
    bool ok = false;
    // The C locale takes the point as decimal sign whatever the user's system settings are.
    QLocale::c().toDouble(t, &ok);
    if (ok)
        return t;
    QString result;
    // Text of 200 characters or more isn't evaluated. A formula may also yield something other
    // than a number, so its result has to pass the same number test.
    if (t.size() < 200 && defaultFormulaEvaluator().evaluate(t, result)) {
        QLocale::c().toDouble(result, &ok);
        if (ok)
            return result;
    }
    return {};
}

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int column = index.column();
    if (column < 0 || column >= FTable->columnCount())
        return nullptr;
    const ColumnKind kind = FTable->Columns()[std::size_t(column)].Kind;
    QWidget* editor = nullptr;
    switch (kind) {
    case ColumnKind::AutoInc:
    case ColumnKind::Boolean: return nullptr;
    case ColumnKind::Float: {
        auto* calc = new CalcEdit(parent);
        connect(calc, &CalcEdit::done, this, [this, calc] { emit const_cast<GridDelegate*>(this)->commitData(calc); });
        editor = calc;
        break;
    }
    case ColumnKind::Currency: {
        auto* edit = new QLineEdit(parent);
        edit->setFrame(false);
        edit->setLayoutDirection(Qt::LeftToRight);
        edit->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("[-+]?[0-9۰-۹,]*([.][0-9۰-۹]*)?")), edit));
        editor = edit;
        break;
    }
    case ColumnKind::Date: {
        auto* edit = new QLineEdit(parent);
        edit->setFrame(false);
        edit->setLayoutDirection(Qt::LeftToRight);
        // The date mask without its layout spaces: an optional century, year, month and day.
        QString pattern = DateMask;
        pattern.remove(QLatin1Char(' '));
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), edit));
        edit->setPlaceholderText(QStringLiteral("1390/01/01"));
        editor = edit;
        break;
    }
    case ColumnKind::String: {
        auto* edit = new QLineEdit(parent);
        edit->setFrame(false);
        edit->setMaxLength(StringFieldSize);
        editor = edit;
        break;
    }
    }
    Q_UNUSED(option);
    emit editorCreated(editor);
    return editor;
}

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const QString value = index.data(Qt::EditRole).toString();
    // CalcEdit is a QWidget around a line edit and not a QLineEdit itself, so it needs its own
    // branch here and in setModelData.
    if (auto* calc = qobject_cast<CalcEdit*>(editor))
        calc->setText(value);
    else if (auto* edit = qobject_cast<QLineEdit*>(editor))
        edit->setText(value);
}

void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    const ColumnKind kind = FTable->Columns()[std::size_t(index.column())].Kind;
    QString text;
    if (auto* calc = qobject_cast<CalcEdit*>(editor))
        text = calc->Text();
    else if (auto* edit = qobject_cast<QLineEdit*>(editor))
        text = edit->text();
    if (kind == ColumnKind::Float || kind == ColumnKind::Currency) {
        // Blank text skips the number check and goes on to the model, so that an emptied cell
        // isn't mistaken for invalid input.
        if (!text.trimmed().isEmpty()) {
            text = calcNumber(text);
            if (text.isEmpty())
                return;   // not a number: the cell keeps its value
        }
    }
    // Compared after normalising: typing "1,500" over a cell that holds "1500" gives the same text
    // and causes no write.
    if (index.data(Qt::EditRole).toString() == text)
        return;
    model->setData(index, text, Qt::EditRole);
}

// -------------------------------------------------------------------------------------- CalcEdit

CalcEdit::CalcEdit(QWidget* parent) : QWidget(parent), FEdit(new QLineEdit(this)), FButton(new QToolButton(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FEdit->setFrame(false);
    FEdit->setLayoutDirection(Qt::LeftToRight);
    FButton->setText(QStringLiteral("…"));
    // The button must not take the focus from the line edit, because an item view closes its
    // editor when the focus leaves it.
    FButton->setFocusPolicy(Qt::NoFocus);
    FButton->setAutoRaise(true);
    layout->addWidget(FEdit, 1);
    layout->addWidget(FButton);
    // The view gives the focus to the editor widget as a whole; the proxy passes it on to the line
    // edit so typing works at once.
    setFocusProxy(FEdit);
    connect(FButton, &QToolButton::clicked, this, &CalcEdit::showCalculator);
}

QString CalcEdit::Text() const
{
    return FEdit->text();
}

void CalcEdit::setText(const QString& text)
{
    FEdit->setText(text);
}

void CalcEdit::showCalculator()
{
    auto* popup = new QFrame(this, Qt::Popup);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setFrameShape(QFrame::StyledPanel);
    popup->setLayoutDirection(Qt::LeftToRight);
    auto* grid = new QGridLayout(popup);
    auto* display = new QLineEdit(FEdit->text(), popup);
    display->setAlignment(Qt::AlignRight);
    grid->addWidget(display, 0, 0, 1, 4);
    const char* keys[] = {"7", "8", "9", "/", "4", "5", "6", "*", "1", "2",
                          "3", "-", "0", ".", "=", "+", "C", "(", ")", "<"};
    for (int i = 0; i < 20; ++i) {
        auto* b = new QPushButton(QString::fromLatin1(keys[i]), popup);
        b->setFixedSize(32, 28);
        b->setFocusPolicy(Qt::NoFocus);
        grid->addWidget(b, 1 + i / 4, i % 4);
        const QString key = QString::fromLatin1(keys[i]);
        connect(b, &QPushButton::clicked, popup, [this, popup, display, key] {
            if (key == QLatin1String("C")) {
                display->clear();
            } else if (key == QLatin1String("<")) {
                display->backspace();
            } else if (key == QLatin1String("=")) {
                const QString result = GridDelegate::calcNumber(display->text());
                if (!result.isEmpty()) {
                    // The calculator closes on its first result.
                    FEdit->setText(result);
                    popup->close();
                    emit done();
                }
            } else {
                display->insert(key);
            }
        });
    }
    connect(display, &QLineEdit::returnPressed, popup, [this, popup, display] {
        const QString result = GridDelegate::calcNumber(display->text());
        if (!result.isEmpty()) {
            FEdit->setText(result);
            popup->close();
            emit done();
        }
    });
    popup->adjustSize();
    popup->move(mapToGlobal(QPoint(0, height())));
    popup->show();
    display->setFocus();
}

// -------------------------------------------------------------------------------------- GridView

GridView::GridView(QWidget* parent) : QTableView(parent) {}

// Commits before closing, as closeEditor alone would drop the typed text. NoHint keeps the view
// from opening another editor. Returns true only when an editor was open.
bool GridView::closeActiveEditor()
{
    if (state() != EditingState || !FEditor)
        return false;
    QWidget* editor = FEditor;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

void GridView::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    if (model() && model()->rowCount() == 0 && !EmptyText.isEmpty()) {
        // The contents of a scroll area are drawn on its viewport, so the painter is opened there
        // and not on the view. The text comes after the base painting and isn't covered by it.
        QPainter p(viewport());
        p.setPen(palette().color(QPalette::PlaceholderText));
        p.drawText(viewport()->rect().adjusted(0, 20, 0, 0), Qt::AlignHCenter | Qt::AlignTop, EmptyText);
    }
}

void GridView::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && event->button() == Qt::LeftButton) {
        const bool tick = !(model()->flags(index) & Qt::ItemIsSelectable)
                          && (model()->flags(index) & Qt::ItemIsUserCheckable);
        if (tick) {
            closeActiveEditor();
            emit tickCellClicked(index.row());
            event->accept();
            return;
        }
        emit cellPressed(index.row(), index.column(), event->modifiers());
    }
    QTableView::mousePressEvent(event);
}

QModelIndex GridView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex current = currentIndex();
    if (model() && current.isValid() && (cursorAction == MoveNext || cursorAction == MovePrevious)) {
        // Tab cycles through the cells of the row (the tick cell is never focused).
        const int n = model()->columnCount();
        int c = current.column();
        for (int step = 0; step < n; ++step) {
            // Wraps around within the row: with 4 columns, next from column 3 gives 4 % 4 = 0, and
            // a tick cell there is skipped for column 1. Going back adds n first, since % keeps a
            // negative sign in C++: (0 - 1 + 4) % 4 = 3.
            c = cursorAction == MoveNext ? (c + 1) % n : (c - 1 + n) % n;
            const QModelIndex candidate = model()->index(current.row(), c);
            if (!isColumnHidden(c) && (model()->flags(candidate) & Qt::ItemIsSelectable))
                return candidate;
        }
        return current;
    }
    QModelIndex next = QTableView::moveCursor(cursorAction, modifiers);
    // Other moves, such as Home, can land on the tick cell. The cursor then goes one column
    // further, or back to the current column when there is none.
    if (next.isValid() && model() && !(model()->flags(next) & Qt::ItemIsSelectable)) {
        const int c = next.column() + 1 < model()->columnCount() ? next.column() + 1 : current.column();
        next = model()->index(next.row(), c);
    }
    return next;
}

void GridView::keyPressEvent(QKeyEvent* event)
{
    // Down on the last row asks for a new row. Arrow keys on the number pad carry KeypadModifier,
    // so that flag is ignored while Shift, Ctrl and Alt still rule this out. The editor closes
    // first, so its value is stored before the row count can change.
    if (event->key() == Qt::Key_Down && !(event->modifiers() & ~Qt::KeypadModifier) && model()
        && currentIndex().isValid() && currentIndex().row() == model()->rowCount() - 1) {
        closeActiveEditor();
        emit appendRowRequested();
        event->accept();
        return;
    }
    // Outside an editor Enter moves like Tab, within the row. While editing, the key goes on to
    // the base class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && state() != EditingState) {
        const QModelIndex next = moveCursor(MoveNext, event->modifiers());
        if (next.isValid())
            setCurrentIndex(next);
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

// Qt's delegate sends SubmitModelCache for Enter. With EditNextItem the base class finds the next
// cell through moveCursor(MoveNext), so Enter follows the same path as Tab and skips the tick
// cell.
void GridView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Enter in an editor moves on to the next cell.
    if (hint == QAbstractItemDelegate::SubmitModelCache)
        hint = QAbstractItemDelegate::EditNextItem;
    QTableView::closeEditor(editor, hint);
}

// --------------------------------------------------------------------------------- GridNavigator

GridNavigator::GridNavigator(QWidget* parent) : QWidget(parent), FInfo(new QLabel(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(1);
    struct ButtonDef
    {
        const char* Glyph;
        QString Hint;
    };
    const ButtonDef defs[nbCount] = {
        {"⏮", TxtNavFirst},    {"«", TxtNavPriorPage},    {"‹", TxtNavPrior},        {"›", TxtNavNext},
        {"»", TxtNavNextPage}, {"⏭", TxtNavLast},         {"⊕", TxtNavInsert},       {"+", TxtNavAppend},
        {"−", TxtNavDelete},   {"✎", TxtNavEdit},         {"✓", TxtNavPost},         {"✗", TxtNavCancel},
        {"↻", TxtNavRefresh},  {"☆", TxtNavSaveBookmark}, {"★", TxtNavGotoBookmark}, {"⧩", TxtNavFilter}};
    for (int i = 0; i < nbCount; ++i) {
        auto* b = new QToolButton(this);
        b->setText(QString::fromUtf8(defs[i].Glyph));
        b->setToolTip(defs[i].Hint);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setFixedSize(24, 22);
        connect(b, &QToolButton::clicked, this, [this, i] { emit clicked(i); });
        layout->addWidget(b);
        FButtons[i] = b;
    }
    FButtons[nbDelete]->setVisible(false);
    FInfo->setContentsMargins(8, 0, 8, 0);
    FInfo->setLayoutDirection(Qt::LeftToRight);
    layout->addWidget(FInfo);
    layout->addStretch(1);
    setInfo(0, 0);
}

// Fills a fresh copy of the template on each call. With "[RecordIndex]/[RecordCount]", the values
// 3 and 120 give "3/120".
void GridNavigator::setInfo(int recordIndex, int recordCount)
{
    QString text = TxtNavInfo;
    text.replace(QLatin1String("[RecordIndex]"), QString::number(recordIndex));
    text.replace(QLatin1String("[RecordCount]"), QString::number(recordCount));
    FInfo->setText(text);
}

QString GridNavigator::infoText() const
{
    return FInfo->text();
}

// ------------------------------------------------------------------------------ FilterValueModel

FilterValueModel::FilterValueModel(ViewOrder::ValueList values, const QSet<QString>& hidden, QObject* parent)
    : QAbstractListModel(parent)
    , FValues(std::move(values))
{
    FHiddenNotListed = FValues.markHidden(hidden, FUnchecked, [] { keepWindowsAnswering(); });
}

int FilterValueModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    // Without a search each row is a value and FRows stays empty, which saves an index list for
    // long columns. During a search FRows holds the indexes of the matching values.
    return FAll ? FValues.size() : int(FRows.size());
}

QVariant FilterValueModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    // Rows and values differ during a search: with FRows holding 4 and 9, row 1 stands for value
    // 9. The marks and keys are indexed by value, not by row.
    const int i = valueAt(index.row());
    switch (role) {
    // An empty value would show as a blank line, so it gets a label. KeyRole still returns the
    // real, empty key.
    case Qt::DisplayRole: return FValues.keyView(i).isEmpty() ? FilterPopup::emptyLabel() : FValues.shown(i);
    case Qt::CheckStateRole: return FUnchecked[std::size_t(i)] ? Qt::Unchecked : Qt::Checked;
    case KeyRole: return FValues.key(i);
    default: return {};
    }
}

bool FilterValueModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::CheckStateRole || index.row() >= rowCount())
        return false;
    // The mark is the reverse of the tick: 1 means unticked. Any state other than Checked counts
    // as unticked.
    FUnchecked[std::size_t(valueAt(index.row()))] = value.toInt() == Qt::Checked ? 0 : 1;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags FilterValueModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}

void FilterValueModel::setSearch(const QString& text)
{
    if (text == FSearch)
        return;
    // A longer needle that contains the last one can only narrow the last result.
    const bool narrowing = !FAll && !FSearch.isEmpty()
                           && (FLetterMatch == LetterMatch::Equivalent
                                   ? SearchNeedle(FSearch, FLetterMatch, LetterCase::Any).matches(text)
                                   : text.contains(FSearch, Qt::CaseInsensitive));
    beginResetModel();
    if (text.isEmpty()) {
        FAll = true;
        FRows.clear();
    } else {
        FRows = FValues.matching(text, narrowing ? &FRows : nullptr, FLetterMatch);
        FAll = false;
    }
    FSearch = text;
    endResetModel();
}

void FilterValueModel::setLetterMatch(LetterMatch match)
{
    if (match == FLetterMatch)
        return;
    FLetterMatch = match;
    const QString search = FSearch;
    FSearch.clear();
    FAll = true;
    FRows.clear();
    setSearch(search);
}

// During a search only the listed rows change and the other values keep their ticks. Searching
// first and then unticking all therefore hides just the matches.
void FilterValueModel::setAllChecked(bool checked)
{
    const quint8 mark = checked ? 0 : 1;
    if (FAll)
        std::fill(FUnchecked.begin(), FUnchecked.end(), mark);
    else
        for (int i : FRows)
            FUnchecked[std::size_t(i)] = mark;
    if (rowCount() > 0)
        emit dataChanged(index(0), index(rowCount() - 1), {Qt::CheckStateRole});
}

// Covers all values, not only those the search shows, so an active search doesn't alter the
// result.
QSet<QString> FilterValueModel::hiddenTexts() const
{
    QSet<QString> hidden = FHiddenNotListed;
    hidden.reserve(hidden.size() + qsizetype(std::count(FUnchecked.cbegin(), FUnchecked.cend(), quint8(1))));
    for (std::size_t i = 0; i < FUnchecked.size(); ++i) {
        // True once in 65,536 values, first at i = 65535, which keeps the cost of the call small.
        if ((i & 0xFFFF) == 0xFFFF)
            keepWindowsAnswering();   // a million unticked values take a moment
        if (FUnchecked[i])
            hidden.insert(FValues.key(int(i)));
    }
    return hidden;
}

// ----------------------------------------------------------------------------------- FilterPopup

QString FilterPopup::emptyLabel()
{
    return QStringLiteral("(خالی)");
}

FilterPopup::FilterPopup(ViewOrder::ValueList values, const QSet<QString>& hidden, QWidget* parent, LetterMatch match)
    : QFrame(parent, Qt::Popup)
    , FSearch(new QLineEdit(this))
    , FLetters(new QCheckBox(TxtFilterLetters, this))
    , FList(new QListView(this))
    , FModel(new FilterValueModel(std::move(values), hidden, this))
    , FCheckAll(new QPushButton(TxtCheckTicks, this))
    , FUncheckAll(new QPushButton(TxtUnCheckTicks, this))
    , FOk(new QPushButton(TxtOk, this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setLayoutDirection(Qt::RightToLeft);
    setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    FSearch->setClearButtonEnabled(true);
    FSearch->setPlaceholderText(TxtSearch);
    // Every row has the same height, so the view never measures a million rows.
    FList->setUniformItemSizes(true);
    FList->setModel(FModel);
    FModel->setLetterMatch(match);
    FLetters->setObjectName(QStringLiteral("cbFilterLetters"));
    FLetters->setToolTip(TxtSearchLettersHint);
    FLetters->setChecked(match == LetterMatch::Equivalent);
    layout->addWidget(FSearch);
    layout->addWidget(FLetters);
    layout->addWidget(FList, 1);
    auto* ticks = new QHBoxLayout;
    ticks->addWidget(FCheckAll);
    ticks->addWidget(FUncheckAll);
    ticks->addStretch(1);
    layout->addLayout(ticks);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(TxtCancel, this);
    buttons->addStretch(1);
    buttons->addWidget(FOk);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(FSearch, &QLineEdit::textChanged, FModel, &FilterValueModel::setSearch);
    connect(FLetters, &QCheckBox::toggled, this, [this](bool on) {
        const LetterMatch m = on ? LetterMatch::Equivalent : LetterMatch::Exact;
        FModel->setLetterMatch(m);
        emit letterMatchChanged(m);
    });
    connect(FCheckAll, &QPushButton::clicked, FModel, [this] { FModel->setAllChecked(true); });
    connect(FUncheckAll, &QPushButton::clicked, FModel, [this] { FModel->setAllChecked(false); });
    connect(FOk, &QPushButton::clicked, this, &FilterPopup::apply);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    resize(260, 340);
}

void FilterPopup::apply()
{
    BusyCursor wait;
    // Collected while the popup is still open, into a local set that doesn't depend on the model.
    // close() only schedules the deletion, so the signal below can still be sent from this object.
    const QSet<QString> hidden = FModel->hiddenTexts();
    // Closed first: the filter's pass over a long table shows progress on the window below.
    close();
    emit applied(hidden);
}

// ------------------------------------------------------------------------------- ProgressBarSink

void ProgressBarSink::setMax(int max)
{
    if (FBar)
        FBar->setMaximum(std::max(max, 1));   // a 0..0 range would show the busy animation
}

void ProgressBarSink::setPosition(int position)
{
    if (!FBar)
        return;
    // QProgressBar ignores a value above its maximum, so a position that overshoots is cut to the
    // maximum and the bar still fills up.
    FBar->setValue(std::min(position, FBar->maximum()));
    // Drawn at once, because the work that reports here keeps the event loop from doing it.
    FBar->repaint();
    keepWindowsAnswering();
}

// For stretches of work that have no new position to report; the bar stays as it is.
void ProgressBarSink::keepAlive()
{
    keepWindowsAnswering();
}
