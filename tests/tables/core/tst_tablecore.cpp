#include "tables/core/TableCore.h"
#include "tables/core/TableOps.h"
#include "tables/core/TableTexts.h"
#include "tests/common/TableFixture.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// Keeps what a progress source reports, in order, so a test can count the repaints afterwards. Max
// starts at -1 to tell "not set" from a real maximum of 0. The sink is passed by address and has
// to outlive the operation under test.
struct RecordingSink : IProgressSink
{
    int Max = -1;
    QList<int> Positions;
    void setMax(int max) override { Max = max; }
    void setPosition(int position) override { Positions << position; }
};

QStringList ViewColumn(TableCore& t, const QString& field)
{
    // Goes through the view, so sorting and filters apply, and reads by record id without moving
    // the current record.
    QStringList out;
    for (int r = 0; r < t.view().rowCount(); ++r)
        out << t.getDataTable()->FieldByName(field)->StringAt(t.view().recordAt(r));
    return out;
}

QList<int> Ticks(TableCore& t)
{
    // Lists records in stored order, hidden ones included: 1 for ticked, 0 for unticked and -1 for
    // a cell that was not set.
    QList<int> out;
    for (RecordId id : t.getDataTable()->Order())
        out << t.getDataTable()->FieldByName("SelCol")->BoolAt(id);
    return out;
}

}   // namespace

class TestTableCore : public QObject
{
    Q_OBJECT

private slots:
    void newTableHasTickAndFirstColumn();
    void namesRefillGaps();
    void columnLimit();
    void addNewColNaming_data();
    void addNewColNaming();
    void initTableOnLoadedSchema();
    void changedMarkAndCaption();
    void ticksOnlyTouchShownRows();
    void invertTicksNullAndRestoresRecord();
    void toggleTickMarksChanged();
    void tickColumnStaysFirst();
    void searchFindsAcrossFieldsLatinCaseOnly_data();
    void searchFindsAcrossFieldsLatinCaseOnly();
    void searchTakesArabicAndPersianFormsAsOne_data();
    void searchTakesArabicAndPersianFormsAsOne();
    void searchEdgesExamineOnlyEndRecord();
    void failedSearchRestoresRecord();
    void searchUsesStoredTextOfFormulaColumns();
    void sortAndFilterGiveViewRows();
    void filterHidesOnlyWhatWasUnticked();
    void numberFilterListsValuesAsTheGridShows();
    void numbersAsTheGridShowsThem_data();
    void numbersAsTheGridShowsThem();
    void formulaSortReportsProgress();
    void viewFollowsInsertAndDelete();
    void progressRepaintsOnlyOnPercentChange();
    void titlesMadeUnique();
};

void TestTableCore::newTableHasTickAndFirstColumn()
{
    TableCore t;
    // The spy is connected before InitTable, so the count of 0 at the end proves that setting up a
    // table announces no caption.
    QSignalSpy caption(&t, &TableCore::captionChanged);
    t.InitTable(true);
    QCOMPARE(t.getDataTable()->FieldNames(), QStringList({"SelCol", "C1"}));
    QCOMPARE(t.columnCount(), 2);
    QCOMPARE(t.Columns()[0].Caption, TxtTickTitle);
    QCOMPARE(t.Columns()[0].Width, 60);
    QCOMPARE(t.Columns()[1].Caption, QString("C1"));
    QCOMPARE(t.columnKind("SelCol"), ColumnKind::Boolean);
    QCOMPARE(t.getDataTable()->RecordCount(), 1);
    // The settings table has one record per column, the tick column included.
    QCOMPARE(t.getSettingTable()->RecordCount(), 2);
    QVERIFY(t.DataSaved());
    QCOMPARE(caption.count(), 0);
}

void TestTableCore::namesRefillGaps()
{
    TableCore t;
    t.InitTable(false);
    QCOMPARE(t.AddNewCol({}, {}, ColumnKind::String, true), QString("C1"));
    QCOMPARE(t.AddNewCol({}, {}, ColumnKind::String, true), QString("C2"));
    QCOMPARE(t.AddNewCol({}, {}, ColumnKind::String, true), QString("C3"));
    QVERIFY(t.removeColumn("C2"));
    // Four columns less the removed one: the settings record has to go together with the field.
    QCOMPARE(t.getSettingTable()->RecordCount(), 3);
    QCOMPARE(t.AddNewCol({}, {}, ColumnKind::String, true), QString("C2"));
    QCOMPARE(t.Columns().back().FieldName, QString("C2"));   // new columns go to the right end
    // Case does not make a name free.
    t.getDataTable()->AddField("c4", DataFieldType::String);
    // The field "c4" was added to the data table alone, without a column or a settings record, and
    // still blocks C4.
    QCOMPARE(t.AddNewCol({}, {}, ColumnKind::String, true), QString("C5"));
}

