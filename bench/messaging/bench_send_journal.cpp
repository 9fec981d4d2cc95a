// One-text rows through the send engine to a velmora-operator on loopback, with the send journal
// and without it, alternating in the same run, at 0, 50 and 150 ms of operator latency (the
// latency our users see): the journal as the program uses it (each in-flight mark synced to the
// disk before its call), and for comparison without any sync and with a sync per commit. The
// journal lives in the temporary folder (TMPDIR): put it on a real disk to measure the sync.
//
//   bench_send_journal [ROWS-LOOPBACK] [ROWS-WITH-LATENCY] [ROUNDS]   (100000 4000 2)

#include "bench/messaging/QuietHost.h"
#include "messaging/core/SendEngine.h"
#include "messaging/core/SendJournal.h"
#include "messaging/core/SendServiceSoap.h"
#include "tests/common/OperatorProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstdio>

namespace {

const QString User = QStringLiteral("bench");
const QString Pass = QStringLiteral("bench1234");
const QString Text = QStringLiteral("Velmora benchmark message");

// One run of rows numbers from first; returns the wall time in ms (negative when not all sent).
double run(int rows, qint64 first, SendJournal* journal)
{
    QuietHost host(User, Pass);
    SendEngine engine(host, mainServiceSender(ServiceFactory(60000), true));
    engine.setJournal(journal, QStringLiteral("cli"));
    SMSQueue queue;
    for (int i = 0; i < rows; ++i)
        queue.append(QStringLiteral("0%1").arg(first + i), Text);
    QElapsedTimer wall;
    wall.start();
    engine.handOver(queue, 1);
    engine.EngStatusStateChanged(1);
    while (engine.timer().isActive())
        engine.TimerTimer();
    const double ms = double(wall.elapsed());
    return engine.queue().isEmpty() && engine.uncertainRows().isEmpty() ? ms : -ms;
}

}   // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int loopbackRows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    const int latencyRows = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 4000;
    const int rounds = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 2;

    OperatorProcess op;
    if (!op.start()) {
        std::fprintf(stderr, "operator: %s\n", qPrintable(op.lastError()));
        return 2;
    }
    op.setAccount(User, Pass, (qint64(loopbackRows) + 2 * latencyRows) * 4 * rounds * 100 + 1000);

    QTemporaryDir dir;
    struct Variant
    {
        const char* Name;
        JournalSync Sync;
        std::unique_ptr<SendJournal> Journal;
        double Ms = 0;
    };
    Variant variants[] = {{"without journal", JournalSync::InFlight, nullptr},
                          {"journal, sync per call", JournalSync::InFlight, std::make_unique<SendJournal>()},
                          {"journal, no sync", JournalSync::Off, std::make_unique<SendJournal>()},
                          {"journal, sync per commit", JournalSync::Every, std::make_unique<SendJournal>()}};
    int index = 0;
    for (Variant& v : variants) {
        if (v.Journal) {
            v.Journal->setSync(v.Sync);
            v.Journal->open(dir.filePath(QStringLiteral("journal-%1.sqlite").arg(index)));
        }
        ++index;
    }

    struct Line
    {
        int Latency;
        int Rows;
        double Ms[4];
    };
    std::vector<Line> lines;
    bool ok = true;
    qint64 first = 9120000000;
    for (const int latency : {0, 50, 150}) {
        op.setSwitches({{"latency_ms", latency}, {"latency_op", "SendBulkSMS"}});
        const int rows = latency == 0 ? loopbackRows : latencyRows;
        for (Variant& v : variants)
            v.Ms = 0;
        // Alternating, so that the operator's own growth weighs on all alike.
        for (int r = 0; r < rounds; ++r) {
            for (Variant& v : variants) {
                const double ms = run(rows, first, v.Journal.get());
                first += rows;
                ok = ok && ms > 0;
                v.Ms += qAbs(ms) / rounds;
            }
        }
        Line line{latency, rows, {}};
        for (int i = 0; i < 4; ++i)
            line.Ms[i] = variants[i].Ms;
        lines.push_back(line);
        std::printf("%3d ms latency, %d rows x %d rounds:", latency, rows, rounds);
        for (const Variant& v : variants)
            std::printf("  %s %.0f ms", v.Name, v.Ms);
        std::printf("\n");
        std::fflush(stdout);
    }

    std::printf("\nratio to the same run without a journal (target at 50 and 150 ms: sync per call <= 1.05)\n");
    std::printf("latency  rows     sync per call  no sync  sync per commit\n");
    for (const Line& l : lines) {
        const double base = qMax(1.0, l.Ms[0]);
        const double ratio = l.Ms[1] / base;
        std::printf("%4d ms  %-7d  %.3f%-8s  %.3f    %.3f\n", l.Latency, l.Rows, ratio,
                    l.Latency == 0 ? "" : (ratio <= 1.05 ? " met" : " MISSED"), l.Ms[2] / base, l.Ms[3] / base);
    }
    for (Variant& v : variants) {
        if (v.Journal)
            v.Journal->close();   // checkpoints the write-ahead log into the file
    }
    const qint64 bytes = QFileInfo(dir.filePath(QStringLiteral("journal-1.sqlite"))).size();
    const qint64 journalled = (qint64(loopbackRows) + 2 * latencyRows) * rounds;
    std::printf("journal size: %.2f MB for %lld rows = %.2f MB per 100,000 rows (message ids included)\n",
                double(bytes) / 1e6, qlonglong(journalled), double(bytes) / 1e6 * 100000.0 / double(journalled));
    return ok ? 0 : 1;
}
