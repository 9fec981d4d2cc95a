#include "tables/ui/TableGridModel.h"

#include "tables/core/TableCore.h"

#include <QLocale>
#include <cmath>

TTableGridModel::TTableGridModel(TTableCore* table, QObject* parent) : QAbstractTableModel(parent), FTable(table)
{
    FColumnCount = table->ColumnCount();
    TViewOrder* view = &table->View();
    connect(view, &TViewOrder::AboutToReset, this, &TTableGridModel::OnViewAboutToReset);
    connect(view, &TViewOrder::Reset, this, &TTableGridModel::OnViewReset);
    connect(view, &TViewOrder::RowsAboutToBeInserted, this, [this](int first, int count) {
        if (FTable->GetDataTable()->ControlsDisabled() || FInReset) {
            BeginFreeze();
            return;
        }
        beginInsertRows({}, first, first + count - 1);
    });
    connect(view, &TViewOrder::RowsInserted, this, [this] {
        if (!FInReset)
            endInsertRows();
    });
    connect(view, &TViewOrder::RowsAboutToBeRemoved, this, [this](int first, int last) {
        if (FTable->GetDataTable()->ControlsDisabled() || FInReset) {
            BeginFreeze();
            return;
        }
        beginRemoveRows({}, first, last);
    });
    connect(view, &TViewOrder::RowsRemoved, this, [this] {
        if (!FInReset)
            endRemoveRows();
    });
    connect(view, &TViewOrder::RowChanged, this, [this](int row) {
        if (!FInReset && !FTable->GetDataTable()->ControlsDisabled())
            emit dataChanged(index(row, 0), index(row, FColumnCount - 1));
    });
    connect(table->GetDataTable(), &DataTable::ControlsEnabled, this, &TTableGridModel::OnControlsEnabled);
    connect(table, &TTableCore::ColumnsReset, this, &TTableGridModel::OnColumnsReset);
}

void TTableGridModel::BeginFreeze()
{
    if (FInReset)
        return;
    beginResetModel();
    FInReset = true;
}

void TTableGridModel::OnViewAboutToReset()
{
    BeginFreeze();
}

void TTableGridModel::OnViewReset()
{
    if (FInReset && !FTable->GetDataTable()->ControlsDisabled()) {
        FColumnCount = FTable->ColumnCount();
        FInReset = false;
        endResetModel();
    }
}

void TTableGridModel::OnControlsEnabled()
{
    OnViewReset();
}

void TTableGridModel::OnColumnsReset()
{
    const bool frozen = FInReset;
    if (!frozen)
        beginResetModel();
    FColumnCount = FTable->ColumnCount();
    if (!frozen)
        endResetModel();
}

int TTableGridModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || FInReset)
        return 0;
    return FTable->View().RowCount();
}

int TTableGridModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return FColumnCount;
}

QString TTableGridModel::FormatNumber(double value, bool currency)
{
    QLocale locale = QLocale::c();
    locale.setNumberOptions(QLocale::DefaultNumberOptions);
    if (currency)
        return locale.toString(std::round(value), 'f', 0);
    // Up to 15 significant digits, thousands separated.
    const bool integral = std::abs(value) < 1e15 && value == std::floor(value);
    if (integral)
        return locale.toString(value, 'f', 0);
    QString text = locale.toString(value, 'f', 6);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

QVariant TTableGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || FInReset || index.column() >= FColumnCount)
        return {};
    const TRecordId record = FTable->View().RecordAt(index.row());
    if (record == NoRecord)
        return {};
    const TGridColumn& column = FTable->Columns()[std::size_t(index.column())];
    TField* field = FTable->GetDataTable()->FindField(column.FieldName);
    if (!field)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        if (column.Kind == TColumnKind::Boolean)
            return {};
        if ((column.Kind == TColumnKind::Float || column.Kind == TColumnKind::Currency) && !field->IsNullAt(record))
            return FormatNumber(field->FloatAt(record), column.Kind == TColumnKind::Currency);
        return FTable->DisplayText(index.column(), record);
    case Qt::EditRole: return field->StringAt(record);
    case Qt::ToolTipRole: {
        if (column.Kind == TColumnKind::Boolean)
            return {};
        const QString text = FTable->DisplayText(index.column(), record);
        return text.size() > 20 ? QVariant(text) : QVariant();
    }
    case Qt::CheckStateRole:
        if (column.Kind == TColumnKind::Boolean)
            return field->BoolAt(record) == 1 ? Qt::Checked : Qt::Unchecked;   // null shows unchecked
        return {};
    case Qt::TextAlignmentRole:
        if (column.Kind == TColumnKind::Float || column.Kind == TColumnKind::Currency)
            return int(Qt::AlignVCenter | Qt::AlignRight);
        if (column.Kind == TColumnKind::Boolean)
            return int(Qt::AlignCenter);
        return {};
    case RawValueRole: return field->ValueAt(record);
    case RecordIdRole: return QVariant::fromValue<quint32>(record);
    default: return {};
    }
}

bool TTableGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || FInReset || index.column() >= FColumnCount)
        return false;
    const TGridColumn& column = FTable->Columns()[std::size_t(index.column())];
    const TRecordId record = FTable->View().RecordAt(index.row());
    DataTable* data = FTable->GetDataTable();
    TField* field = data->FindField(column.FieldName);
    if (!field || record == NoRecord || column.Kind == TColumnKind::AutoInc)
        return false;
    if (column.IsTick()) {
        if (role != Qt::CheckStateRole)
            return false;
        FTable->ToggleTick(record);
        return true;
    }
    if (role == Qt::CheckStateRole) {
        if (column.Kind != TColumnKind::Boolean)
            return false;
    } else if (role != Qt::EditRole) {
        return false;
    }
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
    emit EditValueChanged(index.row(), index.column());
    return true;
}

QVariant TTableGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        if (role == Qt::DisplayRole)
            return section + 1;   // the row's position in the view
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        return {};
    }
    if (section < 0 || section >= FColumnCount)
        return {};
    const TGridColumn& column = FTable->Columns()[std::size_t(section)];
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return column.Caption;
    return {};
}

Qt::ItemFlags TTableGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || index.column() >= FColumnCount)
        return Qt::NoItemFlags;
    const TGridColumn& column = FTable->Columns()[std::size_t(index.column())];
    if (column.IsTick())
        return Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;   // not focusable, not editable
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (column.Kind == TColumnKind::Boolean)
        f |= Qt::ItemIsUserCheckable;
    else if (column.Kind != TColumnKind::AutoInc)
        f |= Qt::ItemIsEditable;
    return f;
}