// A table holds MaxTableColumns columns (the tick column among them); one more is refused with a
// message, and a paste that would need more is refused before it changes anything.
void TestTableCore::columnLimit()
{
    // The tick column takes one of the places, so the loop starts at 1 and the last name is one
    // below the limit.
    TableCore t;
    t.InitTable(false);
    for (int i = 1; i < MaxTableColumns; ++i)
        t.AddNewCol({}, {}, ColumnKind::String, true);
    QCOMPARE(t.getDataTable()->FieldCount(), MaxTableColumns);
    QCOMPARE(t.Columns().back().FieldName, QStringLiteral("C%1").arg(MaxTableColumns - 1));
    try {
        t.AddNewCol({}, {}, ColumnKind::String, true);
        QFAIL("a column beyond the limit was added");
    } catch (const TableLimitError& e) {
        QVERIFY(e.text().contains(QString::number(MaxTableColumns)));
    }
    // The refused call must not leave a field behind.
    QCOMPARE(t.getDataTable()->FieldCount(), MaxTableColumns);
    // A name freed by a removal is found again.
    QVERIFY(t.removeColumn(QStringLiteral("C7")));
    QCOMPARE(t.AddNewCol({}, {}, ColumnKind::String, true), QStringLiteral("C7"));

    // A line of MaxTableColumns tabs splits into one cell more than that, so it cannot fit
    // whatever columns are already there.
    TableCore narrow;
    narrow.InitTable(true);
    const int before = narrow.getDataTable()->FieldCount();
    QVERIFY_THROWS_EXCEPTION(TableLimitError, pasteText(narrow, QString(MaxTableColumns, QLatin1Char('\t')), 0, 1));
    QCOMPARE(narrow.getDataTable()->FieldCount(), before);
}

void TestTableCore::addNewColNaming_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("canChange");
    QTest::addColumn<QString>("gotName");
    QTest::addColumn<QString>("gotTitle");
    QTest::addRow("numbered") << "Phone"
                              << "" << true << "Phone1"
                              << "Phone1";
    QTest::addRow("kept") << "Phone"
                          << "" << false << "Phone"
                          << "Phone";
    QTest::addRow("titled") << ""
                            << "نام" << true << "C1"
                            << "نام";
}

void TestTableCore::addNewColNaming()
{
    QFETCH(QString, name);
    QFETCH(QString, title);
    QFETCH(bool, canChange);
    QFETCH(QString, gotName);
    QFETCH(QString, gotTitle);
    TableCore t;
    t.InitTable(false);
    QCOMPARE(t.AddNewCol(name, title, ColumnKind::String, canChange), gotName);
    QCOMPARE(t.columnTitle(gotName), gotTitle);
    // A text column gets a size of 1000 when none is given.
    QCOMPARE(t.getDataTable()->FieldByName(gotName)->Size(), 1000);
    // Adding a column must not leave the table in edit mode.
    QVERIFY(t.getDataTable()->Editing() == false);
}

