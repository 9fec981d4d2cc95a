// Several calls in flight over a slow link: the same one-text rows through the send engine (with
// its journal) to a velmora-operator whose calls take 150 ms ± 50 ms, once with one call at a
// time (the baseline) and once with each number of calls in flight asked for, in the same run.
//
//   bench_send_in_flight [ROWS=100000] [LATENCY_MS=150] [JITTER_MS=50] [IN_FLIGHT=4 ...]

#include "bench/messaging/QuietHost.h"
#include "messaging/core/SendEngine.h"
#include "messaging/core/SendJournal.h"
#include "messaging/core/SendServiceSoap.h"
#include "tests/common/OperatorProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstdio>

namespace {

const QString User = QStringLiteral("bench");
const QString Pass = QStringLiteral("bench1234");
const QString Text = QStringLiteral("Velmora benchmark message");

// What one run yields. Accepted is a difference between two readings of the operator's counter,
// because the runs share one account.
struct Outcome
{
    double WallMs = 0;
    int Calls = 0;
    qint64 Accepted = 0;
    qint64 Left = 0;
    QString Message;
};

Outcome sendAll(OperatorProcess& op, int rows, int inFlight, int runIndex)
{
    QTemporaryDir dir;
    SendJournal journal;
    journal.open(dir.filePath(QStringLiteral("SendJournal.sqlite")));
    const qint64 before = op.account(User).value(QStringLiteral("sent_count")).toInteger();

    QuietHost host(User, Pass);
    SendEngine engine(host, mainServiceSender(ServiceFactory(60000), true));
    engine.setJournal(&journal, QStringLiteral("bench"));
    engine.setCallsInFlight(inFlight);
    for (int i = 0; i < rows; ++i)
        engine.queue().append(QStringLiteral("09%1%2").arg(10 + runIndex).arg(i, 8, 10, QLatin1Char('0')), Text);
    engine.setSendType(1);

    QElapsedTimer wall;
    wall.start();
    engine.EngStatusStateChanged(1);
    while (engine.timer().isActive())
        engine.TimerTimer();
    Outcome o;
    o.WallMs = double(wall.elapsed());
    o.Calls = engine.callCount();
    o.Accepted = op.account(User).value(QStringLiteral("sent_count")).toInteger() - before;
    o.Left = engine.queue().count();
    o.Message = host.Messages.value(0);
    return o;
}

}   // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    const int latency = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 150;
    const int jitter = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 50;
    QList<int> counts;
    for (int i = 4; i < argc; ++i)
        counts << QString::fromLocal8Bit(argv[i]).toInt();
    if (counts.isEmpty())
        counts << 4;

    OperatorProcess op;
    if (!op.start()) {
        std::fprintf(stderr, "operator: %s\n", qPrintable(op.lastError()));
        return 2;
    }
    op.setAccount(User, Pass, qint64(rows) * 100 * (counts.size() + 1) * 2);
    op.setSwitches({{"latency_ms", latency}, {"jitter_ms", jitter}, {"latency_op", "SendBulkSMS"}});

    std::printf("%d rows, SendBulkSMS answered after %d ms ± %d ms, journalled\n", rows, latency, jitter);
    std::fflush(stdout);
    bool ok = true;
    const Outcome one = sendAll(op, rows, 1, 0);
    ok = ok && one.Left == 0 && one.Accepted == rows;
    std::printf("1 in flight (baseline): %d calls, %.0f ms wall = %.0f numbers/s, accepted %lld, queue left %lld, %s\n",
                one.Calls, one.WallMs, rows * 1000.0 / qMax(1.0, one.WallMs), qlonglong(one.Accepted),
                qlonglong(one.Left), qPrintable(one.Message));
    std::fflush(stdout);
    for (int k = 0; k < counts.size(); ++k) {
        const int n = counts[k];
        const Outcome o = sendAll(op, rows, n, k + 1);
        ok = ok && o.Left == 0 && o.Accepted == rows;
        const double ratio = one.WallMs / qMax(1.0, o.WallMs);
        std::printf("%d in flight: %d calls, %.0f ms wall = %.0f numbers/s, accepted %lld, queue left %lld, %s;"
                    " %.2fx faster than 1 in flight%s\n",
                    n, o.Calls, o.WallMs, rows * 1000.0 / qMax(1.0, o.WallMs), qlonglong(o.Accepted), qlonglong(o.Left),
                    qPrintable(o.Message), ratio,
                    n == 4 ? (ratio >= 3.5 ? " (target >= 3.5x: met)" : " (target >= 3.5x: MISSED)") : "");
        std::fflush(stdout);
    }
    return ok ? 0 : 1;
}
