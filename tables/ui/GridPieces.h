#pragma once

#include <QFrame>
#include <QHeaderView>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
#include <QProgressBar>
class QToolButton;
class TableCore;

#include "tables/core/TableTypes.h"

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

signals:
    void filterButtonClicked(int section);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int FPressedFilter = -1;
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
    enum NavButton { nbFirst, nbPriorPage, nbPrior, nbNext, nbNextPage, nbLast, nbInsert, nbAppend, nbDelete, nbEdit,
                   nbPost, nbCancel, nbRefresh, nbSaveBookmark, nbGotoBookmark, nbFilter, nbCount };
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

// The value list of a column filter, as spreadsheet users know it.
class FilterPopup final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FilterPopup)

public:
    FilterPopup(const QStringList& values, const QSet<QString>* current, QWidget* parent = nullptr);
    static QString emptyLabel();
    QListWidget* List() const { return FList; }

signals:
    // allowed empty and clear true: the filter is removed.
    void applied(const QSet<QString>& allowed, bool clear);

private:
    void apply();
    QLineEdit* FSearch;
    QListWidget* FList;
};

// Shows long operations on a QProgressBar, repainting it at once.
class ProgressBarSink final : public IProgressSink
{
public:
    explicit ProgressBarSink(QProgressBar* bar = nullptr) : FBar(bar) {}
    void setBar(QProgressBar* bar) { FBar = bar; }
    void setMax(int max) override;
    void setPosition(int position) override;

private:
    QPointer<QProgressBar> FBar;
};
