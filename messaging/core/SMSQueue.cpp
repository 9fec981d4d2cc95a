#include "messaging/core/SMSQueue.h"

#include <QStringList>

void TSMSQueue::append(const QString& mobile, const QString& sms)
{
    FRows.push_back({mobile.size() > MobileSize ? mobile.left(MobileSize) : mobile, sms});
}

QList<TSMSQueueRow> TSMSQueue::takeFirst(qsizetype n)
{
    QList<TSMSQueueRow> taken;
    n = qBound<qsizetype>(0, n, count());
    taken.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        taken.append(std::move(FRows.front()));
        FRows.pop_front();
    }
    return taken;
}

void TSMSQueue::putBack(const QList<TSMSQueueRow>& rows)
{
    for (qsizetype i = rows.size() - 1; i >= 0; --i)
        FRows.push_front(rows[i]);
}

QList<TSMSQueueRow> TSMSQueue::rows() const
{
    return QList<TSMSQueueRow>(FRows.begin(), FRows.end());
}

QStringList TSMSQueue::mobiles() const
{
    QStringList result;
    result.reserve(count());
    for (const TSMSQueueRow& row : FRows)
        result.append(row.Mobile);
    return result;
}
