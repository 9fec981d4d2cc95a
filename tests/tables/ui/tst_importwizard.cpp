#include "foundation/AppDir.h"
#include "shell/MessageDlgFa.h"
#include "shell/Seams.h"
#include "tables/core/ImportTable.h"
#include "tables/core/TableCore.h"
#include "tables/core/TableFile.h"
#include "tables/core/XlsReader.h"
#include "tables/core/XlsWriter.h"
#include "tables/core/XlsxReader.h"
#include "tables/ui/ExportWizard.h"
#include "tables/ui/ImportWizard.h"
#include "tables/ui/untDataStep.h"
#include "tables/ui/untTable.h"
#include "tests/tables/core/SheetTestUtil.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace sheettest;

namespace {

// A picture of the dialog for a person to look at, when VELMORA_SCREENSHOT_DIR names a folder.
void Snapshot(QWidget& widget, const char* name)
{
    // Without the variable nothing is saved. The result of save() is not checked, so a missing
    // folder does not fail a test.
    const QString dir = qEnvironmentVariable("VELMORA_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        widget.grab().save(dir + QLatin1Char('/') + QLatin1String(name));
}

}   // namespace

// The members are shared by all tests: the responders write to them and the tests read them. Only
// the two logs are emptied between tests.
class TestImportWizard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void importExcelAppendsAndCancelDoesNothing();
    void importExcelDamagedShowsError();
    void importExcelSaysSheetsRead();
    void exportExcelAppendsXls();
    void exportExcelOffersXlsxAndReportsSheets();
    void importWizardPreviewMapAndInsert();
    void importWizardFindsDelimiter_data();
    void importWizardFindsDelimiter();
    void importWizardEnterDoesNotImport();
    void importWizardMapsEveryColumn();
    void exportWizardWindows1256TellsReplaced();
    void exportWizardChosenFieldsAsCsv();
    void dataStepMenusRunTheCommands();

private:
    // The folder and its files are removed when the test object is destroyed, so files written by
    // one test are still there for later ones.
    QTemporaryDir FTemp;
    // The path that the file dialog returns next; an empty one means the user cancelled. It keeps
    // its value from test to test, so a test that opens the dialog sets it first.
    QString FNextPath;
    QStringList FFilters;
    QStringList FMessages;
};

// Runs once before all tests. The application folder is also moved to the temporary one, so the
// tests do not work in the real folder.
void TestImportWizard::initTestCase()
{
    QVERIFY(FTemp.isValid());
    setAppDir(FTemp.path());
    setFileDialogResponder([this](FileDialogKind, const QString&, const QString& filter) {
        FFilters.append(filter);
        return FNextPath;
    });
    // Logs each message text and answers 1 whatever was asked.
    setMessageDlgResponder([this](const QString& text, int, int) {
        FMessages.append(text);
        return 1;
    });
}

void TestImportWizard::init()
{
    FFilters.clear();
    FMessages.clear();
}

void TestImportWizard::importExcelAppendsAndCancelDoesNothing()
{
    TframeTable frame;
    frame.InitTable(true);
    // The empty path is a cancelled dialog: the filter is logged, so the dialog was asked for, but
    // the table keeps its 2 fields.
    FNextPath.clear();
    ImportExcel(&frame, false);
    QCOMPARE(frame.getDataTable()->FieldCount(), 2);
    QCOMPARE(FFilters, QStringList({ExcelOpenFilter}));

    FNextPath = Fixture("persian.xlsx");
    ImportExcel(&frame, false);
    // The file's four columns join the two already there, and its three rows follow the blank
    // record.
    QCOMPARE(frame.getDataTable()->FieldCount(), 6);
    QCOMPARE(frame.getDataTable()->RecordCount(), 4);
    QVERIFY(FMessages.isEmpty());
}

