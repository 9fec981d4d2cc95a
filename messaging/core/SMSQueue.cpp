/*
 * Holds the rows to send in a deque, so that they can leave and return at the head cheaply.
 * append() gives each row a number that stays with it when it is taken out, and mergeBySeq(),
 * consecutiveAt() and indexOfSeq() rely on these numbers rather than on positions.
 */
#include "messaging/core/SMSQueue.h"

#include <QStringList>

#include <algorithm>

void SMSQueue::append(const QString& mobile, const QString& sms)
{
    FRows.push_back({mobile.size() > MobileSize ? mobile.left(MobileSize) : mobile, sms, FNextSeq++});
}

void SMSQueue::appendRow(const SMSQueueRow& row)
{
    FRows.push_back(row);
    // After a row numbered 7 the next append() gives 8; a lower number read later does not set the
    // counter back.
    FNextSeq = qMax(FNextSeq, row.Seq + 1);
}

QList<SMSQueueRow> SMSQueue::takeFirst(qsizetype n)
{
    QList<SMSQueueRow> taken;
    // A negative n takes nothing, and one beyond the queue takes all of it.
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
    // Goes backwards because each push_front() lands before the last one; going forwards would
    // reverse the rows.
    for (qsizetype i = rows.size() - 1; i >= 0; --i)
        FRows.push_front(rows[i]);
}

void SMSQueue::mergeBySeq(const QList<SMSQueueRow>& rows)
{
    std::deque<SMSQueueRow> merged;
    QList<SMSQueueRow> sorted = rows;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const SMSQueueRow& a, const SMSQueueRow& b) { return a.Seq < b.Seq; });
    // std::merge needs both sides in order: the incoming rows were sorted above, and FRows must
    // already be ascending. Rows 2 and 1 returned to a queue of 0, 3, 4 give 0, 1, 2, 3, 4.
    std::merge(std::make_move_iterator(FRows.begin()), std::make_move_iterator(FRows.end()), sorted.begin(),
               sorted.end(), std::back_inserter(merged),
               [](const SMSQueueRow& a, const SMSQueueRow& b) { return a.Seq < b.Seq; });
    FRows = std::move(merged);
}

qsizetype SMSQueue::consecutiveAt(qsizetype pos, qsizetype n) const
{
    const qsizetype limit = qMin(n, count() - pos);
    if (pos < 0 || limit <= 0)
        return 0;
    const qint64 first = FRows[size_t(pos)].Seq;
    qsizetype i = 1;
    // For rows numbered 5, 6, 8 and n = 3 this stops at 8 and the result is 2.
    while (i < limit && FRows[size_t(pos + i)].Seq == first + i)
        ++i;
    return i;
}

qsizetype SMSQueue::indexOfSeq(qint64 seq) const
{
    // The rows looked for (those of calls under way) are near the head.
    for (size_t i = 0; i < FRows.size(); ++i) {
        if (FRows[i].Seq == seq)
            return qsizetype(i);
    }
    return -1;
}

QList<SMSQueueRow> SMSQueue::takeAt(qsizetype pos, qsizetype n)
{
    if (pos <= 0)
        return takeFirst(n);
    QList<SMSQueueRow> taken;
    if (pos >= count())
        return taken;
    n = qMin(n, count() - pos);
    taken.reserve(n);
    const auto from = FRows.begin() + pos;
    for (auto it = from; it != from + n; ++it)
        taken.append(std::move(*it));
    // The rows were only moved from, so their emptied places are removed here in one go.
    FRows.erase(from, from + n);
    return taken;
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
