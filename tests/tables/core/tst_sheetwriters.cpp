#include "SheetTestUtil.h"
#include "tables/core/CompoundFileWriter.h"
#include "tables/core/CsvFormat.h"
#include "tables/core/ExportWriters.h"
#include "tables/core/TableFile.h"
#include "tables/core/XlsReader.h"
#include "tables/core/XlsWriter.h"
#include "tables/core/XlsxReader.h"
#include "tables/core/XlsxWriter.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <QtEndian>
#ifdef VELMORA_HAVE_FREEXL
#include <freexl.h>
#endif

using namespace sheettest;

// Qt Test stores data columns as QVariant, so the enums must be known to the meta-type system
// before addColumn and QFETCH can carry them.
Q_DECLARE_METATYPE(SheetFormat)
Q_DECLARE_METATYPE(TextEncoding)

namespace {

// Persian rows with the characters that go wrong most often: ZWNJ, Arabic yeh/kaf, quotes,
// the delimiters, a line break, an empty and a null cell.
Sheet SampleSheet()
{
    Sheet s;
    s.Headings = {"نام", "موبایل", "متن پیام"};
    s.Rows.push_back({QString("علی رضایی"), QString("09121234567"), QString("سلام، می‌خواهم")});
    s.Rows.push_back({QString("ي ك «کاف»"), QVariant(), QString("a;b,\"c\"")});
    s.Rows.push_back({QString("line\nbreak"), QString("0935"), QVariant()});
    return s;
}

// Joins the cell texts of a row with '|', so a failed comparison prints a readable line. Headings
// are left out, which is why the round-trip tests compare them separately. A cell holding '|'
// would blur the column borders; the sample has none.
QStringList Rows(const Sheet& sheet)
{
    QStringList rows;
    // The width comes from the sheet and not from the single row, so a row ending in a null cell
    // still gets its last separator: "0935" and a null after it end the line as "|0935|".
    const int columns = sheet.columnCount();
    for (std::size_t r = 0; r < sheet.Rows.size(); ++r) {
        QStringList cells;
        for (int c = 0; c < columns; ++c)
            cells.append(sheet.Text(r, c));
        rows.append(cells.join(QLatin1Char('|')));
    }
    return rows;
}

// The BIFF records of an .xls file's Workbook stream (type, body), read back through our reader's
// compound-file layer.
QList<QPair<int, QByteArray>> BiffRecords(const QString& path)
{
    QList<QPair<int, QByteArray>> records;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return records;
    const std::optional<QByteArray> book = readCompoundStream(file.readAll(), "Workbook");
    if (!book)
        return records;
    const QByteArray& data = *book;
    for (qsizetype p = 0; p + 4 <= data.size();) {
        const int type = quint8(data[p]) | quint8(data[p + 1]) << 8;
        const int len = quint8(data[p + 2]) | quint8(data[p + 3]) << 8;
        if (type == 0 && len == 0)
            break;
        records.append({type, data.mid(p + 4, len)});
        p += 4 + len;
    }
    return records;
}

// A Python 3 that has xlrd (Debian's python3-xlrd goes with the system's python3, which a
// python3 first on the PATH may not be); empty when there is none.
QString PythonWithXlrd()
{
    static const QString found = [] {
        for (const QString& candidate : {QStringLiteral("python3"), QStringLiteral("/usr/bin/python3")}) {
            QProcess p;
            p.start(candidate, {QStringLiteral("-c"), QStringLiteral("import xlrd")});
            if (p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
                return candidate;
        }
        return QString();
    }();
    return found;
}

bool HaveXlrd()
{
    return !PythonWithXlrd().isEmpty();
}

// What Python's xlrd reads from an .xls file: per sheet its name, size, its first `head` rows and
// its last row, every cell as text. An empty document when python3 or xlrd is missing.
QJsonDocument XlrdRead(const QString& path, int head)
{
    static const char* script = R"(
import json, sys, xlrd
book = xlrd.open_workbook(sys.argv[1])
def row(s, r): return [str(s.cell_value(r, c)) for c in range(s.ncols)]
out = []
for s in book.sheets():
    out.append({"name": s.name, "rows": s.nrows, "cols": s.ncols,
                "head": [row(s, r) for r in range(min(s.nrows, int(sys.argv[2])))],
                "last": row(s, s.nrows - 1) if s.nrows else []})
sys.stdout.write(json.dumps(out))
)";
    QProcess p;
    p.start(PythonWithXlrd(), {QStringLiteral("-c"), QString::fromUtf8(script), path, QString::number(head)});
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(p.readAllStandardOutput());
}

}   // namespace

