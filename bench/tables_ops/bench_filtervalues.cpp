// The value list of a column filter at the scale our users work at: 1,000,000 rows of distinct
// mobiles (in table order and shuffled), a column of a few names, and a number column. Each figure
// is set against a plain baseline from the same run: a QSet of the same texts, sorted.
//
//   bench_filtervalues [rows]
#include "tables/core/DataTable.h"
#include "tables/core/TableCore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSet>
#include <algorithm>
#include <cstdio>
#include <random>
#include <sys/resource.h>

namespace {

double ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// Processor time of all threads, user plus system, in whole ms: 1 s and 250,000 microseconds give
// 1250. A figure well above the wall-clock time beside it shows that work ran on several threads.
qint64 cpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return qint64(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000;
}

}   // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int n = argc > 1 && std::atoi(argv[1]) > 0 ? std::atoi(argv[1]) : 1000000;
    TableCore t;
    t.InitTable(false);
    const QString mobile = t.AddNewCol({}, QStringLiteral("mobile"), ColumnKind::String, true);
    const QString shuffled = t.AddNewCol({}, QStringLiteral("shuffled"), ColumnKind::String, true);
    const QString name = t.AddNewCol({}, QStringLiteral("name"), ColumnKind::String, true);
    const QString amount = t.AddNewCol({}, QStringLiteral("amount"), ColumnKind::Float, true);
    DataTable* d = t.getDataTable();
    d->EmptyTable();
    d->Reserve(std::size_t(n), 12);
    QRandomGenerator rng(21);
    std::vector<int> perm(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        perm[std::size_t(i)] = i;
    std::shuffle(perm.begin(), perm.end(), std::mt19937(21));
    const QStringList names = {QStringLiteral("علی"),  QStringLiteral("محمد"), QStringLiteral("زهرا"),
                               QStringLiteral("Sara"), QStringLiteral("sara"), QStringLiteral("مریم")};
    for (int r = 0; r < n; ++r) {
        const RecordId id = d->AppendRecordDirect();
        d->FieldByName(mobile)->SetStringAt(id,
                                            QStringLiteral("09%1%2").arg(12 + r % 8).arg(r, 7, 10, QLatin1Char('0')));
        d->FieldByName(shuffled)->SetStringAt(
            id, QStringLiteral("0912%1").arg(perm[std::size_t(r)], 7, 10, QLatin1Char('0')));
        d->FieldByName(name)->SetStringAt(id, names[int(rng.bounded(quint32(names.size())))]);
        d->FieldByName(amount)->SetFloatAt(id, double(rng.bounded(200000)) * 1.5);
    }
    d->NotifyBulkChange();

    const QString labels[] = {QStringLiteral("mobile"), QStringLiteral("shuffled"), QStringLiteral("name"),
                              QStringLiteral("amount")};
    const QString fields[] = {mobile, shuffled, name, amount};
    for (int c = 0; c < 4; ++c) {
        const QString& field = fields[c];
        QElapsedTimer timer;
        timer.start();
        const qint64 cpu0 = cpuMs();
        const ViewOrder::ValueList values = t.view().filterValues(field);
        const double first = ms(timer);
        const qint64 cpu1 = cpuMs() - cpu0;
        timer.start();
        const ViewOrder::ValueList again = t.view().filterValues(field);
        const double second = ms(timer);

        // Baseline: the same texts into a QSet, then sorted as plain strings.
        const DataField* f = d->FieldByName(field);
        timer.start();
        QSet<QString> seen;
        for (RecordId id : d->Order())
            seen.insert(f->StringAt(id));
        QStringList plain(seen.cbegin(), seen.cend());
        std::sort(plain.begin(), plain.end());
        const double baseline = ms(timer);
        std::printf("%-9s %8lld values  first %7.1f ms (cpu %5lld)  again %7.1f ms  | QSet + sort %7.1f ms  (x%.2f)\n",
                    qPrintable(labels[c]), qlonglong(values.size()), first, cpu1, second, baseline, first / baseline);
        if (again.keys() != values.keys())
            std::printf("  the second list differs!\n");
    }

    // Reopening a list whose filter hides all values but one ("untick all", then one ticked).
    {
        const ViewOrder::ValueList values = t.view().filterValues(mobile);
        QElapsedTimer timer;
        timer.start();
        QSet<QString> hidden;
        for (int i = 1; i < values.size(); ++i)
            hidden.insert(values.key(i));
        std::printf("the set of %lld hidden texts: %7.1f ms\n", qlonglong(hidden.size()), ms(timer));
        timer.start();
        t.view().setHiddenValues(mobile, hidden);
        std::printf("the filter hiding them applied: %7.1f ms (%d rows shown)\n", ms(timer), t.view().rowCount());
        timer.start();
        std::vector<quint8> unchecked;
        const QSet<QString> notListed = values.markHidden(hidden, unchecked);
        std::printf("marking %lld hidden values of %d: %7.1f ms (%lld not listed)\n", qlonglong(hidden.size()),
                    values.size(), ms(timer), qlonglong(notListed.size()));
    }
    return 0;
}
