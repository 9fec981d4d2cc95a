#include "messaging/core/SMSQueue.h"

#include <QStringList>

void SMSQueue::append(const QString& mobile, const QString& sms)
{
    FRows.push_back({mobile.size() > MobileSize ? mobile.left(MobileSize) : mobile, sms});
}

QList<SMSQueueRow> SMSQueue::takeFirst(qsizetype n)
{
    QList<SMSQueueRow> taken;
    n = qBound<qsizetype>(0, n, count());
    taken.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        taken.append(std::move(FRows.front()));
        FRows.pop_front();
    }
    return taken;
}

void SMSQueue::putBack(const QList<SMSQueueRow>& rows)
{
    for (qsizetype i = rows.size() - 1; i >= 0; --i)
        FRows.push_front(rows[i]);
}

QList<SMSQueueRow> SMSQueue::rows() const
{
    return QList<SMSQueueRow>(FRows.begin(), FRows.end());
}

QStringList SMSQueue::mobiles() const
{
    QStringList result;
    result.reserve(count());
    for (const SMSQueueRow& row : FRows)
        result.append(row.Mobile);
    return result;
}
