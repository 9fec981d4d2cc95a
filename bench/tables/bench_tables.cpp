// Table engine at scale: 1,000,000 rows of a tick column and five text columns of ~12 characters.
// Prints each figure with its target and a baseline measured in the same run.
#include "tables/core/TableCore.h"
#include "tables/ui/TableGridModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

// Resident memory of this process in kB, taken from the VmRSS line the Linux kernel publishes.
// Gives 0 when the file cannot be opened or has no such line, so a difference of two readings
// means something only if both succeeded.
long RssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

// A xorshift generator with a fixed seed, so two fresh instances yield the same sequence; the
// baselines rely on this to get the same texts as the table. The state must not become zero,
// because shifts and xors would then keep it at zero.
struct BenchRandom
{
    quint64 S = 88172645463325252ull;
    quint32 Next()
    {
        S ^= S << 13;
        S ^= S >> 7;
        S ^= S << 17;
        return quint32(S);
    }
};

// Column 0 and 1 Persian words, 2 a mobile number, 3 Latin, 4 mixed; each 12 characters.
void MakeRandomText(BenchRandom& r, int column, char16_t* out)
{
    // 32 letters, matching the modulus of 32 below, which keeps the terminating zero of the
    // literal out of the texts.
    static const char16_t persian[] = u"ابپتثجچحخدذرزژسشصضطظعغفقکگلمنوهی";
    for (int i = 0; i < 12; ++i) {
        // Drawn even for characters that are fixed, so a text takes 12 draws whatever its column.
        const quint32 x = r.Next();
        switch (column) {
        case 0:
        case 1: out[i] = (i == 5) ? u' ' : persian[x % 32]; break;
        case 2: out[i] = i == 0 ? u'0' : (i == 1 ? u'9' : char16_t(u'0' + x % 10)); break;
        case 3: out[i] = char16_t(u'a' + x % 26); break;
        default: out[i] = (x & 1) ? char16_t(u'A' + x % 26) : persian[x % 32]; break;
        }
    }
}

// Texts come from a pool of 65,536 per column, so making them costs next to nothing beside the
// table's own work; mobile numbers stay unique enough to make sorting work hard.
void MakeText(BenchRandom& r, int column, char16_t* out)
{
    // Built on the first call and kept for the whole run: 5 * 65536 * 12 characters of 2 bytes,
    // about 7.5 MB. It has a generator of its own, so building it does not move the caller's
    // sequence.
    static std::vector<char16_t> pool = [] {
        std::vector<char16_t> p(std::size_t(5) * 65536 * 12);
        BenchRandom g;
        for (int c = 0; c < 5; ++c)
            for (int i = 0; i < 65536; ++i)
                MakeRandomText(g, c, p.data() + (std::size_t(c) * 65536 + std::size_t(i)) * 12);
        return p;
    }();
    const quint32 x = r.Next();
    // The low 16 bits of the draw choose one of the column's 65,536 texts. For column 2 and a draw
    // ending in 3 the offset is (2 * 65536 + 3) * 12 = 1572900 characters.
    std::copy_n(pool.data() + (std::size_t(column % 5) * 65536 + (x & 0xFFFF)) * 12, 12, out);
    if (column == 2)   // vary the mobile number's last digits across the whole table
        for (int k = 7; k < 12; ++k)
            out[k] = char16_t(u'0' + (r.Next() % 10));
}

// CPU time of the whole process, summed over its threads, so it can exceed the wall time of the
// same span when work runs in parallel.
double CpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Wall time, with the CPU time of the same span kept aside: the machine may be shared.
struct WallTimer
{
    QElapsedTimer Wall;
    double Cpu0 = 0;
    void start() { restart(); }
    void restart()
    {
        Wall.restart();
        Cpu0 = CpuMs();
    }
    double Cpu() const { return CpuMs() - Cpu0; }
};

// A side channel between Ms(), BestOf() and Report(): each Ms() call overwrites it and Report()
// prints whatever it holds. Code that measures something else before reporting has to save the
// value and put it back first, as main does for the search and the sort.
double LastCpu = 0;
double Ms(const WallTimer& t)
{
    // Read before the wall clock, so the CPU figure does not include the conversion below.
    LastCpu = t.Cpu();
    return double(t.Wall.nsecsElapsed()) / 1e6;
}

void Report(const char* what, double ms, double targetMs, const char* baselineWhat = nullptr, double baselineMs = 0)
{
    const double cpu = LastCpu;
    std::printf("%-46s %9.1f ms (cpu %7.1f)  target < %6.0f ms  %s", what, ms, cpu, targetMs,
                ms < targetMs ? "OK  " : "SLOW");
    if (baselineWhat)
        std::printf("   (%s %.1f ms, ratio %.2f)", baselineWhat, baselineMs, baselineMs > 0 ? ms / baselineMs : 0.0);
    std::printf("\n");
}

