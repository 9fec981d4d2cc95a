#include "SheetTestUtil.h"
#include "foundation/AppDir.h"
#include "tables/core/ExportTable.h"
#include "tables/core/ImportTable.h"
#include "tables/core/TableCore.h"
#include "tables/core/XlsReader.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace sheettest;

// Lets SheetFormat be used as a test data column, which goes through Qt's meta-type system. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(SheetFormat)

namespace {

// A new table whose columns end at C4 (SelCol, C1..C4), with its first empty row.
void NewTableToC4(TableCore& t)
{
    // InitTable(true) gives SelCol, C1 and one empty row; the loop adds C2 to C4.
    t.InitTable(true);
    for (int i = 0; i < 3; ++i)
        t.AddNewCol(QString(), QString(), ColumnKind::String, true);
}

QStringList Column(TableCore& t, const QString& field)
{
    QStringList values;
    DataTable* d = t.getDataTable();
    for (RecordId id : d->Order())
        values.append(d->FieldByName(field)->IsNullAt(id) ? QStringLiteral("<null>")
                                                          : d->FieldByName(field)->StringAt(id));
    return values;
}

// Keeps the whole sequence of positions, so tests can check the last one and how many updates
// came.
struct RecordingSink : IProgressSink
{
    int Max = 0;
    QList<int> Positions;
    void setMax(int max) override { Max = max; }
    void setPosition(int position) override { Positions.append(position); }
};

}   // namespace

class TestTableImport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void excelFormatFromFile_data();
    void excelFormatFromFile();
    void importAppendsNewTextColumns_data();
    void importAppendsNewTextColumns();
    void importWithHeadingsAsTitles();
    void damagedWorkbookLeavesTableAlone();
    void exportFileName_data();
    void exportFileName();
    void exportWritesEveryFieldThroughGetFieldAsString();
    void exportInOtherFormats();
    void exportProgressRunsToTheWrittenFile_data();
    void exportProgressRunsToTheWrittenFile();
    void wizardImportMapsAndRejects();
    void unsentRowsExport();

private:
    // Lives as long as the test object and removes its files with it. Tests use different file
    // names, so they do not meet each other's output.
    QTemporaryDir FTemp;
};

void TestTableImport::initTestCase()
{
    QVERIFY(FTemp.isValid());
    // Sends error.log into the temporary directory instead of a real application directory.
    setAppDir(FTemp.path());
}

// The extension decides, whatever its case. Anything other than .xlsx, even .csv, counts as Xls.
void TestTableImport::excelFormatFromFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<SheetFormat>("format");
    QTest::addRow("xlsx") << "a.xlsx" << SheetFormat::Xlsx;
    QTest::addRow("XLSX") << "b.XLSX" << SheetFormat::Xlsx;
    QTest::addRow("xls") << "c.xls" << SheetFormat::Xls;
    QTest::addRow("XLS") << "d.XLS" << SheetFormat::Xls;
    QTest::addRow("other") << "e.csv" << SheetFormat::Xls;
}

void TestTableImport::excelFormatFromFile()
{
    QFETCH(QString, name);
    QFETCH(SheetFormat, format);
    QCOMPARE(excelImportFormat(name), format);
}

// The same expectations run over both file formats, so the two readers must deliver equal content.
void TestTableImport::importAppendsNewTextColumns_data()
{
    QTest::addColumn<QString>("file");
    QTest::addRow("xls") << "persian.xls";
    QTest::addRow("xlsx") << "persian.xlsx";
}