void TestImportWizard::importExcelDamagedShowsError()
{
    const QString path = FTemp.filePath("bad.xls");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The file has the right extension but plain text inside, so the reader has to notice it from
    // the contents. One message naming the file is expected, and the table stays as it was.
    f.write("not a workbook");
    f.close();
    TframeTable frame;
    frame.InitTable(true);
    FNextPath = path;
    ImportExcel(&frame, false);
    QCOMPARE(FMessages.size(), 1);
    QVERIFY(FMessages[0].contains("bad.xls"));
    QCOMPARE(frame.getDataTable()->FieldCount(), 2);
}

// A list our export continued over several sheets comes back whole, and the user is told from
// how many sheets.
void TestImportWizard::importExcelSaysSheetsRead()
{
    SheetSource source;
    source.Headings = {"موبایل"};
    source.rowCount = 70000;
    source.ReadRow = [](std::int64_t row, std::vector<QVariant>& cells) {
        cells[0] = QString::number(9120000000 + row);
    };
    const QString path = FTemp.filePath("two sheets.xls");
    QCOMPARE(writeXlsFile(path, source).Sheets, 2);
    TframeTable frame;
    frame.InitTable(true);
    FNextPath = path;
    ImportExcel(&frame, true);
    QCOMPARE(FMessages, QStringList{QStringLiteral("70000 سطر از 2 برگه فایل اکسل خوانده شد .")});
    QCOMPARE(frame.getDataTable()->RecordCount(), 70001);
}

void TestImportWizard::exportExcelAppendsXls()
{
    TframeTable frame;
    frame.InitTable(true);
    FNextPath = FTemp.filePath("list.xlsx");
    ExportExcel(&frame);
    QCOMPARE(FFilters, QStringList({ExcelSaveFilter + ";;" + ExcelXlsxFilter}));
    QVERIFY(QFile::exists(FTemp.filePath("list.xlsx.xls")));
    QCOMPARE(readXlsFile(FTemp.filePath("list.xlsx.xls")).Headings, QStringList({"SelCol", "C1"}));
    // Done, as an import says it: the file as written and its rows.
    QCOMPARE(FMessages, QStringList{QStringLiteral("1 سطر در فایل \u2066%1\u2069 ذخیره شد .")
                                        .arg(QDir::toNativeSeparators(FTemp.filePath("list.xlsx.xls")))});
}

// A table longer than one .xls sheet is offered .xlsx first; an .xls that needed several sheets
// says so; the .xlsx holds every row on one sheet.
void TestImportWizard::exportExcelOffersXlsxAndReportsSheets()
{
    TframeTable frame;
    frame.InitTable(true);
    DataTable* d = frame.getDataTable();
    d->DisableControls();
    for (int i = 0; i < 70000; ++i)
        d->FieldByName("C1")->SetStringAt(d->AppendRecordDirect(), QString::number(9120000000LL + i));
    d->NotifyBulkChange();
    d->EnableControls();
    QString shownFirst, choice = ExcelSaveFilter;
    setFileFilterChooser([&](const QString&, const QString& first) {
        shownFirst = first;
        return choice;
    });
    FNextPath = FTemp.filePath("big");
    ExportExcel(&frame);
    QCOMPARE(shownFirst, ExcelXlsxFilter);
    QVERIFY(QFile::exists(FTemp.filePath("big.xls")));
    QCOMPARE(FMessages, QStringList({QStringLiteral("70001 سطر در فایل \u2066%1\u2069 ذخیره شد .\n")
                                         .arg(QDir::toNativeSeparators(FTemp.filePath("big.xls")))
                                     + severalSheetsNotice(SheetFormat::Xls, 2)}));

    FMessages.clear();
    choice = ExcelXlsxFilter;
    ExportExcel(&frame);
    setFileFilterChooser({});
    QCOMPARE(FMessages, QStringList{QStringLiteral("70001 سطر در فایل \u2066%1\u2069 ذخیره شد .")
                                        .arg(QDir::toNativeSeparators(FTemp.filePath("big.xlsx")))});
    const Sheet back = readXlsxFile(FTemp.filePath("big.xlsx"));
    QCOMPARE(back.Rows.size(), std::size_t(70001));
    QCOMPARE(back.Text(70000, 1), QString("9120069999"));
}

