#include "SheetTestUtil.h"
#include "tables/core/CompoundFileWriter.h"
#include "tables/core/CsvFormat.h"
#include "tables/core/DataTable.h"
#include "tables/core/ImportTable.h"
#include "tables/core/OdsReader.h"
#include "tables/core/TableCore.h"
#include "tables/core/TableFile.h"
#include "tables/core/XlsReader.h"
#include "tables/core/XlsWriter.h"
#include "tables/core/XlsxReader.h"

#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace sheettest;

Q_DECLARE_METATYPE(TextEncoding)

namespace {

// Every row's cells as text joined by '|', for compact comparisons.
QStringList Rows(const Sheet& sheet)
{
    QStringList rows;
    // The width is the sheet's, not the row's, so a short row shows its missing cells as empty: a
    // row with only 4 in a three-column sheet gives "4||".
    const int columns = sheet.columnCount();
    for (std::size_t r = 0; r < sheet.Rows.size(); ++r) {
        QStringList cells;
        for (int c = 0; c < columns; ++c)
            cells.append(sheet.Text(r, c));
        rows.append(cells.join(QLatin1Char('|')));
    }
    return rows;
}

// The extension is compared as written, lower case only, and whatever is no workbook is read as
// CSV. A name ending in .xlsx does not end in .xls, so the order of the tests is free.
Sheet ReadAny(const QString& path)
{
    if (path.endsWith(QLatin1String(".xls")))
        return readXlsFile(path);
    if (path.endsWith(QLatin1String(".xlsx")))
        return readXlsxFile(path);
    if (path.endsWith(QLatin1String(".ods")))
        return readOdsFile(path);
    return readCsvFile(path);
}

}   // namespace

class TestSheetReaders : public QObject
{
    Q_OBJECT

private slots:
    void libreOfficeWorkbooks_data();
    void libreOfficeWorkbooks();
    void previewStopsEarly();
    void xlsxCellKinds();
    void damagedFiles_data();
    void damagedFiles();
    void odsRepeatedRows();
    void xlsContinuationSheets();
    void xlsOtherSheetsNotJoined();
    void xlsAnyOneByteDamage();
    void xlsBiff5Windows1256();
    void csvEncodings_data();
    void csvEncodings();
    void csvQuoting_data();
    void csvQuoting();
    void csvDamaged_data();
    void csvDamaged();

private:
    // Shared by the tests and removed with the object, so files written by a _data function are
    // still there when its test opens them. Each test uses file names of its own.
    QTemporaryDir FTemp;
};

void TestSheetReaders::libreOfficeWorkbooks_data()
{
    QTest::addColumn<QString>("file");
    QTest::addRow("xls") << "persian.xls";
    QTest::addRow("xlsx") << "persian.xlsx";
    QTest::addRow("ods") << "persian.ods";
}

// Workbooks written by LibreOffice Calc: the first sheet, its first row as headings, Persian
// text (ZWNJ, guillemets, Arabic yeh/kaf kept as they are), numbers without exponent, dates as text.
void TestSheetReaders::libreOfficeWorkbooks()
{
    QFETCH(QString, file);
    const Sheet sheet = ReadAny(Fixture(file));
    QCOMPARE(sheet.Headings, QStringList({"نام", "موبایل", "مبلغ", "تاریخ"}));
    QCOMPARE(Rows(sheet), QStringList({
                              "علی رضایی|09121234567|1500|2024-03-01",
                              "می‌خواهم «سلام» ي ك|9351234567||2.5",
                              "Sara \"quoted\", comma|09351112233|-7|۱۴۰۲/۱۲/۱۱",
                          }));
    // The joined text shows a null cell as nothing, as it would an empty text, so the cell itself
    // is asked.
    QVERIFY(!sheet.Rows[1][2].isValid());   // the empty cell is null
}

void TestSheetReaders::previewStopsEarly()
{
    SheetReadOptions options;
    options.MaxRows = 2;
    for (const QString& file :
         {QStringLiteral("persian.xls"), QStringLiteral("persian.xlsx"), QStringLiteral("persian.ods")}) {
        Sheet sheet = file.endsWith(".xls")    ? readXlsFile(Fixture(file), options)
                      : file.endsWith(".xlsx") ? readXlsxFile(Fixture(file), options)
                                               : readOdsFile(Fixture(file), options);
        QCOMPARE(sheet.Rows.size(), std::size_t(2));
    }
}

