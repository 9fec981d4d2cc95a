#pragma once

#include <QAbstractTableModel>

class TableCore;

// The grid's item model: rows are the view rows of the table (filter and sort applied), columns
// the grid columns in grid order. data() reads only the asked cell, so the cost follows what is
// drawn. While the dataset's controls are disabled the model sits in a reset and answers nothing.
class TableGridModel final : public QAbstractTableModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TableGridModel)

public:
    // The stored value, beside the display text.
    static constexpr int RawValueRole = Qt::UserRole + 1;
    static constexpr int RecordIdRole = Qt::UserRole + 2;

    explicit TableGridModel(TableCore* table, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    TableCore* Table() const { return FTable; }
    // Text of a number or amount as the grid shows it (thousands separators).
    static QString formatNumber(double value, bool currency);

signals:
    // A cell value was changed through the grid (TableViewEditValueChanged).
    void editValueChanged(int row, int column);
    // The model sits in a reset during long work and answers nothing (true), and is back (false).
    void frozenChanged(bool frozen);

private:
    void beginFreeze();
    void onViewAboutToReset();
    void onViewReset();
    void onControlsEnabled();
    void onColumnsReset();

    TableCore* FTable;
    bool FInReset = false;
    int FColumnCount = 0;
};
