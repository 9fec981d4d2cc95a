#include "messaging/core/TableQueueSource.h"

#include "tables/core/DataTable.h"
#include "tables/core/TableCore.h"

TableQueueSource::TableQueueSource(TableCore& table) : FTable(table)
{
    FTable.getDataTable()->DisableControls();
}

TableQueueSource::~TableQueueSource()
{
    DataTable* data = FTable.getDataTable();
    try {
        if (FRowsRead && !data->IsEmpty())
            data->Last();
    } catch (...) {
        // A pending edit that cannot be posted keeps the cursor where it is.
    }
    data->EnableControls();
}

qsizetype TableQueueSource::rowCount() const
{
    FRowsRead = true;
    return FTable.getDataTable()->RecordCount();
}

QString TableQueueSource::fieldAsString(qsizetype row, const QString& fieldName) const
{
    DataTable* data = FTable.getDataTable();
    // Each field is looked up by name once and then reused for the later rows.
    DataField* field = FFields.value(fieldName);
    if (!field) {
        field = data->FieldByName(fieldName);
        FFields.insert(fieldName, field);
    }
    // Queue rows count from 0 and record numbers from 1, so row 0 is record 1.
    const RecordId id = data->recordId(int(row) + 1);
    if (field->DataType() == DataFieldType::AutoInc)
        return FTable.Formula().fieldTextAt(fieldName, id, true);
    return field->StringAt(id);
}

bool TableQueueSource::ticked(qsizetype row) const
{
    return FTable.isTicked(FTable.getDataTable()->recordId(int(row) + 1));
}

QList<FieldInfo> TableQueueSource::fields() const
{
    QList<FieldInfo> result;
    DataTable* setting = FTable.getSettingTable();
    DataField* name = setting->FindField(QStringLiteral("FieldName"));
    DataField* title = setting->FindField(QStringLiteral("FieldTitle"));
    DataField* type = setting->FindField(QStringLiteral("FieldType"));
    // Without all three columns the list is empty, not partly filled.
    if (!name || !title || !type)
        return result;
    for (int recNo = 1; recNo <= setting->RecordCount(); ++recNo) {
        const RecordId id = setting->recordId(recNo);
        result.append({name->StringAt(id), title->StringAt(id), type->StringAt(id)});
    }
    return result;
}
