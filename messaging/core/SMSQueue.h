#pragma once

#include <QList>
#include <QString>

#include <deque>

// One row of the send queue.
struct SMSQueueRow
{
    QString Mobile;  // at most MobileSize characters
    QString SMS;

    bool operator==(const SMSQueueRow&) const = default;
};

// The send queue (vtSMSQueue): rows in send order, taken from the head by the engine and
// put back at the head when the service does not accept them.
class SMSQueue final
{
public:
    // Width of the Mobile field: longer numbers are cut, as the field of the table does.
    static constexpr qsizetype MobileSize = 20;

    SMSQueue() = default;

    qsizetype count() const { return qsizetype(FRows.size()); }
    bool isEmpty() const { return FRows.empty(); }
    const SMSQueueRow& at(qsizetype i) const { return FRows[size_t(i)]; }
    const SMSQueueRow& first() const { return FRows.front(); }

    void clear()
    {
        FRows.clear();
        ++FGeneration;
    }
    void append(const QString& mobile, const QString& sms);

    // Removes up to n rows from the head and returns them in queue order.
    QList<SMSQueueRow> takeFirst(qsizetype n);
    // Puts rows back at the head, keeping their order: the head becomes rows[0].
    void putBack(const QList<SMSQueueRow>& rows);

    QList<SMSQueueRow> rows() const;
    QStringList mobiles() const;

    // Bumped by clear(), so a run can tell a rebuilt queue from the one it started with.
    quint64 generation() const { return FGeneration; }

private:
    std::deque<SMSQueueRow> FRows;
    quint64 FGeneration = 0;
};
