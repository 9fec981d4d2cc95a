#include "messaging/core/QueuePreview.h"

#include "messaging/core/SMSCounting.h"

#include <algorithm>

QList<PreviewRow> previewRows(const SMSQueue& queue, int sendType, qsizetype count)
{
    QList<PreviewRow> rows;
    const qsizetype wanted = std::max<qsizetype>(sendType == 2 ? count : std::min<qsizetype>(count, 1), 0);
    const qsizetype n = std::min(queue.count(), wanted);
    rows.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const SMSQueueRow& row = queue.at(i);
        rows.append({row.Mobile, row.SMS, countSMS(row.SMS).Parts});
    }
    return rows;
}
