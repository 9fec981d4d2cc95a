#include "messaging/core/SentLog.h"

#include "foundation/AppDir.h"
#include "messaging/core/SMSTexts.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUuid>
#include <QVariant>

namespace {

constexpr int kChartPoints = 10;

QString errorText(const QSqlError& error)
{
    QString text = error.text().trimmed();
    return text.isEmpty() ? QStringLiteral("Database error") : text;
}

SentLogError failure(const QString& path, const QString& detail)
{
    return SentLogError(SMSTexts::msgSentLogFailed(QDir::toNativeSeparators(path)), detail);
}

SentLogError notOpen(const QString& path)
{
    return failure(path, QStringLiteral("The sent-message database is not open."));
}

void exec(QSqlQuery& query, const QString& sql, const QString& path)
{
    if (!query.exec(sql))
        throw failure(path, errorText(query.lastError()));
}

}   // namespace

// Counts 7, 5, 2 (newest first) give 2, 5, 7. With 12 counts the walk starts at row 10, index 9,
// and the two oldest are left out.
QList<qint64> chartStartValues(const QList<qint64>& queryCounts)
{
    QList<qint64> values;
    const qsizetype n = queryCounts.size();
    if (n == 0)
        return values;
    qsizetype row = n > kChartPoints ? kChartPoints : n;   // 1-based row number
    for (int i = 0; i < kChartPoints; ++i) {
        values.append(queryCounts.at(row - 1));
        // Stops before row reaches 0, which would make the next index -1 when there are fewer than
        // ten counts.
        if (row == 1)
            break;
        --row;
    }
    return values;
}

// The random part of the name keeps two logs in one process apart; addDatabase() replaces a
// connection whose name is already taken.
SentLog::SentLog(QObject* parent)
    : QObject(parent)
    , FConnectionName(QStringLiteral("sentlog-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

SentLog::~SentLog()
{
    close();
}

QString SentLog::defaultPath()
{
    return AppDir() + QStringLiteral("SMSDB.sqlite");
}

bool SentLog::isOpen() const
{
    // Passing false keeps a mere question from opening the connection.
    return QSqlDatabase::contains(FConnectionName) && QSqlDatabase::database(FConnectionName, false).isOpen();
}

void SentLog::close()
{
    if (!QSqlDatabase::contains(FConnectionName))
        return;
    {
        // The handle lives in its own block because removeDatabase() needs every handle on the
        // connection to be gone.
        QSqlDatabase db = QSqlDatabase::database(FConnectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(FConnectionName);
}

void SentLog::open(const QString& path)
{
    close();
    FPath = path;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FConnectionName);
        db.setDatabaseName(path);
        if (!db.open()) {
            const QString text = errorText(db.lastError());
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(FConnectionName);
            throw failure(path, text);
        }
    }
    try {
        QSqlDatabase db = QSqlDatabase::database(FConnectionName, false);
        QSqlQuery q(db);
        // A busy file (another copy of the program appending) waits briefly instead of failing.
        exec(q, QStringLiteral("PRAGMA busy_timeout = 3000"), path);
        // Look before creating, so that a read-only log still opens for the chart.
        exec(q, QStringLiteral("SELECT name FROM sqlite_master WHERE name IN ('SMSSended', 'SMSSended Query')"), path);
        QStringList present;
        while (q.next())
            present.append(q.value(0).toString());
        if (!present.contains(QStringLiteral("SMSSended")))
            exec(q,
                 QStringLiteral("CREATE TABLE \"SMSSended\" ("
                                "ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                                "SMSCount INTEGER NOT NULL DEFAULT 0, "
                                "SendedAt TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')))"),
                 path);
        if (!present.contains(QStringLiteral("SMSSended Query")))
            exec(q,
                 QStringLiteral("CREATE VIEW \"SMSSended Query\" AS "
                                "SELECT ID, SMSCount, SendedAt FROM \"SMSSended\" ORDER BY ID DESC"),
                 path);
    } catch (...) {
        close();
        throw;
    }
}

void SentLog::append(qint64 smsCount)
{
    if (!isOpen()) {
        if (FPath.isEmpty())
            throw notOpen(defaultPath());
        open(FPath);
    }
    QSqlQuery q(QSqlDatabase::database(FConnectionName, false));
    if (!q.prepare(QStringLiteral("INSERT INTO \"SMSSended\" (SMSCount) VALUES (?)")))
        throw failure(FPath, errorText(q.lastError()));
    q.addBindValue(smsCount);
    if (!q.exec())
        throw failure(FPath, errorText(q.lastError()));
    Q_EMIT appended(smsCount);
}

QList<qint64> SentLog::queryCounts() const
{
    if (!isOpen())
        throw notOpen(FPath.isEmpty() ? defaultPath() : FPath);
    QSqlQuery q(QSqlDatabase::database(FConnectionName, false));
    q.setForwardOnly(true);
    exec(q, QStringLiteral("SELECT SMSCount FROM \"SMSSended Query\""), FPath);
    QList<qint64> counts;
    while (q.next())
        counts.append(q.value(0).toLongLong());
    return counts;
}

QList<qint64> SentLog::chartStartValues() const
{
    if (!isOpen())
        throw notOpen(FPath.isEmpty() ? defaultPath() : FPath);
    QSqlQuery q(QSqlDatabase::database(FConnectionName, false));
    q.setForwardOnly(true);
    // Only the view's first ten rows matter; the log may grow for years.
    exec(q, QStringLiteral("SELECT SMSCount FROM \"SMSSended Query\" LIMIT %1").arg(kChartPoints), FPath);
    QList<qint64> firstRows;
    while (q.next())
        firstRows.append(q.value(0).toLongLong());
    return ::chartStartValues(firstRows);
}

qint64 SentLog::rowCount() const
{
    if (!isOpen())
        throw notOpen(FPath.isEmpty() ? defaultPath() : FPath);
    QSqlQuery q(QSqlDatabase::database(FConnectionName, false));
    exec(q, QStringLiteral("SELECT COUNT(*) FROM \"SMSSended\""), FPath);
    return q.next() ? q.value(0).toLongLong() : 0;
}
