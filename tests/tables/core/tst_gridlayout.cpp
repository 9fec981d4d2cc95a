/*
 * Checks that a grid's layout (columns, sort, filters) survives being written to INI bytes and
 * read back, that bytes from elsewhere read as an empty layout, and that a layout can be laid over
 * a live table and taken from it again. The last test joins the pieces: a layout is applied,
 * gridLayoutOf collects the result, and that goes through Write and Read before being applied to
 * the same table once more.
 */
#include "tables/core/GridLayout.h"
#include "tables/core/TableCore.h"

#include <QTest>

class TestGridLayout final : public QObject
{
    Q_OBJECT

private slots:
    void iniRoundTripWithAwkwardTexts()
    {
        GridLayout layout;
        layout.Columns = {{"SelCol", 60, true}, {"C2", 0, false}, {"C1", 250, true}};
        layout.sortField = "C1";
        layout.sortOrder = Qt::DescendingOrder;
        layout.filters.insert("C1", {"", "a=b", "[GL]", "line\nbreak", "کاربر گرامی", "100%"});
        layout.filters.insert("C2", {});
        // filters lists the texts let through and hiddenValues those kept out, so the two are
        // written and read as separate sets.
        layout.hiddenValues.insert("C3", {"", "0912 000 0000", "x"});
        const QByteArray ini = GridLayoutIni::Write(layout);
        QVERIFY(ini.startsWith("[GL]\n"));
        QCOMPARE(GridLayoutIni::Read(ini), layout);
    }

    void foreignOrDamagedIni_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("another producer") << QByteArray("[GL/cxGridTableView]\nVersion=3\n[Column1]\nWidth=64\n");
        // The length is given because the data starts with a zero byte, where a plain C string
        // would end; 12 also takes in the literal's own terminator.
        QTest::newRow("binary") << QByteArray("\0\xff[GL\n=\n[]\n", 12);
        // Both counts fit a 32-bit int, so number parsing alone does not stop them; a huge or
        // negative one must still give no entries.
        QTest::newRow("huge counts") << QByteArray("[GL]\nColumnCount=2000000000\nFilterCount=-5\n");
    }
    void foreignOrDamagedIni()
    {
        QFETCH(QByteArray, ini);
        const GridLayout layout = GridLayoutIni::Read(ini);
        QVERIFY(layout.Columns.empty());
        QVERIFY(layout.filters.isEmpty());
    }

    void applyMatchesByFieldName()
    {
        TableCore table;
        table.InitTable(false);
        for (const char* title : {"A", "B", "C"})
            table.AddNewCol(QString(), QString::fromLatin1(title), ColumnKind::String, true);
        DataTable* data = table.getDataTable();
        data->First();
        data->Edit();
        data->FieldByName("C2")->SetAsString("x");
        data->Post();
        data->Append();
        data->FieldByName("C2")->SetAsString("y");
        data->Post();

        GridLayout layout;
        // A column the table does not have, the tick column out of place, C2 hidden and wide.
        // The filter comes from an older document, as the texts it lets through.
        layout.Columns = {{"C3", 90, true}, {"Gone", 10, true}, {"SelCol", 5, false}, {"c2", 222, false}};
        layout.sortField = "C3";
        layout.filters.insert("C2", {"x"});
        layout.filters.insert("Gone", {"y"});
        applyGridLayout(table, layout);

        QStringList order;
        for (const GridColumn& c : table.Columns())
            order.append(c.FieldName);
        QCOMPARE(order, QStringList({"SelCol", "C3", "C2", "C1"}));   // unnamed C1 keeps its place after
        QCOMPARE(table.Columns()[0].Width, 60);                       // the tick column is fixed
        QVERIFY(table.Columns()[0].Visible);
        QCOMPARE(table.Columns()[2].Width, 222);
        QVERIFY(!table.Columns()[2].Visible);
        QCOMPARE(table.view().sortField(), QStringLiteral("C3"));
        QVERIFY(table.view().hasFilter("C2"));
        // Of the two records only the one with x passes the filter.
        QCOMPARE(table.view().rowCount(), 1);

        // Saved again it names what the filter hides, so rows added later with new texts stay.
        const GridLayout back = gridLayoutOf(table);
        QCOMPARE(back.Columns.size(), std::size_t(4));
        QVERIFY(back.filters.isEmpty());
        QCOMPARE(back.hiddenValues.value("C2"), QStringList{"y"});
        QCOMPARE(back.sortField, QStringLiteral("C3"));
        data->Append();
        data->FieldByName("C2")->SetAsString("z");
        data->Post();
        applyGridLayout(table, GridLayoutIni::Read(GridLayoutIni::Write(back)));
        // x and z pass and y stays hidden. With the older list of allowed texts, z would be
        // filtered out and the count would be 1.
        QCOMPARE(table.view().rowCount(), 2);
    }
};

QTEST_GUILESS_MAIN(TestGridLayout)
#include "tst_gridlayout.moc"