void TestTableCore::initTableOnLoadedSchema()
{
    // A loaded document: schema without the tick column, a date and a formula column.
    TableCore t;
    // Both inner tables can be filled before InitTable, which is the order this test relies on:
    // fields, settings and data first, then the call that builds the columns from them.
    DataTable* d = t.getDataTable();
    DataTable* s = t.getSettingTable();
    d->AddField("C1", DataFieldType::String, 1000);
    d->AddField("C2", DataFieldType::String, 10);
    d->AddField("C3", DataFieldType::AutoInc);
    // Writes the settings record of one column. The kind is stored as text and the formula in a
    // field of its own.
    auto addSetting = [&](const char* n, const char* title, const char* kind, const char* formul) {
        s->Append();
        s->FieldByName("FieldName")->SetAsString(n);
        s->FieldByName("FieldTitle")->SetAsString(title);
        s->FieldByName("FieldType")->SetAsString(kind);
        s->FieldByName("Formul")->SetAsString(formul);
        s->Post();
    };
    addSetting("C1", "Name", "ftString", "");
    addSetting("C2", "Date", "ftDate", "");
    // The formula names the other column by its title, Name, and not by its field name C1.
    addSetting("C3", "Calc", "ftAutoInc", "[Name] & \"!\"");
    d->Append();
    d->FieldByName("C1")->SetAsString("x");
    d->Post();
    // Connected before the call, since the request is made during InitTable.
    QSignalSpy refresh(&t, &TableCore::formulaRefreshRequested);
    t.InitTable(true);
    QVERIFY(refresh.count() >= 1);
    QCOMPARE(d->FieldNames(), QStringList({"SelCol", "C1", "C2", "C3"}));   // no extra C4: more than one field
    QCOMPARE(t.Columns()[0].FieldName, QString("SelCol"));
    QCOMPARE(t.Columns()[2].Kind, ColumnKind::Date);
    QCOMPARE(t.Columns()[3].Formula, QString("[Name] & \"!\""));
    QCOMPARE(d->RecordCount(), 2);   // a loaded table gains one empty row
    QVERIFY(t.DataSaved());
    // Record 1 holds "x" in C1, so the formula must give "x!" there; the added empty row comes
    // after it.
    d->First();
    QCOMPARE(t.GetFieldAsString("C3", true), QString("x!"));

    // An unknown kind is damaged input.
    s->Append();
    s->FieldByName("FieldName")->SetAsString("C9");
    s->FieldByName("FieldType")->SetAsString("ftBlob");
    s->Post();
    // InitTable is called again on the same table, so the settings are read anew and the bad
    // record is met.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, t.InitTable(true));
}

void TestTableCore::changedMarkAndCaption()
{
    TableCore t;
    t.InitTable(true);
    // Connected after InitTable, so just the edit below is counted.
    QSignalSpy caption(&t, &TableCore::captionChanged);
    DataTable* d = t.getDataTable();
    d->Edit();
    d->FieldByName("C1")->SetAsString("x");
    d->Post();
    QVERIFY(!t.DataSaved());
    QCOMPARE(caption.count(), 1);
    QCOMPARE(caption.first().first().toString(), TxtNewTableChanged);

    // The mark is cleared first, so that the Delete below has to set it again.
    t.setDataSaved(true);
    t.SetFileName("/tmp/some where/list.VDC");
    d->Delete();
    QVERIFY(!t.DataSaved());
    // The caption shows the file name without its folder, after a star for unsaved changes.
    QCOMPARE(caption.last().first().toString(), QString("* list.VDC"));
}

void TestTableCore::ticksOnlyTouchShownRows()
{
    TableCore t;
    fillTable(t, {"Name"}, {{"a"}, {"b"}, {"a"}, {"c"}});
    t.view().setFilter("C1", {"a"});
    QCOMPARE(t.view().rowCount(), 2);
    t.CheckTicks();
    QVERIFY(!t.DataSaved());
    t.view().clearFilters();
    QCOMPARE(Ticks(t), QList<int>({1, -1, 1, -1}));
    t.view().setFilter("C1", {"a", "b"});
    t.UnCheckTicks();
    QCOMPARE(Ticks(t), QList<int>({0, 0, 0, -1}));
    QCOMPARE(t.view().rowCount(), 3);   // the filter still hides the row it hid
    DataTable* d = t.getDataTable();
    d->DisableControls();
    const RecordId added = d->AppendRecordDirect();
    d->NotifyBulkChange();
    d->EnableControls();
    QCOMPARE(t.view().rowCount(), 4);   // a record made meanwhile joins at the end
    QCOMPARE(t.view().recordAt(3), added);
}

void TestTableCore::invertTicksNullAndRestoresRecord()
{
    TableCore t;
    fillTable(t, {"Name"}, {{"a"}, {"b"}, {"c"}});
    DataTable* d = t.getDataTable();
    d->SetRecNo(2);
    d->Edit();
    d->FieldByName("SelCol")->SetAsBoolean(true);
    d->Post();
    d->SetRecNo(3);
    t.InvertTicks();
    QCOMPARE(Ticks(t), QList<int>({1, 0, 1}));   // null counts as not ticked
    QCOMPARE(d->RecNo(), 3);
    QCOMPARE(t.tickedCount(), 2);
}