class TestSheetWriters : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void xlsRoundTrip();
    void xlsRecords();
    void xlsLongStringsSpanContinueRecords();
    void xlsContinuesOnFurtherSheets();
    void xlsTooManyColumns();
    void compoundFileLayout_data();
    void compoundFileLayout();
    void xlsReadByXlrd();
    void xlsLargeWorkbook();
    void xlsxRoundTrip();
    void csvRoundTrip_data();
    void csvRoundTrip();
    void csvUnencodableText();
    void csvWindows1256NearestForm_data();
    void csvWindows1256NearestForm();
    void textFormats();
    void sqlite();
    void failedWriteKeepsOldFile();
    void unwritableFileSaysWhy();
    void openInLibreOffice_data();
    void openInLibreOffice();

private:
    // The directory and the files in it are removed when the test object is destroyed.
    QTemporaryDir FTemp;
};

void TestSheetWriters::initTestCase()
{
    QVERIFY(FTemp.isValid());
}

void TestSheetWriters::xlsRoundTrip()
{
    const QString path = FTemp.filePath("round.xls");
    const XlsWriteResult result = writeXlsFile(path, SheetSource::fromSheet(SampleSheet()));
    // Three rows need one sheet; xlsContinuesOnFurtherSheets covers the case where a second is
    // started.
    QCOMPARE(result.Sheets, 1);
    const Sheet back = readXlsFile(path);
    QCOMPARE(back.Headings, SampleSheet().Headings);
    QCOMPARE(Rows(back), Rows(SampleSheet()));
}

// The sheet title, the page footer and the bold caption row, as records of the stream.
void TestSheetWriters::xlsRecords()
{
    const QString path = FTemp.filePath("records.xls");
    writeXlsFile(path, SheetSource::fromSheet(SampleSheet()));
    const auto records = BiffRecords(path);
    QVERIFY(!records.isEmpty());
    QByteArray footer, sheetName;
    QList<QByteArray> fonts, xfs;
    QList<int> captionXfs;
    for (const auto& rec : records) {
        // Record types are picked by number: 0x0015 the footer, 0x0085 the sheet entry, 0x0031 a
        // font, 0x00E0 a cell format, 0x00FD a string cell. A string cell's body starts with row,
        // column and format index, two bytes each, so bytes 0 and 1 being zero selects the caption
        // row and bytes 4 and 5 give its format. Fonts and formats are kept in stream order
        // because other records refer to them by position.
        if (rec.first == 0x0015)
            footer = rec.second;
        else if (rec.first == 0x0085)
            sheetName = rec.second.mid(6);
        else if (rec.first == 0x0031)
            fonts.append(rec.second);
        else if (rec.first == 0x00E0)
            xfs.append(rec.second);
        else if (rec.first == 0x00FD && rec.second[0] == 0 && rec.second[1] == 0)
            captionXfs.append(quint8(rec.second[4]) | quint8(rec.second[5]) << 8);
    }
    // The three bytes skipped are the string's character count (two) and its flag byte. The text
    // is compared as bytes, so it has to be stored with one byte per character.
    QCOMPARE(footer.mid(3), QByteArray("Page &P of &N"));
    // The six bytes cut off above are the stream position and the sheet's state and type; these
    // two are the name's length and its flags.
    QCOMPARE(sheetName.mid(2), QByteArray("Sheet 1"));
    // One string cell for each of the three headings. Without this check the loop below could pass
    // by running over nothing.
    QCOMPARE(captionXfs.size(), 3);
    for (int xf : captionXfs) {
        // Follows the chain from cell to format to font: the format record starts with its font
        // index.
        const int font = quint8(xfs[xf][0]);
        // Indexes jump from 3 to 5 while the list has no gap, so font 5 is the fifth record, at
        // fonts[4].
        const QByteArray f = fonts[font > 4 ? font - 1 : font];   // font index 4 does not exist
        // Bytes 6 and 7 of a font record hold the weight; 700 is bold and 400 is normal.
        QCOMPARE(quint8(f[6]) | quint8(f[7]) << 8, 700);
    }
}

