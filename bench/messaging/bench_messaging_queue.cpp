// Queue building and counting at the sizes users send to, each against a plain baseline
// measured in the same run.

#include "messaging/core/QueueBuild.h"
#include "messaging/core/SMSCounting.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <numeric>
#include <vector>

namespace {

// CPU time of the whole process, all threads together, in milliseconds: 2 s and 500,000,000 ns
// give 2500.
double CpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Process CPU time, so that other work on a shared machine does not count; wall time beside it.
template <typename F>
double Millis(F&& f)
{
    QElapsedTimer t;
    t.start();
    const double cpu0 = CpuMs();
    f();
    // Time that f spends waiting shows in the wall figure but not in this one, which is the value
    // returned and compared with the targets.
    const double cpu = CpuMs() - cpu0;
    std::printf("  [wall %.3f ms, cpu %.3f ms]\n", double(t.nsecsElapsed()) / 1e6, cpu);
    return cpu;
}

void Report(const char* what, double ms, double baselineMs, const char* baseline, double targetMs)
{
    std::printf("%-52s %10.3f ms  (target < %.3f ms: %s)  baseline %-36s %10.3f ms  ratio %.2f\n", what, ms, targetMs,
                ms < targetMs ? "met" : "MISSED", baseline, baselineMs, baselineMs > 0 ? ms / baselineMs : 0.0);
}

// A columnar table like the data layer's: one vector of texts per field.
class ColumnTable final : public QueueSourceTable
{
public:
    ColumnTable(QList<FieldInfo> fields, qsizetype rows) : FFields(std::move(fields)), FColumns(FFields.size())
    {
        for (qsizetype c = 0; c < FFields.size(); ++c)
            FIndex.insert(FFields[c].name, c);
        for (auto& col : FColumns)
            col.resize(rows);
    }
    // No bounds are checked here: row and col must lie within the sizes given to the constructor.
    void set(qsizetype row, qsizetype col, const QString& v) { FColumns[col][row] = v; }
    qsizetype rowCount() const override { return FColumns.isEmpty() ? 0 : FColumns[0].size(); }
    QString fieldAsString(qsizetype row, const QString& name) const override
    {
        // name has to be one of the fields, because value() gives 0 for a key it lacks, which is
        // also the index of the first column.
        return FColumns[FIndex.value(name)][row];
    }
    // Every row counts as ticked, so ticks leave none out of the measured work.
    bool ticked(qsizetype) const override { return true; }
    QList<FieldInfo> fields() const override { return FFields; }

private:
    // Must stay declared before FColumns: members are initialised in this order, and the
    // constructor sizes FColumns from FFields after the parameter has been moved away.
    QList<FieldInfo> FFields;
    QHash<QString, qsizetype> FIndex;
    QList<QList<QString>> FColumns;
};

}   // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QString text = QStringLiteral("مشترک گرامی ، جشنواره فروش از فردا آغاز میشود .");

    // 1. A range of 1,000,000 numbers.
    {
        SMSQueue q;
        Mode1Input in{text, QStringLiteral("9120000000"), QStringLiteral("9120999999"), false, {}, true};
        const double ms = Millis([&] { buildQueueMode1(in, q); });
        if (q.count() != 1000000)
            return 1;
        QStringList plain;
        const double base = Millis([&] {
            plain.reserve(1000000);
            for (qint64 k = 9120000000; k <= 9120999999; ++k)
                plain.append(QStringLiteral("0") + QString::number(k));
        });
        Report("mode 1: range of 1,000,000 numbers", ms, base, "(QStringList of the numbers)", 1000);
    }

    // 2. A random sample of 100,000 from a range of 10,000,000.
    {
        SMSQueue q;
        Mode1Input in{text, QStringLiteral("9120000000"), QStringLiteral("9129999999"),
                      true, QStringLiteral("100000"),     true};
        const double ms = Millis([&] { buildQueueMode1(in, q); });
        if (q.count() != 100000)
            return 1;
        // The direct way: every candidate in a list, then a partial shuffle.
        const double base = Millis([&] {
            std::vector<qint64> all(10000000);
            std::iota(all.begin(), all.end(), qint64(9120000000));
            QRandomGenerator* g = QRandomGenerator::global();
            for (size_t i = 0; i < 100000; ++i)
                std::swap(all[i], all[i + size_t(g->bounded(quint64(0), quint64(all.size() - i)))]);
            volatile qint64 sink = all[99999];
            (void)sink;
        });
        Report("mode 1: random 100,000 of 10,000,000", ms, base, "(full candidate list + shuffle)", 1000);
    }

    // 3. Mode 2 with a three-variable template over 100,000 rows.
    {
        const QList<FieldInfo> fields{{"C1", "Mobile", "ftString"},
                                      {"C2", "Name", "ftString"},
                                      {"C3", "Amount", "ftFloat"},
                                      {"C4", "Due", "ftString"}};
        ColumnTable table(fields, 100000);
        for (qsizetype r = 0; r < 100000; ++r) {
            table.set(r, 0, QStringLiteral("0912%1").arg(r, 7, 10, QLatin1Char('0')));
            table.set(r, 1, QStringLiteral("مشترک %1").arg(r));
            table.set(r, 2, QString::number(1200 + r));
            table.set(r, 3, QStringLiteral("1404/02/%1").arg(1 + r % 28));
        }
        const QString templ = QStringLiteral("C2 عزیز ، حق بیمه شما C3 ریال است و تا تاریخ C4 باید پرداخت شود .");
        SMSQueue q;
        const double ms = Millis([&] { buildQueueMode2({QStringLiteral("C1"), false, {}, templ, false}, &table, q); });
        if (q.count() != 100000)
            return 1;
        QStringList plain;
        const double base = Millis([&] {
            plain.reserve(100000);
            const QString fmt = QStringLiteral("%1 عزیز ، حق بیمه شما %2 ریال است و تا تاریخ %3 باید پرداخت شود .");
            for (qsizetype r = 0; r < 100000; ++r)
                plain.append(
                    fmt.arg(table.fieldAsString(r, "C2"), table.fieldAsString(r, "C3"), table.fieldAsString(r, "C4")));
        });
        Report("mode 2: 3-variable template, 100,000 rows", ms, base, "(QString::arg of the same rows)", 1000);
    }

    // 4. Recounting a 10,000-character text (the worst case: Unicode found at the end).
    {
        const QString longText = QString(9999, QLatin1Char('a')) + QStringLiteral("س");
        const int rounds = 2000;
        qint64 parts = 0;
        const double ms = Millis([&] {
                              for (int i = 0; i < rounds; ++i)
                                  parts += countSMS(longText).Parts;
                          })
                          / rounds;
        qint64 sum = 0;
        const double base = Millis([&] {
                                for (int i = 0; i < rounds; ++i)
                                    sum += std::accumulate(longText.begin(), longText.end(), qint64(0),
                                                           [](qint64 s, QChar c) { return s + c.unicode(); });
                            })
                            / rounds;
        std::printf("(parts %lld, checksum %lld)\n", parts / rounds, sum / rounds);
        Report("count: recount 10,000 characters", ms, base, "(one pass summing the code units)", 1);
    }
    return 0;
}
