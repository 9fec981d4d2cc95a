// Saving and loading a table document of 1,000,000 rows x 6 columns, against zlib alone
// deflating and inflating the same bytes in the same run.

#include "foundation/AppDir.h"
#include "tables/core/DataTable.h"
#include "tables/core/TableCore.h"
#include "tables/core/TableDocument.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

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

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    // Holds the saved document and serves as the application folder; its destructor deletes it
    // with its contents when main ends.
    QTemporaryDir dir;
    setAppDir(dir.path());

    TableCore table;
    table.InitTable(false);
    const QString mobile = table.AddNewCol(QString(), QStringLiteral("شماره همراه"), ColumnKind::String, true);
    const QString name = table.AddNewCol(QString(), QStringLiteral("نام"), ColumnKind::String, true);
    const QString family = table.AddNewCol(QString(), QStringLiteral("نام خانوادگی"), ColumnKind::String, true);
    const QString amount = table.AddNewCol(QString(), QStringLiteral("مبلغ"), ColumnKind::String, true);
    DataTable* data = table.getDataTable();
    // InitTable starts the table with one record. It is deleted so that the record count equals
    // rows after the loop.
    data->Last();
    data->Delete();
    // An amount column of numbers and a formula column instead of the fourth text column.
    data->RemoveField(amount);
    data->AddField(QStringLiteral("N1"), DataFieldType::Float);
    // Tick, three text columns, N1 and F1 make the six columns. The loop below writes no value to
    // F1.
    data->AddField(QStringLiteral("F1"), DataFieldType::AutoInc);
    const QStringList names = {QStringLiteral("علی"), QStringLiteral("محمد"), QStringLiteral("زهرا"),
                               QStringLiteral("فاطمه"), QStringLiteral("حسین"), QStringLiteral("Sara")};
    const QStringList families = {QStringLiteral("احمدی"), QStringLiteral("رضایی"), QStringLiteral("کریمی"),
                                  QStringLiteral("Smith"), QStringLiteral("موسوی")};
    // Pointers are taken only after fields have been removed and added, so they refer to the final
    // set of columns.
    DataField* tick = data->Field(0);
    DataField* fm = data->FieldByName(mobile);
    DataField* fn = data->FieldByName(name);
    DataField* ff = data->FieldByName(family);
    DataField* fa = data->FieldByName(QStringLiteral("N1"));
    for (int i = 0; i < rows; ++i) {
        const RecordId id = data->AppendRecordDirect();
        tick->SetBoolAt(id, i % 3 == 0);
        // Pads the row number to seven digits: row 42 becomes 09120000042. From row 10,000,000 on
        // the number would be one digit longer.
        fm->SetStringAt(id, QStringLiteral("0912%1").arg(i, 7, 10, QLatin1Char('0')));
        fn->SetStringAt(id, names[i % names.size()]);
        // Rows 0, 7, 14 and so on get no family name, so the document also contains cells that
        // were not set.
        if (i % 7)
            ff->SetStringAt(id, families[(i / 3) % families.size()]);
        // Repeats every 1000 rows and runs from 0 to 999 * 1250.5 = 1249249.5.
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
    // The setting table is part of the document as well, so its bytes belong in the baseline.
    const QByteArray deflatedSetting = Deflate(settingBytes);
    const double deflateMs = Ms(t);
    t.restart();
    const QByteArray inflated = Inflate(deflated, dataBytes.size());
    // The result is discarded; the call is there for its time.
    Inflate(deflatedSetting, settingBytes.size());
    const double inflateMs = Ms(t);
    // Compares the bytes after inflateMs has been read, so the check adds nothing to the baseline.
    if (inflated != dataBytes)
        std::printf("zlib round trip differs\n");

    // Where the save's time goes.
    t.restart();
    // Repeats the stages of a save one at a time. The setting bytes from above are reused, so the
    // writing time is for the data table alone.
    const QByteArray again = TableFile::Write(*data);
    const double writeMs = Ms(t);
    t.restart();
    const QByteArray archive = TableDocument::buildArchive({again, settingBytes, std::nullopt}, dir.path());
    const double archiveMs = Ms(t);
    std::printf("  table file writing %.1f ms, archive building %.1f ms\n", writeMs, archiveMs);

    // Loads into fresh tables, so the row count printed at the end comes from the file and not
    // from the table that was saved.
    DataTable loadedData, loadedSetting;
    t.restart();
    TableDocument::Load(path, loadedData, loadedSetting);
    const double load = Ms(t);

    {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        // The file is read into memory before the clock restarts, so the archive figure leaves out
        // the disk access that the load figure includes.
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
    return 0;
}
