#pragma once

#include "foundation/Error.h"
#include "messaging/core/SMSQueue.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QSqlQuery;

// A failure of the send journal; the detail is the database's own text.
class JournalError : public VelmoraError
{
public:
    using VelmoraError::VelmoraError;
};

// Where a queue row stands.
enum class JournalRowState : int {
    Unsent = 0,      // never handed over, or handed over and not taken (refused, not sent)
    InFlight = 1,    // its call is under way
    Accepted = 2,    // the operator took it
    Uncertain = 3,   // its call ended without an answer: the operator may or may not have taken it
    Dropped = 4,     // an uncertain row the user chose not to send again
    Exported = 5,    // an uncertain row the user saved to a file instead
};

// Where one call (a batch of rows) stands.
enum class JournalBatchState : int {
    InFlight = 1,
    Accepted = 2,
    Uncertain = 3,
    Refused = 6,   // the operator answered "No credit" or "User account is disabled"
    NotSent = 7,   // the call failed before its request went out, or the operator answered with a fault
};

// Which commits wait for the disk. InFlight: every in-flight mark and every run's end, so that
// a power cut never lets a batch that may have gone out read as unsent; an outcome reaches the
// disk with the next of them. Every: each commit. Off: none (a crash or kill of the program
// loses nothing, a power cut may lose the last commits); for comparisons only.
enum class JournalSync { InFlight, Every, Off };

enum class JournalRunState : int {
    Active = 0,     // a process is sending it (or was, until it ended without closing the run)
    Left = 1,       // the process ended with rows left; the user can still resume it
    Finished = 2,   // nothing left to send
};

struct JournalRunStart
{
    QString UserName;
    int SendType = 1;
    QString Text;     // the one text of SendType 1; per-row texts are kept with the rows
    QString Origin;   // "window" or "cli"
};

struct JournalCounts
{
    qint64 Unsent = 0;
    qint64 InFlight = 0;
    qint64 Accepted = 0;
    qint64 Uncertain = 0;
    qint64 Dropped = 0;
    qint64 Exported = 0;

    // Rows whose call was under way when their process stopped count as uncertain.
    qint64 uncertainTotal() const { return Uncertain + InFlight; }
    qint64 total() const { return Unsent + InFlight + Accepted + Uncertain + Dropped + Exported; }
};

struct JournalRun
{
    qint64 Id = 0;
    QDateTime Started;   // UTC
    QString UserName;
    int SendType = 1;
    QString Text;   // SendType 1: the text; SendType 2: the first row's text
    qint64 RowCount = 0;
    QString Origin;
    JournalRunState State = JournalRunState::Active;
    JournalCounts Counts;
    // Active, but no living process holds it: its program ended in the middle of the run.
    bool Interrupted = false;
};

// One row the operator accepted with the message id it returned for it.
struct JournalMessageId
{
    qint64 Seq = 0;
    QString Mobile;
    QString MessageId;
};

// A message the operator accepted, with the last delivery status asked for it.
struct JournalDelivery
{
    qint64 Seq = 0;
    QString Mobile;
    QString MessageId;
    QString Status;      // as the operator gave it; empty until asked
    QDateTime Checked;   // UTC; invalid until asked
};

// The send journal: every run of the send engine with its rows in queue order and every call
// (a batch named by its first row and its count) marked in flight before it goes out and with
// its outcome after it, one transaction each, so that a crash, a kill or a power cut never
// loses which rows the operator took.
//
// One SQLite file in AppDir (SendJournal.sqlite) in WAL mode. An in-flight mark is synced to the
// disk (the write-ahead log, with everything written before it) before its call goes out, so that
// neither a crash of the program nor a power cut lets a batch that may have gone out pass for an
// unsent one; the outcome after the call needs no sync of its own: should a power cut take it,
// the batch reads as uncertain, never as unsent. WAL keeps each commit to one sequential write
// and lets another process (velmora-cli beside the window) read while a run writes.
//
// When a write fails (the disk full, the file read-only or gone) the journal is in trouble:
// it takes no further in-flight mark until recover() succeeds, but what the calls under way
// bring back must still be written. For that it keeps room on the disk: a reserve file beside
// the journal, removed at the first failed write, which is then tried again. An outcome that
// still cannot be written waits in memory and goes in before anything else; one still waiting
// when the journal closes is written to a rescue file in another folder (AppDir may be the
// read-only one) and goes into the journal the next time it is opened. A journal file deleted
// while open is put back from the open database.
//
// A process that sends a run claims it with a lock file beside the journal; a run left active
// by a process that is gone (its lock is stale) is an interrupted run, which a later process
// may claim and take up.
class SendJournal final
{
public:
    static QString defaultPath();   // AppDir() + "SendJournal.sqlite"

    SendJournal();
    ~SendJournal();
    Q_DISABLE_COPY_MOVE(SendJournal)

    enum class OpenResult { Opened, SetAside, Failed };
    struct OpenOutcome
    {
        OpenResult Result = OpenResult::Failed;
        QString SetAsideAs;   // SetAside: where the damaged journal went
        QString Error;        // SetAside and Failed: what was wrong
    };
    // Opens the journal; a file that cannot be read as a journal is moved aside (renamed with
    // ".damaged-<time>") and a new journal started in its place. Failed when even that fails.
    OpenOutcome openOrSetAside(const QString& path = defaultPath());
    // Opens or creates the journal; throws JournalError when it cannot or the file is damaged.
    void open(const QString& path = defaultPath());
    void close();
    bool isOpen() const;
    // InFlight unless set.
    void setSync(JournalSync sync) { FSync = sync; }
    QString path() const { return FPath; }

