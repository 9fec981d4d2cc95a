#pragma once

#include <QList>
#include <QString>

#include <deque>

// One row of the send queue.
struct SMSQueueRow
{
    QString Mobile;   // at most MobileSize characters
    QString SMS;
    // The row's place in the queue as it was built (0, 1, 2, ...): the send journal's row number.
    // Kept when rows are taken and put back; not part of a row's value.
    qint64 Seq = -1;

    bool operator==(const SMSQueueRow& other) const { return Mobile == other.Mobile && SMS == other.SMS; }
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
        FNextSeq = 0;
        ++FGeneration;
    }
    // Appends a row numbered after the rows appended since the last clear().
    void append(const QString& mobile, const QString& sms);
    // Appends a row that keeps its number (a row read back from the journal).
    void appendRow(const SMSQueueRow& row);

    // Removes up to n rows from the head and returns them in queue order.
    QList<SMSQueueRow> takeFirst(qsizetype n);
    // Puts rows back at the head, keeping their order: the head becomes rows[0].
    void putBack(const QList<SMSQueueRow>& rows);
    // Puts rows back in the order of their numbers among the rows already queued.
    void mergeBySeq(const QList<SMSQueueRow>& rows);
    // How many rows from the head carry consecutive numbers, at most n: a batch the journal can
    // name by its first row and its count.
    qsizetype consecutiveAtHead(qsizetype n) const { return consecutiveAt(0, n); }
    // The same from row pos on.
    qsizetype consecutiveAt(qsizetype pos, qsizetype n) const;
    // Where the row numbered seq is, searching from the head; -1 when it is not queued.
    qsizetype indexOfSeq(qint64 seq) const;
    // Removes up to n rows from pos on and returns them in queue order.
    QList<SMSQueueRow> takeAt(qsizetype pos, qsizetype n);

    QList<SMSQueueRow> rows() const;
    QStringList mobiles() const;

    // Bumped by clear(), so a run can tell a rebuilt queue from the one it started with.
    quint64 generation() const { return FGeneration; }

private:
    std::deque<SMSQueueRow> FRows;
    qint64 FNextSeq = 0;
    quint64 FGeneration = 0;
};
