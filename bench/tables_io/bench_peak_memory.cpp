// Peak memory and time of the big-file paths, each measured in a child process of its own:
//  - a 1,000,000-row CSV (about 59 MB) converted to a .VDC document, streaming, against the
//    whole-table way (read the CSV into a sheet, fill a table, save it) in the same run;
//  - a 1,000,000-row .xls of our own export (16 sheets) read whole, against reading the same
//    rows from the CSV;
//  - 16,384 columns added to a table, and a header-only CSV of 6,000 columns imported, against a
//    plain hash-and-vector of the same names.
// Usage: bench_peak_memory [DIR] (default: a temporary folder).

#include "tables/core/CsvFormat.h"
#include "tables/core/CsvToDocument.h"
#include "tables/core/DataTable.h"
#include "tables/core/GridLayout.h"
#include "tables/core/ImportTable.h"
#include "tables/core/TableCore.h"
#include "tables/core/TableDocument.h"
#include "tables/core/XlsReader.h"
#include "tables/core/XlsWriter.h"

#include <freexl.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What one child process cost. The default of ok is false, so an Outcome that was not filled in
// counts as failed.
struct Outcome
{
    double seconds = 0;
    double peakMb = 0;
    bool ok = false;
};

// Runs job in a forked child; its peak resident size comes from the kernel's accounting.
Outcome inChild(const std::function<void()>& job)
{
    std::fflush(stdout);
    QElapsedTimer t;
    t.start();
    const pid_t pid = ::fork();
    if (pid == 0) {
        try {
            job();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "failed: %s\n", e.what());
            ::_exit(1);
        }
        ::_exit(0);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    return {t.elapsed() / 1000.0, usage.ru_maxrss / 1024.0, WIFEXITED(status) && WEXITSTATUS(status) == 0};
}

