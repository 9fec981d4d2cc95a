/*
 * Records bulk-send runs in an SQLite file so that a run cut short can be taken up again with its
 * rows' fates known. beginRun stores the run with its rows and claims it through a lock file;
 * batchInFlight marks a range of rows before a call, one of the batch outcome methods settles that
 * range through endBatch, and endRun closes the run and gives up the claim. For an unfinished run
 * the order is claimRun, then takeUp, which turns rows still in flight into uncertain ones. Every
 * write runs in a WriteTransaction, and database errors leave through fail, with guarded turning
 * the internal damage marker into a JournalError. The connection name, the prepared statements,
 * the batches in flight and the claims live in the object, and close() drops all but the name.
 */
#include "messaging/core/SendJournal.h"

#include "foundation/AppDir.h"

#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

namespace {

// Stored in the file's user_version. createSchema accepts only this number, or 0 in a file without
// tables, so raising it makes existing journals count as damaged unless a migration is added
// there.
constexpr int SchemaVersion = 1;
// Delivery statuses came after the first layout; a program without them ignores the table, so
// the layout's version stays and older journals gain it when opened.
const char* const CreateDelivery = "CREATE TABLE IF NOT EXISTS delivery ("
                                   "run INTEGER NOT NULL, "
                                   "seq INTEGER NOT NULL, "
                                   "status TEXT NOT NULL, "
                                   "checked TEXT NOT NULL, "
                                   "PRIMARY KEY (run, seq)) WITHOUT ROWID";

// The journal's file is not a journal (not a database, damaged, or of an unknown layout).
struct Damaged
{
    QString why;
};

// Falls back to a fixed text so that the detail of a JournalError is not blank when the driver
// gives no message.
QString errorText(const QSqlError& error)
{
    const QString text = error.text().trimmed();
    return text.isEmpty() ? QStringLiteral("Database error") : text;
}

bool isDamage(const QSqlError& error)
{
    // SQLITE_CORRUPT (11) and SQLITE_NOTADB (26).
    const QString code = error.nativeErrorCode();
    // The driver hands its code over as text, hence the string comparison. Other codes, such as 5
    // for a busy database, count as ordinary failures.
    return code == QLatin1String("11") || code == QLatin1String("26");
}

// Damaged is a type of this file's unnamed namespace, so code that can reach this function should
// run inside guarded; callers elsewhere can then catch JournalError alone.
[[noreturn]] void fail(const QSqlError& error)
{
    if (isDamage(error))
        throw Damaged{errorText(error)};
    throw JournalError(QStringLiteral("دفتر ارسال قابل استفاده نیست ."), errorText(error));
}

void exec(QSqlQuery& q, const QString& sql)
{
    if (!q.exec(sql))
        fail(q.lastError());
}

void exec(QSqlQuery& q)
{
    if (!q.exec())
        fail(q.lastError());
}

QString now()
{
    // UTC with milliseconds, so stamps do not shift with the local time zone. select and
    // deliveries parse the same format back, so a change here has to be made there too.
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

// One write transaction. BEGIN IMMEDIATE takes the write lock at once, so a second process
// waits (busy_timeout) at the start instead of failing at the commit.
class WriteTransaction
{
public:
    // If BEGIN fails, the exception leaves the constructor, the destructor does not run and no
    // ROLLBACK is issued for a transaction that never started.
    explicit WriteTransaction(const QSqlDatabase& db)
        : FQuery(db)
    {
        exec(FQuery, QStringLiteral("BEGIN IMMEDIATE"));
    }
    // Leaving the scope without commit(), by an exception or an early return, undoes everything.
    // The result of ROLLBACK is not looked at because a destructor must not throw.
    ~WriteTransaction()
    {
        if (!FDone)
            FQuery.exec(QStringLiteral("ROLLBACK"));
    }
    void commit()
    {
        exec(FQuery, QStringLiteral("COMMIT"));
        // Set only after COMMIT succeeded: when it fails, exec throws first and the destructor
        // still rolls back.
        FDone = true;
    }

private:
    QSqlQuery FQuery;
    bool FDone = false;
};

// Rethrows the internal damage marker as the journal's own error.
template <typename F>
auto guarded(F&& f)
{
    try {
        // Only the damage marker is translated; a JournalError raised inside f passes through
        // unchanged.
        return f();
    } catch (const Damaged& d) {
        throw JournalError(QStringLiteral("دفتر ارسال آسیب دیده است ."), d.why);
    }
}

} // namespace

QString SendJournal::defaultPath()
{
    return AppDir() + QStringLiteral("SendJournal.sqlite");
}

// Qt keeps connections in one registry per process, keyed by name; a random name lets several
// journals exist side by side. No file is touched until open().
SendJournal::SendJournal()
    : FConnectionName(QStringLiteral("sendjournal-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

SendJournal::~SendJournal()
{
    close();
}

bool SendJournal::isOpen() const
{
    // contains() comes first because asking for an unknown name makes Qt print a warning, and the
    // false keeps database() from reopening a closed connection as a side effect.
    return QSqlDatabase::contains(FConnectionName) && QSqlDatabase::database(FConnectionName, false).isOpen();
}

// The prepared queries go first, because Qt warns and leaves them unusable when a connection is
// removed while queries still refer to it. Runs still claimed keep their state in the file, so an
// active one then shows as interrupted.
void SendJournal::close()
{
    FPrepared.clear();
    FBatches.clear();
    FClaims.clear();   // each QLockFile removes its file
    if (!QSqlDatabase::contains(FConnectionName))
        return;
    {
        // The inner scope destroys this handle before removeDatabase, which expects no
        // QSqlDatabase copy of the connection to be alive.
        QSqlDatabase db = QSqlDatabase::database(FConnectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(FConnectionName);
}

// Replaces whatever was open before, including its claims and batches in flight. Throws
// JournalError on failure and leaves the journal closed.
void SendJournal::open(const QString& path)
{
    close();
    // Kept because the names of the lock files are built from it.
    FPath = path;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FConnectionName);
        db.setDatabaseName(path);
        // Another process holding the write lock is waited for up to 5000 ms before a statement
        // fails as busy.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open()) {
            // The text is copied while the handle still exists; the handle is then emptied so that
            // the connection can be removed.
            const QString text = errorText(db.lastError());
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(FConnectionName);
            throw JournalError(QStringLiteral("دفتر ارسال باز نشد ."), text);
        }
    }
    try {
        guarded([this] {
            createSchema();
            return 0;
        });
    } catch (...) {
        // After a failed check the file must not stay open: isOpen() has to say false, and
        // openOrSetAside may rename the file next.
        close();
        throw;
    }
}

void SendJournal::setSync(JournalSync sync)
{
    // Remembered also while closed, since createSchema applies it at each open; an open connection
    // is switched at once.
    FSync = sync;
    if (isOpen()) {
        QSqlQuery q(QSqlDatabase::database(FConnectionName, false));
        exec(q, QStringLiteral("PRAGMA synchronous=%1").arg(sync == JournalSync::Full ? u"FULL" : u"NORMAL"));
    }
}

void SendJournal::createSchema()
{
    QSqlQuery q(QSqlDatabase::database(FConnectionName, false));
    // Looked at before anything is written, so that a file that is no journal stays as it was.
    exec(q, QStringLiteral("PRAGMA quick_check"));
    // quick_check answers with the single row "ok" for a sound file; otherwise its first finding
    // becomes the reason.
    if (!q.next() || q.value(0).toString() != QLatin1String("ok"))
        throw Damaged{q.value(0).toString()};
    exec(q, QStringLiteral("PRAGMA user_version"));
    const int version = q.next() ? q.value(0).toInt() : -1;
    exec(q, QStringLiteral("SELECT COUNT(*) FROM sqlite_master"));
    const bool empty = q.next() && q.value(0).toInt() == 0;
    // A file just created has version 0 and an empty sqlite_master, and is accepted as new.
    // Another program's database with version 0 but three tables is refused, as is a journal of
    // any other layout number.
    if (version != SchemaVersion && !(version == 0 && empty))
        throw Damaged{QStringLiteral("not a send journal (layout %1)").arg(version)};
    // Has to precede the transaction below, since SQLite cannot change into WAL mode inside one.
    // The mode lets other processes read while one writes, and it adds the -wal and -shm files
    // beside the journal.
    exec(q, QStringLiteral("PRAGMA journal_mode=WAL"));
    // NORMAL: a commit is in the write-ahead log (the system's cache) before the call it announces
    // goes out, which a crash or a kill of the program cannot undo; the log is synced to the disk
    // at its checkpoints. FULL would also hold against a power cut, at one disk sync per commit.
    exec(q, QStringLiteral("PRAGMA synchronous=%1").arg(FSync == JournalSync::Full ? u"FULL" : u"NORMAL"));
    if (version == SchemaVersion) {
        exec(q, QString::fromLatin1(CreateDelivery));
        return;
    }

    // Tables and version number are committed together: a crash halfway leaves a file with version
    // 0 and no tables, which the next open takes as new.
    WriteTransaction tx(QSqlDatabase::database(FConnectionName, false));
    exec(q, QStringLiteral("CREATE TABLE runs ("
                           "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                           "started TEXT NOT NULL, "
                           "user_name TEXT NOT NULL, "
                           "send_type INTEGER NOT NULL, "
                           "text TEXT, "
                           "row_count INTEGER NOT NULL, "
                           "origin TEXT NOT NULL, "
                           "state INTEGER NOT NULL DEFAULT 0, "
                           "ended TEXT)"));
    // Per-row texts only for SendType 2; message_id is what the operator returned for the row.
    exec(q, QStringLiteral("CREATE TABLE rows ("
                           "run INTEGER NOT NULL, "
                           "seq INTEGER NOT NULL, "
                           "mobile TEXT NOT NULL, "
                           "sms TEXT, "
                           "state INTEGER NOT NULL DEFAULT 0, "
                           "batch INTEGER, "
                           "message_id TEXT, "
                           "PRIMARY KEY (run, seq)) WITHOUT ROWID"));
    exec(q, QStringLiteral("CREATE TABLE batches ("
                           "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                           "run INTEGER NOT NULL, "
                           "first_seq INTEGER NOT NULL, "
                           "row_count INTEGER NOT NULL, "
                           "state INTEGER NOT NULL, "
                           "error TEXT, "
                           "started TEXT NOT NULL, "
                           "ended TEXT)"));
    exec(q, QStringLiteral("CREATE INDEX batches_by_run ON batches (run, first_seq)"));
    exec(q, QString::fromLatin1(CreateDelivery));
    exec(q, QStringLiteral("PRAGMA user_version = %1").arg(SchemaVersion));
    tx.commit();
}

// Opens the journal or, when that fails on an existing file, moves the file away and starts an
// empty one. Error keeps the first failure's text even when the new journal opens, so the caller
// can tell why the old one was set aside.
SendJournal::OpenOutcome SendJournal::openOrSetAside(const QString& path)
{
    OpenOutcome outcome;
    try {
        open(path);
        outcome.Result = OpenResult::Opened;
        return outcome;
    } catch (const JournalError& e) {
        outcome.Error = e.detail();
        // With no file at the path there is nothing to move away; the trouble lies with the place
        // itself, such as a folder that cannot be written.
        if (!QFileInfo::exists(path)) {
            outcome.Result = OpenResult::Failed;
            return outcome;
        }
    }
    // Kept for whoever wants to look into it; the program starts a new journal.
    const QString aside = path + QStringLiteral(".damaged-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // QFile::rename does not overwrite an existing target. When it fails the old file stays where
    // it is and no new journal is started.
    if (!QFile::rename(path, aside)) {
        outcome.Result = OpenResult::Failed;
        return outcome;
    }
    // The side files belong to the moved database. Left behind, the old log would lie next to the
    // new file of the same name; moved along, it keeps its latest commits with the old one.
    for (const char* suffix : {"-wal", "-shm"}) {
        const QString side = path + QLatin1String(suffix);
        if (QFileInfo::exists(side))
            QFile::rename(side, aside + QLatin1String(suffix));
    }
    outcome.SetAsideAs = aside;
    try {
        open(path);
        outcome.Result = OpenResult::SetAside;
    } catch (const JournalError& e) {
        outcome.Result = OpenResult::Failed;
        outcome.Error = e.detail();
    }
    return outcome;
}

// Prepares a statement on first use and hands back the same query until close(). The SQL text
// counts only on the first call for a slot, so each statement needs a number of its own; 1 to 6
// are taken. Bound values stay from the call before, so callers set all of them each time.
QSqlQuery& SendJournal::prepared(int slot, const char* sql)
{
    auto& q = FPrepared[slot];
    if (!q) {
        q = std::make_unique<QSqlQuery>(QSqlDatabase::database(FConnectionName, false));
        if (!q->prepare(QString::fromUtf8(sql))) {
            const QSqlError error = q->lastError();
            // The error is copied before the query is destroyed. The empty slot makes the next
            // call prepare again instead of using a broken query.
            q.reset();
            fail(error);
        }
    }
    return *q;
}

QString SendJournal::lockPath(qint64 run) const
{
    return FPath + QStringLiteral(".run-%1.lock").arg(run);
}

// Claiming a run already held here succeeds again without a second lock. tryLock(0) does not wait,
// so false means at once that the lock could not be had.
bool SendJournal::claimRun(qint64 run)
{
    if (holdsRun(run))
        return true;
    auto lock = std::make_unique<QLockFile>(lockPath(run));
    // Only a living holder keeps a run; a run may be sent for hours.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return false;
    FClaims[run] = std::move(lock);
    return true;
}

// Destroying the QLockFile unlocks it. The run's state in the file is not touched, and a run not
// held here is ignored.
void SendJournal::releaseRun(qint64 run)
{
    FClaims.erase(run);
}

// Tests for a living sender by taking the run's lock for a moment. The answer can be out of date
// as soon as it is given, so taking a run up still needs claimRun. It does not look at the run's
// state; select adds that condition.
bool SendJournal::interrupted(qint64 run) const
{
    if (holdsRun(run))
        return false;
    QLockFile probe(lockPath(run));
    probe.setStaleLockTime(0);
    if (!probe.tryLock(0))
        return false;
    probe.unlock();
    return true;
}

// Run and rows become visible together at the commit, or not at all. Rows keep the queue's Seq,
// and batches later address them as a range of it, so the numbers in a queue must be consecutive.
qint64 SendJournal::beginRun(const JournalRunStart& start, const SMSQueue& rows)
{
    if (!isOpen())
        throw JournalError(QStringLiteral("دفتر ارسال باز نیست ."), QStringLiteral("The send journal is not open."));
    return guarded([&] {
        const QSqlDatabase db = QSqlDatabase::database(FConnectionName, false);
        WriteTransaction tx(db);
        QSqlQuery q(db);
        if (!q.prepare(QStringLiteral("INSERT INTO runs (started, user_name, send_type, text, row_count, origin) "
                                      "VALUES (?, ?, ?, ?, ?, ?)")))
            fail(q.lastError());
        // A null text would be stored as NULL; these columns hold text, empty or not.
        auto text = [](const QString& s) { return s.isNull() ? QStringLiteral("") : s; };
        q.addBindValue(now());
        q.addBindValue(text(start.UserName));
        q.addBindValue(start.SendType);
        // With SendType 1 the shared text is stored once here and the rows' sms stays NULL: 10000
        // numbers with one text hold a single copy. Otherwise this column is NULL and each row
        // carries its own.
        q.addBindValue(start.SendType == 1 ? QVariant(text(start.Text)) : QVariant());
        q.addBindValue(rows.count());
        q.addBindValue(text(start.Origin));
        exec(q);
        const qint64 run = q.lastInsertId().toLongLong();
        // Claimed before the commit: no reader ever sees the run unclaimed and takes it for an
        // interrupted one.
        if (!claimRun(run))
            throw JournalError(QStringLiteral("دفتر ارسال قابل استفاده نیست ."),
                               QStringLiteral("Cannot create %1").arg(lockPath(run)));
        QSqlQuery row(db);
        if (!row.prepare(QStringLiteral("INSERT INTO rows (run, seq, mobile, sms) VALUES (?, ?, ?, ?)")))
            fail(row.lastError());
        const QVariant noText;
        for (qsizetype i = 0; i < rows.count(); ++i) {
            const SMSQueueRow& r = rows.at(i);
            row.bindValue(0, run);
            row.bindValue(1, r.Seq);
            row.bindValue(2, r.Mobile.isNull() ? QStringLiteral("") : r.Mobile);
            row.bindValue(3, start.SendType == 1 ? noText : QVariant(r.SMS));
            if (!row.exec()) {
                // The rollback also takes back the id, which may then be given to a run of another
                // process; a lock still held here would block that run.
                releaseRun(run);
                fail(row.lastError());
            }
        }
        // A failed commit leaves no run behind either, so the claim goes here as well.
        try {
            tx.commit();
        } catch (...) {
            releaseRun(run);
            throw;
        }
        return run;
    });
}

// Call this before the request goes out: if the program dies during the call, the committed state
// 1 is what lets takeUp tell these rows from unsent ones. Returns the id that the outcome methods
// need.
qint64 SendJournal::batchInFlight(qint64 run, qint64 firstSeq, qint64 count)
{
    return guarded([&] {
        WriteTransaction tx(QSqlDatabase::database(FConnectionName, false));
        QSqlQuery& insert = prepared(1, "INSERT INTO batches (run, first_seq, row_count, state, started) "
                                        "VALUES (?, ?, ?, 1, ?)");
        insert.bindValue(0, run);
        insert.bindValue(1, firstSeq);
        insert.bindValue(2, count);
        insert.bindValue(3, now());
        exec(insert);
        const qint64 batch = insert.lastInsertId().toLongLong();
        QSqlQuery& rows = prepared(2, "UPDATE rows SET state = 1, batch = ? WHERE run = ? AND seq >= ? AND seq < ?");
        rows.bindValue(0, batch);
        rows.bindValue(1, run);
        rows.bindValue(2, firstSeq);
        // The upper bound is exclusive: firstSeq 81 with count 80 covers 81 to 160, so 161 is
        // bound.
        rows.bindValue(3, firstSeq + count);
        exec(rows);
        tx.commit();
        // Noted only after the commit, so memory does not hold a batch that the file lacks.
        FBatches[batch] = {run, firstSeq, count};
        return batch;
    });
}

// Shared end of the four outcomes. The range comes from FBatches, so a batch can be ended once,
// and only by the object that put it in flight; any other id raises JournalError.
void SendJournal::endBatch(qint64 batch, JournalBatchState batchState, JournalRowState rowState, const QString& text,
                           const QStringList* messageIds)
{
    const auto found = FBatches.find(batch);
    if (found == FBatches.end())
        throw JournalError(QStringLiteral("دفتر ارسال قابل استفاده نیست ."),
                           QStringLiteral("No batch %1 in flight").arg(batch));
    const Batch b = found->second;
    guarded([&] {
        WriteTransaction tx(QSqlDatabase::database(FConnectionName, false));
        QSqlQuery& end = prepared(3, "UPDATE batches SET state = ?, error = ?, ended = ? WHERE id = ?");
        end.bindValue(0, int(batchState));
        end.bindValue(1, text);
        end.bindValue(2, now());
        end.bindValue(3, batch);
        exec(end);
        // The condition on state 1 leaves alone rows that settleUncertain has moved on in the
        // meantime.
        QSqlQuery& rows = prepared(4, "UPDATE rows SET state = ? WHERE run = ? AND seq >= ? AND seq < ? AND state = 1");
        rows.bindValue(0, int(rowState));
        rows.bindValue(1, b.Run);
        rows.bindValue(2, b.FirstSeq);
        rows.bindValue(3, b.FirstSeq + b.Count);
        exec(rows);
        if (messageIds) {
            QSqlQuery& id = prepared(5, "UPDATE rows SET message_id = ? WHERE run = ? AND seq = ?");
            // Ids are matched to rows by position, and their number may differ from the batch's.
            // For 80 rows and 78 ids the last two rows keep a NULL message_id; surplus ids are
            // ignored.
            const qsizetype n = qMin<qsizetype>(messageIds->size(), b.Count);
            for (qsizetype i = 0; i < n; ++i) {
                id.bindValue(0, messageIds->at(i));
                id.bindValue(1, b.Run);
                id.bindValue(2, b.FirstSeq + i);
                exec(id);
            }
        }
        tx.commit();
        return 0;
    });
    // Reached only after the commit. When the write fails the batch stays known, so its outcome
    // can be recorded again.
    FBatches.erase(batch);
}

void SendJournal::batchAccepted(qint64 batch, const QString& error, const QStringList& messageIds)
{
    endBatch(batch, JournalBatchState::Accepted, JournalRowState::Accepted, error, &messageIds);
}

// The rows return to Unsent, so a later takeUp hands them out for sending again; batchNotSent does
// the same and differs only in the state kept for the batch.
void SendJournal::batchRefused(qint64 batch, const QString& error)
{
    endBatch(batch, JournalBatchState::Refused, JournalRowState::Unsent, error, nullptr);
}

void SendJournal::batchNotSent(qint64 batch, const QString& reason)
{
    endBatch(batch, JournalBatchState::NotSent, JournalRowState::Unsent, reason, nullptr);
}

// The rows are kept out of the unsent ones, since the request may have been carried out;
// settleUncertain later moves them to the state chosen for them.
void SendJournal::batchUncertain(qint64 batch, const QString& reason)
{
    endBatch(batch, JournalBatchState::Uncertain, JournalRowState::Uncertain, reason, nullptr);
}

// Also moves rows still marked in flight (state 1), such as those whose outcome could not be
// recorded. It must therefore not run while a call of this run is under way, or that call's
// outcome would no longer reach its rows.
void SendJournal::settleUncertain(qint64 run, JournalRowState to)
{
    guarded([&] {
        const QSqlDatabase db = QSqlDatabase::database(FConnectionName, false);
        WriteTransaction tx(db);
        QSqlQuery q(db);
        if (!q.prepare(QStringLiteral("UPDATE rows SET state = ? WHERE run = ? AND state IN (1, 3)")))
            fail(q.lastError());
        q.addBindValue(int(to));
        q.addBindValue(run);
        exec(q);
        tx.commit();
        return 0;
    });
}

void SendJournal::endRun(qint64 run, JournalRunState state)
{
    guarded([&] {
        const QSqlDatabase db = QSqlDatabase::database(FConnectionName, false);
        WriteTransaction tx(db);
        QSqlQuery q(db);
        if (!q.prepare(QStringLiteral("UPDATE runs SET state = ?, ended = ? WHERE id = ?")))
            fail(q.lastError());
        q.addBindValue(int(state));
        q.addBindValue(now());
        q.addBindValue(run);
        exec(q);
        tx.commit();
        return 0;
    });
    // Released after the commit: given up earlier, a run still marked active would look
    // interrupted to another process. When the update fails the claim stays.
    releaseRun(run);
}

// Needs Id and SendType already filled in. A state without rows yields no group, so its count
// keeps the value it had.
void SendJournal::fillCounts(JournalRun& run) const
{
    QSqlQuery q(QSqlDatabase::database(FConnectionName, false));
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("SELECT state, COUNT(*) FROM rows WHERE run = ? GROUP BY state")))
        fail(q.lastError());
    q.addBindValue(run.Id);
    exec(q);
    while (q.next()) {
        const qint64 n = q.value(1).toLongLong();
        switch (JournalRowState(q.value(0).toInt())) {
        case JournalRowState::Unsent: run.Counts.Unsent = n; break;
        case JournalRowState::InFlight: run.Counts.InFlight = n; break;
        case JournalRowState::Accepted: run.Counts.Accepted = n; break;
        case JournalRowState::Uncertain: run.Counts.Uncertain = n; break;
        case JournalRowState::Dropped: run.Counts.Dropped = n; break;
        case JournalRowState::Exported: run.Counts.Exported = n; break;
        }
    }
    // Runs with a text per row have none of their own, so the first row's text stands in as a
    // sample.
    if (run.SendType != 1) {
        if (!q.prepare(QStringLiteral("SELECT sms FROM rows WHERE run = ? ORDER BY seq LIMIT 1")))
            fail(q.lastError());
        q.addBindValue(run.Id);
        exec(q);
        if (q.next())
            run.Text = q.value(0).toString();
    }
}

// The condition goes into the SQL as it is, so it has to be a fixed text with one placeholder;
// anything variable belongs in value. Newest runs come first, and a closed journal gives an empty
// list.
QList<JournalRun> SendJournal::select(const QString& where, const QVariant& value) const
{
    if (!isOpen())
        return {};
    return guarded([&] {
        QSqlQuery q(QSqlDatabase::database(FConnectionName, false));
        q.setForwardOnly(true);
        if (!q.prepare(QStringLiteral("SELECT id, started, user_name, send_type, text, row_count, origin, state "
                                      "FROM runs %1 ORDER BY id DESC")
                           .arg(where)))
            fail(q.lastError());
        // Without a condition the statement has no placeholder, and binding a value to it would
        // make it fail.
        if (!where.isEmpty())
            q.addBindValue(value);
        exec(q);
        QList<JournalRun> list;
        while (q.next()) {
            JournalRun r;
            r.Id = q.value(0).toLongLong();
            r.Started = QDateTime::fromString(q.value(1).toString(), Qt::ISODateWithMs);
            r.UserName = q.value(2).toString();
            r.SendType = q.value(3).toInt();
            r.Text = q.value(4).toString();
            r.RowCount = q.value(5).toLongLong();
            r.Origin = q.value(6).toString();
            r.State = JournalRunState(q.value(7).toInt());
            list.append(r);
        }
        for (JournalRun& r : list) {
            fillCounts(r);
            // The lock is probed only for active runs; one that was ended properly is not reported
            // as interrupted even though nobody holds it.
            r.Interrupted = r.State == JournalRunState::Active && interrupted(r.Id);
        }
        return list;
    });
}

QList<JournalRun> SendJournal::runs(const QString& userName) const
{
    // A null name lists the runs of all users. An empty name that is not null still filters, and
    // finds runs stored with an empty user name.
    return userName.isNull() ? select({}, {}) : select(QStringLiteral("WHERE user_name = ?"), userName);
}

std::optional<JournalRun> SendJournal::run(qint64 id) const
{
    const QList<JournalRun> found = select(QStringLiteral("WHERE id = ?"), id);
    if (found.isEmpty())
        return std::nullopt;
    return found.first();
}

// Requires claimRun first: without the claim, rows in flight could belong to a call another
// process is still making. Those rows become uncertain, the run becomes active again, and unsent
// and uncertain rows are returned apart, both in seq order.
SendJournal::RunRows SendJournal::takeUp(qint64 run)
{
    if (!holdsRun(run))
        throw JournalError(QStringLiteral("این ارسال در دست برنامه دیگری است ."),
                           QStringLiteral("Run %1 is not claimed by this process").arg(run));
    return guarded([&] {
        const QSqlDatabase db = QSqlDatabase::database(FConnectionName, false);
        QString text;
        int sendType = 1;
        {
            WriteTransaction tx(db);
            QSqlQuery q(db);
            const QString stamp = now();
            if (!q.prepare(QStringLiteral("UPDATE batches SET state = 3, ended = ?, "
                                          "error = 'the program ended during the call' WHERE run = ? AND state = 1")))
                fail(q.lastError());
            q.addBindValue(stamp);
            q.addBindValue(run);
            exec(q);
            if (!q.prepare(QStringLiteral("UPDATE rows SET state = 3 WHERE run = ? AND state = 1")))
                fail(q.lastError());
            q.addBindValue(run);
            exec(q);
            // State 0 is what a new run starts with; clearing the end stamp lets a run that was
            // left earlier go on as if it had not ended.
            if (!q.prepare(QStringLiteral("UPDATE runs SET state = 0, ended = NULL WHERE id = ?")))
                fail(q.lastError());
            q.addBindValue(run);
            exec(q);
            if (!q.prepare(QStringLiteral("SELECT send_type, text FROM runs WHERE id = ?")))
                fail(q.lastError());
            q.addBindValue(run);
            exec(q);
            // Throwing here also rolls back the updates above.
            if (!q.next())
                throw JournalError(QStringLiteral("این ارسال در دفتر ارسال نیست ."),
                                   QStringLiteral("No run %1").arg(run));
            sendType = q.value(0).toInt();
            text = q.value(1).toString();
            tx.commit();
        }
        // The rows are read after the commit, so a long list does not hold up other writers.
        RunRows result;
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.prepare(QStringLiteral("SELECT seq, mobile, sms, state FROM rows WHERE run = ? AND state IN (0, 3) "
                                      "ORDER BY seq")))
            fail(q.lastError());
        q.addBindValue(run);
        exec(q);
        while (q.next()) {
            SMSQueueRow row{q.value(1).toString(), sendType == 1 ? text : q.value(2).toString(),
                            q.value(0).toLongLong()};
            (q.value(3).toInt() == int(JournalRowState::Unsent) ? result.Unsent : result.Uncertain).append(row);
        }
        return result;
    });
}

