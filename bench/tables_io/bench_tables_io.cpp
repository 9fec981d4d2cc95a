// Import and export of 100,000 rows x 5 Persian text columns, each against LibreOffice's headless
// conversion of the same data measured in the same run (when soffice is installed).
//   bench_tables_io [rows [phase]]   phase: xlsx, xls, exportxls or csv alone, without LibreOffice
//   (for a profiler)

#include "tables/core/CsvFormat.h"
#include "tables/core/ExportTable.h"
#include "tables/core/ImportTable.h"
#include "tables/core/TableCore.h"
#include "tables/core/XlsReader.h"
#include "tables/core/XlsWriter.h"
#include "tables/core/XlsxReader.h"
#include "tables/core/XlsxWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

namespace {

const QStringList FirstNames = {"علی", "محمد", "زهرا", "فاطمه", "حسین", "مریم", "رضا", "سارا", "مهدی", "نرگس"};
const QStringList LastNames = {"رضایی", "محمدی", "حسینی", "کریمی", "احمدی", "موسوی", "جعفری", "صادقی"};
const QStringList Cities = {"تهران", "مشهد", "اصفهان", "شیراز", "تبریز", "کرج", "قم", "اهواز"};

Sheet Sample(int rows)
{
    Sheet s;
    s.Headings = {"نام", "نام خانوادگی", "موبایل", "شهر", "توضیحات"};
    s.Rows.reserve(std::size_t(rows));
    for (int r = 0; r < rows; ++r) {
        s.Rows.push_back(
            {FirstNames[r % FirstNames.size()], LastNames[(r / 10) % LastNames.size()],
             QStringLiteral("0912%1").arg(r, 7, 10, QLatin1Char('0')), Cities[(r / 7) % Cities.size()],
             QStringLiteral("مشتری شماره %1 می‌خواهد پیامک دریافت کند").arg(r)});
    }
    return s;
}

// Elapsed wall-clock seconds, not processor time, so time spent waiting for the disk or for a
// child process counts too.
double Time(const std::function<void()>& work)
{
    QElapsedTimer t;
    t.start();
    work();
    return double(t.nsecsElapsed()) / 1e9;
}

// LibreOffice converting `file` to `target` ("csv", "xls"); -1 when not installed or failed.
bool SkipLibreOffice = false;

// Runs one conversion and returns its wall-clock seconds. Any target other than csv takes the xls
// filter; infilter is given when the input is CSV, whose separator can't be known from the file
// name.
double LibreOffice(const QString& file, const QString& target, const QString& outDir, const QString& infilter = {})
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty() || SkipLibreOffice)
        return -1;
    // Each call passes its own output directory, so each gets its own user profile there. That
    // keeps a LibreOffice already open on the desktop, and its settings, out of the measurement,
    // and makes every conversion pay for a first start.
    QStringList args = {QStringLiteral("-env:UserInstallation=file://") + outDir + QStringLiteral("/profile"),
                        QStringLiteral("--headless"), QStringLiteral("--norestore")};
    if (!infilter.isEmpty())
        args << QStringLiteral("--infilter=") + infilter;
    const QString filter = target == QLatin1String("csv") ? QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1")
                                                          : QStringLiteral("xls:MS Excel 97");
    args << QStringLiteral("--convert-to") << filter << QStringLiteral("--outdir") << outDir << file;
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The clock runs from launch to exit, so the figure holds start-up and writing the result too.
    // The wait ends after 600,000 ms, ten minutes.
    double seconds = Time([&] {
        p.start(soffice, args);
        p.waitForFinished(600000);
    });
    return p.exitCode() == 0 ? seconds : -1;
}

// Seconds of the near-empty conversion, set once by main before the first Report. It stays 0 when
// that conversion gave no figure, and Report then subtracts nothing.
double LoStart = 0;