void report(const char* what, const Outcome& o, double sizeMb)
{
    std::printf("%-44s %7.2f s  peak %7.1f MB  (%.2f x the file)%s\n", what, o.seconds, o.peakMb, o.peakMb / sizeMb,
                o.ok ? "" : "  FAILED");
}

}   // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir temp;
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
    const QString csv = dir + QStringLiteral("/million.csv");
    const std::int64_t rows = 1000000;

    {
        QFile f(csv);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        QByteArray block;
        block += "mobile,name,family,city,code,amount\r\n";
        for (std::int64_t r = 0; r < rows; ++r) {
            block += "0912" + QByteArray::number(1000000 + r) + ",AliReza" + QByteArray::number(r % 977) + ",Rezaei"
                     + QByteArray::number(r % 131) + ",Tehran-Shomali,"
                     + QByteArray::number(100000 + (r * 7919) % 900000) + "," + QByteArray::number((r * 31) % 100000)
                     + "\r\n";
            if (block.size() > (1 << 20)) {
                f.write(block);
                block.clear();
            }
        }
        f.write(block);
    }
    const double csvMb = QFileInfo(csv).size() / 1048576.0;
    std::printf("CSV: %lld rows, %.1f MB\n", qlonglong(rows), csvMb);

    const Outcome streamed = inChild([&] {
        CsvOptions o;
        o.Delimiter = QLatin1Char(',');
        convertCsvToDocument(csv, dir + QStringLiteral("/streamed.VDC"), o);
    });
    report("CSV -> .VDC, streamed (ours)", streamed, csvMb);
    const Outcome whole = inChild([&] {
        CsvOptions o;
        o.Delimiter = QLatin1Char(',');
        const Sheet sheet = readCsvFile(csv, o);
        TableCore table;
        table.InitTable(false);
        DataTable* data = table.getDataTable();
        data->Last();
        data->Delete();
        importSheetAsNewColumns(table, sheet, true);
        TableDocument::Save(dir + QStringLiteral("/whole.VDC"), *data, *table.getSettingTable(), gridLayoutOf(table));
    });
    report("CSV -> .VDC, whole table (baseline)", whole, csvMb);
    const Outcome check = inChild([&] {
        DataTable a, b, sa, sb;
        TableDocument::Load(dir + QStringLiteral("/streamed.VDC"), a, sa);
        TableDocument::Load(dir + QStringLiteral("/whole.VDC"), b, sb);
        if (a.RecordCount() != b.RecordCount() || a.FieldCount() != b.FieldCount())
            throw std::runtime_error("the two documents differ");
        for (int f = 0; f < a.FieldCount(); ++f)
            for (RecordId id : {RecordId(0), RecordId(a.RecordCount() / 2), RecordId(a.RecordCount() - 1)})
                if (a.Field(f)->StringAt(a.Order()[id]) != b.Field(f)->StringAt(b.Order()[id]))
                    throw std::runtime_error("the two documents differ");
    });
    std::printf("%-44s %s\n", "the two documents hold the same rows", check.ok ? "yes" : "NO");

    // The same rows as our own .xls export: 16 sheets of up to 65,535 rows below their captions.
    const QString xls = dir + QStringLiteral("/million.xls");
    inChild([&] {
        CsvOptions o;
        o.Delimiter = QLatin1Char(',');
        const Sheet sheet = readCsvFile(csv, o);
        writeXlsFile(xls, SheetSource::fromSheet(sheet));
    });
    const double xlsMb = QFileInfo(xls).size() / 1048576.0;
    std::printf(".xls: %.1f MB\n", xlsMb);
    std::int64_t xlsRows = 0;
    int xlsSheets = 0;
    int pipeFd[2];
    if (::pipe(pipeFd) != 0)
        return 1;
    const Outcome readXls = inChild([&] {
        const Sheet sheet = readXlsFile(xls);
        const std::int64_t counts[2] = {std::int64_t(sheet.Rows.size()), sheet.SheetsRead};
        if (::write(pipeFd[1], counts, sizeof counts) != sizeof counts)
            throw std::runtime_error("pipe");
    });
    std::int64_t counts[2] = {0, 0};
    if (::read(pipeFd[0], counts, sizeof counts) == sizeof counts) {
        xlsRows = counts[0];
        xlsSheets = int(counts[1]);
    }
    report(".xls read whole (ours)", readXls, xlsMb);
    std::printf("%-44s %lld rows from %d sheets\n", "", qlonglong(xlsRows), xlsSheets);
    const Outcome readCsv = inChild([&] {
        CsvOptions o;
        o.Delimiter = QLatin1Char(',');
        readCsvFile(csv, o);
    });
    report("the same rows read from the CSV (baseline)", readCsv, csvMb);
    // FreeXL, which read .xls before: what a child process around it would cost at least, and
    // whether it reads such a workbook at all.
    int freexlCode = 0;
    std::int64_t freexlRows = 0;
    const Outcome freexl = inChild([&] {
        const void* handle = nullptr;
        std::int64_t result[2] = {0, 0};
        int rc = freexl_open(QFile::encodeName(xls).constData(), &handle);
        unsigned int sheets = 0;
        if (rc == FREEXL_OK)
            rc = freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets);
        for (unsigned int s = 0; rc == FREEXL_OK && s < sheets; ++s) {
            unsigned int r = 0;
            unsigned short c = 0;
            rc = freexl_select_active_worksheet(handle, s);
            if (rc == FREEXL_OK)
                rc = freexl_worksheet_dimensions(handle, &r, &c);
            for (unsigned int i = 0; rc == FREEXL_OK && i < r; ++i)
                for (unsigned short j = 0; rc == FREEXL_OK && j < c; ++j) {
                    FreeXL_CellValue v;
                    rc = freexl_get_cell_value(handle, i, j, &v);
                }
            result[1] += r;
        }
        result[0] = rc;
        if (handle)
            freexl_close(handle);
        if (::write(pipeFd[1], result, sizeof result) != sizeof result)
            throw std::runtime_error("pipe");
    });
    std::int64_t freexlResult[2] = {0, 0};
    if (::read(pipeFd[0], freexlResult, sizeof freexlResult) == sizeof freexlResult) {
        freexlCode = int(freexlResult[0]);
        freexlRows = freexlResult[1];
    }
    report(".xls read with FreeXL (the former reader)", freexl, xlsMb);
    std::printf("%-44s %s (FreeXL code %d), %lld rows with captions\n", "", freexlCode == 0 ? "read" : "REFUSED",
                freexlCode, qlonglong(freexlRows));

    // Columns.
    QElapsedTimer t;
    t.start();
    {
        TableCore table;
        table.InitTable(false);
        for (int i = 1; i < MaxTableColumns; ++i)
            table.AddNewCol(QString(), QString(), ColumnKind::String, true);
    }
    const double addMs = t.nsecsElapsed() / 1e6;
    t.restart();
    {
        QHash<QString, int> names;
        std::vector<QString> order;
        for (int i = 1; i < MaxTableColumns; ++i) {
            const QString n = QStringLiteral("C%1").arg(i);
            names.insert(n.toCaseFolded(), i);
            order.push_back(n);
        }
    }
    const double plainMs = t.nsecsElapsed() / 1e6;
    std::printf("%-44s %8.1f ms (a plain hash and vector of the names: %.1f ms)\n", "16,383 columns added to a table",
                addMs, plainMs);
    t.restart();
    {
        QByteArray header;
        for (int i = 0; i < 6000; ++i)
            header += (i ? "," : "") + QByteArray("heading ") + QByteArray::number(i);
        CsvOptions o;
        o.Delimiter = QLatin1Char(',');
        TableCore table;
        table.InitTable(false);
        importSheetAsNewColumns(table, readCsvData(header + "\r\n", o), true);
    }
    std::printf("%-44s %8.1f ms\n", "header-only CSV of 6,000 columns imported", t.nsecsElapsed() / 1e6);
    return 0;
}