// Inline strings, booleans, formula results, a date style, sparse cells, rows without "r".
void TestSheetReaders::xlsxCellKinds()
{
    const QString path = FTemp.filePath("kinds.xlsx");
    const QByteArray styles =
        "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"yyyy/mm/dd\"/></numFmts>"
        "<cellXfs count=\"3\"><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf numFmtId=\"22\"/></cellXfs>";
    QVERIFY(WriteXlsx(path,
                      "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"inlineStr\"><is><t>دوم</t></is></c>"
                      "<c r=\"D1\" t=\"s\"><v>1</v></c></row>"
                      "<row r=\"3\"><c r=\"A3\" t=\"b\"><v>1</v></c><c r=\"B3\" t=\"str\"><f>A1</f><v>نتیجه</v></c>"
                      "<c r=\"C3\" s=\"1\"><v>45352</v></c><c r=\"D3\" s=\"2\"><v>45352.5</v></c></row>"
                      "<row><c><v>1e3</v></c><c t=\"e\"><v>#DIV/0!</v></c>"
                      "<c t=\"inlineStr\"><is><t>a&amp;b&#x0641;<![CDATA[<c>]]></t></is></c><!-- note --></row>",
                      "<si><t>اول</t></si><si><r><t>چ</t></r><r><t>هارم</t></r><rPh><t>x</t></rPh></si>", styles));
    const Sheet sheet = readXlsxFile(path);
    QCOMPARE(sheet.Headings, QStringList({"اول", "دوم", "", "چهارم"}));
    QCOMPARE(Rows(sheet), QStringList({"|||", "True|نتیجه|2024-03-01|2024-03-01 12:00:00", "1000|#DIV/0!|a&bف<c>|"}));
}

