#include "messaging/core/SendJournal.h"

#include "foundation/AppDir.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QMutex>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QScopeGuard>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QSysInfo>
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

const QString NotWritten = QStringLiteral("ثبت در دفتر ارسال ممکن نشد .");

// A rescue file names its journal by a digest of the journal's full path.
QString rescuePrefix(const QString& journalPath)
{
    const QByteArray key = QCryptographicHash::hash(QFileInfo(journalPath).absoluteFilePath().toUtf8(),
                                                    QCryptographicHash::Sha1)
                               .toHex()
                               .left(16);
    return QStringLiteral("SendJournal-rescue-") + QString::fromLatin1(key) + u'-';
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
    explicit WriteTransaction(const QSqlDatabase& db) : FQuery(db) { exec(FQuery, QStringLiteral("BEGIN IMMEDIATE")); }
    ~WriteTransaction()
    {
        if (!FDone)
            FQuery.exec(QStringLiteral("ROLLBACK"));
    }
    void commit()
    {
        exec(FQuery, QStringLiteral("COMMIT"));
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

}   // namespace

QString SendJournal::defaultPath()
{
    return AppDir() + QStringLiteral("SendJournal.sqlite");
}

// The lock file that claims a run. Only a living holder keeps a run (a run may be sent for
// hours), which QLockFile judges by the process id and program name the file names. A process
// id is handed out again, on Windows at once: a lock file that names this very process but is
// not one this process holds (by any journal object) is left by a process that is gone. On
// Windows a held lock file is open and cannot be removed, so one that can be is stale whatever
// it names.
class SendJournal::RunLock
{
public:
    explicit RunLock(const QString& path) : FLock(path), FPath(QFileInfo(path).absoluteFilePath())
    {
        FLock.setStaleLockTime(0);
    }
    ~RunLock()
    {
        if (!FHeld)
            return;
        const QMutexLocker guard(&heldMutex());
        FLock.unlock();
        held().remove(FPath);
    }
    Q_DISABLE_COPY_MOVE(RunLock)

    bool tryLock()
    {
        const QMutexLocker guard(&heldMutex());
        if (held().contains(FPath))
            return false;
        if (!FLock.tryLock(0)) {
            if (FLock.error() != QLockFile::LockFailedError || !leftBehind() || !FLock.tryLock(0))
                return false;
        }
        held().insert(FPath);
        FHeld = true;
        return true;
    }

private:
    static QMutex& heldMutex()
    {
        static QMutex mutex;
        return mutex;
    }
    static QSet<QString>& held()   // the lock files this process holds
    {
        static QSet<QString> paths;
        return paths;
    }

    // The lock file is not held by anyone (removed when so).
    bool leftBehind()
    {
#ifdef Q_OS_WIN
        if (QFile::remove(FPath))
            return true;
        const QString machine = qEnvironmentVariable("COMPUTERNAME");
#else
        const QString machine = QSysInfo::machineHostName();
#endif
        qint64 pid = 0;
        QString host, app;
        if (!FLock.getLockInfo(&pid, &host, &app) || pid != QCoreApplication::applicationPid()
            || !(host.isEmpty() || host == machine))
            return false;
        return FLock.removeStaleLockFile();
    }

    QLockFile FLock;
    const QString FPath;
    bool FHeld = false;
};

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

void SendJournal::close()
{
    FRescueFile.clear();
    writeRescue();
    FPending.clear();
    FUnsynced.clear();
    FPendingEnds.clear();
    FPrepared.clear();
    FBatches.clear();
    FClaims.clear();   // each lock removes its file
    if (!QSqlDatabase::contains(FConnectionName))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(FConnectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(FConnectionName);
}

void SendJournal::open(const QString& path)
{
    close();
    FPath = path;
    FTrouble.clear();
    FSyncSet = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FConnectionName);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open()) {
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
        close();
        throw;
    }
    applyRescues();
    keepReserve();
}