void TestTableCore::toggleTickMarksChanged()
{
    TableCore t;
    fillTable(t, {"Name"}, {{"a"}, {"b"}});
    const RecordId second = t.getDataTable()->recordId(2);
    t.toggleTick(second);
    QVERIFY(t.isTicked(second));
    QVERIFY(!t.DataSaved());
    t.toggleTick(second);
    QVERIFY(!t.isTicked(second));
}

void TestTableCore::tickColumnStaysFirst()
{
    TableCore t;
    fillTable(t, {"A", "B", "C"}, {});
    t.moveColumn(3, 0);
    QStringList order;
    for (const GridColumn& c : t.Columns())
        order << c.Caption;
    QCOMPARE(order, QStringList({TxtTickTitle, "C", "A", "B"}));
    t.moveColumn(0, 2);   // the tick column itself never moves
    QCOMPARE(t.Columns()[0].FieldName, QString("SelCol"));
    t.setColumnVisible(0, false);
    QVERIFY(t.Columns()[0].Visible);
}

void TestTableCore::searchFindsAcrossFieldsLatinCaseOnly_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("recNo");
    QTest::addColumn<int>("field");
    // The record number counts from 1, with 0 meaning no hit. The field index counts the tick
    // column as 0, so 1 is Mobile and 2 is Name. "ali" has to stop at "ALI" in record 2 before it
    // gets to "Ali" in record 3.
    QTest::addRow("latin-any-case") << "ali" << 2 << 2;
    QTest::addRow("second-field") << "0912" << 3 << 1;
    QTest::addRow("persian-exact") << "علی" << 4 << 1;
    // The table contains "É", but case is ignored for Latin letters without accents only, so "é"
    // is not found.
    QTest::addRow("non-latin-case-kept") << "é" << 0 << 0;
    QTest::addRow("empty-matches-nothing") << "" << 0 << 0;
}

void TestTableCore::searchFindsAcrossFieldsLatinCaseOnly()
{
    QFETCH(QString, text);
    QFETCH(int, recNo);
    QFETCH(int, field);
    TableCore t;
    fillTable(t, {"Mobile", "Name"}, {{"1", "x"}, {"2", "ALI"}, {"09121", "Ali"}, {"علی", "É"}});
    t.getDataTable()->First();
    int found = -1;
    const bool hit = t.SearchText(text, SDown, &found);
    QCOMPARE(hit, recNo > 0);
    if (hit) {
        QCOMPARE(t.getDataTable()->RecNo(), recNo);
        QCOMPARE(found, field);
    } else {
        QCOMPARE(t.getDataTable()->RecNo(), 1);
    }
}

// ی/ي/ى, ک/ك and Persian, Arabic-Indic and ASCII digits: one letter with Equivalent, in the
// grid's search (number columns included) and in a column filter's list; different letters when
// matched exactly.
void TestTableCore::searchTakesArabicAndPersianFormsAsOne_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("exactRecNo");
    QTest::addColumn<int>("equivalentRecNo");
    QTest::addColumn<QStringList>("listed");   // the filter list's hits with Equivalent
    QTest::addRow("persian-ye-finds-arabic") << "علی" << 0 << 2 << QStringList{"علي"};
    QTest::addRow("same-form-either-way") << "علي" << 2 << 2 << QStringList{"علي"};
    QTest::addRow("alef-maksura-finds-persian-ye") << "فى" << 0 << 3 << QStringList{"مصطفی"};
    QTest::addRow("kaf-both-ways") << "كاظم" << 0 << 4 << QStringList{"کاظم"};
    QTest::addRow("persian-digits-find-ascii") << "۰۹۱۲" << 0 << 5 << QStringList{"09121234567"};
    QTest::addRow("arabic-digits-find-persian") << "٧٨٩" << 0 << 6 << QStringList{"۷۸۹"};
    QTest::addRow("persian-digits-find-a-number") << "۴۲.۵" << 0 << 7 << QStringList{};
    QTest::addRow("other-letters-differ") << "علا" << 0 << 0 << QStringList{};
}