// Returns the rows in the given states with the text each was to carry, taken from the run for
// SendType 1 and from the row otherwise.
QList<SMSQueueRow> SendJournal::rowsIn(qint64 run, const QList<JournalRowState>& states) const
{
    return guarded([&] {
        QSqlQuery q(QSqlDatabase::database(FConnectionName, false));
        q.setForwardOnly(true);
        // The codes are numbers made from the enum, so they can stand in the SQL directly. An
        // empty list becomes -1, a state no row is given, and yields no rows.
        QStringList codes;
        for (JournalRowState state : states)
            codes << QString::number(int(state));
        if (!q.prepare(QStringLiteral("SELECT r.seq, r.mobile, CASE WHEN u.send_type = 1 THEN u.text ELSE r.sms END "
                                      "FROM rows r JOIN runs u ON u.id = r.run WHERE r.run = ? AND r.state IN (%1) "
                                      "ORDER BY r.seq")
                           .arg(codes.isEmpty() ? QStringLiteral("-1") : codes.join(QLatin1Char(',')))))
            fail(q.lastError());
        q.addBindValue(run);
        exec(q);
        QList<SMSQueueRow> rows;
        while (q.next())
            rows.append({q.value(1).toString(), q.value(2).toString(), q.value(0).toLongLong()});
        return rows;
    });
}