void TestImportWizard::importWizardPreviewMapAndInsert()
{
    TframeTable frame;
    frame.InitTable(false);
    // The titles, not the field names, equal two headings of the file, and the wizard matches by
    // them.
    frame.core()->AddNewCol("Name", "نام", ColumnKind::String, false);
    frame.core()->AddNewCol("Mobile", "موبایل", ColumnKind::String, false);
    ImportWizardDialog wizard(&frame);
    wizard.edtFileName->setText(Fixture("persian.ods"));
    wizard.loadPreview();
    // The heading row is not counted among the 3 preview rows.
    QCOMPARE(wizard.Preview->rowCount(), 3);
    QCOMPARE(wizard.Preview->columnCount(), 4);
    QCOMPARE(wizard.Preview->item(0, 0)->text(), QString("علی رضایی"));

    // Headings equal to titles are matched at first; the tick column stays unmapped.
    const auto mapping = wizard.chosenMapping();
    // The mapping has one entry for each table column: ticks, Name and Mobile. SourceColumn is the
    // column in the file counted from 0, or -1 for none; the file's other two columns are not
    // used.
    QCOMPARE(int(mapping.size()), 3);
    QCOMPARE(mapping[0].SourceColumn, -1);
    QCOMPARE(mapping[1].SourceColumn, 0);
    QCOMPARE(mapping[2].SourceColumn, 1);

    wizard.resize(760, 560);
    wizard.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wizard));
    Snapshot(wizard, "import-wizard.png");

    QVERIFY(wizard.runImport());
    QCOMPARE(frame.getDataTable()->RecordCount(), 4);
    QCOMPARE(FMessages.size(), 1);
    DataTable* d = frame.getDataTable();
    d->Last();
    // The number is kept as text, so its leading zero is still there after the import.
    QCOMPARE(d->FieldByName("Mobile")->AsString(), QString("09351112233"));
}

void TestImportWizard::importWizardFindsDelimiter_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("delimiter");
    QTest::addRow("comma") << QStringLiteral("نام,موبایل\nعلی,09121111111\nسارا,09122222222\n").toUtf8() << ",";
    QTest::addRow("semicolon") << QStringLiteral("نام;موبایل\nعلی;09121111111\n").toUtf8() << ";";
    QTest::addRow("tab") << QStringLiteral("نام\tموبایل\r\nعلی\t09121111111\r\n").toUtf8() << "\t";
    // Both data lines have a comma inside quotes, which belongs to the value. Only the semicolon
    // divides every line, heading included, into two columns.
    QTest::addRow("comma inside quotes") << QByteArray("name;note\n\"a, b\";x\n\"c, d\";y\n") << ";";
}

// A text file's delimiter is found from its first lines and shown, so a comma file previews as
// its columns; choosing another one by hand still works.
void TestImportWizard::importWizardFindsDelimiter()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, delimiter);
    // Each data row writes the same file name again; opening it with WriteOnly empties the old
    // contents.
    const QString path = FTemp.filePath("list.csv");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    TframeTable frame;
    frame.InitTable(true);
    ImportWizardDialog wizard(&frame);
    wizard.edtFileName->setText(path);
    wizard.loadPreview();
    QCOMPARE(wizard.cbDelimiter->currentData().toChar(), delimiter.at(0));
    QVERIFY(!wizard.lblDelimiter->text().isEmpty());
    QCOMPARE(wizard.Preview->columnCount(), 2);
    // The file contains no |, so each line becomes a single column. The check after it makes sure
    // that the new preview did not put the detected delimiter back.
    wizard.cbDelimiter->setCurrentIndex(wizard.cbDelimiter->findData(QChar(QLatin1Char('|'))));
    QCOMPARE(wizard.Preview->columnCount(), 1);
    QCOMPARE(wizard.cbDelimiter->currentData().toChar(), QChar(QLatin1Char('|')));
}

