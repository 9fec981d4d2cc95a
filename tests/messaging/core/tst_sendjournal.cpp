#include "messaging/core/SendJournal.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

SMSQueue Queue(int n, bool perRowTexts)
{
    SMSQueue q;
    for (int i = 0; i < n; ++i)
        q.append(QStringLiteral("0912%1").arg(i, 7, 10, QLatin1Char('0')),
                 perRowTexts ? QStringLiteral("متن %1").arg(i) : QStringLiteral("سلام"));
    return q;
}

JournalRunStart Start(int sendType)
{
    return {QStringLiteral("ali"), sendType, QStringLiteral("سلام"), QStringLiteral("cli")};
}

}   // namespace

class TestSendJournal final : public QObject
{
    Q_OBJECT

    QTemporaryDir FDir;

    QString fresh(const QString& name)
    {
        const QString path = FDir.filePath(name);
        QFile::remove(path);
        return path;
    }

private slots:
    void initTestCase() { QVERIFY(FDir.isValid()); }

    // Rows come back as they went in: the one text of SendType 1, the per-row texts of
    // SendType 2, each row with its number.
    void rowsRoundTrip_data()
    {
        QTest::addColumn<int>("sendType");
        QTest::addRow("one text") << 1;
        QTest::addRow("per-row texts") << 2;
    }
    void rowsRoundTrip()
    {
        QFETCH(int, sendType);
        SendJournal j;
        j.open(fresh(QStringLiteral("roundtrip.sqlite")));
        const SMSQueue q = Queue(5, sendType == 2);
        const qint64 run = j.beginRun(Start(sendType), q);
        const qint64 batch = j.batchInFlight(run, 0, 2);
        j.batchAccepted(batch, QString(), {QStringLiteral("71"), QStringLiteral("72")});
        j.releaseRun(run);   // as if its process had ended
        QVERIFY(j.run(run)->Interrupted);
        QCOMPARE(j.run(run)->Text, q.at(0).SMS);
        QVERIFY(j.claimRun(run));
        const SendJournal::RunRows rows = j.takeUp(run);
        QCOMPARE(rows.Unsent, q.rows().mid(2));
        QCOMPARE(rows.Unsent.first().Seq, 2);
        QVERIFY(rows.Uncertain.isEmpty());
        QCOMPARE(j.messageIds(run).size(), 2);
        QCOMPARE(j.messageIds(run).at(1).MessageId, QStringLiteral("72"));
    }

    // A long queue goes in whole (several statements' worth and a remainder), and each id of a
    // batch reaches its own row, quotes and all, however few the operator returned.
    void longRunAndIds()
    {
        SendJournal j;
        j.open(fresh(QStringLiteral("long.sqlite")));
        const SMSQueue q = Queue(457, true);
        const qint64 run = j.beginRun(Start(2), q);
        const qint64 first = j.batchInFlight(run, 0, 80);
        const QStringList ids{QStringLiteral("m0"), QStringLiteral("q\"\\'"), QString(), QStringLiteral("m3")};
        j.batchAccepted(first, QString(), ids);
        const qint64 second = j.batchInFlight(run, 80, 80);
        j.batchAccepted(second, QString(), {QStringLiteral("n0")});
        const QList<JournalMessageId> got = j.messageIds(run);
        QCOMPARE(got.size(), 160);
        QCOMPARE(got.at(1).MessageId, ids.at(1));
        QCOMPARE(got.at(1).Mobile, q.at(1).Mobile);
        QCOMPARE(got.at(2).MessageId, QString());
        QCOMPARE(got.at(3).MessageId, QStringLiteral("m3"));
        QCOMPARE(got.at(4).MessageId, QString());
        QCOMPARE(got.at(80).MessageId, QStringLiteral("n0"));
        QCOMPARE(got.at(81).MessageId, QString());
        j.releaseRun(run);
        QVERIFY(j.claimRun(run));
        const SendJournal::RunRows rows = j.takeUp(run);
        QCOMPARE(rows.Unsent, q.rows().mid(160));
    }