// Covers accepted rows only (state 2). The id is empty where the operator returned fewer ids than
// numbers.
QList<JournalMessageId> SendJournal::messageIds(qint64 run) const
{
    return guarded([&] {
        QSqlQuery q(QSqlDatabase::database(FConnectionName, false));
        q.setForwardOnly(true);
        if (!q.prepare(QStringLiteral("SELECT seq, mobile, message_id FROM rows WHERE run = ? AND state = 2 "
                                      "ORDER BY seq")))
            fail(q.lastError());
        q.addBindValue(run);
        exec(q);
        QList<JournalMessageId> ids;
        while (q.next())
            ids.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString()});
        return ids;
    });
}

// The outer join keeps accepted rows that have not been checked yet: their Status is empty and
// Checked stays an invalid date.
QList<JournalDelivery> SendJournal::deliveries(qint64 run) const
{
    return guarded([&] {
        QSqlQuery q(QSqlDatabase::database(FConnectionName, false));
        q.setForwardOnly(true);
        if (!q.prepare(QStringLiteral("SELECT r.seq, r.mobile, r.message_id, d.status, d.checked FROM rows r "
                                      "LEFT JOIN delivery d ON d.run = r.run AND d.seq = r.seq "
                                      "WHERE r.run = ? AND r.state = 2 ORDER BY r.seq")))
            fail(q.lastError());
        q.addBindValue(run);
        exec(q);
        QList<JournalDelivery> list;
        while (q.next()) {
            JournalDelivery d;
            d.Seq = q.value(0).toLongLong();
            d.Mobile = q.value(1).toString();
            d.MessageId = q.value(2).toString();
            d.Status = q.value(3).toString();
            if (!q.isNull(4))
                d.Checked = QDateTime::fromString(q.value(4).toString(), Qt::ISODateWithMs);
            list.append(d);
        }
        return list;
    });
}