void TestSheetReaders::damagedFiles_data()
{
    QTest::addColumn<QString>("file");
    const QString dir = FTemp.path() + "/damaged/";
    QDir().mkpath(dir);
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        QTest::addRow("%s", qPrintable(name)) << dir + name;
    };
    auto fixture = [](const QString& name) {
        QFile f(Fixture(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray xls = fixture("persian.xls");
    const QByteArray xlsx = fixture("persian.xlsx");
    const QByteArray ods = fixture("persian.ods");
    write("empty.xls", {});
    write("empty.xlsx", {});
    write("text.xls", "this is not a workbook at all\n");
    write("text.xlsx", "this is not a workbook at all\n");
    write("truncated.xls", xls.left(xls.size() / 2));
    write("truncated.xlsx", xlsx.left(xlsx.size() / 2));
    write("truncated.ods", ods.left(ods.size() / 3));
    QByteArray flipped = xlsx;
    for (qsizetype i = 200; i < flipped.size() - 200; i += 97)
        flipped[i] = char(flipped[i] ^ 0x5A);
    write("flipped.xlsx", flipped);
    QByteArray header = xls;
    for (int i = 0x30; i < 0x50; ++i)   // the OLE2 header's sector tables
        header[i] = char(0xFF);
    write("badheader.xls", header);

    auto xlsxCase = [&](const QString& name, const QByteArray& sheetData, const QByteArray& shared = {}) {
        QVERIFY(WriteXlsx(dir + name, sheetData, shared));
        QTest::addRow("%s", qPrintable(name)) << dir + name;
    };
    xlsxCase("bad-shared-index.xlsx", "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>7</v></c></row>", "<si><t>a</t></si>");
    xlsxCase("huge-row.xlsx",
             "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"99999999\"><c r=\"A99999999\"><v>1</v></c></row>");
    xlsxCase("huge-column.xlsx", "<row r=\"1\"><c r=\"ZZZZ1\"><v>1</v></c></row>");
    xlsxCase("rows-backwards.xlsx", "<row r=\"5\"><c><v>1</v></c></row><row r=\"2\"><c><v>1</v></c></row>");
    xlsxCase("unclosed-xml.xlsx", "<row r=\"1\"><c r=\"A1\"><v>1</v></c>");
    xlsxCase("mismatched-tags.xlsx", "<row r=\"1\"><c r=\"A1\"><v>1</c></v></row>");
    xlsxCase("unknown-entity.xlsx", "<row r=\"1\"><c t=\"inlineStr\"><is><t>&lol;</t></is></c></row>");
    xlsxCase("doctype-in-shared-strings.xlsx", "<row r=\"1\"><c t=\"s\"><v>0</v></c></row>",
             "<si><t>a</t></si></sst><!DOCTYPE x [<!ENTITY a \"aaaa\">]><sst>");
    QVERIFY(WriteZip(dir + "no-workbook.xlsx", {{"hello.txt", "hi"}}));
    QTest::addRow("no-workbook.xlsx") << dir + "no-workbook.xlsx";
    QVERIFY(WriteZip(dir + "no-content.ods", {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}}));
    QTest::addRow("no-content.ods") << dir + "no-content.ods";
    QTest::addRow("missing.xlsx") << dir + "does-not-exist.xlsx";

    // Claims of more cells than a sheet may hold, refused before they are spread out: an .ods
    // row of 48 filled cells repeated 1,048,575 times (9 KB), an .xlsx whose used range is
    // 1,048,576 x 48.
    const QByteArray repeated =
        "<?xml version=\"1.0\"?><office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\">"
        "<office:body><office:spreadsheet><table:table table:name=\"a\">"
        "<table:table-row table:number-rows-repeated=\"1048575\"><table:table-cell table:number-columns-repeated=\"48\" "
        "office:value-type=\"float\" office:value=\"1\"/></table:table-row>"
        "</table:table></office:spreadsheet></office:body></office:document-content>";
    QVERIFY(WriteZip(dir + "repeated-cells.ods",
                     {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}, {"content.xml", repeated}}));
    QTest::addRow("repeated-cells.ods") << dir + "repeated-cells.ods";
    xlsxCase("used-range-too-large.xlsx",
             "</sheetData><dimension ref=\"A1:AV1048576\"/><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row>");
    // Our own export with the byte at 0xC6D changed, which crashed the previous reader.
    const QString ours = dir + "export.xls";
    Sheet small;
    small.Headings = {"نام", "موبایل"};
    for (int i = 0; i < 40; ++i)
        small.Rows.push_back(
            {QStringLiteral("ردیف %1").arg(i), QStringLiteral("0912%1").arg(i, 7, 10, QLatin1Char('0'))});
    writeXlsFile(ours, SheetSource::fromSheet(small));
    QFile exported(ours);
    QVERIFY(exported.open(QIODevice::ReadOnly));
    QByteArray bytes = exported.readAll();
    if (bytes.size() > 0xC6D) {
        bytes[0xC6D] = 0x2E;
        write("export-byte-c6d.xls", bytes);
    }
}

// Damaged or foreign files give SheetError with a message for the user, never a crash.
void TestSheetReaders::damagedFiles()
{
    QFETCH(QString, file);
    try {
        ReadAny(file);
        QFAIL("no error for a damaged file");
    } catch (const SheetError& e) {
        QVERIFY(!e.text().isEmpty());
    }
}

// LibreOffice ends sheets with a row repeated a million times; only rows with data count.
void TestSheetReaders::odsRepeatedRows()
{
    const QString path = FTemp.filePath("repeat.ods");
    const QByteArray content =
        "<?xml version=\"1.0\"?><office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\">"
        "<office:body><office:spreadsheet><table:table table:name=\"a\">"
        "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>H</text:p></table:table-cell>"
        "<table:table-cell table:number-columns-repeated=\"3\"/><table:table-cell office:value-type=\"string\"><text:p>K</text:p></table:table-cell></table:table-row>"
        "<table:table-row table:number-rows-repeated=\"2\"><table:table-cell office:value-type=\"float\" office:value=\"7\"/>"
        "<table:table-cell table:number-columns-repeated=\"2\" office:value-type=\"string\"><text:p>a<text:s text:c=\"2\"/>b</text:p><text:p>c</text:p></table:table-cell></table:table-row>"
        "<table:table-row table:number-rows-repeated=\"3\"><table:table-cell table:number-columns-repeated=\"1024\"/></table:table-row>"
        "<table:table-row><table:table-cell office:value-type=\"boolean\" office:boolean-value=\"false\">"
        "<office:annotation><text:p>note</text:p></office:annotation></table:table-cell></table:table-row>"
        "<table:table-row table:number-rows-repeated=\"1048570\"><table:table-cell table:number-columns-repeated=\"16384\"/></table:table-row>"
        "</table:table></office:spreadsheet></office:body></office:document-content>";
    QVERIFY(WriteZip(path, {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}, {"content.xml", content}}));
    const Sheet sheet = readOdsFile(path);
    QCOMPARE(sheet.Headings, QStringList({"H", "", "", "", "K"}));
    QCOMPARE(Rows(sheet),
             QStringList({"7|a  b\nc|a  b\nc||", "7|a  b\nc|a  b\nc||", "||||", "||||", "||||", "False||||"}));
}