// The sheet's columns become new text columns C5.. titled by their names; its rows come after
// the table's first empty row; the headings are neither titles nor data; empty cells are null.
void TestTableImport::importAppendsNewTextColumns()
{
    QFETCH(QString, file);
    TableCore t;
    NewTableToC4(t);
    RecordingSink sink;
    t.Progress().setSink(&sink);
    QSignalSpy reset(t.getDataTable(), &DataTable::DataReset);

    const ImportExcelResult result = importSheetAsNewColumns(t, readExcelWorkbook(Fixture(file)), false);
    QCOMPARE(result.NewColumns, QStringList({"C5", "C6", "C7", "C8"}));
    QCOMPARE(result.Rows, 3);
    for (const QString& name : result.NewColumns) {
        QCOMPARE(t.columnTitle(name), name);
        QCOMPARE(t.columnKind(name), ColumnKind::String);
    }
    QCOMPARE(t.getDataTable()->RecordCount(), 4);
    QCOMPARE(Column(t, "C5"),
             QStringList({"<null>", "علی رضایی", "می‌خواهم «سلام» ي ك", "Sara \"quoted\", comma"}));
    QCOMPARE(Column(t, "C6"), QStringList({"<null>", "09121234567", "9351234567", "09351112233"}));
    QCOMPARE(Column(t, "C7"), QStringList({"<null>", "1500", "<null>", "-7"}));
    QCOMPARE(Column(t, "C1"), QStringList({"<null>", "<null>", "<null>", "<null>"}));
    QVERIFY(!t.DataSaved());
    QCOMPARE(reset.count(), 1);           // one redraw for the whole import
    QCOMPARE(sink.Positions.last(), 0);   // the bar goes back to 0
}

void TestTableImport::importWithHeadingsAsTitles()
{
    TableCore t;
    t.InitTable(true);
    const ImportExcelResult result = importSheetAsNewColumns(t, readExcelWorkbook(Fixture("persian.ods")), true);
    QStringList titles;
    // Goes through the returned names, so the test does not depend on which names were free.
    for (const QString& name : result.NewColumns)
        titles.append(t.columnTitle(name));
    QCOMPARE(titles, QStringList({"نام", "موبایل", "مبلغ", "تاریخ"}));
}

// A damaged workbook is rejected before anything is added.
void TestTableImport::damagedWorkbookLeavesTableAlone()
{
    const QString path = FTemp.filePath("broken.xlsx");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QFile good(Fixture("persian.xlsx"));
    QVERIFY(good.open(QIODevice::ReadOnly));
    // An .xlsx file is a zip archive with its directory at the end, so keeping the first 1500
    // bytes cuts that off.
    f.write(good.readAll().left(1500));
    // Closing writes out the buffered bytes; without it the reader might find a shorter file.
    f.close();
    TableCore t;
    t.InitTable(true);
    // The workbook is read while the arguments are evaluated, so an error from the reader comes
    // before the import function starts.
    QVERIFY_THROWS_EXCEPTION(SheetError, importSheetAsNewColumns(t, readExcelWorkbook(path), false));
    // Still SelCol and C1 with the one first row, and the table is not marked as changed.
    QCOMPARE(t.getDataTable()->FieldCount(), 2);
    QCOMPARE(t.getDataTable()->RecordCount(), 1);
    QVERIFY(t.DataSaved());
}

void TestTableImport::exportFileName_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("expected");
    QTest::addRow("upper-xls") << "/d/list.XLS"
                               << "/d/list.XLS";
    QTest::addRow("xls") << "/d/list.xls"
                         << "/d/list.xls";
    QTest::addRow("xlsx") << "/d/list.xlsx"
                          << "/d/list.xlsx.xls";
    QTest::addRow("txt") << "/d/list.txt"
                         << "/d/list.txt.xls";
    QTest::addRow("none") << "/d/list"
                          << "/d/list.xls";
}

void TestTableImport::exportFileName()
{
    QFETCH(QString, chosen);
    QFETCH(QString, expected);
    QCOMPARE(excelExportFileName(chosen), expected);
}