// Only Seq, Status and Checked of an entry are used. The table's key is run and seq, so a new
// status replaces the earlier one and no history is kept; the whole list is stored or none of it.
void SendJournal::storeDeliveries(qint64 run, const QList<JournalDelivery>& checked)
{
    guarded([&] {
        WriteTransaction tx(QSqlDatabase::database(FConnectionName, false));
        QSqlQuery& q = prepared(6, "INSERT OR REPLACE INTO delivery (run, seq, status, checked) VALUES (?, ?, ?, ?)");
        for (const JournalDelivery& d : checked) {
            q.bindValue(0, run);
            q.bindValue(1, d.Seq);
            q.bindValue(2, d.Status);
            q.bindValue(3, d.Checked.toUTC().toString(Qt::ISODateWithMs));
            exec(q);
        }
        tx.commit();
        return 0;
    });
}

// Removes the runs in state 2 with all that belongs to them. The runs themselves go last, because
// the other deletions find their rows through them.
qint64 SendJournal::clearFinished()
{
    return guarded([&] {
        const QSqlDatabase db = QSqlDatabase::database(FConnectionName, false);
        WriteTransaction tx(db);
        QSqlQuery q(db);
        exec(q, QStringLiteral("DELETE FROM delivery WHERE run IN (SELECT id FROM runs WHERE state = 2)"));
        exec(q, QStringLiteral("DELETE FROM rows WHERE run IN (SELECT id FROM runs WHERE state = 2)"));
        exec(q, QStringLiteral("DELETE FROM batches WHERE run IN (SELECT id FROM runs WHERE state = 2)"));
        exec(q, QStringLiteral("DELETE FROM runs WHERE state = 2"));
        // Refers to the last statement alone, so the result counts runs, not rows or batches.
        const qint64 n = q.numRowsAffected();
        tx.commit();
        return n;
    });
}
