#include "tables/core/NumberCleanup.h"

#include "tables/core/DataTable.h"
#include "tables/core/MobileNumber.h"
#include "tables/core/TableCore.h"

NumberCleanupResult cleanNumberColumn(TableCore& table, const QString& fieldName)
{
    NumberCleanupResult result;
    DataTable* data = table.getDataTable();
    if (data->Editing())
        data->Post();
    // An empty name, an unknown one and the tick column itself all return the default outcome,
    // NoColumn.
    DataField* field = fieldName.isEmpty() ? nullptr : data->FindField(fieldName);
    if (!field || fieldName == QLatin1String(TickFieldName))
        return result;
    if (field->DataType() != DataFieldType::String) {
        result.Result = NumberCleanupResult::Outcome::NotTextColumn;
        return result;
    }
    result.Result = NumberCleanupResult::Outcome::Done;
    DataField* tick = data->FindField(QLatin1String(TickFieldName));
    // A column too narrow for the clean form keeps its values rather than have them cut.
    const bool fits = field->Size() <= 0 || field->Size() >= MobileLength;

    data->DisableControls();
    ProgressReporter& progress = table.Progress();
    // The loop walks its own copy of the order, so writing values cannot disturb the iteration.
    const std::vector<RecordId> order = data->Order();
    progress.setMax(int(order.size()));
    bool changed = false;
    char16_t clean[MobileLength];
    int done = 0;
    for (const RecordId id : order) {
        // For a field of size 10, a value that would become 09123456789 is counted and ticked as
        // NotMobile and stays as it is. A value already right is not affected by the width.
        MobileCleanKind kind = cleanMobileNumber(field->TextAt(id), clean);
        if (kind == MobileCleanKind::Changed && !fits)
            kind = MobileCleanKind::NotMobile;
        switch (kind) {
        case MobileCleanKind::AlreadyRight: ++result.AlreadyRight; break;
        case MobileCleanKind::Changed:
            ++result.Changed;
            field->SetStringAt(id, QStringView(clean, MobileLength));
            changed = true;
            break;
        case MobileCleanKind::NotMobile: ++result.NotMobile; break;
        case MobileCleanKind::Empty: ++result.Empty; break;
        }
        if (tick) {
            const bool wanted = kind == MobileCleanKind::NotMobile;
            // The tick is written only where it differs, so a second run over a cleaned column
            // leaves changed false and sends no notification.
            if ((tick->BoolAt(id) == 1) != wanted) {
                tick->SetBoolAt(id, wanted ? 1 : 0);
                changed = true;
            }
        }
        progress.setPosition(++done);
    }
    // One notification stands for all the writes above, and none is sent when nothing was written.
    if (changed)
        data->NotifyBulkChange();
    progress.reset();
    data->EnableControls();
    return result;
}

QString NumberCleanupTexts::summary(const NumberCleanupResult& r)
{
    QString text = QStringLiteral("پاکسازی شماره های موبایل انجام شد .") + QStringLiteral("\nاصلاح شده : ")
                   + QString::number(r.Changed) + QStringLiteral("\nاز قبل درست : ") + QString::number(r.AlreadyRight)
                   + QStringLiteral("\nشماره موبایل نیست : ") + QString::number(r.NotMobile);
    if (r.NotMobile > 0)
        text += QStringLiteral(" ( این سطرها تیک خورده اند )");
    if (r.Empty > 0)
        text += QStringLiteral("\nخالی : ") + QString::number(r.Empty);
    return text;
}
