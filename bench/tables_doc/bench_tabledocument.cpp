// Saving and loading a table document of 1,000,000 rows x 6 columns, against zlib alone
// deflating and inflating the same bytes in the same run; then velmora-cli converting the document
// to CSV and back, against gunzip and gzip -6 of the same table bytes (child processes, CPU and wall).

#include "foundation/AppDir.h"
#include "tables/core/DataTable.h"
#include "tables/core/TableCore.h"
#include "tables/core/TableDocument.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <zlib.h>

#include <cstdio>

namespace {

double Ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// Produces a raw deflate stream: a negative window size tells zlib to write no header or checksum.
// Inflate() has to use the same setting. Zeroing the z_stream selects zlib's default allocators.
QByteArray Deflate(const QByteArray& in)
{
    z_stream z{};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // deflateBound is the worst-case output size, so a single Z_FINISH call has room for the
    // entire stream and no loop is needed. The buffer is cut to the bytes produced afterwards.
    QByteArray out(qsizetype(deflateBound(&z, uLong(in.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    z.avail_in = uInt(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.truncate(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

// A raw stream does not record its unpacked length, so the caller must pass it; main has it from
// the bytes it compressed. The buffer is returned at that full size.
QByteArray Inflate(const QByteArray& in, qsizetype size)
{
    z_stream z{};
    inflateInit2(&z, -15);
    QByteArray out(size, Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    z.avail_in = uInt(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    inflate(&z, Z_FINISH);
    inflateEnd(&z);
    return out;
}

struct Run
{
    double Wall = 0;   // ms
    double Cpu = 0;    // ms, user + system of the child
};

double ChildrenCpuMs()
{
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return (double(u.ru_utime.tv_sec) + double(u.ru_stime.tv_sec)) * 1e3
           + (double(u.ru_utime.tv_usec) + double(u.ru_stime.tv_usec)) / 1e3;
}

// One child process, its standard output to a file when given.
Run Timed(const QString& program, const QStringList& args, const QString& stdoutFile = QString())
{
    QProcess p;
    if (!stdoutFile.isEmpty())
        p.setStandardOutputFile(stdoutFile);
    else
        p.setStandardOutputFile(QProcess::nullDevice());
    const double cpu0 = ChildrenCpuMs();
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    p.waitForFinished(-1);
    Run r;
    r.Wall = Ms(t);
    r.Cpu = ChildrenCpuMs() - cpu0;
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        std::printf("%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
    return r;
}

void PrintAgainst(const char* what, const Run& ours, const char* anchor, const Run& their, double target)
{
    std::printf("%-18s wall %8.1f ms  cpu %8.1f ms   %-8s wall %8.1f ms  cpu %8.1f ms   ratio wall %.2f  cpu %.2f"
                "   (target <= %.1fx)\n",
                what, ours.Wall, ours.Cpu, anchor, their.Wall, their.Cpu, ours.Wall / their.Wall, ours.Cpu / their.Cpu,
                target);
}

}   // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    QTemporaryDir dir;
    setAppDir(dir.path());

    TableCore table;
    table.InitTable(false);
    const QString mobile = table.AddNewCol(QString(), QStringLiteral("شماره همراه"), ColumnKind::String, true);
    const QString name = table.AddNewCol(QString(), QStringLiteral("نام"), ColumnKind::String, true);
    const QString family = table.AddNewCol(QString(), QStringLiteral("نام خانوادگی"), ColumnKind::String, true);
    // An amount column of numbers and a formula column (no formula given) beside the three texts.
    const QString amount = table.AddNewCol(QString(), QStringLiteral("مبلغ"), ColumnKind::Float, true);
    table.AddNewCol(QString(), QStringLiteral("محاسبه"), ColumnKind::AutoInc, true);
    DataTable* data = table.getDataTable();
    data->Last();
    data->Delete();
    const QStringList names = {QStringLiteral("علی"),   QStringLiteral("محمد"), QStringLiteral("زهرا"),
                               QStringLiteral("فاطمه"), QStringLiteral("حسین"), QStringLiteral("Sara")};
    const QStringList families = {QStringLiteral("احمدی"), QStringLiteral("رضایی"), QStringLiteral("کریمی"),
                                  QStringLiteral("Smith"), QStringLiteral("موسوی")};
    DataField* tick = data->Field(0);
    DataField* fm = data->FieldByName(mobile);
    DataField* fn = data->FieldByName(name);
    DataField* ff = data->FieldByName(family);
    DataField* fa = data->FieldByName(amount);
    for (int i = 0; i < rows; ++i) {
        const RecordId id = data->AppendRecordDirect();
        tick->SetBoolAt(id, i % 3 == 0);
        fm->SetStringAt(id, QStringLiteral("0912%1").arg(i, 7, 10, QLatin1Char('0')));
        fn->SetStringAt(id, names[i % names.size()]);
        if (i % 7)
            ff->SetStringAt(id, families[(i / 3) % families.size()]);
        fa->SetFloatAt(id, (i % 1000) * 1250.5);
    }
    std::printf("table: %d rows x %d columns\n", data->RecordCount(), data->FieldCount());

    const QString path = dir.filePath(QStringLiteral("bench.vdc"));
    QElapsedTimer t;
    t.start();
    TableDocument::Save(path, *data, *table.getSettingTable(), gridLayoutOf(table));
    const double save = Ms(t);

    // The same bytes through zlib alone.
    const QByteArray dataBytes = TableFile::Write(*data);
    const QByteArray settingBytes = TableFile::Write(*table.getSettingTable());
    t.restart();
    const QByteArray deflated = Deflate(dataBytes);
    const QByteArray deflatedSetting = Deflate(settingBytes);
    const double deflateMs = Ms(t);
    t.restart();
    const QByteArray inflated = Inflate(deflated, dataBytes.size());
    Inflate(deflatedSetting, settingBytes.size());
    const double inflateMs = Ms(t);
    if (inflated != dataBytes)
        std::printf("zlib round trip differs\n");

    // Where the save's time goes.
    t.restart();
    const QByteArray again = TableFile::Write(*data);
    const double writeMs = Ms(t);
    t.restart();
    const QByteArray archive = TableDocument::buildArchive({again, settingBytes, std::nullopt}, dir.path());
    const double archiveMs = Ms(t);
    std::printf("  table file writing %.1f ms, archive building %.1f ms\n", writeMs, archiveMs);

    DataTable loadedData, loadedSetting;
    t.restart();
    TableDocument::Load(path, loadedData, loadedSetting);
    const double load = Ms(t);

    {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        const QByteArray bytes = f.readAll();
        t.restart();
        const TableDocument::DocumentParts parts = TableDocument::readArchive(bytes);
        const double unzipMs = Ms(t);
        t.restart();
        DataTable parsed;
        TableFile::Read(parsed, parts.Data);
        std::printf("  archive reading %.1f ms, table file reading %.1f ms\n", unzipMs, Ms(t));
    }
    std::printf("table file: %.1f MB, document: %.1f MB\n", double(dataBytes.size()) / 1e6,
                double(QFileInfo(path).size()) / 1e6);
    std::printf("save  %8.1f ms   zlib deflate %8.1f ms   ratio %.2f   (target < 3000 ms, < 3x)\n", save, deflateMs,
                save / deflateMs);
    std::printf("load  %8.1f ms   zlib inflate %8.1f ms   ratio %.2f   (target < 3000 ms, < 3x)\n", load, inflateMs,
                load / inflateMs);
    std::printf("rows loaded: %d\n", loadedData.RecordCount());

    // The command line's conversions beside gzip on the same table bytes.
    const QString cli = QStringLiteral(VELMORA_BIN_DIR "/velmora-cli");
    const QString raw = dir.filePath(QStringLiteral("table.bin"));
    {
        QFile f(raw);
        f.open(QIODevice::WriteOnly);
        f.write(dataBytes);
    }
    const QString csv = dir.filePath(QStringLiteral("out.csv"));
    const QString back = dir.filePath(QStringLiteral("back.vdc"));
    const Run gz = Timed(QStringLiteral("gzip"), {QStringLiteral("-6"), QStringLiteral("-c"), raw},
                         dir.filePath(QStringLiteral("table.bin.gz")));
    const Run gunzip = Timed(QStringLiteral("gunzip"),
                             {QStringLiteral("-c"), dir.filePath(QStringLiteral("table.bin.gz"))},
                             dir.filePath(QStringLiteral("table.out")));
    const Run toCsv = Timed(cli, {QStringLiteral("table"), QStringLiteral("convert"), path, csv});
    const Run toDoc = Timed(cli, {QStringLiteral("table"), QStringLiteral("convert"), csv, back});
    std::printf("csv: %.1f MB\n", double(QFileInfo(csv).size()) / 1e6);
    PrintAgainst(".VDC -> CSV", toCsv, "gunzip", gunzip, 1.5);
    PrintAgainst("CSV -> .VDC", toDoc, "gzip -6", gz, 1.0);
    return 0;
}