void TestTableCore::searchTakesArabicAndPersianFormsAsOne()
{
    QFETCH(QString, text);
    QFETCH(int, exactRecNo);
    QFETCH(int, equivalentRecNo);
    QFETCH(QStringList, listed);
    TableCore t;
    fillTable(t, {"Name"}, {{"x"}, {"علي"}, {"مصطفی"}, {"کاظم"}, {"09121234567"}, {"۷۸۹"}, {""}});
    const QString price = t.AddNewCol({}, "Price", ColumnKind::Float, false);
    DataTable* d = t.getDataTable();
    d->SetRecNo(7);
    d->Edit();
    d->FieldByName(price)->SetAsString("42.5");
    d->Post();
    for (const auto& [match, recNo] :
         {std::pair{LetterMatch::Exact, exactRecNo}, std::pair{LetterMatch::Equivalent, equivalentRecNo}}) {
        d->First();
        QCOMPARE(t.SearchText(text, SDown, nullptr, match), recNo > 0);
        QCOMPARE(d->RecNo(), recNo > 0 ? recNo : 1);
    }
    const ViewOrder::ValueList values = t.view().filterValues(d->Field(1)->FieldName());
    QStringList hits;
    for (int i : values.matching(text, nullptr, LetterMatch::Equivalent))
        hits << values.key(i);
    QCOMPARE(hits, listed);
    QStringList exactHits;
    for (int i : values.matching(text))
        exactHits << values.key(i);
    QCOMPARE(exactHits, exactRecNo > 0 ? listed : QStringList{});
}

void TestTableCore::searchEdgesExamineOnlyEndRecord()
{
    TableCore t;
    fillTable(t, {"Name"}, {{"x"}, {"y"}, {"x"}});
    DataTable* d = t.getDataTable();
    d->Last();
    QVERIFY(t.SearchText("x", SDown));   // from the last record: the last record itself
    QCOMPARE(d->RecNo(), 3);
    d->First();
    QVERIFY(t.SearchText("x", SUp));
    QCOMPARE(d->RecNo(), 1);
    d->SetRecNo(2);
    QVERIFY(t.SearchText("x", SUp));
    QCOMPARE(d->RecNo(), 1);
    d->SetRecNo(3);
    QVERIFY(!t.SearchText("y", SDown));   // no wrap-around
    QCOMPARE(d->RecNo(), 3);
}

void TestTableCore::failedSearchRestoresRecord()
{
    TableCore t;
    fillTable(t, {"Name"}, {{"a"}, {"b"}, {"c"}});
    DataTable* d = t.getDataTable();
    d->SetRecNo(2);
    d->Edit();
    d->FieldByName("C1")->SetAsString("pending");
    QVERIFY(!t.SearchText("zzz", SDown));
    QCOMPARE(d->RecNo(), 2);
    QVERIFY(!d->Editing());   // the pending edit was posted
    QCOMPARE(d->FieldByName("C1")->AsString(), QString("pending"));
}

void TestTableCore::searchUsesStoredTextOfFormulaColumns()
{
    TableCore t;
    fillTable(t, {"Name"}, {{"a"}, {"b"}});
    t.getDataTable()->AddField("F", DataFieldType::AutoInc);
    std::vector<GridColumn> cols = t.Columns();
    cols.push_back({"F", "Calc", ColumnKind::AutoInc, "\"zzz\"", 100, true});
    t.setColumns(cols);
    t.getDataTable()->First();
    QVERIFY(!t.SearchText("zzz", SDown));
    QVERIFY(t.SearchText("2", SDown));   // the stored auto-number
}

void TestTableCore::sortAndFilterGiveViewRows()
{
    TableCore t;
    fillTable(t, {"Name", "N"},
              {{"گل", "10"}, {"کاج", "9"}, {"بید", "100"}, {"apple", "2"}, {"Banana", "1"}, {"پسته", "3"}});
    t.view().setSort("C1", Qt::AscendingOrder);
    QCOMPARE(ViewColumn(t, "C1"), QStringList({"apple", "Banana", "بید", "پسته", "کاج", "گل"}));
    t.view().setSort("C1", Qt::DescendingOrder);
    QCOMPARE(ViewColumn(t, "C1").first(), QString("گل"));
    t.view().setFilter("C2", {"10", "9", "1"});
    QCOMPARE(ViewColumn(t, "C1"), QStringList({"گل", "کاج", "Banana"}));
    QCOMPARE(t.view().rowOf(t.getDataTable()->recordId(5)), 2);
    QCOMPARE(t.view().rowOf(t.getDataTable()->recordId(3)), -1);
    QCOMPARE(t.view().distinctValues("C2"), QStringList({"1", "10", "100", "2", "3", "9"}));
    QCOMPARE(t.view().distinctValues("C1").size(), 3);
    t.view().clearFilters();
    t.view().clearSort();
    QCOMPARE(ViewColumn(t, "C1").first(), QString("گل"));
}