// Every field in field order under its name; ticks as True/False/empty; a formula column with
// its computed value; the cursor where it was; the progress bar back at 0.
void TestTableImport::exportWritesEveryFieldThroughGetFieldAsString()
{
    TableCore t;
    t.InitTable(false);
    t.AddNewCol("A", "A", ColumnKind::Float, false);
    t.AddNewCol("B", "نام", ColumnKind::String, false);
    // Takes a copy of the columns, extends it and hands it back through setColumns. The field F is
    // added to the data table separately, and the grid column finds it by the shared name.
    std::vector<GridColumn> cols = t.Columns();
    t.getDataTable()->AddField("F", DataFieldType::AutoInc);
    cols.push_back({"F", "F", ColumnKind::AutoInc, "[A] * 2", 100, true});
    t.setColumns(cols);

    DataTable* d = t.getDataTable();
    // The table already has its first row, so this one is edited and two are appended, making
    // three.
    d->First();
    d->Edit();
    d->FieldByName("A")->SetAsString("21");
    d->FieldByName("B")->SetAsString("علی");
    d->FieldByName("SelCol")->SetAsBoolean(true);
    d->Post();
    d->Append();
    d->FieldByName("A")->SetAsString("1.5");
    d->FieldByName("SelCol")->SetAsBoolean(false);
    d->Post();
    d->Append();
    d->FieldByName("B")->SetAsString("x");
    d->Post();
    // The middle row is chosen so that a cursor left at either end by the export would be noticed.
    d->SetRecNo(2);
    RecordingSink sink;
    t.Progress().setSink(&sink);

    const QString path = FTemp.filePath("table.xls");
    QCOMPARE(exportTableToXls(t, path).Sheets, 1);
    const Sheet back = readXlsFile(path);
    QCOMPARE(back.Headings, QStringList({"SelCol", "A", "B", "F"}));
    QCOMPARE(back.Rows.size(), std::size_t(3));
    // Text takes the row first, then the column, both from 0 and without counting the headings.
    QCOMPARE(back.Text(0, 0), QString("True"));
    QCOMPARE(back.Text(1, 0), QString("False"));
    QCOMPARE(back.Text(2, 0), QString());
    QCOMPARE(back.Text(0, 1), QString("21"));
    QCOMPARE(back.Text(0, 2), QString("علی"));
    // The computed value and not the stored auto-number: 21 * 2 = 42, and 1.5 * 2 = 3 in the next
    // row.
    QCOMPARE(back.Text(0, 3), QString("42"));
    QCOMPARE(back.Text(1, 3), QString("3"));
    QCOMPARE(d->RecNo(), 2);
    QCOMPARE(sink.Max, 3);
    QCOMPARE(sink.Positions.last(), 0);
}

// The wizard's writer: chosen fields under chosen captions, CSV with ";" by default.
void TestTableImport::exportInOtherFormats()
{
    TableCore t;
    t.InitTable(true);
    DataTable* d = t.getDataTable();
    d->First();
    d->Edit();
    // Contains the default separator, so the writer has to quote this value.
    d->FieldByName("C1")->SetAsString("یک;دو");
    d->Post();
    const QString path = FTemp.filePath("wizard.csv");
    // Fields and captions are paired by position, so the two lists must have the same length and
    // order.
    exportTableToFile(t, SheetFormat::Csv, path, {"C1"}, {"ستون"});
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The file starts with a UTF-8 byte order mark and its lines end in CR LF; the caption needs
    // no quotes.
    QCOMPARE(QString::fromUtf8(f.readAll()), QString("\uFEFFستون\r\n\"یک;دو\"\r\n"));
}

void TestTableImport::exportProgressRunsToTheWrittenFile_data()
{
    QTest::addColumn<SheetFormat>("format");
    QTest::addRow("xls") << SheetFormat::Xls;
    QTest::addRow("xlsx") << SheetFormat::Xlsx;
}

// The bar moves on through the writer's finishing step and is full only once the file is in
// place; the shared bar (counted in records) ends back at 0.
void TestTableImport::exportProgressRunsToTheWrittenFile()
{
    QFETCH(SheetFormat, format);
    TableCore t;
    t.InitTable(true);
    DataTable* d = t.getDataTable();
    // The rows are added directly while the controls are disabled, and one NotifyBulkChange
    // announces the whole batch before they are enabled again. With the first row the table has
    // 20001 records.
    d->DisableControls();
    for (int i = 0; i < 20000; ++i)
        d->FieldByName("C1")->SetStringAt(d->AppendRecordDirect(), QStringLiteral("مشتری %1").arg(i));
    d->NotifyBulkChange();
    d->EnableControls();
    RecordingSink sink;
    t.Progress().setSink(&sink);
    const QString path = FTemp.filePath(QStringLiteral("progress.") + sheetFormatName(format));
    // With no file there beforehand, finding one later means this export put it in place.
    QFile::remove(path);
    // Starts at -1 so that a first report of 0 counts as progress.
    std::int64_t last = -1, total = 0, beyondRows = 0;
    bool fullBeforeWritten = false;
    const SheetProgress progress = [&](std::int64_t done, std::int64_t all) {
        // The reported position must not fall; a step back is answered with false and not
        // recorded.
        if (done < last)
            return false;
        last = done;
        total = all;
        // Positions above the record count belong to the writer's finishing work, so the total
        // must be larger than the number of rows.
        if (done > d->RecordCount())
            ++beyondRows;   // the writer's own work after the rows were read
        if (done >= all && !QFile::exists(path))
            fullBeforeWritten = true;
        return true;
    };
    exportTableToFile(t, format, path, {"C1"}, {"نام"}, {}, progress);
    QCOMPARE(last, total);
    QVERIFY(!fullBeforeWritten);
    QVERIFY(beyondRows > 0);
    // The shared bar gets the record count as its maximum, unlike the callback's larger total.
    QCOMPARE(sink.Max, d->RecordCount());
    QCOMPARE(sink.Positions.last(), 0);
    QVERIFY(sink.Positions.size() >= 10);
    QCOMPARE(readSheetFile(format, path).Rows.size(), std::size_t(d->RecordCount()));
}