// Enter in the file box shows the preview and the mapping and moves on to the mapping; it does
// not import, also pressed again. The import is the button's.
void TestImportWizard::importWizardEnterDoesNotImport()
{
    const QString path = FTemp.filePath("enter.csv");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("C1\nیک\nدو\n").toUtf8());
    f.close();
    TframeTable frame;
    frame.InitTable(true);
    // The count before the import is kept, to show that Enter adds nothing and the button adds
    // exactly two.
    const int rows = frame.getDataTable()->RecordCount();
    ImportWizardDialog wizard(&frame);
    wizard.show();
    wizard.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&wizard));
    wizard.edtFileName->setFocus();
    QTest::keyClicks(wizard.edtFileName, path);
    QTest::keyClick(wizard.edtFileName, Qt::Key_Return);
    QVERIFY(wizard.isVisible());
    QCOMPARE(wizard.Preview->rowCount(), 2);
    QVERIFY(wizard.btnImport->isEnabled());
    // A dialog presses its default button on Enter, so the import button must not be that one,
    // even now that it is enabled.
    QVERIFY(!wizard.btnImport->isDefault());
    // Entry 0 is the tick column; entry 1 is C1, which matches the heading C1 in the file's first
    // column.
    QCOMPARE(wizard.chosenMapping()[1].SourceColumn, 0);
    // The focus may be on the mapping table itself or on a widget inside it.
    QVERIFY(wizard.Mapping->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == wizard.Mapping);
    // Presses both the main and the keypad Enter, which Qt reports as different keys.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
    QVERIFY(wizard.isVisible());
    QCOMPARE(wizard.result(), 0);
    QCOMPARE(frame.getDataTable()->RecordCount(), rows);
    QVERIFY(FMessages.isEmpty());
    QVERIFY(FFilters.isEmpty());   // nor did Enter open the file dialog
    wizard.btnImport->click();
    QCOMPARE(frame.getDataTable()->RecordCount(), rows + 2);
    QCOMPARE(wizard.result(), int(QDialog::Accepted));
}

// A table of many columns: the mapping shows every one of them without scrolling, and a file
// whose headings are the titles fills every column.
void TestImportWizard::importWizardMapsEveryColumn()
{
    TframeTable frame;
    frame.InitTable(false);
    QStringList titles;
    for (int i = 1; i <= 9; ++i) {
        titles << QStringLiteral("ستون %1").arg(i);
        frame.core()->AddNewCol(QStringLiteral("F%1").arg(i), titles.last(), ColumnKind::String, false);
    }
    const QString path = FTemp.filePath("wide.csv");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QStringList values;
    for (int i = 1; i <= 9; ++i)
        values << QStringLiteral("مقدار %1").arg(i);
    f.write((titles.join(u',') + u'\n' + values.join(u',') + u'\n').toUtf8());
    f.close();
    ImportWizardDialog wizard(&frame);
    wizard.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wizard));
    wizard.edtFileName->setText(path);
    wizard.loadPreview();
    QTest::qWait(20);
    QCOMPARE(wizard.Mapping->rowCount(), 10);   // the tick column and the nine
    const QRect last = wizard.Mapping->visualRect(wizard.Mapping->model()->index(9, 1));
    QVERIFY2(
        last.bottom() <= wizard.Mapping->viewport()->height(),
        qPrintable(
            QStringLiteral("row 10 ends at %1 of %2").arg(last.bottom()).arg(wizard.Mapping->viewport()->height())));
    QVERIFY(wizard.frameGeometry().height() <= 700);
    Snapshot(wizard, "import-wizard-wide.png");
    const auto mapping = wizard.chosenMapping();
    for (int i = 1; i <= 9; ++i)
        QCOMPARE(mapping[std::size_t(i)].SourceColumn, i - 1);
    QVERIFY(wizard.runImport());
    DataTable* d = frame.getDataTable();
    d->Last();
    for (int i = 1; i <= 9; ++i)
        QCOMPARE(frame.core()->Formula().fieldTextAt(mapping[std::size_t(i)].FieldName, d->CurrentId(), true),
                 values[i - 1]);
}