void TestSheetWriters::xlsLongStringsSpanContinueRecords()
{
    // The 40 texts have from 1,001 to 3,927 characters of two bytes each, about 197,000 bytes
    // together. A record body holds at most 8,224 bytes, so the string table runs over many
    // records and some texts are cut by a border. The number at the end of a text shows whether
    // its tail survived.
    Sheet s;
    s.Headings = {"متن"};
    // Up to 4,000 characters: FreeXL reads a string over at most two records.
    for (int i = 0; i < 40; ++i)
        s.Rows.push_back({QString(1000 + i * 75, QChar(0x0628 + i % 20)) + QString::number(i)});
    const QString path = FTemp.filePath("long.xls");
    writeXlsFile(path, SheetSource::fromSheet(s));
    QCOMPARE(Rows(readXlsFile(path)), Rows(s));
}

// 70,000 rows do not fit one sheet: the rest go on "Sheet 2", each sheet with the caption row.
void TestSheetWriters::xlsContinuesOnFurtherSheets()
{
    SheetSource source;
    source.Headings = {"Mobile", "SMS"};
    source.rowCount = 70000;
    source.ReadRow = [](std::int64_t r, std::vector<QVariant>& cells) {
        cells[0] = QString::number(9120000000LL + r);
        cells[1] = QStringLiteral("پیام %1").arg(r % 7);
    };
    const QString path = FTemp.filePath("big.xls");
    const XlsWriteResult result = writeXlsFile(path, source);
    QCOMPARE(result.Sheets, 2);

#ifndef VELMORA_HAVE_FREEXL
    QSKIP("FreeXL, the second reader, is not built for this platform");
#else
    const void* h = nullptr;
    QCOMPARE(freexl_open(QFile::encodeName(path).constData(), &h), FREEXL_OK);
    unsigned int sheets = 0;
    freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &sheets);
    QCOMPARE(sheets, 2u);
    const char* name = nullptr;
    freexl_get_worksheet_name(h, 1, &name);
    QCOMPARE(QString::fromUtf8(name), QString("Sheet 2"));
    unsigned int rows[2];
    unsigned short cols = 0;
    FreeXL_CellValue cell;
    for (unsigned short i = 0; i < 2; ++i) {
        QCOMPARE(freexl_select_active_worksheet(h, i), FREEXL_OK);
        freexl_worksheet_dimensions(h, &rows[i], &cols);
        freexl_get_cell_value(h, 0, 1, &cell);
        QCOMPARE(QString::fromUtf8(cell.value.text_value), QString("SMS"));
    }
    QCOMPARE(rows[0], 65536u);
    QCOMPARE(rows[1], 70000u - 65535u + 1u);
    freexl_get_cell_value(h, rows[1] - 1, 0, &cell);   // the last row is on sheet 2
    QCOMPARE(QString::fromUtf8(cell.value.text_value), QString::number(9120000000LL + 69999));
    freexl_close(h);
#endif
}

void TestSheetWriters::xlsTooManyColumns()
{
    // The format allows 256 columns, so 257 is the smallest width that must be refused.
    Sheet s;
    for (int i = 0; i < 257; ++i)
        s.Headings.append(QString::number(i));
    const QString path = FTemp.filePath("wide.xls");
    QVERIFY_THROWS_EXCEPTION(SheetError, writeXlsFile(path, SheetSource::fromSheet(s)));
    // The refusal must also leave no empty or half-written file behind.
    QVERIFY(!QFile::exists(path));
}

void TestSheetWriters::compoundFileLayout_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("fatSectors");
    QTest::addColumn<qint64>("difatSectors");
    // 109 FAT sectors, listed in the header, reach 13,842 stream sectors; one byte more needs a
    // DIFAT sector, and 127 FAT sectors more a second one.
    QTest::addRow("smallest") << qint64(4096) << qint64(1) << qint64(0);
    QTest::addRow("part-sector") << qint64(5000) << qint64(1) << qint64(0);
    QTest::addRow("header-fat-full") << qint64(13842 * 512) << qint64(109) << qint64(0);
    QTest::addRow("first-difat") << qint64(13842 * 512 + 1) << qint64(110) << qint64(1);
    QTest::addRow("second-difat") << qint64(236 * 128 * 512) << qint64(238) << qint64(2);
}