    // A file that is not a sound journal is moved aside (kept as it was) and a new journal
    // started; a journal that cannot be created at all is reported and nothing is moved.
    void damagedIsSetAside_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("foreignDatabase");
        QTest::addRow("not a database") << QByteArray(5000, 'x') << false;
        QTest::addRow("empty header") << QByteArray("SQLite format 3\0", 16) + QByteArray(4080, '\0') << false;
        QTest::addRow("another program's database") << QByteArray() << true;
    }
    void damagedIsSetAside()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, foreignDatabase);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("SendJournal.sqlite"));
        if (foreignDatabase) {
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
                db.setDatabaseName(path);
                QVERIFY(db.open());
                QSqlQuery q(db);
                QVERIFY(q.exec(QStringLiteral("CREATE TABLE contacts (name TEXT)")));
                db.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        QFile original(path);
        QVERIFY(original.open(QIODevice::ReadOnly));
        const QByteArray before = original.readAll();
        original.close();

        SendJournal j;
        const SendJournal::OpenOutcome outcome = j.openOrSetAside(path);
        QCOMPARE(outcome.Result, SendJournal::OpenResult::SetAside);
        QVERIFY(outcome.SetAsideAs.startsWith(path + QStringLiteral(".damaged-")));
        QVERIFY(!outcome.Error.isEmpty());
        QFile aside(outcome.SetAsideAs);
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QCOMPARE(aside.readAll(), before);
        QVERIFY(j.isOpen());
        QVERIFY(j.beginRun(Start(1), Queue(3, false)) > 0);

        SendJournal nowhere;
        const QString blocked = dir.filePath(QStringLiteral("a-file"));
        QFile(blocked).open(QIODevice::WriteOnly);
        const SendJournal::OpenOutcome failed = nowhere.openOrSetAside(blocked + QStringLiteral("/SendJournal.sqlite"));
        QCOMPARE(failed.Result, SendJournal::OpenResult::Failed);
        QVERIFY(!failed.Error.isEmpty());
        QVERIFY(!nowhere.isOpen());
    }

    // A run belongs to the process that claimed it while that process lives: another process
    // (here: a second journal object) sees it as being sent and cannot claim it; once its holder
    // is gone (a lock left by a process that no longer runs) it is interrupted and can be
    // claimed and taken up, its call in flight becoming uncertain.
    void claims()
    {
        const QString path = fresh(QStringLiteral("claims.sqlite"));
        SendJournal sender;
        sender.open(path);
        const qint64 run = sender.beginRun(Start(1), Queue(100, false));
        sender.batchInFlight(run, 0, 80);

        SendJournal other;
        other.open(path);
        QVERIFY(!other.run(run)->Interrupted);
        QVERIFY(!other.claimRun(run));
        QCOMPARE(other.run(run)->Counts.InFlight, 80);

        // The sender's process ends without a word: its lock names a process that is gone.
        QProcess gone;
        gone.start(QCoreApplication::applicationFilePath(), {QStringLiteral("-functions")});
        QVERIFY(gone.waitForFinished());
        const qint64 deadPid = gone.processId() ? gone.processId() : 999999;
        sender.releaseRun(run);
        {
            QFile lock(sender.lockPath(run));
            QVERIFY(lock.open(QIODevice::WriteOnly));
            lock.write(QByteArray::number(deadPid) + "\nvelmora-cli\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        }
        QVERIFY(other.run(run)->Interrupted);
        QVERIFY(other.claimRun(run));
        const SendJournal::RunRows rows = other.takeUp(run);
        QCOMPARE(rows.Uncertain.size(), 80);
        QCOMPARE(rows.Unsent.size(), 20);
        QCOMPARE(other.run(run)->Counts.Uncertain, 80);
        QVERIFY(!sender.claimRun(run));   // now the other one holds it

        other.settleUncertain(run, JournalRowState::Exported);
        other.endRun(run, JournalRunState::Left);
        QCOMPARE(other.run(run)->Counts.Exported, 80);
        QVERIFY(!QFile::exists(other.lockPath(run)));
    }

    // The sender was killed and its process id handed to this process (Windows does so at
    // once): its lock names us, yet nobody holds it. While one of our journals holds the run,
    // the same lock keeps it.
    void lockNamingThisProcess()
    {
        const QString path = fresh(QStringLiteral("own-id.sqlite"));
        SendJournal sender;
        sender.open(path);
        const qint64 run = sender.beginRun(Start(1), Queue(10, false));
        SendJournal other;
        other.open(path);
        QVERIFY(!other.run(run)->Interrupted);
        QVERIFY(!other.claimRun(run));

        QFile lock(sender.lockPath(run));
        QVERIFY(lock.open(QIODevice::ReadOnly));
        const QByteArray left = lock.readAll();
        lock.close();
        QVERIFY(left.startsWith(QByteArray::number(QCoreApplication::applicationPid()) + '\n'));
        sender.releaseRun(run);
        QVERIFY(!QFile::exists(sender.lockPath(run)));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write(left);
        lock.close();

        QVERIFY(other.run(run)->Interrupted);
        QVERIFY(other.claimRun(run));
        QCOMPARE(other.takeUp(run).Unsent.size(), 10);
        QVERIFY(!sender.claimRun(run));
        QVERIFY(!sender.run(run)->Interrupted);
    }

    void clearFinished()
    {
        SendJournal j;
        j.open(fresh(QStringLiteral("clear.sqlite")));
        const qint64 done = j.beginRun(Start(1), Queue(2, false));
        const qint64 left = j.beginRun(Start(1), Queue(2, false));
        j.endRun(done, JournalRunState::Finished);
        j.endRun(left, JournalRunState::Left);
        QCOMPARE(j.clearFinished(), 1);
        QCOMPARE(j.runs().size(), 1);
        QCOMPARE(j.runs().first().Id, left);
        QCOMPARE(j.runs().first().Counts.Unsent, 2);
    }
};

QTEST_GUILESS_MAIN(TestSendJournal)
#include "tst_sendjournal.moc"