void TestTableCore::viewFollowsInsertAndDelete()
{
    TableCore t;
    fillTable(t, {"Name"}, {{"b"}, {"a"}, {"c"}});
    t.view().setSort("C1", Qt::AscendingOrder);
    DataTable* d = t.getDataTable();
    d->Append();
    d->FieldByName("C1")->SetAsString("0");
    d->Post();
    QCOMPARE(ViewColumn(t, "C1"), QStringList({"a", "b", "c", "0"}));   // kept in place until sorted again
    d->SetRecNo(1);
    d->Delete();
    QCOMPARE(ViewColumn(t, "C1"), QStringList({"a", "c", "0"}));
    t.view().refresh();
    QCOMPARE(ViewColumn(t, "C1"), QStringList({"0", "a", "c"}));
}

void TestTableCore::progressRepaintsOnlyOnPercentChange()
{
    TableCore t;
    fillTable(t, {"Name"}, {});
    DataTable* d = t.getDataTable();
    for (int i = 0; i < 999; ++i)
        d->AppendRecordDirect();
    RecordingSink sink;
    t.Progress().setSink(&sink);
    t.CheckTicks();
    QCOMPARE(sink.Max, 999);
    QCOMPARE(sink.Positions.size(), 101 + 1);   // 0..100 percent, then back to 0
    QCOMPARE(sink.Positions.last(), 0);
    QCOMPARE(t.tickedCount(), 1000);
}

void TestTableCore::titlesMadeUnique()
{
    TableCore t;
    fillTable(t, {"نام", "نام خانوادگی"}, {});
    QCOMPARE(t.uniqueTitle("نام خانوادگی"), QString("نام خانوادگی1"));
    QCOMPARE(t.uniqueTitle("نام"), QString("نام1"));
    QCOMPARE(t.uniqueTitle("نام2"), QString("نام2"));
    t.setColumnTitle("C1", "Phone");
    QCOMPARE(t.columnTitle("C1"), QString("Phone"));
    QCOMPARE(t.Columns()[1].Caption, QString("Phone"));
}

// A list of about a million mobiles, shortened: 150,000 distinct texts and one hidden leave
// every other row, also rows added afterwards with texts the filter never saw.
void TestTableCore::filterHidesOnlyWhatWasUnticked()
{
    TableCore t;
    fillTable(t, {"Mobile"}, {});
    DataTable* d = t.getDataTable();
    DataField* mobile = d->FieldByName("C1");
    d->DisableControls();
    for (int i = 0; i < 150000; ++i)
        mobile->SetStringAt(d->AppendRecordDirect(), QStringLiteral("0912%1").arg(i, 7, 10, QLatin1Char('0')));
    d->NotifyBulkChange();
    d->EnableControls();
    const int all = d->RecordCount();   // with the new table's empty first row

    const ViewOrder::ValueList values = t.view().filterValues("C1");
    QCOMPARE(values.size(), 150001);
    QCOMPARE(values.key(0), QString());   // the empty cell
    QCOMPARE(values.key(values.size() - 1), QString("09120149999"));
    t.view().setHiddenValues("C1", {"09120077777"});
    QCOMPARE(t.view().rowCount(), all - 1);
    QCOMPARE(t.view().filterValues("C1").size(), 150001);   // its own filter lists every value

    d->Append();
    mobile->SetAsString("09351234567");
    d->Post();
    t.view().refresh();
    QCOMPARE(t.view().rowCount(), all);
    // Ticking all keeps to the rows shown.
    t.CheckTicks();
    QCOMPARE(t.tickedCount(), all);

    // Hiding every listed value leaves none of them; the filter goes with an empty set.
    t.view().setHiddenValues("C1", [&] {
        const QStringList keys = values.keys();
        return QSet<QString>(keys.cbegin(), keys.cend());
    }());
    QCOMPARE(t.view().rowCount(), 1);
    t.view().setHiddenValues("C1", {});
    QVERIFY(!t.view().isFiltered());
    QCOMPARE(t.view().rowCount(), all + 1);
}