void Report(const char* what, double ours, double target, double lo)
{
    std::printf("%-28s %7.3f s  (target < %.1f s)", what, ours, target);
    if (lo > 0)
        std::printf("   LibreOffice %7.3f s (%.3f s after its start-up)   ratio %5.1fx", lo,
                    std::max(0.0, lo - LoStart), lo / ours);
    else
        std::printf("   LibreOffice: not measured");
    std::printf("\n");
}

}   // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    const QString phase = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    QTemporaryDir temp;
    const QString dir = temp.path();
    std::printf("%d rows x 5 Persian text columns\n", rows);

    const Sheet sample = Sample(rows);
    const QString xlsx = dir + QStringLiteral("/in.xlsx");
    const QString xls = dir + QStringLiteral("/in.xls");
    const QString csv = dir + QStringLiteral("/in.csv");
    writeXlsxFile(xlsx, SheetSource::fromSheet(sample));
    writeXlsFile(xls, SheetSource::fromSheet(sample));
    writeCsvFile(csv, SheetSource::fromSheet(sample));
    std::printf("files: xlsx %lld KB, xls %lld KB, csv %lld KB\n", QFileInfo(xlsx).size() / 1024,
                QFileInfo(xls).size() / 1024, QFileInfo(csv).size() / 1024);

    if (!phase.isEmpty()) {
        SkipLibreOffice = true;
        TableCore table;
        table.InitTable(false);
        if (phase == QLatin1String("xlsx"))
            std::printf("xlsx read %.3f s\n", Time([&] { readXlsxFile(xlsx); }));
        else if (phase == QLatin1String("xls"))
            std::printf("xls read %.3f s\n", Time([&] { readXlsFile(xls); }));
        else if (phase == QLatin1String("exportxls")) {
            importSheetAsNewColumns(table, sample, true);
            std::printf("xls export %.3f s\n", Time([&] { exportTableToXls(table, dir + "/out.xls"); }));
        } else if (phase == QLatin1String("csv")) {
            importSheetAsNewColumns(table, sample, true);
            std::printf("csv export %.3f s\n", Time([&] {
                            exportTableToFile(table, SheetFormat::Csv, dir + "/out.csv",
                                              table.getDataTable()->FieldNames(), table.getDataTable()->FieldNames(),
                                              {});
                        }));
        }
        return 0;
    }

    // LibreOffice's start-up, to subtract mentally from its figures: an empty conversion.
    QDir().mkpath(dir + "/lo0");
    {
        Sheet one;
        one.Headings = {"a"};
        writeCsvFile(dir + "/lo0/tiny.csv", SheetSource::fromSheet(one));
    }
    const double loStart = LibreOffice(dir + "/lo0/tiny.csv", QStringLiteral("xls"), dir + "/lo0",
                                       QStringLiteral("CSV:59,34,76,1"));
    if (loStart > 0) {
        LoStart = loStart;
        std::printf("LibreOffice start-up (a one-cell conversion): %.3f s\n", loStart);
    }

    int imported = 0;
    auto importInto = [&](const std::function<Sheet()>& read) {
        TableCore table;
        table.InitTable(true);
        const Sheet sheet = read();
        importSheetAsNewColumns(table, sheet, false);
        imported = table.getDataTable()->RecordCount() - 1;
    };

    double readOnly = Time([&] { readXlsxFile(xlsx); });
    double ours = Time([&] { importInto([&] { return readExcelWorkbook(xlsx); }); });
    QDir().mkpath(dir + "/lo1");
    Report("import .xlsx (into a table)", ours, 3.0, LibreOffice(xlsx, QStringLiteral("csv"), dir + "/lo1"));
    std::printf("%-28s %7.3f s   (%d rows)\n", "  reading alone", readOnly, imported);

    readOnly = Time([&] { readXlsFile(xls); });
    ours = Time([&] { importInto([&] { return readExcelWorkbook(xls); }); });
    QDir().mkpath(dir + "/lo2");
    Report("import .xls (into a table)", ours, 2.0, LibreOffice(xls, QStringLiteral("csv"), dir + "/lo2"));
    std::printf("%-28s %7.3f s   (%d rows: an .xls sheet holds 65,535 below its captions; the rest are on Sheet 2)\n",
                "  reading alone", readOnly, imported);

    // Exports start from a table of the same rows, every value through GetFieldAsString.
    TableCore table;
    table.InitTable(false);
    importSheetAsNewColumns(table, sample, true);
    ours = Time([&] { exportTableToXls(table, dir + "/out.xls"); });
    QDir().mkpath(dir + "/lo3");
    Report("export .xls (from a table)", ours, 2.0,
           LibreOffice(csv, QStringLiteral("xls"), dir + "/lo3", QStringLiteral("CSV:59,34,76,1")));
    std::printf("%-28s %7.3f s\n", "  .xls writer alone",
                Time([&] { writeXlsFile(dir + "/plain.xls", SheetSource::fromSheet(sample)); }));

    SheetWriteOptions options;
    ours = Time([&] {
        exportTableToFile(table, SheetFormat::Csv, dir + "/out.csv", table.getDataTable()->FieldNames(),
                          table.getDataTable()->FieldNames(), options);
    });
    QDir().mkpath(dir + "/lo4");
    Report("export CSV (from a table)", ours, 1.0, LibreOffice(xls, QStringLiteral("csv"), dir + "/lo4"));
    std::printf("%-28s %7.3f s\n", "  CSV writer alone",
                Time([&] { writeCsvFile(dir + "/plain.csv", SheetSource::fromSheet(sample)); }));
    std::printf("%-28s %7.3f s\n", "export .xlsx (from a table)", Time([&] {
                    exportTableToFile(table, SheetFormat::Xlsx, dir + "/out.xlsx", table.getDataTable()->FieldNames(),
                                      table.getDataTable()->FieldNames(), options);
                }));
    std::printf("LibreOffice figures include its start-up; its CSV export is measured from the .xls file.\n");
    return 0;
}
