#pragma once

#include "foundation/Error.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtGlobal>

// A failure of the sent-message database: the text says so in Persian with the file's path, the
// detail is the database's own.
class SentLogError : public VelmoraError
{
public:
    using VelmoraError::VelmoraError;
};

// The local log of prepared sends: one row per send with the number of messages queued.
// The log lives in the SQLite file AppDir + "SMSDB.sqlite": table "SMSSended" (ID, SMSCount, SendedAt)
// and the view "SMSSended Query" listing its rows newest first. A missing file, table or view is
// created on open.
class SentLog final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SentLog)

public:
    explicit SentLog(QObject* parent = nullptr);
    ~SentLog();

    static QString defaultPath();   // AppDir() + "SMSDB.sqlite"

    // Opens (and creates when needed) the log; throws SentLogError.
    void open(const QString& path = defaultPath());
    void close();
    bool isOpen() const;
    QString path() const { return FPath; }

    // Writes one row at once and tells appended(); throws SentLogError (read-only file, missing
    // table) and tells nothing. A log that could not be opened is opened again first, so a file
    // put right meanwhile serves at once.
    void append(qint64 smsCount);

    // The counts the chart starts with: the view's rows 10, 9, ... 1 (or all of them, last to
    // first, when there are 10 or fewer). Throws SentLogError.
    QList<qint64> chartStartValues() const;

    // Every count in the view's order (newest first). Throws SentLogError.
    QList<qint64> queryCounts() const;
    qint64 rowCount() const;

Q_SIGNALS:
    // A row was written: the chart adds its point.
    void appended(qint64 smsCount);

private:
    QString FConnectionName;
    QString FPath;
};

// The chart's start: given the view's counts in its order, walk from row 10 (or the last row)
// back to row 1, at most ten values.
QList<qint64> chartStartValues(const QList<qint64>& queryCounts);