void TestTableCore::numberFilterListsValuesAsTheGridShows()
{
    TableCore t;
    t.InitTable(false);
    const QString n = t.AddNewCol({}, {}, ColumnKind::Float, true);
    const QString c = t.AddNewCol({}, {}, ColumnKind::Currency, true);
    DataTable* d = t.getDataTable();
    const QList<QPair<QString, QString>> rows = {
        {"1234567", "1234.6"}, {"9", ""}, {"", "5"}, {"1234567", "1234.6"}, {"-2.5", "5"}};
    d->First();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (i == 0)
            d->Edit();
        else
            d->Append();
        d->FieldByName(n)->SetAsString(rows[i].first);
        d->FieldByName(c)->SetAsString(rows[i].second);
        d->Post();
    }
    // By value, the empty cell first; the keys are what the filter compares.
    ViewOrder::ValueList values = t.view().filterValues(n);
    QCOMPARE(values.keys(), QStringList({"", "-2.5", "9", "1234567"}));
    QCOMPARE(values.shownTexts(), QStringList({"", "-2.5", "9", "1,234,567"}));
    values = t.view().filterValues(c);
    QCOMPARE(values.shownTexts(), QStringList({"", "5", "1,235"}));
    t.view().setHiddenValues(n, {"1234567"});
    QCOMPARE(t.view().rowCount(), 3);
}

void TestTableCore::numbersAsTheGridShowsThem_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("currency");
    QTest::addColumn<QString>("text");
    QTest::addRow("zero") << 0.0 << false << "0";
    QTest::addRow("millions") << 1234567.0 << false << "1,234,567";
    QTest::addRow("negative") << -1234.0 << false << "-1,234";
    QTest::addRow("fraction") << 1234.5 << false << "1,234.5";
    // At most six decimals are shown, and the last one is rounded: 0.1234567 gives 0.123457.
    QTest::addRow("six decimals") << 0.1234567 << false << "0.123457";
    QTest::addRow("mobile") << 9121234567.0 << false << "9,121,234,567";
    // A half goes up. Rounding to the even neighbour would give 1,234.
    QTest::addRow("amount rounds") << 1234.5 << true << "1,235";
    // A large number is written out in full, without an exponent.
    QTest::addRow("large") << 1e15 << false << "1,000,000,000,000,000";
}

void TestTableCore::numbersAsTheGridShowsThem()
{
    QFETCH(double, value);
    QFETCH(bool, currency);
    QFETCH(QString, text);
    QCOMPARE(gridNumberText(value, currency), text);
}

// Sorting by a formula column computes every row first: that shows on the bar (and lets the
// window answer), then the bar goes back to 0.
void TestTableCore::formulaSortReportsProgress()
{
    TableCore t;
    fillTable(t, {"Name"}, {});
    DataTable* d = t.getDataTable();
    d->First();
    d->Delete();   // the new table's empty row
    d->DisableControls();
    for (int i = 0; i < 30000; ++i)
        d->FieldByName("C1")->SetStringAt(d->AppendRecordDirect(), QString::number(i % 977));
    d->NotifyBulkChange();
    d->EnableControls();
    t.getDataTable()->AddField("F", DataFieldType::AutoInc);
    std::vector<GridColumn> cols = t.Columns();
    cols.push_back({"F", "F", ColumnKind::AutoInc, "[Name] & \"x\"", 100, true});
    t.setColumns(cols);
    struct Sink : RecordingSink
    {
        int Alive = 0;
        void keepAlive() override { ++Alive; }
    } sink;
    t.Progress().setSink(&sink);
    t.view().setSort("F", Qt::DescendingOrder);
    QVERIFY(sink.Positions.size() > 50);
    QCOMPARE(sink.Positions.last(), 0);
    QVERIFY(sink.Alive > 0);
    QVERIFY(std::is_sorted(sink.Positions.cbegin(), sink.Positions.cend() - 1));
    const int f = t.columnIndex("F");
    for (int r = 1; r < t.view().rowCount(); ++r)
        QVERIFY(
            ViewOrder::compareText(t.displayText(f, t.view().recordAt(r - 1)), t.displayText(f, t.view().recordAt(r)))
            >= 0);
    QCOMPARE(t.displayText(f, t.view().recordAt(0)), QString("9x"));
}

// The model needs no GUI application. The moc file follows because the Q_OBJECT class is declared
// in this source file.
QTEST_GUILESS_MAIN(TestTableCore)
#include "tst_tablecore.moc"
