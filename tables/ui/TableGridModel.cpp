/*
 * Serves the rows of a table's filtered and sorted view to Qt's item views and writes cell edits
 * back into the dataset. The view's change signals become the begin/end pairs Qt requires. During
 * a view reset, or while the dataset's controls are disabled, they collapse into one open model
 * reset, tracked by FInReset, which ends once the view or the dataset reports back with controls
 * enabled. Reads map a view row to a record and a grid column to a field by name; edits take the
 * same path and are then posted.
 */
#include "tables/ui/TableGridModel.h"

#include "tables/core/TableCore.h"

TableGridModel::TableGridModel(TableCore* table, QObject* parent) : QAbstractTableModel(parent), FTable(table)
{
    // The count is cached so that it changes only inside a model reset, and attached views are not
    // surprised by columns they were never told about.
    FColumnCount = table->columnCount();
    ViewOrder* view = &table->view();
    connect(view, &ViewOrder::aboutToReset, this, &TableGridModel::onViewAboutToReset);
    connect(view, &ViewOrder::reset, this, &TableGridModel::onViewReset);
    // Qt wants the last new row, not a count: first 5 with count 3 announces rows 5 to 7. With
    // controls disabled the insert opens a freeze instead; the matching rowsInserted then finds
    // FInReset set and skips endInsertRows, which would have no begin to close.
    connect(view, &ViewOrder::rowsAboutToBeInserted, this, [this](int first, int count) {
        if (FTable->getDataTable()->ControlsDisabled() || FInReset) {
            beginFreeze();
            return;
        }
        beginInsertRows({}, first, first + count - 1);
    });
    connect(view, &ViewOrder::rowsInserted, this, [this] {
        if (!FInReset)
            endInsertRows();
    });
    // Removal follows the same pairing as insertion, but the view already passes the last row, so
    // no arithmetic is needed.
    connect(view, &ViewOrder::rowsAboutToBeRemoved, this, [this](int first, int last) {
        if (FTable->getDataTable()->ControlsDisabled() || FInReset) {
            beginFreeze();
            return;
        }
        beginRemoveRows({}, first, last);
    });
    connect(view, &ViewOrder::rowsRemoved, this, [this] {
        if (!FInReset)
            endRemoveRows();
    });
    // A change during a freeze sends no signal, since the closing reset makes the views read their
    // cells again.
    connect(view, &ViewOrder::rowChanged, this, [this](int row) {
        if (!FInReset && !FTable->getDataTable()->ControlsDisabled())
            emit dataChanged(index(row, 0), index(row, FColumnCount - 1));
    });
    connect(table->getDataTable(), &DataTable::ControlsEnabled, this, &TableGridModel::onControlsEnabled);
    connect(table, &TableCore::columnsReset, this, &TableGridModel::onColumnsReset);
}

// Only the first call opens the reset, so a single endResetModel closes it however many changes
// follow. The flag is set after beginResetModel, so the model still answers while that call
// notifies its listeners.
void TableGridModel::beginFreeze()
{
    if (FInReset)
        return;
    beginResetModel();
    FInReset = true;
    emit frozenChanged(true);
}

void TableGridModel::onViewAboutToReset()
{
    beginFreeze();
}

void TableGridModel::onViewReset()
{
    // A view reset that finishes with controls still disabled leaves the freeze open;
    // onControlsEnabled closes it later.
    if (FInReset && !FTable->getDataTable()->ControlsDisabled()) {
        FColumnCount = FTable->columnCount();
        // The flag must fall before endResetModel, because views ask for rowCount during that call
        // and would otherwise get 0.
        FInReset = false;
        endResetModel();
        emit frozenChanged(false);
    }
}

void TableGridModel::onControlsEnabled()
{
    onViewReset();
}

void TableGridModel::onColumnsReset()
{
    // Columns added in bulk (an import of thousands) reset the grid once, when the bulk change
    // ends: a reset per column makes the header measure every column each time.
    if (FTable->getDataTable()->ControlsDisabled()) {
        beginFreeze();
        return;
    }
    // An open freeze already holds a begun reset, so only the count is refreshed here and the
    // freeze ends by its own path.
    const bool frozen = FInReset;
    if (!frozen)
        beginResetModel();
    FColumnCount = FTable->columnCount();
    if (!frozen)
        endResetModel();
}

int TableGridModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || FInReset)
        return 0;
    return FTable->view().rowCount();
}

int TableGridModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return FColumnCount;
}

QString TableGridModel::formatNumber(double value, bool currency)
{
    return gridNumberText(value, currency);
}

QVariant TableGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || FInReset || index.column() >= FColumnCount)
        return {};
    const RecordId record = FTable->view().recordAt(index.row());
    if (record == NoRecord)
        return {};
    const GridColumn& column = FTable->Columns()[std::size_t(index.column())];
    DataField* field = FTable->getDataTable()->FindField(column.FieldName);
    if (!field)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        if (column.Kind == ColumnKind::Boolean)
            return {};
        // A null number skips this branch and takes its text from displayText.
        if ((column.Kind == ColumnKind::Float || column.Kind == ColumnKind::Currency) && !field->IsNullAt(record))
            return formatNumber(field->FloatAt(record), column.Kind == ColumnKind::Currency);
        return FTable->displayText(index.column(), record);
    case Qt::EditRole: return field->StringAt(record);
    case Qt::ToolTipRole: {
        if (column.Kind == ColumnKind::Boolean)
            return {};
        const QString text = FTable->displayText(index.column(), record);
        // Only long texts get a tooltip: 20 characters give none, 21 give the full text.
        return text.size() > 20 ? QVariant(text) : QVariant();
    }
    case Qt::CheckStateRole:
        if (column.Kind == ColumnKind::Boolean)
            return field->BoolAt(record) == 1 ? Qt::Checked : Qt::Unchecked;   // null shows unchecked
        return {};
    case Qt::TextAlignmentRole:
        if (column.Kind == ColumnKind::Float || column.Kind == ColumnKind::Currency)
            return int(Qt::AlignVCenter | Qt::AlignRight);
        if (column.Kind == ColumnKind::Boolean)
            return int(Qt::AlignCenter);
        return {};
    case RawValueRole: return field->ValueAt(record);
    case RecordIdRole: return QVariant::fromValue<quint32>(record);
    default: return {};
    }
}

bool TableGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || FInReset || index.column() >= FColumnCount)
        return false;
    const GridColumn& column = FTable->Columns()[std::size_t(index.column())];
    const RecordId record = FTable->view().recordAt(index.row());
    DataTable* data = FTable->getDataTable();
    DataField* field = data->FindField(column.FieldName);
    if (!field || record == NoRecord || column.Kind == ColumnKind::AutoInc)
        return false;
    // A tick column toggles whatever value is passed, and returns without an edit, a post or
    // editValueChanged.
    if (column.isTick()) {
        if (role != Qt::CheckStateRole)
            return false;
        FTable->toggleTick(record);
        return true;
    }
    if (role == Qt::CheckStateRole) {
        if (column.Kind != ColumnKind::Boolean)
            return false;
    } else if (role != Qt::EditRole) {
        return false;
    }
    // The field setters take no record, so the record is made current and put into edit state
    // first. A failed conversion cancels that edit and the view is told the value was refused.
    data->GotoRecord(record);
    data->Edit();
    try {
        if (role == Qt::CheckStateRole)
            field->SetAsBoolean(value.toInt() == Qt::Checked);
        else
            field->SetValue(value.toString().isEmpty() ? QVariant() : value);
    } catch (const ConvertError&) {
        data->Cancel();
        return false;
    }
    data->Post();   // edits are posted at once
    emit editValueChanged(index.row(), index.column());
    return true;
}

QVariant TableGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row headers count view positions, so row 0 shows 1 whichever record sorting puts there.
    if (orientation == Qt::Vertical) {
        if (role == Qt::DisplayRole)
            return section + 1;   // the row's position in the view
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        return {};
    }
    if (section < 0 || section >= FColumnCount)
        return {};
    const GridColumn& column = FTable->Columns()[std::size_t(section)];
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return column.Caption;
    return {};
}

Qt::ItemFlags TableGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || index.column() >= FColumnCount)
        return Qt::NoItemFlags;
    const GridColumn& column = FTable->Columns()[std::size_t(index.column())];
    if (column.isTick())
        return Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;   // not focusable, not editable
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Boolean cells are changed by their check box alone and open no text editor. AutoInc cells
    // can be selected but not edited, in line with setData refusing them.
    if (column.Kind == ColumnKind::Boolean)
        f |= Qt::ItemIsUserCheckable;
    else if (column.Kind != ColumnKind::AutoInc)
        f |= Qt::ItemIsEditable;
    return f;
}