// Whatever the size, the stream reads back byte for byte, and the tables are as large as needed.
void TestSheetWriters::compoundFileLayout()
{
    QFETCH(qint64, size);
    QFETCH(qint64, fatSectors);
    QFETCH(qint64, difatSectors);
    QByteArray stream(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        stream[i] = char((i * 7 + i / 512) & 0xFF);
    QBuffer out;
    QVERIFY(out.open(QIODevice::WriteOnly));
    CompoundFileWriter ole(out, QStringLiteral("Workbook"), size);
    QCOMPARE(ole.fatSectors(), fatSectors);
    QCOMPARE(ole.difatSectors(), difatSectors);
    for (qint64 at = 0; at < size; at += 3000)   // pieces that straddle sectors
        QVERIFY(ole.write(QByteArrayView(stream).sliced(at, std::min<qint64>(3000, size - at))));
    QVERIFY(!ole.write("x"));   // past the announced size
    QVERIFY(ole.finish() == false);
    QBuffer again;
    QVERIFY(again.open(QIODevice::WriteOnly));
    CompoundFileWriter good(again, QStringLiteral("Workbook"), size);
    QVERIFY(good.write(stream));
    QVERIFY(good.finish());
    QCOMPARE(again.data().size() % 512, 0);
    const std::optional<QByteArray> back = readCompoundStream(again.data(), "workbook");
    QVERIFY(back);
    QVERIFY(*back == stream);
    QVERIFY(!readCompoundStream(again.data(), "Book"));
}

// Python's xlrd reads what we write, Persian text, a line break and a text over three records.
void TestSheetWriters::xlsReadByXlrd()
{
    if (!HaveXlrd())
        QSKIP("python3 with xlrd is not installed");
    Sheet sample = SampleSheet();
    sample.Rows.push_back({QString(9000, QChar(0x067E)), QString("x"), QVariant()});
    const QString path = FTemp.filePath("xlrd.xls");
    writeXlsFile(path, SheetSource::fromSheet(sample));
    const QJsonArray sheets = XlrdRead(path, 10).array();
    QCOMPARE(sheets.size(), 1);
    const QJsonObject sheet = sheets[0].toObject();
    QCOMPARE(sheet["name"].toString(), QString("Sheet 1"));
    QStringList rows;
    for (const QJsonValue& row : sheet["head"].toArray()) {
        QStringList cells;
        for (const QJsonValue& cell : row.toArray())
            cells.append(cell.toString());
        rows.append(cells.join(QLatin1Char('|')));
    }
    QCOMPARE(rows.takeFirst(), sample.Headings.join(QLatin1Char('|')));
    QCOMPARE(rows, Rows(sample));
}

// A Workbook stream of about 8 MB, beyond what the header's FAT sectors reach: our reader, xlrd
// and LibreOffice read every sheet of it.
void TestSheetWriters::xlsLargeWorkbook()
{
    constexpr std::int64_t rowCount = 200000;
    SheetSource source;
    source.Headings = {"Mobile", "SMS"};
    source.rowCount = rowCount;
    source.ReadRow = [](std::int64_t r, std::vector<QVariant>& cells) {
        cells[0] = QString::number(9120000000LL + r);
        cells[1] = QStringLiteral("پیام %1").arg(r % 11);
    };
    const QString dir = FTemp.filePath("large");
    QDir().mkpath(dir);
    const QString path = dir + "/large.xls";
    QCOMPARE(writeXlsFile(path, source).Sheets, 4);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray header = file.read(512);
    QVERIFY(qFromLittleEndian<quint32>(header.constData() + 44) > 109);   // FAT sectors
    QCOMPARE(qFromLittleEndian<quint32>(header.constData() + 72), 1u);    // DIFAT sectors
    QVERIFY(file.size() > 7 * 1024 * 1024);
    file.close();

    const Sheet back = readXlsFile(path);
    QCOMPARE(back.SheetsRead, 4);
    QCOMPARE(qint64(back.Rows.size()), rowCount);
    QCOMPARE(back.Text(std::size_t(rowCount - 1), 0), QString::number(9120000000LL + rowCount - 1));
    QCOMPARE(back.Text(std::size_t(rowCount - 1), 1), QStringLiteral("پیام %1").arg((rowCount - 1) % 11));

    if (HaveXlrd()) {
        const QJsonArray sheets = XlrdRead(path, 2).array();
        QCOMPARE(sheets.size(), 4);
        std::int64_t rows = 0;
        for (const QJsonValue& v : sheets) {
            const QJsonObject sheet = v.toObject();
            QCOMPARE(sheet["head"].toArray()[0].toArray()[1].toString(), QString("SMS"));
            rows += sheet["rows"].toInt() - 1;
        }
        QCOMPARE(rows, rowCount);
        QCOMPARE(sheets[3].toObject()["last"].toArray()[0].toString(), QString::number(9120000000LL + rowCount - 1));
    } else {
        qWarning("python3 with xlrd is not installed: xlrd not compared");
    }
    if (!Soffice().isEmpty()) {
        const QString csv = ConvertToCsvWithLibreOffice(path, dir + "/converted");   // the first sheet
        QVERIFY2(!csv.isNull(), "LibreOffice could not convert the file");
        const QStringList lines = csv.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), XlsMaxSheetRows);
        QCOMPARE(lines.last().section(QLatin1Char(','), 0, 0).remove(QLatin1Char('"')),
                 QString::number(9120000000LL + XlsMaxSheetRows - 2));
    }
}

