#pragma once

#include <QFrame>
#include <QHeaderView>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QToolButton;
class TableCore;

#include "tables/core/TableTypes.h"
#include "tables/core/ViewOrder.h"

#include <QAbstractListModel>
#include <QProgressBar>

// Column header with a filter button on every filterable column; clicking the rest of a section
// sorts by it (see GridView).
class FilterHeader final : public QHeaderView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FilterHeader)

public:
    explicit FilterHeader(QWidget* parent = nullptr);
    // Which sections carry a filter button and which are filtered now.
    std::function<bool(int section)> Filterable;
    std::function<bool(int section)> Filtered;
    QRect filterButtonRect(int logicalIndex) const;
    QRect sortArrowRect(int logicalIndex) const;

signals:
    void filterButtonClicked(int section);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    // A filterable section draws its sort arrow itself, beside the filter button that would
    // cover the style's arrow.
    void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int FPressedFilter = -1;
    mutable int FArrowSection = -1;
    mutable int FArrow = 0;   // QStyleOptionHeader::SortIndicator of FArrowSection
};

// Editors by column kind: text, date with its mask, number with a calculator, amount.
class GridDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GridDelegate)

public:
    GridDelegate(TableCore* table, QObject* parent = nullptr);
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    // A number typed as arithmetic ("12*3") is computed; "" when it is no number at all.
    static QString calcNumber(const QString& text);

signals:
    void editorCreated(QWidget* editor) const;

private:
    TableCore* FTable;
};

// The number editor: a line edit with a calculator pop-up that closes on the first result.
class CalcEdit final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CalcEdit)

public:
    explicit CalcEdit(QWidget* parent = nullptr);
    QString Text() const;
    void setText(const QString& text);
    QLineEdit* Edit() const { return FEdit; }
    void showCalculator();

signals:
    void done();

private:
    QLineEdit* FEdit;
    QToolButton* FButton;
};

// The grid: empty text, tick cell clicks, Enter to the next cell, Tab cycling within a row, Down
// on the last row asking for a new row.
class GridView final : public QTableView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GridView)

public:
    explicit GridView(QWidget* parent = nullptr);
    QString EmptyText;
    // Commits and closes an open cell editor; true when there was one.
    bool closeActiveEditor();
    void setActiveEditor(QWidget* editor) { FEditor = editor; }
    bool isEditing() const { return state() == EditingState; }

signals:
    void tickCellClicked(int row);
    void cellPressed(int row, int column, Qt::KeyboardModifiers modifiers);
    // Down on the last row (an open editor's value committed first).
    void appendRowRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    QPointer<QWidget> FEditor;
};

// The navigator below the grid: record moves and edits with hints, and the record info panel.
class GridNavigator final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GridNavigator)

public:
    enum NavButton {
        nbFirst,
        nbPriorPage,
        nbPrior,
        nbNext,
        nbNextPage,
        nbLast,
        nbInsert,
        nbAppend,
        nbDelete,
        nbEdit,
        nbPost,
        nbCancel,
        nbRefresh,
        nbSaveBookmark,
        nbGotoBookmark,
        nbFilter,
        nbCount
    };
    explicit GridNavigator(QWidget* parent = nullptr);
    QToolButton* Button(NavButton b) const { return FButtons[b]; }
    void setInfo(int recordIndex, int recordCount);
    QString infoText() const;

signals:
    void clicked(int button);

private:
    QToolButton* FButtons[nbCount];
    QLabel* FInfo;
};

// The values of a column filter's list: every distinct value of the column, ticked unless its
// filter hides it, read by the list view only as far as it draws. A search narrows the rows the
// list shows; tick all and untick all act on those rows.
class FilterValueModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FilterValueModel)

public:
    static constexpr int KeyRole = Qt::UserRole;
    // hidden: what the filter hides now; hidden texts the list does not show stay hidden.
    FilterValueModel(ViewOrder::ValueList values, const QSet<QString>& hidden, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    int valueCount() const { return FValues.size(); }
    const QString& search() const { return FSearch; }
    // Shows the values whose text contains `text` (letters in any case); "" shows all.
    void setSearch(const QString& text);
    LetterMatch letterMatch() const { return FLetterMatch; }
    void setLetterMatch(LetterMatch match);
    void setAllChecked(bool checked);
    // The texts the filter is to hide: the unticked values and the hidden ones not listed.
    QSet<QString> hiddenTexts() const;

private:
    int valueAt(int row) const { return FAll ? row : FRows[std::size_t(row)]; }

    ViewOrder::ValueList FValues;
    std::vector<quint8> FUnchecked;
    QSet<QString> FHiddenNotListed;
    QString FSearch;
    LetterMatch FLetterMatch = LetterMatch::Equivalent;
    bool FAll = true;
    std::vector<int> FRows;   // value indexes the search shows (when !FAll)
};

// The value list of a column filter, as spreadsheet users know it.
class FilterPopup final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FilterPopup)

public:
    FilterPopup(ViewOrder::ValueList values, const QSet<QString>& hidden, QWidget* parent = nullptr,
                LetterMatch match = LetterMatch::Equivalent);
    static QString emptyLabel();
    QListView* List() const { return FList; }
    FilterValueModel* Values() const { return FModel; }
    QLineEdit* SearchBox() const { return FSearch; }
    QCheckBox* LettersBox() const { return FLetters; }
    QPushButton* CheckAllButton() const { return FCheckAll; }
    QPushButton* UncheckAllButton() const { return FUncheckAll; }
    QPushButton* OkButton() const { return FOk; }

signals:
    // The texts to hide; an empty set removes the filter.
    void applied(const QSet<QString>& hidden);
    void letterMatchChanged(LetterMatch match);

private:
    void apply();
    QLineEdit* FSearch;
    QCheckBox* FLetters;
    QListView* FList;
    FilterValueModel* FModel;
    QPushButton* FCheckAll;
    QPushButton* FUncheckAll;
    QPushButton* FOk;
};

// Shows long operations on a QProgressBar, repainting it at once; while the work runs the
// window's pending events go through every 50 ms or so (never the user's input), so it repaints
// and answers.
class ProgressBarSink final : public IProgressSink
{
public:
    explicit ProgressBarSink(QProgressBar* bar = nullptr) : FBar(bar) {}
    void setBar(QProgressBar* bar) { FBar = bar; }
    void setMax(int max) override;
    void setPosition(int position) override;
    void keepAlive() override;

private:
    QPointer<QProgressBar> FBar;
};