// Windows-1256 lacks the Persian yeh and digits: the export writes their nearest forms and says
// how many characters it replaced.
void TestImportWizard::exportWizardWindows1256TellsReplaced()
{
    TframeTable frame;
    frame.InitTable(true);
    DataTable* d = frame.getDataTable();
    d->First();
    d->Edit();
    d->FieldByName("C1")->SetAsString("علی ۱۲");
    d->Post();
    ExportWizardDialog wizard(&frame);
    wizard.cbFormat->setCurrentIndex(wizard.cbFormat->findData(int(SheetFormat::Csv)));
    wizard.cbEncoding->setCurrentIndex(wizard.cbEncoding->findData(int(TextEncoding::Windows1256)));
    wizard.edtFileName->setText(FTemp.filePath("cp1256.csv"));
    wizard.FieldList->item(0)->setCheckState(Qt::Unchecked);
    QVERIFY(wizard.runExport());
    QCOMPARE(FMessages.size(), 1);
    QVERIFY2(FMessages[0].startsWith(QStringLiteral("1 سطر در فایل \u2066%1\u2069 ذخیره شد .\n3 نویسه ")
                                         .arg(QDir::toNativeSeparators(FTemp.filePath("cp1256.csv")))),
             qPrintable(FMessages[0]));
    QFile f(FTemp.filePath("cp1256.csv"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(Cp1256::decode(f.readAll()), QStringLiteral("C1\r\nعلي 12\r\n"));
}

void TestImportWizard::exportWizardChosenFieldsAsCsv()
{
    TframeTable frame;
    frame.InitTable(true);
    DataTable* d = frame.getDataTable();
    d->First();
    d->Edit();
    d->FieldByName("C1")->SetAsString("سلام");
    d->Post();
    ExportWizardDialog wizard(&frame);
    wizard.cbFormat->setCurrentIndex(wizard.cbFormat->findData(int(SheetFormat::Csv)));
    QCOMPARE(wizard.cbDelimiter->currentText(), QString(";"));
    wizard.edtFileName->setText(FTemp.filePath("out.csv"));
    wizard.FieldList->item(0)->setCheckState(Qt::Unchecked);   // the tick column
    wizard.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wizard));
    Snapshot(wizard, "export-wizard.png");
    QVERIFY(wizard.runExport());
    QFile f(FTemp.filePath("out.csv"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The file starts with a byte order mark and its lines end in CR LF. The escape takes exactly
    // four hex digits, so the C1 after it is the heading.
    QCOMPARE(QString::fromUtf8(f.readAll()), QString("\uFEFFC1\r\nسلام\r\n"));
    QCOMPARE(wizard.Progress->value(), 100);
}

// "به اکسل" and "از برنامه اکسل" on the data step act on the active table.
void TestImportWizard::dataStepMenusRunTheCommands()
{
    TfrmDataStep step;
    step.NewTable(true);
    // The name has no extension; the export from the menu adds .xls, as the direct command does.
    FNextPath = FTemp.filePath("from-menu");
    step.dxBarButton18->trigger();
    QVERIFY(QFile::exists(FTemp.filePath("from-menu.xls")));
    FNextPath = Fixture("persian.xls");
    const int fields = step.ActiveTable()->getDataTable()->FieldCount();
    step.dxBarButton16->trigger();
    // The import adds the file's four columns to the active table, counted from the number of
    // fields it had just before.
    QCOMPARE(step.ActiveTable()->getDataTable()->FieldCount(), fields + 4);
}

QTEST_MAIN(TestImportWizard)
#include "tst_importwizard.moc"