void TestSheetWriters::xlsxRoundTrip()
{
    // A Persian name reaches libxlsxwriter and libzip whole on every system.
    const QString path = FTemp.filePath(QStringLiteral("فهرست\u200Cها.xlsx"));
    QCOMPARE(writeXlsxFile(path, SheetSource::fromSheet(SampleSheet())), 1);
    const Sheet back = readXlsxFile(path);
    QCOMPARE(back.Headings, SampleSheet().Headings);
    QCOMPARE(Rows(back), Rows(SampleSheet()));
}

void TestSheetWriters::csvRoundTrip_data()
{
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<QString>("delimiter");
    // Each row pairs an encoding with a delimiter. The sample has a semicolon, commas, quotes and
    // a line break inside cells, so the quoting is tested along with the encoding.
    QTest::addRow("utf8-bom-semicolon") << TextEncoding::Utf8Bom << ";";
    QTest::addRow("utf8-comma") << TextEncoding::Utf8 << ",";
    QTest::addRow("utf16le-tab") << TextEncoding::Utf16LE << "\t";
    QTest::addRow("utf16be-semicolon") << TextEncoding::Utf16BE << ";";
    QTest::addRow("windows-1256") << TextEncoding::Windows1256 << ";";
}

void TestSheetWriters::csvRoundTrip()
{
    QFETCH(TextEncoding, encoding);
    QFETCH(QString, delimiter);
    CsvOptions options;
    options.Encoding = encoding;
    // The data column is a string, the option a single character.
    options.Delimiter = delimiter.at(0);
    Sheet sample = SampleSheet();
    // What the file cannot give back is changed in the sample before writing, so the comparisons
    // at the end stay exact.
    if (encoding == TextEncoding::Windows1256) {
        // The code page has the Arabic yeh only (U+064A); the Persian one is written as it.
        for (QString& h : sample.Headings)
            h.replace(QChar(0x06CC), QChar(0x064A));
        // Null cells are passed over, because toString() would turn them into valid empty strings
        // and the sample would lose its null case.
        for (auto& row : sample.Rows)
            for (QVariant& v : row)
                if (v.isValid())
                    v = v.toString().replace(QChar(0x06CC), QChar(0x064A));
    }
    const QString path = FTemp.filePath("round.csv");
    writeCsvFile(path, SheetSource::fromSheet(sample), options);
    // Reading is left to detect the encoding by itself, except for UTF-16BE, which is named. The
    // delimiter is passed in both cases.
    options.Encoding = encoding == TextEncoding::Utf16BE ? encoding : TextEncoding::Auto;
    const Sheet back = readCsvFile(path, options);
    QCOMPARE(back.Headings, sample.Headings);
    QCOMPARE(Rows(back), Rows(sample));
}