namespace {

// Rows are made when asked for, so a long list takes no memory here. Row 0 gives number 1 and
// 09120000001.
SheetSource NumberedRows(std::int64_t count)
{
    SheetSource source;
    source.Headings = {"ردیف", "موبایل"};
    source.rowCount = count;
    // Assigns by index without resizing, so the caller must pass cells with room for two.
    source.ReadRow = [](std::int64_t row, std::vector<QVariant>& cells) {
        cells[0] = QStringLiteral("ردیف %1").arg(row + 1);
        cells[1] = QStringLiteral("0912%1").arg(row + 1, 7, 10, QLatin1Char('0'));
    };
    return source;
}

}   // namespace

// Our own export continues a long list on "Sheet 2", "Sheet 3" ... each with the caption row
// again; reading it gives the whole list, and says how many sheets it came from.
void TestSheetReaders::xlsContinuationSheets()
{
    const QString path = FTemp.filePath("long.xls");
    const XlsWriteResult written = writeXlsFile(path, NumberedRows(200000));
    QCOMPARE(written.Sheets, 4);
    const Sheet sheet = readXlsFile(path);
    QCOMPARE(sheet.SheetsRead, 4);
    QCOMPARE(sheet.Headings, QStringList({"ردیف", "موبایل"}));
    QCOMPARE(sheet.Rows.size(), std::size_t(200000));
    for (std::size_t r :
         {std::size_t(0), std::size_t(65534), std::size_t(65535), std::size_t(131070), std::size_t(199999)}) {
        QCOMPARE(sheet.Text(r, 0), QStringLiteral("ردیف %1").arg(r + 1));
        QCOMPARE(sheet.Text(r, 1), QStringLiteral("0912%1").arg(r + 1, 7, 10, QLatin1Char('0')));
    }
    SheetReadOptions preview;
    preview.MaxRows = 10;
    QCOMPARE(readXlsFile(path, preview).Rows.size(), std::size_t(10));
    // The Excel import command appends them all.
    TableCore table;
    table.InitTable(true);
    const ImportExcelResult imported = importSheetAsNewColumns(table, readExcelWorkbook(path), false);
    QCOMPARE(imported.Rows, 200000);
    QCOMPARE(table.getDataTable()->RecordCount(), 200001);   // after the table's first empty row
}

// A following sheet whose first row is not the caption row is another table, not the rest of
// this one: the import ends before it.
void TestSheetReaders::xlsOtherSheetsNotJoined()
{
    const QString path = FTemp.filePath("other.xls");
    writeXlsFile(path, NumberedRows(140000));   // sheets of 65,535, 65,535 and 8,930 rows
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    // The last caption cell A1 (LABELSST, row 0, column 0) now names another text.
    const QByteArray captionA1("\xFD\x00\x0A\x00\x00\x00\x00\x00", 8);
    // Searching from the end finds the caption of the third sheet, so the first two still belong
    // together.
    const qsizetype at = bytes.lastIndexOf(captionA1);
    QVERIFY(at > 0);
    // Four bytes of record header and six of row, column and format come before the string's
    // index, so this is the index's low byte.
    bytes[at + 10] = char(bytes[at + 10] + 5);
    // readAll left the position at the end; the altered bytes have the same length and overwrite
    // the whole file.
    f.seek(0);
    f.write(bytes);
    f.close();
    const Sheet sheet = readXlsFile(path);
    QCOMPARE(sheet.SheetsRead, 2);
    QCOMPARE(sheet.Rows.size(), std::size_t(131070));
}