    // The first failed write (or the file found gone) since the journal opened or last
    // recovered; empty while the journal is well. While it is not, no call may start.
    QString trouble() const { return FTrouble; }
    bool troubled() const { return !FTrouble.isEmpty(); }
    // Rows whose outcome is known but not yet written.
    qint64 pendingRows() const;
    // Writes what waits, puts back a deleted file and keeps room again; true when the journal
    // is well again (trouble() empty). Outcomes are written also while calls are under way.
    bool recover();
    // Where outcomes went that could not be written when the journal closed (empty: none).
    QString lastRescueFile() const { return FRescueFile; }
    // The room kept for the outcomes of the calls under way.
    QString reservePath() const { return FPath + QStringLiteral(".reserve"); }
    static constexpr qint64 ReserveBytes = 1 << 20;
    // Folders a rescue file may go to, the first that takes it: the per-user data folder
    // (XDG_DATA_HOME), the cache folder, the temporary folder.
    static QStringList rescueFolders();

    // Writes a run and all its rows, claimed by this process. Returns the run's id.
    qint64 beginRun(const JournalRunStart& start, const SMSQueue& rows);
    // Marks count rows from firstSeq in flight before their call; returns the batch's id.
    qint64 batchInFlight(qint64 run, qint64 firstSeq, qint64 count);
    // The call's outcome. Accepted keeps the operator's Error text and its message ids (one per
    // number, in order); Refused and NotSent return the rows to unsent.
    void batchAccepted(qint64 batch, const QString& error, const QStringList& messageIds);
    void batchRefused(qint64 batch, const QString& error);
    void batchNotSent(qint64 batch, const QString& reason);
    void batchUncertain(qint64 batch, const QString& reason);
    // The user's word on a run's uncertain rows: Unsent (send again), Dropped or Exported.
    void settleUncertain(qint64 run, JournalRowState to);
    // Left or Finished; releases this process's claim.
    void endRun(qint64 run, JournalRunState state);

    // Claims a run for this process: false when a living process holds it.
    bool claimRun(qint64 run);
    void releaseRun(qint64 run);
    bool holdsRun(qint64 run) const { return FClaims.count(run) > 0; }

    // Every run, newest first, with its counts (only userName's when given).
    QList<JournalRun> runs(const QString& userName = {}) const;
    std::optional<JournalRun> run(qint64 id) const;

    // Takes up a run this process has claimed: calls that were in flight when their process
    // ended become uncertain. Returns its unsent and its uncertain rows, each in queue order.
    struct RunRows
    {
        QList<SMSQueueRow> Unsent;
        QList<SMSQueueRow> Uncertain;
    };
    RunRows takeUp(qint64 run);

    // A run's rows in the given states, in queue order (without taking the run up).
    QList<SMSQueueRow> rowsIn(qint64 run, const QList<JournalRowState>& states) const;
    // The message ids the operator returned for a run's accepted rows, in queue order.
    QList<JournalMessageId> messageIds(qint64 run) const;
    // A run's accepted rows in queue order with their last delivery status.
    QList<JournalDelivery> deliveries(qint64 run) const;
    // Keeps the statuses (by Seq) with their Checked time, in one transaction.
    void storeDeliveries(qint64 run, const QList<JournalDelivery>& checked);
    // Deletes finished runs (and their delivery statuses); returns how many.
    qint64 clearFinished();

    // The lock file that claims a run.
    QString lockPath(qint64 run) const;

private:
    struct Batch
    {
        qint64 Run = 0;
        qint64 FirstSeq = 0;
        qint64 Count = 0;
    };
    struct Pending
    {
        qint64 Batch = 0;
        qint64 Run = 0;
        qint64 FirstSeq = 0;
        qint64 Count = 0;
        JournalBatchState BatchState = JournalBatchState::InFlight;
        JournalRowState RowState = JournalRowState::InFlight;
        QString Text;
        QStringList MessageIds;
    };
    void createSchema();
    // One write transaction: body's statements, committed with a disk sync when durable. A
    // failure notes the trouble and frees the reserve; retry: then tried once more.
    bool write(bool durable, bool retry, const std::function<void()>& body);
    // True when the commit was synced to the disk.
    bool writeOnce(bool durable, const std::function<void()>& body);
    void noteTrouble(const QString& detail);
    bool freeReserve();
    bool keepReserve();
    bool fileGone() const;
    bool restoreFile();
    void writeOutcome(const Pending& p);
    void insertRows(qint64 run, int sendType, const SMSQueue& rows);
    bool flushPending();
    void writeRescue();
    void applyRescues();
    void endBatch(qint64 batch, JournalBatchState batchState, JournalRowState rowState, const QString& text,
                  const QStringList* messageIds);
    QSqlQuery& prepared(int slot, const char* sql);
    void fillCounts(JournalRun& run) const;
    QList<JournalRun> select(const QString& where, const QVariant& value) const;
    bool interrupted(qint64 run) const;

    QString FConnectionName;
    QString FPath;
    JournalSync FSync = JournalSync::InFlight;
    int FSyncSet = -1;   // the connection's synchronous setting
    QString FTrouble;
    bool FHaveReserve = false;
    std::vector<Pending> FPending;    // outcomes not yet written, in the order they came
    std::vector<Pending> FUnsynced;   // outcomes written since the last commit that reached the disk
    std::map<qint64, JournalRunState> FPendingEnds;
    QString FRescueFile;
    bool FSyncAll = false;   // while a rescue file goes in: it is removed once it is on the disk
    class RunLock;
    std::map<qint64, std::unique_ptr<RunLock>> FClaims;
    std::map<qint64, Batch> FBatches;   // batches in flight in this process
    std::map<int, std::unique_ptr<QSqlQuery>> FPrepared;
};