// A character without a near form in the code page: nothing is written, and the error says where.
void TestSheetWriters::csvUnencodableText()
{
    Sheet s;
    s.Headings = {"a"};
    s.Rows.push_back({QString("中文")});
    CsvOptions options;
    options.Encoding = TextEncoding::Windows1256;
    const QString path = FTemp.filePath("cjk.csv");
    QVERIFY_THROWS_EXCEPTION(SheetError, writeCsvFile(path, SheetSource::fromSheet(s), options));
    QVERIFY(!QFile::exists(path));

    s.Headings = {"نام", "موبایل"};
    s.Rows = {{QString("علی"), QString("۰۹۱۲")}, {QString("سارا"), QString("0935")}, {QString("رضا 😀"), QVariant()}};
    try {
        writeCsvFile(path, SheetSource::fromSheet(s), options);
        QFAIL("an emoji was written in Windows-1256");
    } catch (const SheetError& e) {
        QVERIFY2(e.text().contains("سطر 3") && e.text().contains("«نام»") && e.text().contains("😀"),
                 qPrintable(e.text()));
    }
    QVERIFY(!QFile::exists(path));
    s.Headings[1] = "موبایل ✓";
    try {
        writeCsvFile(path, SheetSource::fromSheet(s), options);
        QFAIL("a check mark was written in Windows-1256");
    } catch (const SheetError& e) {
        QVERIFY2(e.text().contains("سطر عنوانها"), qPrintable(e.text()));
    }
}

void TestSheetWriters::csvWindows1256NearestForm_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written");
    QTest::addColumn<int>("replaced");
    QTest::addRow("persian yeh") << "علی کیانی"
                                 << "علي کياني" << 3;
    QTest::addRow("persian digits") << "۰۹۱۲۳۴۵۶۷۸۹"
                                    << "09123456789" << 11;
    QTest::addRow("arabic-indic digits") << "٠١٢"
                                         << "012" << 3;
    QTest::addRow("letters of the page kept") << "پژوهش گچ کتاب"
                                              << "پژوهش گچ کتاب" << 0;
    QTest::addRow("zwnj kept") << "می\u200Cخواهم"
                               << "مي\u200Cخواهم" << 1;
    QTest::addRow("hamza above dropped") << "خانه\u0654 ما"
                                         << "خانه ما" << 1;
    QTest::addRow("heh with yeh") << "\u06C0"
                                  << "\u0647" << 1;
    QTest::addRow("presentation form") << "\uFEDF\uFEE0"
                                       << "\u0644\u0644" << 2;
    QTest::addRow("direction controls") << "\u202Bسلام\u202C"
                                        << "سلام" << 2;
    QTest::addRow("persian percent") << "۵٪"
                                     << "5%" << 2;
    QTest::addRow("latin accent") << "Peña café"
                                  << "Pena café" << 1;
}

// Windows-1256 has neither the Persian yeh nor Persian digits: a Persian list is written in the
// nearest form the code page holds, and the characters replaced are counted.
void TestSheetWriters::csvWindows1256NearestForm()
{
    QFETCH(QString, text);
    QFETCH(QString, written);
    QFETCH(int, replaced);
    Sheet s;
    s.Headings = {"C1", "C2"};
    s.Rows = {{text, QString("x")}, {QString("y"), text}};
    CsvOptions options;
    options.Encoding = TextEncoding::Windows1256;
    const QString path = FTemp.filePath("nearest.csv");
    const CsvWriteResult result = writeCsvFile(path, SheetSource::fromSheet(s), options);
    QCOMPARE(result.Replaced, 2 * replaced);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QCOMPARE(Cp1256::decode(bytes), QStringLiteral("C1;C2\r\n%1;x\r\ny;%1\r\n").arg(written));
    if (QStringDecoder icu("windows-1256"); icu.isValid())   // a Qt with ICU agrees
        QCOMPARE(icu.decode(bytes), Cp1256::decode(bytes));
}

