// Before a send, at a million rows: cleaning a number column, checking a queue against a
// do-not-send list of a million numbers, and the cost preview of a million per-row texts, each
// against a plain baseline measured in the same run.

#include "foundation/AppDir.h"
#include "messaging/core/DoNotSendList.h"
#include "messaging/core/QueueBuild.h"
#include "messaging/core/SendCost.h"
#include "messaging/core/TableQueueSource.h"
#include "tables/core/DataTable.h"
#include "tables/core/NumberCleanup.h"
#include "tables/core/TableCore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>

namespace {

constexpr int Rows = 1000000;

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
    const double cpu = CpuMs() - cpu0;
    std::printf("  [wall %.3f ms, cpu %.3f ms]\n", double(t.nsecsElapsed()) / 1e6, cpu);
    return cpu;
}

void Report(const char* what, double ms, double baselineMs, const char* baseline, double targetMs)
{
    std::printf("%-52s %10.3f ms  (target < %.3f ms: %s)  baseline %-40s %10.3f ms  ratio %.2f\n", what, ms, targetMs,
                ms < targetMs ? "met" : "MISSED", baseline, baselineMs, baselineMs > 0 ? ms / baselineMs : 0.0);
}

// The forms users paste, in turn; one in ten is no mobile number at all.
QString Number(int i)
{
    const qint64 n = 9120000000LL + i;
    switch (i % 10) {
    case 0: return QStringLiteral("0") + QString::number(n);
    case 1: return QStringLiteral("+98") + QString::number(n);
    case 2: return QStringLiteral("0098 ") + QString::number(n);
    case 3: {
        QString s = QStringLiteral("0") + QString::number(n);
        for (QChar& c : s)
            c = QChar(0x06F0 + (c.unicode() - u'0'));
        return s;
    }
    case 4: return QStringLiteral(" 0") + QString::number(n).insert(3, QLatin1Char('-')) + QLatin1Char(' ');
    case 5: return QString::number(n);
    case 6: return QStringLiteral("(0%1) %2").arg(n / 10000000).arg(n % 10000000);
    case 7: return QStringLiteral("98") + QString::number(n);
    case 8: return QStringLiteral("0") + QString::number(n);
    default: return QStringLiteral("نام %1").arg(i);
    }
}

// A table of Rows rows: C1 the numbers, C2 a per-row text (Persian every third row).
void FillTable(TableCore& t)
{
    t.InitTable(false);
    t.AddNewCol({}, QStringLiteral("Mobile"), ColumnKind::String, true);
    t.AddNewCol({}, QStringLiteral("Text"), ColumnKind::String, true);
    DataTable* d = t.getDataTable();
    d->Last();
    d->Delete();
    d->Reserve(Rows, 40);
    DataField* mobile = d->FieldByName(QStringLiteral("C1"));
    DataField* text = d->FieldByName(QStringLiteral("C2"));
    for (int i = 0; i < Rows; ++i) {
        const RecordId id = d->AppendRecordDirect();
        mobile->SetStringAt(id, Number(i));
        text->SetStringAt(id, i % 3 == 0 ? QStringLiteral("سلام مشترک گرامی شماره %1").arg(i)
                                         : QStringLiteral("Dear customer %1, your code is %2").arg(i).arg(i % 997));
    }
}

}   // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    setAppDir(dir.path());

    TableCore table;
    FillTable(table);
    DataTable* data = table.getDataTable();
    DataField* mobile = data->FieldByName(QStringLiteral("C1"));

    // 1. Cleaning a million numbers in place; the baseline reads every value and writes it back.
    std::printf("cleaning %d rows of mixed forms\n", Rows);
    const double baseClean = Millis([&] {
        for (const RecordId id : data->Order())
            mobile->SetStringAt(id, mobile->StringAt(id));
        data->NotifyBulkChange();
    });
    NumberCleanupResult cleaned;
    const double clean = Millis([&] { cleaned = cleanNumberColumn(table, QStringLiteral("C1")); });
    std::printf("  changed %lld, right %lld, not mobile %lld\n", qlonglong(cleaned.Changed),
                qlonglong(cleaned.AlreadyRight), qlonglong(cleaned.NotMobile));
    Report("clean 1,000,000 numbers", clean, baseClean, "read and rewrite every value", 1000);

    // 2. A queue of a million table rows against a list of a million numbers (every other row of
    // the table and as many numbers that are not in it).
    QStringList listed;
    listed.reserve(Rows);
    for (int i = 0; i < Rows; ++i)
        listed << QStringLiteral("0") + QString::number(9120000000LL + (i % 2 == 0 ? i : Rows + i));
    {
        DoNotSendList writer;
        std::printf("importing %d numbers into the list (not a target)\n", Rows);
        Millis([&] { writer.addAll(listed); });
    }
    Mode0Input in{QStringLiteral("سلام"), Mode0Input::Recipients::Table, {}, QStringLiteral("C1"), nullptr};
    SMSQueue queue;
    std::printf("a %d-row queue against a %d-number do-not-send list\n", Rows, Rows);
    auto build = [&] {
        TableQueueSource source(table);
        return buildQueueMode0(in, &source, queue);
    };
    build();   // warm: the first build also grows the allocator's pools
    const double baseQueue = Millis([&] { build(); });
    const qsizetype all = queue.count();
    DoNotSendList list;
    const double load = Millis([&] { list.refresh(); });
    const QStringList numbers = queue.mobiles();
    qsizetype hits = 0;
    const double probe = Millis([&] {
        for (const QString& n : numbers)
            hits += list.blocks(n);
    });
    QueueBuildResult built;
    in.Blocked = &list;
    const double check = Millis([&] { built = build(); });
    std::printf("  queued %lld of %lld, left out %lld (%lld found by the probe)\n", qlonglong(queue.count()),
                qlonglong(all), qlonglong(built.LeftOut), qlonglong(hits));
    Report("read the 1,000,000-number list from its file", load, baseQueue, "build the queue without a list", 1000);
    Report("check 1,000,000 queued numbers against it", probe, baseQueue, "build the queue without a list", 1000);
    Report("  read + check", load + probe, baseQueue, "build the queue without a list", 1000);
    Report("build the queue leaving out listed numbers", check, baseQueue, "build the queue without a list",
           baseQueue + 1000);

    // 3. The cost of a million per-row texts, above the credit so the covered rows are counted
    // as well; the baseline is one pass over the texts' lengths.
    SMSQueue perRow;
    DataField* text = data->FieldByName(QStringLiteral("C2"));
    for (const RecordId id : data->Order())
        perRow.append(mobile->StringAt(id), text->StringAt(id));
    std::printf("cost preview of %d per-row texts\n", Rows);
    qint64 chars = 0;
    const double baseCost = Millis([&] {
        for (qsizetype i = 0; i < perRow.count(); ++i)
            chars += perRow.at(i).SMS.size();
    });
    CostCheck cost;
    const double preview = Millis([&] {
        const CostPreview p = previewCost(perRow, 2);
        cost = checkCost(p, perRow, AccountFigures{true, 120, 100, 50000000});
    });
    std::printf("  total %.0f, covered %lld (%lld characters)\n", cost.TotalCost, qlonglong(cost.Covered),
                qlonglong(chars));
    Report("cost preview of 1,000,000 texts (over credit)", preview, baseCost, "sum the texts' lengths", 1000);
    setAppDir({});
    return 0;
}