// Every one-byte change of a small workbook of ours reads or is refused with a message; none
// crashes or hangs.
void TestSheetReaders::xlsAnyOneByteDamage()
{
    const QString path = FTemp.filePath("small.xls");
    writeXlsFile(path, NumberedRows(30));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray original = f.readAll();
    int refused = 0;
    for (qsizetype i = 0; i < original.size(); ++i) {
        // Two values per offset keep the number of reads to at most twice the file's size in
        // bytes.
        for (char value : {char(0x2E), char(0xFF)}) {
            if (original[i] == value)
                continue;
            QByteArray bytes = original;
            bytes[i] = value;
            try {
                const Sheet sheet = readXlsData(bytes);
                QVERIFY(sheet.Rows.size() <= std::size_t(XlsMaxSheetRows));   // a changed row number moves a row
            } catch (const SheetError& e) {
                QVERIFY(!e.text().isEmpty());
                ++refused;
            }
        }
    }
    // If no change were refused, the loop would not have shown that damage is noticed at all.
    QVERIFY(refused > 0);
}

// An Excel 5/95 workbook keeps its texts in the code page it names: Persian ones in Windows-1256,
// read by our own table where Qt has no converter for it (no ICU, as on Windows).
void TestSheetReaders::xlsBiff5Windows1256()
{
    auto record = [](QByteArray& out, quint16 type, const QByteArray& body) {
        char head[4];
        qToLittleEndian(type, head);
        qToLittleEndian(quint16(body.size()), head + 2);
        out += QByteArray(head, 4) + body;
    };
    auto words = [](std::initializer_list<quint16> values) {
        QByteArray b;
        for (quint16 v : values) {
            char w[2];
            qToLittleEndian(v, w);
            b += QByteArray(w, 2);
        }
        return b;
    };
    auto label = [&](quint16 row, const QString& text) {
        const QByteArray bytes = Cp1256::encode(text);
        return words({row, 0, 15, quint16(bytes.size())}) + bytes;
    };
    QByteArray globals;
    record(globals, 0x0809, words({0x0500, 0x0005, 0, 0}));
    record(globals, 0x0042, words({1256}));
    const qsizetype sheetAtField = globals.size() + 4;
    record(globals, 0x0085, QByteArray(4, '\0') + QByteArray("\0\0\x01S", 4));
    record(globals, 0x000A, {});
    QByteArray book = globals;
    qToLittleEndian(quint32(book.size()), book.data() + sheetAtField);
    record(book, 0x0809, words({0x0500, 0x0010, 0, 0}));
    // The code page has the Arabic yeh (U+064A), not the Persian one.
    const QString heading = QStringLiteral("نام گیرنده").replace(QChar(0x06CC), QChar(0x064A));
    const QString name = QStringLiteral("پرویز چگینی ژاله").replace(QChar(0x06CC), QChar(0x064A));
    record(book, 0x0204, label(0, heading));
    record(book, 0x0204, label(1, name));
    record(book, 0x000A, {});
    book.append(QByteArray(4096 - book.size(), '\0'));

    const QString path = FTemp.filePath("biff5.xls");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    CompoundFileWriter ole(file, QStringLiteral("Book"), book.size());
    QVERIFY(ole.write(book));
    QVERIFY(ole.finish());
    file.close();
    const Sheet sheet = readXlsFile(path);
    QCOMPARE(sheet.Headings, QStringList{heading});
    QCOMPARE(Rows(sheet), QStringList{name});
}

void TestSheetReaders::csvEncodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<TextEncoding>("encoding");
    const QString text = QStringLiteral("نام;موبایل\r\nعلی;0912\r\n");
    QTest::addRow("utf8-bom-auto") << QByteArray("\xEF\xBB\xBF") + text.toUtf8() << TextEncoding::Auto;
    QTest::addRow("utf8-auto") << text.toUtf8() << TextEncoding::Auto;
    QTest::addRow("utf8-explicit") << text.toUtf8() << TextEncoding::Utf8;
    QStringEncoder le(QStringConverter::Utf16LE), be(QStringConverter::Utf16BE);
    QTest::addRow("utf16le-bom-auto") << QByteArray("\xFF\xFE") + QByteArray(le.encode(text)) << TextEncoding::Auto;
    QTest::addRow("utf16be-bom-auto") << QByteArray("\xFE\xFF") + QByteArray(be.encode(text)) << TextEncoding::Auto;
    QTest::addRow("utf16le-no-bom-auto") << QByteArray(le.encode(text)) << TextEncoding::Auto;
    QTest::addRow("utf16be-explicit") << QByteArray(be.encode(text)) << TextEncoding::Utf16BE;
    // Windows-1256 has the Arabic yeh (U+064A), not the Persian one (U+06CC). Encoded by our own
    // table: a Qt without ICU (the Windows build) has no converter for the code page.
    const QByteArray ansi = Cp1256::encode(QString(text).replace(QChar(0x06CC), QChar(0x064A)));
    QTest::addRow("windows-1256-auto") << ansi << TextEncoding::Auto;
    QTest::addRow("windows-1256-explicit") << ansi << TextEncoding::Windows1256;
}