// HTML, XML, JSON and SQL read back with their own parsers give the same cells.
void TestSheetWriters::textFormats()
{
    const Sheet sample = SampleSheet();
    const SheetSource source = SheetSource::fromSheet(sample);

    const QString json = FTemp.filePath("t.json");
    writeJsonFile(json, source);
    QFile jf(json);
    QVERIFY(jf.open(QIODevice::ReadOnly));
    QJsonParseError err;
    const QJsonArray array = QJsonDocument::fromJson(jf.readAll(), &err).array();
    QCOMPARE(err.error, QJsonParseError::NoError);
    QCOMPARE(array.size(), 3);
    QCOMPARE(array[1].toObject().value("متن پیام").toString(), QString("a;b,\"c\""));
    // A missing key gives an undefined value, for which isNull() is false. The null cell must
    // therefore be written as an explicit null and not left out.
    QVERIFY(array[1].toObject().value("موبایل").isNull());

    const QString xml = FTemp.filePath("t.xml");
    writeXmlFile(xml, source);
    QFile xf(xml);
    QVERIFY(xf.open(QIODevice::ReadOnly));
    QXmlStreamReader reader(&xf);
    QStringList values;
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("Field")) {
            // The name has to be taken before readElementText(), which moves the reader on to the
            // end tag.
            const QString name = reader.attributes().value("name").toString();
            values.append(name + "=" + reader.readElementText());
        }
    }
    QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
    // Three rows of three columns: null cells must have a Field element as well, or the index
    // below would shift. Item 5 is row 2, column 3 (1 * 3 + 2).
    QCOMPARE(values.size(), 9);
    QCOMPARE(values[5], QString("متن پیام=a;b,\"c\""));

    const QString html = FTemp.filePath("t.html");
    writeHtmlFile(html, source);
    QFile hf(html);
    QVERIFY(hf.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(hf.readAll());
    QVERIFY(page.contains("<td>a;b,&quot;c&quot;</td>"));
    QVERIFY(page.contains("dir=\"rtl\""));

    // The SQL script runs in SQLite and gives the rows back.
    const QString sql = FTemp.filePath("t.sql");
    writeSqlFile(sql, source);
    QFile sf(sql);
    QVERIFY(sf.open(QIODevice::ReadOnly));
    {
        // The inner block destroys the query and the connection object before removeDatabase(),
        // which must not be called while either is in use.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "sqltext");
        db.setDatabaseName(":memory:");
        QVERIFY(db.open());
        QSqlQuery q(db);
        // The SQLite driver runs one statement per exec(), so the script is split. The sample
        // survives this: the semicolon in "a;b" is not followed by a line break, and the line
        // break in "line\nbreak" does not follow a semicolon.
        for (const QString& statement : QString::fromUtf8(sf.readAll()).split(";\n", Qt::SkipEmptyParts))
            QVERIFY2(q.exec(statement), qPrintable(statement));
        QVERIFY(q.exec("SELECT \"متن پیام\", \"موبایل\" FROM EXPORT_TABLE ORDER BY rowid"));
        // Two steps forward reach the second row, the one with the delimiters and the null cell.
        QVERIFY(q.next());
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QString("a;b,\"c\""));
        QVERIFY(q.value(1).isNull());
    }
    QSqlDatabase::removeDatabase("sqltext");
}

void TestSheetWriters::sqlite()
{
    const QString path = FTemp.filePath("t.sqlite");
    writeSqliteFile(path, SheetSource::fromSheet(SampleSheet()));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "sqlitefile");
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec("SELECT \"نام\", \"موبایل\", \"متن پیام\" FROM EXPORT_TABLE ORDER BY rowid"));
        // Builds lines of the same shape as Rows(), where a null value becomes an empty text
        // between the bars.
        QStringList rows;
        while (q.next())
            rows.append(q.value(0).toString() + "|" + q.value(1).toString() + "|" + q.value(2).toString());
        QCOMPARE(rows, Rows(SampleSheet()));
    }
    QSqlDatabase::removeDatabase("sqlitefile");
}

// A write that fails part-way (a cancelled export here) leaves the previous file as it was.
void TestSheetWriters::failedWriteKeepsOldFile()
{
    const QString path = FTemp.filePath("keep.csv");
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old content");
    old.close();
    SheetSource source;
    source.Headings = {"a"};
    source.rowCount = 5000;
    source.ReadRow = [](std::int64_t, std::vector<QVariant>& cells) { cells[0] = QString("x"); };
    // Returning false cancels. The export has 5,000 rows and is stopped at the first report of
    // 2,000 or more, when part of the output has already been produced.
    const SheetProgress cancel = [](std::int64_t done, std::int64_t) { return done < 2000; };
    // The four formats go to the same path despite its .csv ending, since the format is an
    // argument of its own.
    for (SheetFormat format : {SheetFormat::Csv, SheetFormat::Xls, SheetFormat::Xlsx, SheetFormat::Json}) {
        QVERIFY_THROWS_EXCEPTION(SheetCancelled, writeSheetFile(format, path, source, {}, cancel));
        // Opening by name again reads whatever file now stands at that path, so a replaced file
        // would show up here.
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old content"));
        old.close();
    }
}

