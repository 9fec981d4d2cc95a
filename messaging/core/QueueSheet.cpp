#include "messaging/core/QueueSheet.h"

SheetSource queueRowsSheet(const QList<SMSQueueRow>& rows)
{
    SheetSource source;
    source.Headings = {QStringLiteral("Mobile"), QStringLiteral("SMS")};
    source.rowCount = rows.size();
    source.ReadRow = [&rows](std::int64_t r, std::vector<QVariant>& cells) {
        const SMSQueueRow& row = rows.at(qsizetype(r));
        cells[0] = row.Mobile.isEmpty() ? QVariant() : QVariant(row.Mobile);
        cells[1] = row.SMS.isEmpty() ? QVariant() : QVariant(row.SMS);
    };
    return source;
}
