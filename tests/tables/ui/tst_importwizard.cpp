#include "tests/tables/core/SheetTestUtil.h"
#include "foundation/AppDir.h"
#include "shell/MessageDlgFa.h"
#include "shell/Seams.h"
#include "tables/core/ImportTable.h"
#include "tables/core/TableCore.h"
#include "tables/core/XlsReader.h"
#include "tables/core/XlsWriter.h"
#include "tables/ui/ExportWizard.h"
#include "tables/ui/ImportWizard.h"
#include "tables/ui/untDataStep.h"
#include "tables/ui/untTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace sheettest;

namespace {

// A picture of the dialog for a person to look at, when VELMORA_SCREENSHOT_DIR names a folder.
void Snapshot(QWidget& widget, const char* name)
{
    const QString dir = qEnvironmentVariable("VELMORA_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        widget.grab().save(dir + QLatin1Char('/') + QLatin1String(name));
}

} // namespace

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
    void importWizardPreviewMapAndInsert();
    void exportWizardChosenFieldsAsCsv();
    void dataStepMenusRunTheCommands();

private:
    QTemporaryDir FTemp;
    QString FNextPath;
    QStringList FFilters;
    QStringList FMessages;
};

void TestImportWizard::initTestCase()
{
    QVERIFY(FTemp.isValid());
    setAppDir(FTemp.path());
    setFileDialogResponder([this](FileDialogKind, const QString&, const QString& filter) {
        FFilters.append(filter);
        return FNextPath;
    });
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
    FNextPath.clear();
    ImportExcel(&frame, false);
    QCOMPARE(frame.getDataTable()->FieldCount(), 2);
    QCOMPARE(FFilters, QStringList({ExcelOpenFilter}));

    FNextPath = Fixture("persian.xlsx");
    ImportExcel(&frame, false);
    QCOMPARE(frame.getDataTable()->FieldCount(), 6);
    QCOMPARE(frame.getDataTable()->RecordCount(), 4);
    QVERIFY(FMessages.isEmpty());
}

void TestImportWizard::importExcelDamagedShowsError()
{
    const QString path = FTemp.filePath("bad.xls");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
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
    source.ReadRow = [](std::int64_t row, std::vector<QVariant>& cells) { cells[0] = QString::number(9120000000 + row); };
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
    QCOMPARE(FFilters, QStringList({ExcelSaveFilter}));
    QVERIFY(QFile::exists(FTemp.filePath("list.xlsx.xls")));
    QCOMPARE(readXlsFile(FTemp.filePath("list.xlsx.xls")).Headings, QStringList({"SelCol", "C1"}));
}

void TestImportWizard::importWizardPreviewMapAndInsert()
{
    TframeTable frame;
    frame.InitTable(false);
    frame.core()->AddNewCol("Name", "نام", ColumnKind::String, false);
    frame.core()->AddNewCol("Mobile", "موبایل", ColumnKind::String, false);
    ImportWizardDialog wizard(&frame);
    wizard.edtFileName->setText(Fixture("persian.ods"));
    wizard.loadPreview();
    QCOMPARE(wizard.Preview->rowCount(), 3);
    QCOMPARE(wizard.Preview->columnCount(), 4);
    QCOMPARE(wizard.Preview->item(0, 0)->text(), QString("علی رضایی"));

    // Headings equal to titles are matched at first; the tick column stays unmapped.
    const auto mapping = wizard.chosenMapping();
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
    QCOMPARE(d->FieldByName("Mobile")->AsString(), QString("09351112233"));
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
    QCOMPARE(QString::fromUtf8(f.readAll()), QString("\uFEFFC1\r\nسلام\r\n"));
    QCOMPARE(wizard.Progress->value(), 100);
}

// "به اکسل" and "از برنامه اکسل" on the data step act on the active table.
void TestImportWizard::dataStepMenusRunTheCommands()
{
    TfrmDataStep step;
    step.NewTable(true);
    FNextPath = FTemp.filePath("from-menu");
    step.dxBarButton18->trigger();
    QVERIFY(QFile::exists(FTemp.filePath("from-menu.xls")));
    FNextPath = Fixture("persian.xls");
    const int fields = step.ActiveTable()->getDataTable()->FieldCount();
    step.dxBarButton16->trigger();
    QCOMPARE(step.ActiveTable()->getDataTable()->FieldCount(), fields + 4);
}

QTEST_MAIN(TestImportWizard)
#include "tst_importwizard.moc"
