#include "tables/core/TableCore.h"
#include "tables/core/TableOps.h"
#include "tests/common/TableFixture.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <random>

#include "RefScan.h"

Q_DECLARE_METATYPE(CellSelection)

namespace {

// Walks Order(), the table's own record order, so the result does not change when a test sorts or
// filters the view.
QStringList Column(TableCore& t, const QString& field)
{
    QStringList out;
    for (RecordId id : t.getDataTable()->Order())
        out << t.getDataTable()->FieldByName(field)->StringAt(id);
    return out;
}

// One number per record: -1 for a tick never set (null), 0 for false and 1 for true.
QList<int> Ticks(TableCore& t)
{
    QList<int> out;
    for (RecordId id : t.getDataTable()->Order())
        out << t.getDataTable()->FieldByName(QStringLiteral("SelCol"))->BoolAt(id);
    return out;
}

// Position i in the list belongs to the i-th record in table order. The list must not be longer
// than the table, because the index into Order() is not checked.
void SetTicks(TableCore& t, const QList<int>& ticks)
{
    DataField* f = t.getDataTable()->FieldByName(QStringLiteral("SelCol"));
    const auto& order = t.getDataTable()->Order();
    for (int i = 0; i < ticks.size(); ++i)
        f->SetBoolAt(order[size_t(i)], ticks[i]);
}

}   // namespace

class TestTableOps final : public QObject
{
    Q_OBJECT

private slots:
    void newColumnRefillsNames()
    {
        TableCore t;
        t.InitTable(true);   // SelCol + C1
        QCOMPARE(newColumn(t), QStringLiteral("C2"));
        QCOMPARE(t.columnTitle(QStringLiteral("C2")), QStringLiteral("C2"));
        QCOMPARE(t.Columns().back().FieldName, QStringLiteral("C2"));
        QVERIFY(DelCol(t, QStringLiteral("C1"), [] { return true; }));
        QCOMPARE(newColumn(t), QStringLiteral("C1"));
    }

