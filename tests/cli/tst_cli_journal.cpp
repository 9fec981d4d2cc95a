// velmora-cli send when the send journal's disk fails under it, against a real velmora-operator:
// the program folder on a small file system of its own that fills up (a tmpfs) or turns
// read-only the way a failing disk does (ext4 on a loop device, errors=remount-ro), or the
// journal deleted mid-run. The run must stop with exit status 9, and after the disk is well
// again `resume --resend-uncertain` must leave the operator with every number exactly once.
// And: every SendBulkSMS request leaves only after the journal's in-flight mark is on the disk.

#include "tests/cli/CliProcess.h"
#include "tests/common/OperatorProcess.h"
#include "tests/common/ScratchDisk.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <unistd.h>

namespace {

const QString User = QStringLiteral("journal.user");
const QString Password = QStringLiteral("journal pass 1");
constexpr int Rows = 2000;

}   // namespace

class TestCliJournal final : public QObject
{
    Q_OBJECT

    OperatorProcess FOp;
    QTemporaryDir FHome;   // where the rescue files of the child processes go
    qint64 FFirst = 9130000000;

    QProcessEnvironment env() const
    {
        QProcessEnvironment e;
        e.insert(QStringLiteral("XDG_DATA_HOME"), FHome.filePath(QStringLiteral("data")));
        e.insert(QStringLiteral("XDG_CACHE_HOME"), FHome.filePath(QStringLiteral("cache")));
        return e;
    }
    std::unique_ptr<QProcess> cli(const QString& appDir, const QStringList& args) const
    {
        return startCli(User, Password, QStringList{"--server", FOp.baseUrl(), "--appdir", appDir} + args, env());
    }
    qint64 lastSentId()
    {
        const QJsonArray all = FOp.sent(User);
        return all.isEmpty() ? 0 : all.last().toObject().value(QStringLiteral("id")).toInteger();
    }
    // Waits until the run's progress (a line at every tenth on stderr) reaches percent.
    static bool progressReached(QProcess& p, QByteArray& err, int percent)
    {
        static const QRegularExpression line(QStringLiteral("progress \\d+ of \\d+ \\((\\d+)%\\)"));
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 60000 && p.state() == QProcess::Running) {
            p.waitForReadyRead(20);
            err += p.readAllStandardError();
            auto it = line.globalMatch(QString::fromUtf8(err));
            while (it.hasNext()) {
                if (it.next().captured(1).toInt() >= percent)
                    return true;
            }
        }
        return false;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(FHome.isValid());
        QVERIFY2(FOp.start(), qPrintable(FOp.lastError()));
        QVERIFY(FOp.setAccount(User, Password, 1000000000));
        // Long enough for a fault to come in the middle of a run of 25 calls.
        QVERIFY(!FOp.setSwitches({{"latency_ms", 80}, {"latency_op", "SendBulkSMS"}}).isEmpty());
    }

    // The disk full, the file system turned read-only, the journal deleted, each with one call
    // and with four in flight at the moment it happens.
    void faultMidRun_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("inFlight");
        for (const char* fault : {"disk-full", "read-only", "deleted"}) {
            for (int n : {1, 4})
                QTest::addRow("%s, %d in flight", fault, n) << QString::fromLatin1(fault) << n;
        }
    }
    void faultMidRun()
    {
        QFETCH(QString, fault);
        QFETCH(int, inFlight);
        ScratchDisk disk;
        QTemporaryDir plain;
        QString appDir = plain.path();
        if (fault != QLatin1String("deleted")) {
            if (::geteuid() != 0)
                QSKIP("needs root: mounts a small file system as the program folder");
            if (fault == QLatin1String("disk-full"))
                QVERIFY(disk.mountTmpfs(8 << 20));
            else if (!disk.mountExt4(32))
                QSKIP("cannot make an ext4 file system on a loop device here");
            appDir = disk.path();
        }

        const qint64 from = FFirst;
        FFirst += 10000;
        const qint64 afterId = lastSentId();
        const QString range[] = {QString::number(from), QString::number(from + Rows - 1)};
        auto sender = cli(appDir, {"send", "range", range[0], range[1], "--text", "journal " + fault, "--in-flight",
                                   QString::number(inFlight)});
        QVERIFY(sender->waitForStarted());
        QByteArray err;
        QVERIFY2(progressReached(*sender, err, 20), err.constData());
        const QString journal = QDir(appDir).filePath(QStringLiteral("SendJournal.sqlite"));
        if (fault == QLatin1String("disk-full"))
            QVERIFY(disk.fill());
        else if (fault == QLatin1String("read-only"))
            QVERIFY(disk.turnReadOnly());
        else
            QVERIFY(QFile::remove(journal));

        QVERIFY(sender->waitForFinished(60000));
        const QString out = QString::fromUtf8(sender->readAllStandardOutput());
        err += sender->readAllStandardError();
        QCOMPARE(sender->exitStatus(), QProcess::NormalExit);
        QVERIFY2(sender->exitCode() == 9, qPrintable(out + QString::fromUtf8(err)));
        QVERIFY2(out.contains(QStringLiteral("the send journal failed")), qPrintable(out));
        QVERIFY2(!out.contains(QStringLiteral("sent %1 of %1").arg(Rows)), qPrintable(out));
        QVERIFY2(!out.contains(QStringLiteral("uncertain")), qPrintable(out));
        const QRegularExpressionMatch runId =
            QRegularExpression(QStringLiteral("^run (\\d+)$"), QRegularExpression::MultilineOption).match(out);
        QVERIFY2(runId.hasMatch(), qPrintable(out));
        for (const QString& line : out.split(u'\n')) {
            if (line.startsWith(QLatin1String("sent ")) || line.startsWith(QLatin1String("no further call")))
                qInfo("%s", qPrintable(line));
        }

        if (fault == QLatin1String("disk-full"))
            QVERIFY(disk.unfill());
        else if (fault == QLatin1String("read-only"))
            QVERIFY(disk.mountAgain());
        else
            QVERIFY2(QFileInfo::exists(journal), "the journal was not put back");

        auto resume = cli(
            appDir, {"resume", runId.captured(1), "--resend-uncertain", "--in-flight", QString::number(inFlight)});
        const CliRun again = finishCli(*resume);
        QVERIFY2(again.exitCode == 0, qPrintable(again.out + again.err));
        QVERIFY2(again.out.contains(QStringLiteral("sent %1 of %1").arg(Rows)), qPrintable(again.out));

        QHash<QString, int> times;
        for (const QJsonValue& v : FOp.sent(User, afterId))
            ++times[v.toObject().value(QStringLiteral("mobile")).toString()];
        QCOMPARE(times.size(), Rows);
        for (qint64 n = from; n < from + Rows; ++n)
            QVERIFY2(
                times.value(QStringLiteral("0%1").arg(n)) == 1,
                qPrintable(QStringLiteral("%1 taken %2 times").arg(n).arg(times.value(QStringLiteral("0%1").arg(n)))));
    }

    // Read from a trace of the program's system calls. One call at a time: before each
    // SendBulkSMS request is written to the operator's socket, the write-ahead log's last write
    // (the call's in-flight mark) has been synced to the disk. Four at once (the marks are
    // written while other calls are under way): no request leaves before as many syncs of the
    // log have ended as requests have left, its own included.
    void inFlightMarkOnDiskBeforeItsCall_data()
    {
        QTest::addColumn<int>("inFlight");
        QTest::addRow("1 in flight") << 1;
        QTest::addRow("4 in flight") << 4;
    }
    void inFlightMarkOnDiskBeforeItsCall()
    {
        QFETCH(int, inFlight);
        const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
        if (strace.isEmpty())
            QSKIP("strace is not installed");
        QTemporaryDir dir;
        const QString trace = dir.filePath(QStringLiteral("trace"));
        const qint64 from = FFirst;
        FFirst += 10000;
        const int calls = 5 * inFlight;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("VELMORA_USER"), User);
        e.insert(QStringLiteral("VELMORA_PASSWORD"), Password);
        QProcess p;
        p.setProcessEnvironment(e);
        p.setStandardInputFile(QProcess::nullDevice());
        p.start(strace, {"-f",
                         "-qq",
                         "-yy",
                         "-s",
                         "1024",
                         "-o",
                         trace,
                         "-e",
                         "trace=write,writev,sendto,sendmsg,pwrite64,fsync,fdatasync",
                         QStringLiteral(VELMORA_BIN_DIR "/velmora-cli"),
                         "--server",
                         FOp.baseUrl(),
                         "--appdir",
                         dir.path(),
                         "send",
                         "range",
                         QString::number(from),
                         QString::number(from + calls * 80 - 1),
                         "--text",
                         "traced",
                         "--in-flight",
                         QString::number(inFlight)});
        QVERIFY(p.waitForFinished(120000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());

        QFile file(trace);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // A system call's start is its line or its "<unfinished ...>" line; its end is its line
        // or its "resumed>" line (by the same thread).
        static const QRegularExpression walWrite(
            QStringLiteral("^\\d+ +pwrite64\\(\\d+<[^>]*SendJournal\\.sqlite-wal>"));
        static const QRegularExpression walSync(
            QStringLiteral("^\\d+ +f(data)?sync\\(\\d+<[^>]*SendJournal\\.sqlite-wal>"));
        static const QRegularExpression syncResumed(QStringLiteral("^\\d+ +<\\.\\.\\. f(data)?sync resumed>"));
        static const QRegularExpression request(QStringLiteral("<TCP:\\[[^\\]]*\\]>, \"POST .*SendBulkSMS"));
        int requests = 0;
        int syncs = 0;
        bool lastWriteSynced = false;
        QSet<QString> syncing;   // threads with a sync of the log under way
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine());
            const QString thread = line.section(u' ', 0, 0);
            if (walWrite.match(line).hasMatch()) {
                lastWriteSynced = false;
            } else if (walSync.match(line).hasMatch()) {
                if (line.contains(QStringLiteral("<unfinished"))) {
                    syncing.insert(thread);
                } else {
                    ++syncs;
                    lastWriteSynced = true;
                }
            } else if (syncResumed.match(line).hasMatch() && syncing.remove(thread)) {
                ++syncs;
                lastWriteSynced = true;
            } else if (request.match(line).hasMatch()) {
                ++requests;
                const QString where =
                    QStringLiteral("request %1 after %2 syncs: %3").arg(requests).arg(syncs).arg(line.left(160));
                if (inFlight == 1)
                    QVERIFY2(lastWriteSynced, qPrintable(where));
                else
                    QVERIFY2(syncs >= requests, qPrintable(where));
            }
        }
        QCOMPARE(requests, calls);
    }
};

QTEST_GUILESS_MAIN(TestCliJournal)
#include "tst_cli_journal.moc"
