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
        layout.SortField = "C1";
        layout.SortOrder = Qt::DescendingOrder;
        layout.Filters.insert("C1", {"", "a=b", "[GL]", "line\nbreak", "کاربر گرامی", "100%"});
        layout.Filters.insert("C2", {});
        const QByteArray ini = GridLayoutIni::Write(layout);
        QVERIFY(ini.startsWith("[GL]\n"));
        QCOMPARE(GridLayoutIni::Read(ini), layout);
    }

    void foreignOrDamagedIni_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("another producer") << QByteArray("[GL/cxGridTableView]\nVersion=3\n[Column1]\nWidth=64\n");
        QTest::newRow("binary") << QByteArray("\0\xff[GL\n=\n[]\n", 12);
        QTest::newRow("huge counts") << QByteArray("[GL]\nColumnCount=2000000000\nFilterCount=-5\n");
    }
    void foreignOrDamagedIni()
    {
        QFETCH(QByteArray, ini);
        const GridLayout layout = GridLayoutIni::Read(ini);
        QVERIFY(layout.Columns.empty());
        QVERIFY(layout.Filters.isEmpty());
    }

    void applyMatchesByFieldName()
    {
        TableCore table;
        table.InitTable(false);
        for (const char* title : {"A", "B", "C"})
            table.AddNewCol(QString(), QString::fromLatin1(title), ColumnKind::String, true);
        DataTable* data = table.GetDataTable();
        data->First();
        data->Edit();
        data->FieldByName("C2")->SetAsString("x");
        data->Post();

        GridLayout layout;
        // A column the table does not have, the tick column out of place, C2 hidden and wide.
        layout.Columns = {{"C3", 90, true}, {"Gone", 10, true}, {"SelCol", 5, false}, {"c2", 222, false}};
        layout.SortField = "C3";
        layout.Filters.insert("C2", {"x"});
        layout.Filters.insert("Gone", {"y"});
        ApplyGridLayout(table, layout);

        QStringList order;
        for (const GridColumn& c : table.Columns())
            order.append(c.FieldName);
        QCOMPARE(order, QStringList({"SelCol", "C3", "C2", "C1"}));   // unnamed C1 keeps its place after
        QCOMPARE(table.Columns()[0].Width, 60);                       // the tick column is fixed
        QVERIFY(table.Columns()[0].Visible);
        QCOMPARE(table.Columns()[2].Width, 222);
        QVERIFY(!table.Columns()[2].Visible);
        QCOMPARE(table.View().SortField(), QStringLiteral("C3"));
        QVERIFY(table.View().HasFilter("C2"));
        QCOMPARE(table.View().RowCount(), 1);

        const GridLayout back = GridLayoutOf(table);
        QCOMPARE(back.Columns.size(), std::size_t(4));
        QCOMPARE(back.Filters.value("C2"), QStringList{"x"});
        QCOMPARE(back.SortField, QStringLiteral("C3"));
    }
};

QTEST_GUILESS_MAIN(TestGridLayout)
#include "tst_gridlayout.moc"
