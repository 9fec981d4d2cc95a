#include "messaging/core/TableQueueSource.h"

#include "tables/core/DataTable.h"
#include "tables/core/TableCore.h"

TTableQueueSource::TTableQueueSource(TTableCore& table)
    : FTable(table)
{
    FTable.GetDataTable()->DisableControls();
}

TTableQueueSource::~TTableQueueSource()
{
    DataTable* data = FTable.GetDataTable();
    try {
        if (!data->IsEmpty())
            data->Last();
    } catch (...) {
        // A pending edit that cannot be posted keeps the cursor where it is.
    }
    data->EnableControls();
}

qsizetype TTableQueueSource::rowCount() const
{
    return FTable.GetDataTable()->RecordCount();
}

QString TTableQueueSource::fieldAsString(qsizetype row, const QString& fieldName) const
{
    DataTable* data = FTable.GetDataTable();
    TField* field = FFields.value(fieldName);
    if (!field) {
        field = data->FieldByName(fieldName);
        FFields.insert(fieldName, field);
    }
    const TRecordId id = data->RecordId(int(row) + 1);
    if (field->DataType() == TFieldType::AutoInc)
        return FTable.Formula().FieldTextAt(fieldName, id, true);
    return field->StringAt(id);
}

bool TTableQueueSource::ticked(qsizetype row) const
{
    return FTable.IsTicked(FTable.GetDataTable()->RecordId(int(row) + 1));
}

QList<FieldInfo> TTableQueueSource::fields() const
{
    QList<FieldInfo> result;
    DataTable* setting = FTable.GetSettingTable();
    TField* name = setting->FindField(QStringLiteral("FieldName"));
    TField* title = setting->FindField(QStringLiteral("FieldTitle"));
    TField* type = setting->FindField(QStringLiteral("FieldType"));
    if (!name || !title || !type)
        return result;
    for (int recNo = 1; recNo <= setting->RecordCount(); ++recNo) {
        const TRecordId id = setting->RecordId(recNo);
        result.append({name->StringAt(id), title->StringAt(id), type->StringAt(id)});
    }
    return result;
}