// The fastest of n runs (wall time); LastCpu is that run's CPU time.
template <class Work>
double BestOf(int n, Work work)
{
    double best = 0, bestCpu = 0;
    for (int i = 0; i < n; ++i) {
        WallTimer t;
        t.start();
        work();
        const double ms = Ms(t);
        // The first run is taken unconditionally because best starts at 0, which no later time
        // could beat. Wall time alone decides, so bestCpu is the CPU time of the fastest run and
        // not necessarily the smallest one.
        if (i == 0 || ms < best) {
            best = ms;
            bestCpu = LastCpu;
        }
    }
    // Ms() left the last run's CPU time here; this puts back the one that goes with the returned
    // time.
    LastCpu = bestCpu;
    return best;
}

void ReportRatio(const char* what, double ratio, double target)
{
    std::printf("%-46s %9.2f ×                    target < %6.2f ×  %s\n", what, ratio, target,
                ratio < target ? "OK" : "SLOW");
}

// Hands every expression to the real evaluator as text: formulas read the way they did before
// they were compiled, for the baseline.
struct TextualFormulas : FormulaEvaluator
{
    bool evaluate(const QString& expression, QString& result) override
    {
        return defaultFormulaEvaluator().evaluate(expression, result);
    }
};

}   // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int columns = 5;
    std::printf("rows %d, columns: tick + %d text columns of 12 characters\n\n", rows, columns);

    {
        BenchRandom warm;
        char16_t w[12];
        MakeText(warm, 0, w);   // the pool is made before the clock starts
    }
    const long rssBefore = RssKb();
    TableCore table;
    WallTimer t;
    t.start();
    table.InitTable(false);
    QStringList names;
    for (int c = 0; c < columns; ++c)
        names << table.AddNewCol({}, {}, ColumnKind::String, true);
    DataTable* data = table.getDataTable();
    std::vector<DataField*> fields;
    for (const QString& n : names)
        fields.push_back(data->FieldByName(n));
    BenchRandom r;
    char16_t buf[12];
    data->DisableControls();
    data->Reserve(std::size_t(rows), 12);
    for (int i = 1; i < rows; ++i) {   // InitTable appended the first row
        const RecordId id = data->AppendRecordDirect();
        Q_UNUSED(id);
    }
    for (RecordId id : data->Order())
        for (int c = 0; c < columns; ++c) {
            MakeText(r, c, buf);
            fields[std::size_t(c)]->SetStringAt(id, QStringView(buf, 12));
        }
    data->NotifyBulkChange();
    data->EnableControls();
    const double buildMs = Ms(t);
    Report("build 1M rows", buildMs, 1500);

    const long rssAfter = RssKb();
    const double rawMb = double(rows) * columns * 12 * 2 / (1024.0 * 1024.0);
    const double residentMb = (rssAfter - rssBefore) / 1024.0;
    std::printf("%-46s %9.1f MB   raw UTF-16 %.1f MB, ratio %.2f (target < 2.50)  store's own count %.1f MB\n",
                "resident memory of the table", residentMb, rawMb, residentMb / rawMb,
                data->MemoryBytes() / (1024.0 * 1024.0));

    // Baseline: the same texts as one QString each (what a naive row store would hold).
    {
        BenchRandom r;
        char16_t buf[12];
        WallTimer t;
        t.start();
        std::vector<QString> naive;
        naive.reserve(std::size_t(rows) * columns);
        const long before = RssKb();
        for (int i = 0; i < rows; ++i)
            for (int c = 0; c < columns; ++c) {
                MakeText(r, c, buf);
                naive.emplace_back(QStringView(buf, 12).toString());
            }
        const double ms = Ms(t);
        const long after = RssKb();
        std::printf("baseline: vector<QString> of the texts: %.1f ms, %.1f MB resident\n\n", ms,
                    (after - before) / 1024.0);
    }

    // Baseline for the loops: one pass reading every tick.
    t.restart();
    const int ticked0 = table.tickedCount();
    const double countMs = Ms(t);
    t.restart();
    table.CheckTicks();
    Report("tick all", Ms(t), 500, "count ticks", countMs);
    t.restart();
    table.UnCheckTicks();
    Report("untick all", Ms(t), 500, "count ticks", countMs);
    t.restart();
    table.InvertTicks();
    Report("invert ticks", Ms(t), 500, "count ticks", countMs);
    Q_UNUSED(ticked0);

    // The search and its baseline, best of three each: the machine may be shared.
    bool found = false;
    double searchCpu = 0;
    const double searchMs = BestOf(3, [&] {
        data->First();
        found = table.SearchText(QStringLiteral("zzzzzz"), SDown);
    });
    searchCpu = LastCpu;
    // Baseline: QStringView::contains (full case folding) over the same cells.
    int hits = 0;
    const double baseMs = BestOf(3, [&] {
        for (RecordId id : data->Order())
            for (DataField* f : fields)
                hits += f->TextAt(id).contains(u"zzzzzz", Qt::CaseInsensitive);
    });
    const double baseCpu = LastCpu;
    // The plain scan: QStringView::contains as it is, case-sensitive.
    const double plainMs = BestOf(3, [&] {
        for (RecordId id : data->Order())
            for (DataField* f : fields)
                hits += f->TextAt(id).contains(u"ZZZZZZ");
    });
    const double plainCpu = LastCpu;
    LastCpu = searchCpu;
    Report(found || hits ? "search (unexpected hit!)" : "search that finds nothing", searchMs, 500,
           "plain contains() scan", plainMs);
    std::printf("%-46s %9.1f ms (cpu %7.1f)\n", "  plain contains() scan, case-sensitive", plainMs, plainCpu);
    std::printf("%-46s %9.1f ms (cpu %7.1f)\n", "  contains() scan, Qt::CaseInsensitive", baseMs, baseCpu);
    ReportRatio("  search / plain contains() scan (wall)", searchMs / plainMs, 3.0);
    ReportRatio("  search / plain contains() scan (cpu)", searchCpu / plainCpu, 3.0);
    // The same searches taking ی/ي, ک/ك and the digits of three scripts as one letter (the grid's
    // default), with a Latin needle and with a Persian one whose letters need folding.
    for (const auto& [name, needle] : {std::pair{"search, letters as one, Latin needle", u"zzzzzz"},
                                       std::pair{"search, letters as one, Persian needle", u"يكي۱۲۳"}}) {
        const double ms = BestOf(3, [&] {
            data->First();
            found = table.SearchText(QString::fromUtf16(needle), SDown, nullptr, LetterMatch::Equivalent);
        });
        Report(found ? "search (unexpected hit!)" : name, ms, 500, "plain contains() scan", plainMs);
        ReportRatio("  the same / plain contains() scan (cpu)", LastCpu / plainCpu, 3.0);
    }

    t.restart();
    table.view().setSort(names[0], Qt::AscendingOrder);
    const double sortMs = Ms(t);
    const double sortMsCpu = LastCpu;
    std::vector<QString> keys;
    keys.reserve(std::size_t(rows));
    for (RecordId id : data->Order())
        keys.push_back(fields[0]->StringAt(id));
    t.restart();
    std::sort(keys.begin(), keys.end());
    const double baseSortMs = Ms(t);
    LastCpu = sortMsCpu;
    Report("sort by one Persian text column", sortMs, 2000, "std::sort of QStrings", baseSortMs);
    t.restart();
    table.view().setSort(names[2], Qt::DescendingOrder);
    Report("sort by the mobile column, descending", Ms(t), 2000);
    table.view().clearSort();

    // Per-cell cost of the grid model: the same 10,000 cells near the end of 1M rows and of 1,000 rows.
    {
        TableGridModel model(&table);
        t.restart();
        qint64 chars = 0;
        for (int i = 0; i < 10000; ++i)
            chars += model.data(model.index(rows - 1 - (i % 40), 1 + i % columns)).toString().size();
        const double bigMs = Ms(t);
        const double bigCpuSaved = LastCpu;
        TableCore small;
        small.InitTable(false);
        for (int c = 0; c < columns; ++c)
            small.AddNewCol({}, {}, ColumnKind::String, true);
        for (int i = 1; i < 1000; ++i)
            small.getDataTable()->AppendRecordDirect();
        TableGridModel smallModel(&small);
        t.restart();
        for (int i = 0; i < 10000; ++i)
            chars += smallModel.data(smallModel.index(999 - (i % 40), 1 + i % columns)).toString().size();
        const double bigCpu = bigCpuSaved;
        const double smallMs = Ms(t);
        std::printf("%-46s %9.1f ms (cpu %7.1f)  1,000-row table %.1f ms (cpu %.1f)\n",
                    "grid model: 10,000 cells of a 1M-row table", bigMs, bigCpu, smallMs, LastCpu);
        // With a sort and a filter the view is a vector: still per cell.
        table.view().setSort(names[3], Qt::AscendingOrder);
        t.restart();
        for (int i = 0; i < 10000; ++i)
            chars += model.data(model.index(rows / 2 + (i % 40), 1 + i % columns)).toString().size();
        std::printf("%-46s %9.1f ms\n", "grid model: 10,000 cells, sorted view", Ms(t));
        table.view().clearSort();
    }

    // Formula columns over 100,000 rows: a two-reference text formula, a two-reference number
    // formula and a sort by the first; each compiled and the textual way, beside a plain text column.
    {
        const int formulaRows = 100000;
        TableCore f;
        f.InitTable(false);
        const QString a = f.AddNewCol({}, QStringLiteral("Name"), ColumnKind::String, true);
        const QString b = f.AddNewCol({}, QStringLiteral("Mobile"), ColumnKind::String, true);
        const QString price = f.AddNewCol({}, QStringLiteral("Price"), ColumnKind::Float, true);
        const QString count = f.AddNewCol({}, QStringLiteral("Count"), ColumnKind::Float, true);
        DataTable* d = f.getDataTable();
        d->AddField(QStringLiteral("F"), DataFieldType::AutoInc);
        d->AddField(QStringLiteral("G"), DataFieldType::AutoInc);
        std::vector<GridColumn> cols = f.Columns();
        cols.push_back({QStringLiteral("F"), QStringLiteral("Calc"), ColumnKind::AutoInc,
                        QStringLiteral("[Name] & \" - \" & [Mobile]"), 100, true});
        cols.push_back({QStringLiteral("G"), QStringLiteral("Total"), ColumnKind::AutoInc,
                        QStringLiteral("[Price] * [Count]"), 100, true});
        f.setColumns(cols);
        for (int i = 1; i < formulaRows; ++i)
            d->AppendRecordDirect();
        for (RecordId id : d->Order()) {
            MakeText(r, 0, buf);
            d->FieldByName(a)->SetStringAt(id, QStringView(buf, 12));
            MakeText(r, 2, buf);
            d->FieldByName(b)->SetStringAt(id, QStringView(buf, 12));
            d->FieldByName(price)->SetFloatAt(id, double(r.Next() % 100000) / 100.0);
            d->FieldByName(count)->SetFloatAt(id, double(r.Next() % 50));
        }
        qint64 total = 0;
        auto readAll = [&](const QString& field) {
            return BestOf(3, [&] {
                d->First();
                while (!d->Eof()) {
                    total += f.GetFieldAsString(field, true).size();
                    d->Next();
                }
            });
        };
        const double plainMs = readAll(a);
        const double plainCpu = LastCpu;
        const double textMs = readAll(QStringLiteral("F"));
        const double textCpu = LastCpu;
        const double numberMs = readAll(QStringLiteral("G"));
        const double numberCpu = LastCpu;
        auto sortBy = [&](const QString& field) {
            return BestOf(1, [&] {
                f.view().setSort(field, Qt::AscendingOrder);
                f.view().clearSort();
            });
        };
        const double sortMs = sortBy(QStringLiteral("F"));
        const double sortCpu = LastCpu;

        TextualFormulas textual;
        f.Formula().setEvaluator(&textual);
        const double textOldMs = readAll(QStringLiteral("F"));
        const double textOldCpu = LastCpu;
        const double numberOldMs = readAll(QStringLiteral("G"));
        const double numberOldCpu = LastCpu;
        const double sortOldMs = sortBy(QStringLiteral("F"));
        const double sortOldCpu = LastCpu;
        f.Formula().setEvaluator(nullptr);

        LastCpu = textCpu;
        Report("GetFieldAsString, 2-reference text formula", textMs, 50, "plain text column", plainMs);
        std::printf("%-46s %9.1f ms (cpu %7.1f)\n", "  the plain text column", plainMs, plainCpu);
        std::printf("%-46s %9.1f ms (cpu %7.1f)  %.1f× the compiled formula (cpu %.1f×)\n",
                    "  the same formula read as text (before)", textOldMs, textOldCpu, textOldMs / textMs,
                    textOldCpu / textCpu);
        std::printf("%-46s %9.2f ×  (textual: %.1f ×)\n", "  formula / plain text column (cpu)", textCpu / plainCpu,
                    textOldCpu / plainCpu);
        std::printf("%-46s %9.1f ms (cpu %7.1f)  read as text before: %.1f ms (cpu %.1f), %.1f× (cpu %.1f×)\n",
                    "GetFieldAsString, [Price] * [Count]", numberMs, numberCpu, numberOldMs, numberOldCpu,
                    numberOldMs / numberMs, numberOldCpu / numberCpu);
        std::printf("%-46s %9.1f ms (cpu %7.1f)  read as text before: %.1f ms (cpu %.1f), %.1f× (cpu %.1f×)\n",
                    "sort by the text formula column", sortMs, sortCpu, sortOldMs, sortOldCpu, sortOldMs / sortMs,
                    sortOldCpu / sortCpu);
        if (total < qint64(formulaRows) * 27)
            std::printf("  (unexpected formula results: %lld characters)\n", total);
    }
    return 0;
}