// A file that cannot be made: the Persian text names the file, the system's reason stays apart
// in the detail, and what the user sees is the text with the reason under it.
void TestSheetWriters::unwritableFileSaysWhy()
{
    const QString path = FTemp.filePath("no-such-folder/out");
    for (SheetFormat format :
         {SheetFormat::Csv, SheetFormat::Xls, SheetFormat::Xlsx, SheetFormat::Json, SheetFormat::Sqlite}) {
        const QString file = path + QLatin1Char('.') + sheetFormatName(format);
        try {
            writeSheetFile(format, file, SheetSource::fromSheet(SampleSheet()));
            QFAIL(qPrintable(file));
        } catch (const SheetError& e) {
            QVERIFY2(e.text().startsWith(QStringLiteral("فایل")) || e.text().startsWith(QStringLiteral("ساختن")),
                     qPrintable(e.text()));
            QVERIFY2(!e.text().contains(QLatin1Char('(')), qPrintable(e.text()));
            QVERIFY2(e.detail() != e.text() && !e.detail().isEmpty(), qPrintable(e.detail()));
            QCOMPARE(e.userText(), e.text() + QStringLiteral("\n(") + e.detail() + QLatin1Char(')'));
        }
    }
}

void TestSheetWriters::openInLibreOffice_data()
{
    QTest::addColumn<SheetFormat>("format");
    QTest::addRow("xls") << SheetFormat::Xls;
    QTest::addRow("xlsx") << SheetFormat::Xlsx;
    QTest::addRow("csv") << SheetFormat::Csv;
    QTest::addRow("html") << SheetFormat::Html;
}

// Every workbook we write opens in LibreOffice Calc with the same cells.
void TestSheetWriters::openInLibreOffice()
{
    if (Soffice().isEmpty())
        QSKIP("LibreOffice (soffice) is not installed");
    QFETCH(SheetFormat, format);
    Sheet sample = SampleSheet();
    // 9,000 characters of two bytes are 18,000 bytes, more than two record bodies of 8,224 can
    // hold.
    sample.Rows.push_back({QString(9000, QChar(0x067E)), QString("x"), QVariant()});   // spans three records in .xls
    const QString dir = FTemp.filePath(QString("lo-%1").arg(sheetFormatName(format)));
    QDir().mkpath(dir);
    const QString path = dir + "/out." + sheetFormatName(format);
    writeSheetFile(format, path, SheetSource::fromSheet(sample));
    const QString outDir = dir + "/converted";
    QDir().mkpath(outDir);
    // The filter stays empty for the workbook formats, which leaves the choice to LibreOffice. For
    // CSV, 59 and 34 are the codes of the semicolon and the double quote, and reading columns as
    // text saves the leading zero of "0935".
    QString infilter;
    if (format == SheetFormat::Csv)
        infilter = "CSV:59,34,76,1,1/2/2/2/3/2";   // every column as text
    else if (format == SheetFormat::Html)
        infilter = "HTML (StarCalc)";
    const QString csv = ConvertToCsvWithLibreOffice(path, outDir, infilter);
    QVERIFY2(!csv.isNull(), "LibreOffice could not convert the file");
    CsvOptions options;
    options.Delimiter = QLatin1Char(',');
    const Sheet back = readCsvData(csv.toUtf8(), options);
    QCOMPARE(back.Headings, sample.Headings);
    QStringList expected = Rows(sample);
    // The pattern needs a bar on both sides, so it changes just the middle column: "|0935|"
    // becomes "|935|".
    if (format == SheetFormat::Html)   // Calc takes digits in a web page as a number
        expected.replaceInStrings(QRegularExpression("\\|0(\\d+)\\|"), "|\\1|");
    QCOMPARE(Rows(back), expected);
}

// Runs the tests without a GUI application. The moc file is included below because the class with
// Q_OBJECT is declared in this source file.
QTEST_GUILESS_MAIN(TestSheetWriters)
#include "tst_sheetwriters.moc"