void TestSheetReaders::csvEncodings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(TextEncoding, encoding);
    CsvOptions options;
    options.Encoding = encoding;
    const Sheet sheet = readCsvData(bytes, options);
    QString expected = QStringLiteral("نام|موبایل|علی|0912");
    // The tag is looked at too, because the windows-1256-auto row has Auto as its encoding but the
    // same Arabic yeh in its bytes.
    if (encoding == TextEncoding::Windows1256 || QByteArray(QTest::currentDataTag()).startsWith("windows"))
        expected.replace(QChar(0x06CC), QChar(0x064A));
    QCOMPARE(sheet.Headings.join('|') + '|' + Rows(sheet).join('|'), expected);
}

void TestSheetReaders::csvQuoting_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("delimiter");
    QTest::addColumn<bool>("header");
    QTest::addColumn<QStringList>("rows");
    QTest::addRow("quoted-delimiter-and-quotes")
        << QByteArray("a;b\n\"x;y\";\"say \"\"hi\"\"\"\n") << ";" << true << QStringList({"x;y|say \"hi\""});
    QTest::addRow("newline-in-quotes") << QByteArray("a,b\r\n\"line1\r\nline2\",z\r\n") << "," << true
                                       << QStringList({"line1\r\nline2|z"});
    QTest::addRow("cr-only") << QByteArray("a\tb\r1\t2\r3\t4") << "\t" << true << QStringList({"1|2", "3|4"});
    QTest::addRow("no-header") << QByteArray("1,2\n3,4\n") << "," << false << QStringList({"1|2", "3|4"});
    QTest::addRow("empty-fields-null") << QByteArray("a,b,c\n,,x\n\n\n") << "," << true << QStringList({"||x"});
    QTest::addRow("blank-line-between") << QByteArray("a\n1\n\n2\n") << "," << true << QStringList({"1", "", "2"});
    QTest::addRow("stray-quote-kept") << QByteArray("a,b\nab\"c,d\n") << "," << true << QStringList({"ab\"c|d"});
    QTest::addRow("ragged-rows") << QByteArray("a\n1,2,3\n4\n") << "," << true << QStringList({"1|2|3", "4||"});
}

void TestSheetReaders::csvQuoting()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, delimiter);
    QFETCH(bool, header);
    QFETCH(QStringList, rows);
    CsvOptions options;
    options.Delimiter = delimiter.at(0);
    options.HeaderRow = header;
    const Sheet sheet = readCsvData(bytes, options);
    QCOMPARE(Rows(sheet), rows);
}

void TestSheetReaders::csvDamaged_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<TextEncoding>("encoding");
    // The quote takes in the delimiters and line breaks after it, up to the end of the data.
    QTest::addRow("unclosed-quote") << QByteArray("a,b\n\"never closed,1\n2,3\n") << TextEncoding::Auto;
    QTest::addRow("binary") << QByteArray("PK\x03\x04\x00\x00\x01\x02", 8) << TextEncoding::Auto;
    QTest::addRow("invalid-utf8") << QByteArray("a\n\xC3\x28\n") << TextEncoding::Utf8;
    // UTF-16 takes two bytes a unit, so three bytes leave half a unit over.
    QTest::addRow("odd-utf16") << QByteArray("a\0b", 3) << TextEncoding::Utf16LE;
}

void TestSheetReaders::csvDamaged()
{
    QFETCH(QByteArray, bytes);
    QFETCH(TextEncoding, encoding);
    CsvOptions options;
    options.Encoding = encoding;
    // The delimiter is given, so the error cannot come from a failed guess at it.
    options.Delimiter = QLatin1Char(',');
    QVERIFY_THROWS_EXCEPTION(SheetError, readCsvData(bytes, options));
}

QTEST_GUILESS_MAIN(TestSheetReaders)
#include "tst_sheetreaders.moc"
