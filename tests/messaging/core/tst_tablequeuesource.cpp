#include "messaging/core/QueueBuild.h"
#include "messaging/core/TableQueueSource.h"
#include "tables/core/TableCore.h"
#include "tests/common/TableFixture.h"

#include <QTest>

namespace {

// SelCol, C1 "Mobile" (text), C2 "Name" (text), C3 "Amount" (number), C4 "Greeting" (formula).
void Fill(TableCore& t, const QList<QStringList>& rows)
{
    t.InitTable(false);
    t.AddNewCol({}, QStringLiteral("Mobile"), ColumnKind::String, true);
    t.AddNewCol({}, QStringLiteral("Name"), ColumnKind::String, true);
    t.AddNewCol({}, QStringLiteral("Amount"), ColumnKind::Float, true);
    t.AddNewCol({}, QStringLiteral("Flag"), ColumnKind::Boolean, true);
    const QString formula = t.AddNewCol({}, QStringLiteral("Greeting"), ColumnKind::AutoInc, true);
    std::vector<GridColumn> cols = t.Columns();
    for (GridColumn& c : cols) {
        if (c.FieldName == formula)
            c.Formula = QStringLiteral("\"Hi \" & [Name]");
    }
    t.setColumns(cols);
    DataTable* d = t.getDataTable();
    putRows(*d, {QStringLiteral("C1"), QStringLiteral("C2"), QStringLiteral("C3")}, rows);
}

}   // namespace

class TestTableQueueSource final : public QObject
{
    Q_OBJECT

private slots:
    void readsTheTable()
    {
        TableCore t;
        Fill(t, {{"09121111111", "Sara", "1200"}, {" 09122222222 ", "Ali", "2.5"}, {"1234", "Reza", ""}});
        t.toggleTick(t.getDataTable()->recordId(2));
        t.getDataTable()->First();

        SMSQueue q;
        {
            TableQueueSource source(t);
            QStringList kinds;
            for (const FieldInfo& f : recipientFields(source.fields()))
                kinds << f.name + QLatin1Char('=') + f.Title + QLatin1Char('=') + f.Kind;
            QCOMPARE(kinds, (QStringList{"C1=Mobile=ftString", "C2=Name=ftString", "C3=Amount=ftFloat",
                                         "C5=Greeting=ftAutoInc"}));

            auto r = buildQueueMode0({QStringLiteral("x"), Mode0Input::Recipients::Table, {}, "C1"}, &source, q);
            QVERIFY(r.built());
            QCOMPARE(q.mobiles(), (QStringList{"09121111111", "09122222222"}));

            r = buildQueueMode0({QStringLiteral("x"), Mode0Input::Recipients::Ticked, {}, "C1"}, &source, q);
            QCOMPARE(q.mobiles(), QStringList{"09122222222"});

            // Numbers in their plain decimal form; a formula column gives what the grid shows.
            r = buildQueueMode2({"C1", false, {}, QStringLiteral("C5: C2 pays C3 (C4)"), false}, &source, q);
            QVERIFY(r.built());
            QCOMPARE(q.rows(), (QList<SMSQueueRow>{{"09121111111", "Hi Sara: Sara pays 1200 (C4)"},
                                                   {"09122222222", "Hi Ali: Ali pays 2.5 (C4)"}}));

            QVERIFY_THROWS_EXCEPTION(
                DatabaseError,
                buildQueueMode0({QStringLiteral("x"), Mode0Input::Recipients::Table, {}, "C9"}, &source, q));
        }
        // The read leaves the table on its last row.
        QCOMPARE(t.getDataTable()->RecNo(), 3);
    }
};

QTEST_GUILESS_MAIN(TestTableQueueSource)
#include "tst_tablequeuesource.moc"