void SendJournal::createSchema()
{
    QSqlQuery q(QSqlDatabase::database(FConnectionName, false));
    // Looked at before anything is written, so that a file that is no journal stays as it was.
    exec(q, QStringLiteral("PRAGMA quick_check"));
    if (!q.next() || q.value(0).toString() != QLatin1String("ok"))
        throw Damaged{q.value(0).toString()};
    exec(q, QStringLiteral("PRAGMA user_version"));
    const int version = q.next() ? q.value(0).toInt() : -1;
    exec(q, QStringLiteral("SELECT COUNT(*) FROM sqlite_master"));
    const bool empty = q.next() && q.value(0).toInt() == 0;
    if (version != SchemaVersion && !(version == 0 && empty))
        throw Damaged{QStringLiteral("not a send journal (layout %1)").arg(version)};
    exec(q, QStringLiteral("PRAGMA journal_mode=WAL"));
    if (version == SchemaVersion) {
        exec(q, QString::fromLatin1(CreateDelivery));
        return;
    }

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

SendJournal::OpenOutcome SendJournal::openOrSetAside(const QString& path)
{
    OpenOutcome outcome;
    try {
        open(path);
        outcome.Result = OpenResult::Opened;
        return outcome;
    } catch (const JournalError& e) {
        outcome.Error = e.detail();
        if (!QFileInfo::exists(path)) {
            outcome.Result = OpenResult::Failed;
            return outcome;
        }
    }
    // Kept for whoever wants to look into it; the program starts a new journal.
    const QString aside = path + QStringLiteral(".damaged-")
                          + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (!QFile::rename(path, aside)) {
        outcome.Result = OpenResult::Failed;
        return outcome;
    }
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

bool SendJournal::writeOnce(bool durable, const std::function<void()>& body)
{
    const QSqlDatabase db = QSqlDatabase::database(FConnectionName, false);
    // FULL makes the commit wait until the write-ahead log, with every commit before it, is on
    // the disk; NORMAL leaves that to the next synced commit or checkpoint. A journal in
    // trouble syncs everything: a disk that fails may never write back what it has cached.
    const bool sync = FSync == JournalSync::Every || (FSync != JournalSync::Off && (durable || troubled() || FSyncAll));
    const int level = sync ? 2 : 1;
    if (FSyncSet != level) {
        exec(level == 2 ? prepared(10, "PRAGMA synchronous=2") : prepared(11, "PRAGMA synchronous=1"));
        FSyncSet = level;
    }
    // Prepared once: a send writes two transactions for each call.
    QSqlQuery& undo = prepared(14, "ROLLBACK");
    exec(prepared(12, "BEGIN IMMEDIATE"));
    auto rollback = qScopeGuard([&undo] { undo.exec(); });
    body();
    exec(prepared(13, "COMMIT"));
    rollback.dismiss();
    if (sync)
        FUnsynced.clear();
    return sync;
}

bool SendJournal::write(bool durable, bool retry, const std::function<void()>& body)
{
    if (!isOpen())
        throw JournalError(QStringLiteral("دفتر ارسال باز نیست ."), QStringLiteral("The send journal is not open."));
    return guarded([&] {
        try {
            return writeOnce(durable, body);
        } catch (const JournalError& e) {
            noteTrouble(e.detail());
            // The room kept for this moment: the outcomes of the calls under way.
            freeReserve();
            if (!retry)
                throw;
        }
        return writeOnce(durable, body);
    });
}

void SendJournal::noteTrouble(const QString& detail)
{
    if (FTrouble.isEmpty())
        FTrouble = detail.isEmpty() ? QStringLiteral("Database error") : detail;
}

bool SendJournal::freeReserve()
{
    FHaveReserve = false;
    return QFile::remove(reservePath());
}

bool SendJournal::keepReserve()
{
    const QString path = reservePath();
    if (QFileInfo(path).size() == ReserveBytes) {
        FHaveReserve = true;
        return true;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Bytes that no file system compresses or leaves as a hole, so the room is really taken.
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    auto* words = reinterpret_cast<quint32*>(chunk.data());
    for (qint64 done = 0; done < ReserveBytes; done += chunk.size()) {
        QRandomGenerator::global()->fillRange(words, chunk.size() / 4);
        if (file.write(chunk) != chunk.size()) {
            file.cancelWriting();
            return false;
        }
    }
    FHaveReserve = file.commit();
    return FHaveReserve;
}

bool SendJournal::fileGone() const
{
    // Deleted while open: the commits go into a file nobody will find again.
    return !QFileInfo::exists(FPath);
}

bool SendJournal::restoreFile()
{
    try {
        guarded([&] {
            // A copy of everything the open database holds, log included, where the file was.
            QSqlQuery q(QSqlDatabase::database(FConnectionName, false));
            exec(q, QStringLiteral("PRAGMA synchronous=2"));
            FSyncSet = 2;
            if (!q.prepare(QStringLiteral("VACUUM INTO ?")))
                fail(q.lastError());
            q.addBindValue(FPath);
            exec(q);
            return 0;
        });
    } catch (const JournalError& e) {
        noteTrouble(e.detail());
        return false;
    }
    // Opened afresh, with this process's claims (their lock files may have gone too).
    std::vector<qint64> claimed;
    for (const auto& claim : FClaims)
        claimed.push_back(claim.first);
    const QString path = FPath;
    const JournalSync sync = FSync;
    // The copy holds them, synced.
    FUnsynced.clear();
    try {
        open(path);
    } catch (const JournalError& e) {
        noteTrouble(e.detail());
        return false;
    }
    FSync = sync;
    for (qint64 run : claimed)
        claimRun(run);
    return true;
}

bool SendJournal::recover()
{
    if (!isOpen() || !flushPending())
        return false;
    if (fileGone() && (!FBatches.empty() || !restoreFile()))
        return false;
    if (!keepReserve())
        return false;
    FTrouble.clear();
    return true;
}

QStringList SendJournal::rescueFolders()
{
    // Away from AppDir where possible: it may be the folder that cannot be written.
    QStringList folders;
    for (const QStandardPaths::StandardLocation where :
         {QStandardPaths::GenericDataLocation, QStandardPaths::GenericCacheLocation, QStandardPaths::TempLocation}) {
        const QString folder = QStandardPaths::writableLocation(where);
        if (!folder.isEmpty())
            folders << (where == QStandardPaths::TempLocation ? folder : folder + QStringLiteral("/velmora-rescue"));
    }
    return folders;
}

void SendJournal::writeRescue()
{
    // A run whose end alone could not be written reads as interrupted, and can be taken up.
    if (FPending.empty() && (!troubled() || FUnsynced.empty()))
        return;
    QJsonArray outcomes;
    // Written, but not known to be on the disk: taken again (a second time changes nothing).
    std::vector<Pending> all = troubled() ? FUnsynced : std::vector<Pending>();
    all.insert(all.end(), FPending.begin(), FPending.end());
    for (const Pending& p : all) {
        outcomes.append(QJsonObject{{QStringLiteral("batch"), p.Batch},
                                    {QStringLiteral("run"), p.Run},
                                    {QStringLiteral("first_seq"), p.FirstSeq},
                                    {QStringLiteral("count"), p.Count},
                                    {QStringLiteral("batch_state"), int(p.BatchState)},
                                    {QStringLiteral("row_state"), int(p.RowState)},
                                    {QStringLiteral("text"), p.Text},
                                    {QStringLiteral("message_ids"), QJsonArray::fromStringList(p.MessageIds)}});
    }
    QJsonArray ends;
    for (const auto& [run, state] : FPendingEnds)
        ends.append(QJsonObject{{QStringLiteral("run"), run}, {QStringLiteral("state"), int(state)}});
    const QByteArray data = QJsonDocument(QJsonObject{{QStringLiteral("journal"), QFileInfo(FPath).absoluteFilePath()},
                                                      {QStringLiteral("outcomes"), outcomes},
                                                      {QStringLiteral("ends"), ends}})
                                .toJson();
    const QString name = rescuePrefix(FPath) + QString::number(QDateTime::currentMSecsSinceEpoch()) + u'-'
                         + QUuid::createUuid().toString(QUuid::Id128).left(8) + QStringLiteral(".json");
    for (const QString& folder : rescueFolders()) {
        if (!QDir().mkpath(folder))
            continue;
        QSaveFile file(QDir(folder).filePath(name));
        if (!file.open(QIODevice::WriteOnly))
            continue;
        // The numbers are the user's business only.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (file.write(data) == data.size() && file.commit()) {
            FRescueFile = file.fileName();
            return;
        }
    }
}

void SendJournal::applyRescues()
{
    const QString prefix = rescuePrefix(FPath);
    const QString journal = QFileInfo(FPath).absoluteFilePath();
    FSyncAll = true;
    const auto syncAllEnds = qScopeGuard([this] { FSyncAll = false; });
    for (const QString& folder : rescueFolders()) {
        const QDir dir(folder);
        for (const QString& name : dir.entryList({prefix + u'*'}, QDir::Files, QDir::Name)) {
            QFile file(dir.filePath(name));
            if (!file.open(QIODevice::ReadOnly) || file.size() > 64 * 1024 * 1024)
                continue;
            const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
            file.close();
            if (root.value(QStringLiteral("journal")).toString() != journal)
                continue;
            try {
                for (const QJsonValue& v : root.value(QStringLiteral("outcomes")).toArray()) {
                    const QJsonObject o = v.toObject();
                    Pending p;
                    p.Batch = o.value(QStringLiteral("batch")).toInteger();
                    p.Run = o.value(QStringLiteral("run")).toInteger();
                    p.FirstSeq = o.value(QStringLiteral("first_seq")).toInteger();
                    p.Count = o.value(QStringLiteral("count")).toInteger();
                    p.BatchState = JournalBatchState(o.value(QStringLiteral("batch_state")).toInt());
                    p.RowState = JournalRowState(o.value(QStringLiteral("row_state")).toInt());
                    p.Text = o.value(QStringLiteral("text")).toString();
                    for (const QJsonValue& id : o.value(QStringLiteral("message_ids")).toArray())
                        p.MessageIds << id.toString();
                    writeOutcome(p);
                }
                for (const QJsonValue& v : root.value(QStringLiteral("ends")).toArray()) {
                    const QJsonObject o = v.toObject();
                    write(false, false, [&] {
                        QSqlQuery q(QSqlDatabase::database(FConnectionName, false));
                        if (!q.prepare(
                                QStringLiteral("UPDATE runs SET state = ?, ended = ? WHERE id = ? AND state = 0")))
                            fail(q.lastError());
                        q.addBindValue(o.value(QStringLiteral("state")).toInt());
                        q.addBindValue(now());
                        q.addBindValue(o.value(QStringLiteral("run")).toInteger());
                        exec(q);
                    });
                }
            } catch (const JournalError&) {
                // Kept for the next time the journal opens.
                FTrouble.clear();
                FUnsynced.clear();
                continue;
            }
            QFile::remove(dir.filePath(name));
        }
    }
}

QString SendJournal::lockPath(qint64 run) const
{
    return FPath + QStringLiteral(".run-%1.lock").arg(run);
}

bool SendJournal::claimRun(qint64 run)
{
    if (holdsRun(run))
        return true;
    auto lock = std::make_unique<RunLock>(lockPath(run));
    if (!lock->tryLock())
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

bool SendJournal::interrupted(qint64 run) const
{
    if (holdsRun(run))
        return false;
    RunLock probe(lockPath(run));
    return probe.tryLock();   // and gone again with the probe
}

qint64 SendJournal::beginRun(const JournalRunStart& start, const SMSQueue& rows)
{
    if (!isOpen())
        throw JournalError(QStringLiteral("دفتر ارسال باز نیست ."), QStringLiteral("The send journal is not open."));
    // No run starts without room for what its calls bring back.
    if (troubled() || !FPending.empty() || fileGone() || (!FHaveReserve && !keepReserve())) {
        if (!troubled())
            noteTrouble(fileGone() ? QStringLiteral("The journal file %1 is gone").arg(FPath)
                                   : QStringLiteral("No room for the journal beside %1").arg(FPath));
        throw JournalError(NotWritten, FTrouble);
    }
    qint64 run = 0;
    try {
        write(false, false, [&] {
            const QSqlDatabase db = QSqlDatabase::database(FConnectionName, false);
            QSqlQuery q(db);
            if (!q.prepare(QStringLiteral("INSERT INTO runs (started, user_name, send_type, text, row_count, origin) "
                                          "VALUES (?, ?, ?, ?, ?, ?)")))
                fail(q.lastError());
            // A null text would be stored as NULL; these columns hold text, empty or not.
            auto text = [](const QString& s) { return s.isNull() ? QStringLiteral("") : s; };
            q.addBindValue(now());
            q.addBindValue(text(start.UserName));
            q.addBindValue(start.SendType);
            q.addBindValue(start.SendType == 1 ? QVariant(text(start.Text)) : QVariant());
            q.addBindValue(rows.count());
            q.addBindValue(text(start.Origin));
            exec(q);
            run = q.lastInsertId().toLongLong();
            // Claimed before the commit: no reader ever sees the run unclaimed and takes it for an
            // interrupted one.
            if (!claimRun(run))
                throw JournalError(QStringLiteral("دفتر ارسال قابل استفاده نیست ."),
                                   QStringLiteral("Cannot create %1").arg(lockPath(run)));
            insertRows(run, start.SendType, rows);
        });
    } catch (...) {
        if (run)
            releaseRun(run);
        throw;
    }
    return run;
}

void SendJournal::insertRows(qint64 run, int sendType, const SMSQueue& rows)
{
    // Many rows a statement: the statement's own work, not each row's, is what a long queue pays.
    constexpr qsizetype PerStatement = 200;
    const QSqlDatabase db = QSqlDatabase::database(FConnectionName, false);
    // The run's id (a number of our own) and a one-text run's empty per-row text are written
    // into the statement: two values to bind for each row instead of four.
    const bool oneText = sendType == 1;
    const QString each =
        QStringLiteral("(%1,?,?,%2)").arg(run).arg(oneText ? QStringLiteral("NULL") : QStringLiteral("?"));
    auto statement = [&](qsizetype n) {
        QString sql = QStringLiteral("INSERT INTO rows (run, seq, mobile, sms) VALUES ");
        sql.reserve(sql.size() + n * (each.size() + 1));
        for (qsizetype i = 0; i < n; ++i) {
            if (i)
                sql += u',';
            sql += each;
        }
        auto q = std::make_unique<QSqlQuery>(db);
        if (!q->prepare(sql))
            fail(q->lastError());
        return q;
    };
    std::unique_ptr<QSqlQuery> full;
    const QString empty = QStringLiteral("");
    for (qsizetype at = 0; at < rows.count(); at += PerStatement) {
        const qsizetype n = qMin(PerStatement, rows.count() - at);
        std::unique_ptr<QSqlQuery> tail;
        if (n == PerStatement && !full)
            full = statement(n);
        QSqlQuery& q = n == PerStatement ? *full : *(tail = statement(n));
        int k = 0;
        for (qsizetype i = at; i < at + n; ++i) {
            const SMSQueueRow& r = rows.at(i);
            q.bindValue(k++, r.Seq);
            q.bindValue(k++, r.Mobile.isNull() ? empty : r.Mobile);
            if (!oneText)
                q.bindValue(k++, r.SMS);
        }
        exec(q);
    }
}

qint64 SendJournal::batchInFlight(qint64 run, qint64 firstSeq, qint64 count)
{
    if (!isOpen())
        throw JournalError(QStringLiteral("دفتر ارسال باز نیست ."), QStringLiteral("The send journal is not open."));
    // A journal in trouble takes no further call: what the calls under way bring back must
    // still find room, and a file that is gone would take every later mark with it.
    if (!troubled() && fileGone())
        noteTrouble(QStringLiteral("The journal file %1 was deleted while in use").arg(FPath));
    if (!troubled() && !FHaveReserve && !keepReserve())
        noteTrouble(QStringLiteral("No room for the journal beside %1").arg(FPath));
    if (troubled() || !FPending.empty())
        throw JournalError(NotWritten, FTrouble);
    qint64 batch = 0;
    // Not tried again: a mark that did not go in starts no call, and the room it frees is for
    // the outcomes of the calls under way.
    write(true, false, [&] {
        QSqlQuery& insert = prepared(1, "INSERT INTO batches (run, first_seq, row_count, state, started) "
                                        "VALUES (?, ?, ?, 1, ?)");
        insert.bindValue(0, run);
        insert.bindValue(1, firstSeq);
        insert.bindValue(2, count);
        insert.bindValue(3, now());
        exec(insert);
        batch = insert.lastInsertId().toLongLong();
        QSqlQuery& rows = prepared(2, "UPDATE rows SET state = 1, batch = ? WHERE run = ? AND seq >= ? AND seq < ?");
        rows.bindValue(0, batch);
        rows.bindValue(1, run);
        rows.bindValue(2, firstSeq);
        rows.bindValue(3, firstSeq + count);
        exec(rows);
    });
    FBatches[batch] = {run, firstSeq, count};
    return batch;
}

void SendJournal::writeOutcome(const Pending& p)
{
    const Pending& b = p;
    const bool synced = write(false, true, [&] {
        QSqlQuery& end = prepared(
            3, "UPDATE batches SET state = ?, error = ?, ended = ? WHERE id = ? AND state IN (1, 3)");
        end.bindValue(0, int(p.BatchState));
        end.bindValue(1, p.Text);
        end.bindValue(2, now());
        end.bindValue(3, p.Batch);
        exec(end);
        // One statement for the batch's rows: rows taken up as uncertain meanwhile (by a process
        // that found the run interrupted) take the outcome too, rows sent again since then do not;
        // the operator's ids go to the rows from the first on, however few it returned.
        const qsizetype n = qMin<qsizetype>(p.MessageIds.size(), b.Count);
        QJsonArray ids;
        for (qsizetype i = 0; i < n; ++i) {
            const QString& messageId = p.MessageIds.at(i);
            ids.append(messageId.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(messageId));
        }
        QSqlQuery& rows = prepared(4, "UPDATE rows SET state = CASE WHEN state IN (1, 3) THEN ? ELSE state END, "
                                      "message_id = CASE WHEN seq < ? THEN json_extract(?, '$[' || (seq - ?) || ']') "
                                      "ELSE message_id END "
                                      "WHERE run = ? AND seq >= ? AND seq < ? AND batch = ?");
        rows.bindValue(0, int(p.RowState));
        rows.bindValue(1, b.FirstSeq + n);
        rows.bindValue(2, n > 0 ? QString::fromUtf8(QJsonDocument(ids).toJson(QJsonDocument::Compact))
                                : QStringLiteral("[]"));
        rows.bindValue(3, b.FirstSeq);
        rows.bindValue(4, b.Run);
        rows.bindValue(5, b.FirstSeq);
        rows.bindValue(6, b.FirstSeq + b.Count);
        rows.bindValue(7, p.Batch);
        exec(rows);
    });
    if (!synced && FSync != JournalSync::Off)
        FUnsynced.push_back(p);
    FBatches.erase(p.Batch);
}

void SendJournal::endBatch(qint64 batch, JournalBatchState batchState, JournalRowState rowState, const QString& text,
                           const QStringList* messageIds)
{
    const auto found = FBatches.find(batch);
    if (found == FBatches.end())
        throw JournalError(QStringLiteral("دفتر ارسال قابل استفاده نیست ."),
                           QStringLiteral("No batch %1 in flight").arg(batch));
    const Pending p{batch,
                    found->second.Run,
                    found->second.FirstSeq,
                    found->second.Count,
                    batchState,
                    rowState,
                    text,
                    messageIds ? *messageIds : QStringList()};
    // In the order they came: an outcome still waiting goes in first.
    if (!flushPending()) {
        FPending.push_back(p);
        throw JournalError(NotWritten, FTrouble);
    }
    try {
        writeOutcome(p);
    } catch (const JournalError&) {
        FPending.push_back(p);
        throw;
    }
}

bool SendJournal::flushPending()
{
    while (!FPending.empty()) {
        try {
            writeOutcome(FPending.front());
        } catch (const JournalError&) {
            return false;
        }
        FPending.erase(FPending.begin());
    }
    while (!FPendingEnds.empty()) {
        const auto [run, state] = *FPendingEnds.begin();
        try {
            // Named captures: clang before 16 (clang-tidy) cannot capture a structured binding.
            write(true, true, [&, run = run, state = state] {
                QSqlQuery q(QSqlDatabase::database(FConnectionName, false));
                if (!q.prepare(QStringLiteral("UPDATE runs SET state = ?, ended = ? WHERE id = ?")))
                    fail(q.lastError());
                q.addBindValue(int(state));
                q.addBindValue(now());
                q.addBindValue(run);
                exec(q);
            });
        } catch (const JournalError&) {
            return false;
        }
        FPendingEnds.erase(run);
        releaseRun(run);
    }
    return true;
}

qint64 SendJournal::pendingRows() const
{
    qint64 n = 0;
    for (const Pending& p : FPending)
        n += p.Count;
    return n;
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

void SendJournal::settleUncertain(qint64 run, JournalRowState to)
{
    if (!flushPending())
        throw JournalError(NotWritten, FTrouble);
    write(false, true, [&] {
        QSqlQuery q(QSqlDatabase::database(FConnectionName, false));
        if (!q.prepare(QStringLiteral("UPDATE rows SET state = ? WHERE run = ? AND state IN (1, 3)")))
            fail(q.lastError());
        q.addBindValue(int(to));
        q.addBindValue(run);
        exec(q);
    });
}

void SendJournal::endRun(qint64 run, JournalRunState state)
{
    // Synced: the run's last outcomes reach the disk with it. An end that cannot be written
    // waits with the outcomes before it, and the run stays claimed meanwhile.
    FPendingEnds[run] = state;
    if (!flushPending())
        throw JournalError(NotWritten, FTrouble);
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

SendJournal::RunRows SendJournal::takeUp(qint64 run)
{
    if (!holdsRun(run))
        throw JournalError(QStringLiteral("این ارسال در دست برنامه دیگری است ."),
                           QStringLiteral("Run %1 is not claimed by this process").arg(run));
    return guarded([&] {
        const QSqlDatabase db = QSqlDatabase::database(FConnectionName, false);
        QString text;
        int sendType = 1;
        bool found = false;
        if (!flushPending())
            throw JournalError(NotWritten, FTrouble);
        write(false, true, [&] {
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
            if (!q.prepare(QStringLiteral("UPDATE runs SET state = 0, ended = NULL WHERE id = ?")))
                fail(q.lastError());
            q.addBindValue(run);
            exec(q);
            if (!q.prepare(QStringLiteral("SELECT send_type, text FROM runs WHERE id = ?")))
                fail(q.lastError());
            q.addBindValue(run);
            exec(q);
            found = q.next();
            if (found) {
                sendType = q.value(0).toInt();
                text = q.value(1).toString();
            }
        });
        if (!found)
            throw JournalError(QStringLiteral("این ارسال در دفتر ارسال نیست ."), QStringLiteral("No run %1").arg(run));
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

void SendJournal::storeDeliveries(qint64 run, const QList<JournalDelivery>& checked)
{
    write(false, true, [&] {
        QSqlQuery& q = prepared(6, "INSERT OR REPLACE INTO delivery (run, seq, status, checked) VALUES (?, ?, ?, ?)");
        for (const JournalDelivery& d : checked) {
            q.bindValue(0, run);
            q.bindValue(1, d.Seq);
            q.bindValue(2, d.Status);
            q.bindValue(3, d.Checked.toUTC().toString(Qt::ISODateWithMs));
            exec(q);
        }
    });
}

qint64 SendJournal::clearFinished()
{
    qint64 n = 0;
    write(false, true, [&] {
        QSqlQuery q(QSqlDatabase::database(FConnectionName, false));
        exec(q, QStringLiteral("DELETE FROM delivery WHERE run IN (SELECT id FROM runs WHERE state = 2)"));
        exec(q, QStringLiteral("DELETE FROM rows WHERE run IN (SELECT id FROM runs WHERE state = 2)"));
        exec(q, QStringLiteral("DELETE FROM batches WHERE run IN (SELECT id FROM runs WHERE state = 2)"));
        exec(q, QStringLiteral("DELETE FROM runs WHERE state = 2"));
        n = q.numRowsAffected();
    });
    return n;
}