// "True"/"False" become booleans and "Null" a null value; a row with a value its field cannot
// take is left out and written to error.log in AppDir with the reason.
void TestTableImport::wizardImportMapsAndRejects()
{
    TableCore t;
    t.InitTable(true);
    t.AddNewCol("Amount", "مبلغ", ColumnKind::Float, false);
    // Five rows: "maybe" is no boolean and "abc" no number, so the third and fourth are refused.
    // The others show that 7.0 as a number, "12.5" as text and Persian digits all reach a Float
    // field.
    Sheet sheet;
    sheet.Headings = {"name", "flag", "amount"};
    sheet.Rows.push_back({QString("a"), QString("True"), QString("12.5")});
    sheet.Rows.push_back({QString("Null"), QString("False"), 7.0});
    sheet.Rows.push_back({QString("c"), QString("maybe"), QString("1")});
    sheet.Rows.push_back({QString("d"), QVariant(), QString("abc")});
    sheet.Rows.push_back({QString("e"), QString("Null"), QString("۱۲")});
    // Removes an earlier log, so the lines found below come from this import.
    QFile::remove(AppDir() + "error.log");

    // Each pair names a table field and the sheet column it is filled from, counted from 0.
    const ImportResult result = importSheetMapped(t, sheet, {{"C1", 0}, {"SelCol", 1}, {"Amount", 2}});
    QCOMPARE(result.Inserted, 3);
    QCOMPARE(result.Rejected, 2);
    QCOMPARE(result.ErrorLogPath, AppDir() + "error.log");
    // The first entry is the table's own empty row; rows "c" and "d" are missing as a whole, not
    // just their bad value.
    QCOMPARE(Column(t, "C1"), QStringList({"<null>", "a", "<null>", "e"}));
    QCOMPARE(Column(t, "SelCol"), QStringList({"<null>", "True", "False", "<null>"}));
    QCOMPARE(Column(t, "Amount"), QStringList({"<null>", "12.5", "7", "12"}));

    QFile log(result.ErrorLogPath);
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    // Row numbers in the log count the heading as row 1, so the third data row is row 4.
    QVERIFY2(text.contains("سطر 4") && text.contains("maybe"), qPrintable(text));
    // The log names the column by its title, not by the field name Amount.
    QVERIFY2(text.contains("سطر 5") && text.contains("abc") && text.contains("مبلغ"), qPrintable(text));
}

// The queue step's export of unsent rows: Mobile and SMS in an .xls file.
void TestTableImport::unsentRowsExport()
{
    const QString path = FTemp.filePath("unsent.xls");
    // Writes the rows straight to a file with no TableCore involved.
    writeXlsFile(path, {"Mobile", "SMS"}, {{"09121234567", "سلام"}, {"09351112233", "متن دوم"}});
    const Sheet back = readXlsFile(path);
    QCOMPARE(back.Headings, QStringList({"Mobile", "SMS"}));
    QCOMPARE(back.Text(1, 1), QString("متن دوم"));
}

QTEST_GUILESS_MAIN(TestTableImport)
#include "tst_tableimport.moc"
