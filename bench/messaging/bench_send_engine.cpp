// 100,000 one-text rows through the send engine to a velmora-operator on loopback, against the
// same batches sent straight through the proxy in the same run.

#include "bench/messaging/QuietHost.h"
#include "messaging/core/SendEngine.h"
#include "messaging/core/SendServiceSoap.h"
#include "services/Service.h"
#include "tests/common/OperatorProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <ctime>

namespace {

const QString User = QStringLiteral("bench");
const QString Pass = QStringLiteral("bench1234");
const QString Text = QStringLiteral("Velmora benchmark message");

// Seconds and nanoseconds are folded into milliseconds, so 2 s and 500,000,000 ns give 2500. The
// clock sums the CPU time of this process's threads, which leaves out the operator because it runs
// as a process of its own.
double CpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

}   // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;

    OperatorProcess op;
    if (!op.start()) {
        std::fprintf(stderr, "operator: %s\n", qPrintable(op.lastError()));
        return 2;
    }
    op.setAccount(User, Pass, qint64(rows) * 100 * 3);

    // Baseline: the same batches straight through one proxy, no engine.
    double baseWall = 0, baseCpu = 0;
    int baseCalls = 0;
    {
        auto proxy = GetServiceSoap(false);
        QElapsedTimer wall;
        wall.start();
        const double cpu0 = CpuMs();
        QString error;
        for (int first = 0; first < rows; first += 80) {
            QStringList batch;
            for (int i = first; i < qMin(rows, first + 80); ++i)
                batch.append(QStringLiteral("0935%1").arg(i, 7, 10, QLatin1Char('0')));
            proxy->SendBulkSMS(User, Pass, batch, Text, error);
            ++baseCalls;
        }
        baseCpu = CpuMs() - cpu0;
        baseWall = double(wall.elapsed());
    }

    QuietHost host(User, Pass);
    SendEngine engine(host, mainServiceSender(ServiceFactory(60000), true));
    for (int i = 0; i < rows; ++i)
        engine.queue().append(QStringLiteral("0912%1").arg(i, 7, 10, QLatin1Char('0')), Text);
    engine.setSendType(1);

    QElapsedTimer wall;
    wall.start();
    const double cpu0 = CpuMs();
    engine.EngStatusStateChanged(1);
    while (engine.timer().isActive())
        engine.TimerTimer();
    const double cpu = CpuMs() - cpu0;
    const double wallMs = double(wall.elapsed());

    // The operator counts every accepted message; the baseline's rows came first.
    const qint64 accepted = op.account(User).value(QStringLiteral("sent_count")).toInteger() - rows;
    std::printf("engine: %d rows, %d calls, %.0f ms wall (target < 30000 ms: %s), client CPU %.0f ms = %.3f ms/call"
                " (target < 1 ms: %s), queue left %lld, accepted by the operator %lld, last message: %s\n",
                rows, engine.callCount(), wallMs, wallMs < 30000 ? "met" : "MISSED", cpu,
                cpu / qMax(1, engine.callCount()), cpu / qMax(1, engine.callCount()) < 1 ? "met" : "MISSED",
                qlonglong(engine.queue().count()), qlonglong(accepted), qPrintable(host.Messages.value(0)));
    std::printf("baseline (proxy alone): %d calls, %.0f ms wall, client CPU %.0f ms = %.3f ms/call; engine/baseline "
                "wall %.2f, CPU %.2f\n",
                baseCalls, baseWall, baseCpu, baseCpu / qMax(1, baseCalls), wallMs / qMax(1.0, baseWall),
                cpu / qMax(1.0, baseCpu));

    // The engine's own share: the same run against a service that accepts at once.
    {
        struct Instant final : ISendService
        {
            QStringList SendBulkSMS(const QString&, const QString&, const QStringList&, const QString&,
                                    QString&) override
            {
                return {};
            }
        };
        QuietHost quiet(User, Pass);
        SendEngine bare(quiet, [] { return std::make_unique<Instant>(); });
        for (int i = 0; i < rows; ++i)
            bare.queue().append(QStringLiteral("0912%1").arg(i, 7, 10, QLatin1Char('0')), Text);
        bare.setSendType(1);
        const double c0 = CpuMs();
        bare.EngStatusStateChanged(1);
        while (bare.timer().isActive())
            bare.TimerTimer();
        const double c = CpuMs() - c0;
        std::printf("engine alone (instant service): %d calls, CPU %.1f ms = %.4f ms/call\n", bare.callCount(), c,
                    c / qMax(1, bare.callCount()));
    }
    return engine.queue().isEmpty() && accepted == rows ? 0 : 1;
}
