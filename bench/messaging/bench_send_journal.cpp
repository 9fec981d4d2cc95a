// 100,000 one-text rows through the send engine to a velmora-operator on loopback, with the send
// journal and without it, alternating in the same run; the journal's size per 100,000 rows.
// For comparison also with a disk sync per commit (JournalSync::Full).

#include "bench/messaging/QuietHost.h"
#include "messaging/core/SendEngine.h"
#include "messaging/core/SendJournal.h"
#include "messaging/core/SendServiceSoap.h"
#include "tests/common/OperatorProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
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
    while (host.TimerRunning)
        engine.TimerTimer();
    const double ms = double(wall.elapsed());
    return engine.queue().isEmpty() && engine.uncertainRows().isEmpty() ? ms : -ms;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    const int rounds = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 2;

    OperatorProcess op;
    if (!op.start()) {
        std::fprintf(stderr, "operator: %s\n", qPrintable(op.lastError()));
        return 2;
    }
    op.setAccount(User, Pass, qint64(rows) * 100 * 3 * rounds + 1000);

    QTemporaryDir dir;
    SendJournal journal;
    journal.open(dir.filePath(QStringLiteral("SendJournal.sqlite")));
    SendJournal fullSync;
    fullSync.setSync(JournalSync::Every);
    fullSync.open(dir.filePath(QStringLiteral("FullSync.sqlite")));

    // Alternating, so that the operator's own growth weighs on all alike. The journal as the
    // program uses it (synchronous=NORMAL), and for comparison with a disk sync per commit.
    double plain = 0, journalled = 0, synced = 0;
    bool ok = true;
    qint64 first = 9120000000;
    for (int r = 0; r < rounds; ++r) {
        const double a = run(rows, first, nullptr);
        first += rows;
        const double b = run(rows, first, &journal);
        first += rows;
        const double c = run(rows, first, &fullSync);
        first += rows;
        std::printf("round %d: without journal %.0f ms, with journal %.0f ms, with journal synced per commit %.0f ms\n",
                    r + 1, a, b, c);
        ok = ok && a > 0 && b > 0 && c > 0;
        plain += qAbs(a);
        journalled += qAbs(b);
        synced += qAbs(c);
    }
    journal.close();   // checkpoints the write-ahead log into the file
    fullSync.close();
    const qint64 bytes = QFileInfo(dir.filePath(QStringLiteral("SendJournal.sqlite"))).size();
    const double ratio = journalled / qMax(1.0, plain);
    std::printf("%d rows x %d rounds: without journal %.0f ms, with journal %.0f ms, ratio %.3f (target <= 1.3: %s)\n",
                rows, rounds, plain / rounds, journalled / rounds, ratio, ratio <= 1.3 ? "met" : "MISSED");
    std::printf("synced per commit (power-cut safe): %.0f ms, ratio %.3f\n", synced / rounds, synced / qMax(1.0, plain));
    std::printf("journal size: %.2f MB for %d rows = %.2f MB per 100,000 rows (message ids included)\n",
                double(bytes) / 1e6, rows * rounds, double(bytes) / 1e6 * 100000.0 / double(rows * rounds));
    return ok ? 0 : 1;
}