    void renameCollisions_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("title");
        QTest::addRow("other-title") << "نام خانوادگی"
                                     << "نام خانوادگی1";
        QTest::addRow("own-title") << "نام"
                                   << "نام1";
        QTest::addRow("case-counts") << "نام خانوادگیx"
                                     << "نام خانوادگیx";
        QTest::addRow("empty-accepted") << ""
                                        << "";
    }
    void renameCollisions()
    {
        QFETCH(QString, answer);
        QFETCH(QString, title);
        TableCore t;
        const QStringList names = fillTable(t, {QStringLiteral("نام"), QStringLiteral("نام خانوادگی")}, {});
        QString offered;
        QVERIFY(RenameCol(t, names[0], [&](const QString& def) {
            offered = def;
            return answer;
        }));
        QCOMPARE(offered, QStringLiteral("نام"));
        QCOMPARE(t.columnTitle(names[0]), title);
        QCOMPARE(t.Columns()[size_t(t.columnIndex(names[0]))].Caption, title);
        QVERIFY(!t.DataSaved());
    }

    void renameCancelledChangesNothing()
    {
        TableCore t;
        const QStringList names = fillTable(t, {QStringLiteral("نام")}, {});
        QVERIFY(!RenameCol(t, names[0], [](const QString&) { return QStringLiteral("-1"); }));
        QCOMPARE(t.columnTitle(names[0]), QStringLiteral("نام"));
        QVERIFY(t.DataSaved());
    }

    void deleteColumnAsksAndKeepsMark()
    {
        TableCore t;
        const QStringList names = fillTable(t, {QStringLiteral("a"), QStringLiteral("b")}, {{"1", "2"}});
        QVERIFY(!DelCol(t, names[0], [] { return false; }));
        QVERIFY(t.getDataTable()->FindField(names[0]));
        QVERIFY(DelCol(t, names[0], [] { return true; }));
        QVERIFY(!t.getDataTable()->FindField(names[0]));
        QCOMPARE(t.columnIndex(names[0]), -1);
        QCOMPARE(t.columnTitle(names[0]), QString());
        QVERIFY(t.DataSaved());
        QVERIFY(!DelCol(t, QString(), [] { return true; }));
    }

    void duplicatesOnMobileNumbers()
    {
        const QList<QStringList> rows = {{"0912"}, {"0912 "}, {"0913"}, {"0912"}};
        TableCore t;
        QStringList names = fillTable(t, {QStringLiteral("موبایل")}, rows);
        QCOMPARE(SelectDuplicatedRows(t, names, {}), 2);
        QCOMPARE(Ticks(t), (QList<int>{-1, 1, -1, 1}));
        QVERIFY(!t.DataSaved());
        QCOMPARE(SelectDuplicatedRows(t, names, {}), 0);   // a second run finds nothing

        TableCore d;
        names = fillTable(d, {QStringLiteral("موبایل")}, rows);
        QCOMPARE(DelDuplicatedRows(d, names, {}), 2);
        QCOMPARE(Column(d, names[0]), (QStringList{"0912", "0913"}));
        QVERIFY(!d.DataSaved());
    }

    void duplicatesUseComputedFormulaValues()
    {
        TableCore t;
        const QStringList names = fillTable(t, {QStringLiteral("A")}, {{"=1+1"}, {"2"}, {"3"}});
        // A formula column [A] & "" gives the computed text: "=1+1" counts as 2.
        const QString f = t.AddNewCol({}, QStringLiteral("F"), ColumnKind::AutoInc, true);
        DataTable* s = t.getSettingTable();
        QVERIFY(s->Locate(QStringLiteral("FieldName"), f));
        s->Edit();
        s->FieldByName(QStringLiteral("Formul"))->SetAsString(QStringLiteral("[A]"));
        s->Post();
        t.InitTable(false);   // rebuilds the grid from the schema and appends an empty row
        QCOMPARE(SelectDuplicatedRows(t, {f}, {}), 1);
        QCOMPARE(Ticks(t), (QList<int>{-1, 1, -1, -1}));
    }

    void duplicatesUnderFilterAndSelection()
    {
        TableCore t;
        const QStringList names = fillTable(t, {QStringLiteral("k"), QStringLiteral("g")},
                                            {{"x", "a"}, {"x", "b"}, {"x", "a"}, {"y", "a"}, {"y", "a"}});
        // Only rows with g = a are shown: the range is rows 1, 3, 4, 5 and repeats up to record 5.
        t.view().setFilter(names[1], {QStringLiteral("a")});
        QCOMPARE(SelectDuplicatedRows(t, {names[0]}, {}), 3);   // records 2 and 3 (x), 5 (y)
        QCOMPARE(Ticks(t), (QList<int>{-1, 1, 1, -1, 1}));
        // Deleting ticked rows removes only what the view shows.
        t.view().setFilter(names[1], {QStringLiteral("b")});
        QCOMPARE(deleteCheckedRows(t), 1);
        QCOMPARE(t.getDataTable()->RecordCount(), 4);
        t.view().clearFilters();
        QCOMPARE(Ticks(t), (QList<int>{-1, 1, -1, 1}));
    }

    void differentialOnTables()
    {
        const QStringList pool = {QString(), " ", "ali", "ALI", "Ali ", "علی", "علي", "0912", "0912 ", "=1+1", "2"};
        QRandomGenerator rng(1390);
        for (int round = 0; round < 300; ++round) {
            const int n = int(rng.bounded(2, 12));
            QList<QStringList> rows;
            for (int i = 0; i < n; ++i)
                rows << QStringList{pool[int(rng.bounded(pool.size()))], pool[int(rng.bounded(pool.size()))]};
            for (bool deleting : {false, true}) {
                TableCore t;
                const QStringList names = fillTable(t, {QStringLiteral("a"), QStringLiteral("b")}, rows);
                QList<int> ticks;
                for (int i = 0; i < n; ++i)
                    ticks << int(rng.bounded(3)) - 1;   // null, false, true
                SetTicks(t, ticks);
                if (rng.bounded(3) == 0)
                    t.view().setFilter(names[1], {rows[0][1], rows[n - 1][1]});
                if (rng.bounded(2))
                    t.view().setSort(names[1], rng.bounded(2) ? Qt::AscendingOrder : Qt::DescendingOrder);
                std::vector<int> selection;
                if (rng.bounded(2) && t.view().rowCount() >= 2) {
                    for (int r = 0; r < t.view().rowCount(); ++r)
                        if (rng.bounded(2))
                            selection.push_back(r);
                    std::shuffle(selection.begin(), selection.end(), std::mt19937(rng.generate()));
                }
                const QStringList keyFields = rng.bounded(2) ? QStringList{names[0]} : names;

                // The reference sees the values GetFieldAsString gives and the same range.
                std::vector<RefRecord> recs;
                DataTable* d = t.getDataTable();
                for (int i = 0; i < n; ++i) {
                    const RecordId id = d->recordId(i + 1);
                    QStringList vals;
                    for (const QString& f : keyFields)
                        vals << t.Formula().fieldTextAt(f, id, true);
                    recs.push_back({int(id), vals, ticks[i] == 1});
                }
                const DuplicateRange range = duplicateRange(t, selection);
                std::vector<int> rangeIds;
                for (RecordId id : range.records)
                    rangeIds.push_back(int(id));
                const std::vector<int> expected = deleting ? refDelete(recs, rangeIds, range.LastRecNo)
                                                           : refSelect(recs, rangeIds, range.LastRecNo);
                QList<int> expectedTicks = Ticks(t);
                QStringList expectedA = Column(t, names[0]);
                if (deleting) {
                    for (int id : expected) {
                        const int pos = d->RecNoOf(RecordId(id)) - 1;
                        expectedA[pos] = QStringLiteral("<gone>");
                    }
                    expectedA.removeAll(QStringLiteral("<gone>"));
                    QCOMPARE(DelDuplicatedRows(t, keyFields, selection), int(expected.size()));
                    QCOMPARE(Column(t, names[0]), expectedA);
                } else {
                    for (int id : expected)
                        expectedTicks[d->RecNoOf(RecordId(id)) - 1] = 1;
                    QCOMPARE(SelectDuplicatedRows(t, keyFields, selection), int(expected.size()));
                    QCOMPARE(Ticks(t), expectedTicks);
                }
            }
        }
    }

    void copyCells()
    {
        TableCore t;
        fillTable(t, {QStringLiteral("x"), QStringLiteral("y")}, {{"a", "b"}, {"c", "d"}});
        QCOMPARE(copyCellsText(t, {{0, 1, 1, 2}}), QStringLiteral("a\tb\rc\td"));
        QCOMPARE(copyCellsText(t, {{0, 0, 2, 2}, {1, 1, 2, 2}}), QStringLiteral("b\rd"));
        QCOMPARE(copyCellsText(t, {}), std::nullopt);
        QVERIFY(t.DataSaved());
    }

    // Cells picked one by one need not make a rectangle: copy gives each row's own cells and
    // clear empties those cells and no others (rows and columns are the grid's: 0 is the tick).
    void copyAndClearExactlyTheSelectedCells_data()
    {
        QTest::addColumn<CellSelection>("cells");
        QTest::addColumn<bool>("hideY");
        QTest::addColumn<QString>("copied");
        QTest::addColumn<QStringList>("x");
        QTest::addColumn<QStringList>("y");
        QTest::addColumn<QStringList>("z");
        QTest::addRow("ctrl-click (0,1) and (2,2)")
            << CellSelection{{0, 0, 1, 1}, {2, 2, 2, 2}} << false << "a1\rc2" << QStringList{"", "b1", "c1"}
            << QStringList{"a2", "b2", ""} << QStringList{"a3", "b3", "c3"};
        QTest::addRow("one rectangle") << CellSelection{{1, 2, 2, 3}} << false << "b2\tb3\rc2\tc3"
                                       << QStringList{"a1", "b1", "c1"} << QStringList{"a2", "", ""}
                                       << QStringList{"a3", "", ""};
        QTest::addRow("overlapping ranges, each cell once")
            << CellSelection{{0, 1, 1, 2}, {1, 2, 2, 3}} << false << "a1\ta2\rb1\tb2\tb3\rc2\tc3"
            << QStringList{"", "", "c1"} << QStringList{"", "", ""} << QStringList{"a3", "", ""};
        QTest::addRow("rows apart, same columns")
            << CellSelection{{0, 0, 1, 2}, {2, 2, 1, 2}} << false << "a1\ta2\rc1\tc2" << QStringList{"", "b1", ""}
            << QStringList{"", "b2", ""} << QStringList{"a3", "b3", "c3"};
        QTest::addRow("hidden column left alone")
            << CellSelection{{0, 0, 1, 3}} << true << "a1\ta3" << QStringList{"", "b1", "c1"}
            << QStringList{"a2", "b2", "c2"} << QStringList{"", "b3", "c3"};
        QTest::addRow("rows beyond the table: nothing")
            << CellSelection{{5, 9, 1, 3}} << false << QString() << QStringList{"a1", "b1", "c1"}
            << QStringList{"a2", "b2", "c2"} << QStringList{"a3", "b3", "c3"};
    }
    void copyAndClearExactlyTheSelectedCells()
    {
        QFETCH(CellSelection, cells);
        QFETCH(bool, hideY);
        QFETCH(QString, copied);
        TableCore t;
        const QStringList names = fillTable(t, {"x", "y", "z"},
                                            {{"a1", "a2", "a3"}, {"b1", "b2", "b3"}, {"c1", "c2", "c3"}});
        if (hideY)
            t.setColumnVisible(2, false);
        const std::optional<QString> text = copyCellsText(t, cells);
        QCOMPARE(text.value_or(QString()), copied);
        QCOMPARE(text.has_value(), !copied.isEmpty());
        clearCells(t, cells);
        QTEST(Column(t, names[0]), "x");
        QTEST(Column(t, names[1]), "y");
        QTEST(Column(t, names[2]), "z");
        QCOMPARE(t.DataSaved(), copied.isEmpty());
    }

    void copyAndCutTickedRows()
    {
        TableCore t;
        fillTable(t, {QStringLiteral("x"), QStringLiteral("y")}, {{"a", "b"}, {"c", "d"}, {"e", "f"}});
        SetTicks(t, {1, 0, 1});
        QCOMPARE(copyCheckedRowsText(t), QStringLiteral("a\tb\re\tf\r"));
        QCOMPARE(deleteCheckedRows(t), 2);
        QCOMPARE(t.getDataTable()->RecordCount(), 1);
        QCOMPARE(copyCheckedRowsText(t), QString());
    }

    void pasteAddsColumnsAndRows_data()
    {
        QTest::addColumn<int>("focusColumn");
        QTest::addColumn<int>("fieldsAfter");
        // SelCol, C1, C2 and three pasted cells.
        QTest::addRow("last-but-one-adds-one") << 1 << 4;
        QTest::addRow("last-adds-two") << 2 << 5;
    }
    void pasteAddsColumnsAndRows()
    {
        QFETCH(int, focusColumn);
        QFETCH(int, fieldsAfter);
        TableCore t;
        fillTable(t, {QStringLiteral("x"), QStringLiteral("y")}, {{"a", "b"}});
        pasteText(t, QStringLiteral("1\t2\t3"), 0, focusColumn);
        QCOMPARE(t.getDataTable()->FieldCount(), fieldsAfter);
        QCOMPARE(t.columnCount(), fieldsAfter);
        QCOMPARE(t.Columns().back().FieldName, QStringLiteral("C%1").arg(fieldsAfter - 1));
        QCOMPARE(t.getDataTable()->FieldByName(t.Columns().back().FieldName)->StringAt(t.getDataTable()->recordId(1)),
                 QStringLiteral("3"));
        QVERIFY(!t.DataSaved());
    }

    void pasteFiveLinesOnLastRow_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addRow("cr") << "1\r2\r3\r4\r5";
        QTest::addRow("lf") << "1\n2\n3\n4\n5\n";
        QTest::addRow("crlf") << "1\r\n2\r\n3\r\n4\r\n5\r\n";
    }
    void pasteFiveLinesOnLastRow()
    {
        QFETCH(QString, text);
        TableCore t;
        const QStringList names = fillTable(t, {QStringLiteral("x")}, {{"a"}, {"b"}});
        pasteText(t, text, 1, 1);
        QCOMPARE(Column(t, names[0]), (QStringList{"a", "1", "2", "3", "4", "5"}));
    }

    // "word" is no number, so that cell stays empty while "kept" beside it is still written. The
    // second line needs a second record, which the paste appends.
    void pasteSkipsCellsTheFieldCannotTake()
    {
        TableCore t;
        t.InitTable(false);
        const QString num = t.AddNewCol({}, QStringLiteral("n"), ColumnKind::Float, true);
        const QString txt = t.AddNewCol({}, QStringLiteral("t"), ColumnKind::String, true);
        pasteText(t, QStringLiteral("word\tkept\r12.5\tx"), 0, 1);
        QCOMPARE(Column(t, num), (QStringList{"", "12.5"}));
        QCOMPARE(Column(t, txt), (QStringList{"kept", "x"}));
    }

    void pasteIntoEmptyTable()
    {
        TableCore t;
        t.InitTable(false);
        // Removes the row InitTable added, so there is no record and no focused cell; -1, -1 tells
        // pasteText that. Pasting then starts at column 0, and both the rows and column C1 are
        // created by the paste.
        t.getDataTable()->EmptyTable();
        pasteText(t, QStringLiteral("p\tq\rr\ts"), -1, -1);
        // Column 0 is the tick column: "p" does not read as a tick and is skipped.
        QCOMPARE(t.getDataTable()->RecordCount(), 2);
        QCOMPARE(Column(t, QStringLiteral("C1")), (QStringList{"q", "s"}));
    }

    void cutOverSortedGrid()
    {
        TableCore t;
        const QStringList names = fillTable(t, {QStringLiteral("x"), QStringLiteral("y")},
                                            {{"3", "c"}, {"1", "a"}, {"2", "b"}});
        t.view().setSort(names[0], Qt::AscendingOrder);   // view rows: 1, 2, 3
        const CellSelection rows{{0, 0, 1, 2}, {2, 2, 1, 2}};
        QCOMPARE(copyCellsText(t, rows), QStringLiteral("1\ta\r3\tc"));
        clearCells(t, rows);
        QCOMPARE(Column(t, names[0]), (QStringList{"", "", "2"}));
        QCOMPARE(Column(t, names[1]), (QStringList{"", "", "b"}));
        QVERIFY(!t.DataSaved());
    }
};

// No widgets are used here, so the tests run with a plain QCoreApplication and need no display.
QTEST_GUILESS_MAIN(TestTableOps)
#include "tst_tableops.moc"
