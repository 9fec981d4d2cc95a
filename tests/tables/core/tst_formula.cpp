#include "tables/core/TableCore.h"

#include <QtTest>

namespace {

// Records what reaches the evaluator, then lets the real one compute it.
struct RecordingEvaluator : FormulaEvaluator
{
    QStringList Expressions;
    bool evaluate(const QString& expression, QString& result) override
    {
        Expressions << expression;
        return defaultFormulaEvaluator().evaluate(expression, result);
    }
};

// Columns: SelCol, A, B (kinds as given), then formula columns F1.. with the given formulas.
struct FormulaFixture
{
    TableCore T;
    FormulaFixture(ColumnKind kindA, ColumnKind kindB, const QStringList& formulas)
    {
        T.InitTable(false);
        T.AddNewCol("A", "A", kindA, false);
        T.AddNewCol("B", "B", kindB, false);
        std::vector<GridColumn> cols = T.Columns();
        for (int i = 0; i < formulas.size(); ++i) {
            const QString name = QString("F%1").arg(i + 1);
            T.getDataTable()->AddField(name, DataFieldType::AutoInc);
            cols.push_back({name, name, ColumnKind::AutoInc, formulas[i], 100, true});
        }
        T.setColumns(cols);
        T.getDataTable()->First();
    }
    void Set(const QString& a, const QString& b)
    {
        DataTable* d = T.getDataTable();
        d->Edit();
        d->FieldByName("A")->SetAsString(a);
        d->FieldByName("B")->SetAsString(b);
        d->Post();
    }
    QString Shown(int formula)
    {
        return T.displayText(T.columnIndex(QString("F%1").arg(formula)), T.getDataTable()->CurrentId());
    }
    QString Stored(int formula) { return T.getDataTable()->FieldByName(QString("F%1").arg(formula))->AsString(); }
};

}   // namespace

class TestFormula : public QObject
{
    Q_OBJECT

private slots:
    void stackSemantics();
    void numbersAndQuotedTexts();
    void results_data();
    void results();
    void selfReferenceGivesAutoNumber();
    void columnReaderMatchesFieldLookups();
    void mutualReferencesTerminate();
    void cycleThroughPlainColumnIsBounded();
    void cellFormulaContributesItsValue();
    void evaluatorErrorKeepsAutoNumber();
    void renamedColumnLeavesFormulaUnresolved();
    void drawingTwiceGivesSameText();
    void hugeExpansionFails();
};

void TestFormula::stackSemantics()
{
    TFormulStack s;
    QCOMPARE(s.RowIdx(), -1);
    QVERIFY(s.AddColName("[C1]"));
    QVERIFY(!s.AddColName("[c1]"));
    s.setRowIdx(-1);   // same row keeps the list
    QCOMPARE(s.items().size(), 1);
    s.setRowIdx(4);
    QVERIFY(s.items().isEmpty());
    QCOMPARE(s.RowIdx(), 4);
}

void TestFormula::numbersAndQuotedTexts()
{
    FormulaFixture num(ColumnKind::Float, ColumnKind::Float, {"[A] + [B]"});
    num.Set("2", "3");
    QCOMPARE(num.Shown(1), QString("5"));

    FormulaFixture text(ColumnKind::String, ColumnKind::String, {"[A] + [B]", "[A] & [B]"});
    RecordingEvaluator rec;
    text.T.Formula().setEvaluator(&rec);
    text.Set("2", "3");
    text.Shown(1);
    QCOMPARE(rec.Expressions.last(), QString("\"2\" + \"3\""));
    QCOMPARE(text.Shown(1), text.Stored(1));   // muParserX does not add texts
    QCOMPARE(text.Shown(2), QString("23"));
    text.Set("", "3");
    text.Shown(2);
    QCOMPARE(rec.Expressions.last(), QString("\"\" & \"3\""));   // an empty cell is an empty quoted text
}

void TestFormula::results_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<QString>("shown");
    QTest::addRow("persian-join") << "[A] & \" \" & [B]"
                                  << "سلام"
                                  << "علی"
                                  << "سلام علی";
    QTest::addRow("number-text") << "[A] & 5"
                                 << "x"
                                 << ""
                                 << "x5";
    QTest::addRow("division") << "10 / 4"
                              << ""
                              << ""
                              << "2.5";
    QTest::addRow("title-missing") << "[Nope] * 2"
                                   << ""
                                   << ""
                                   << "1";
    QTest::addRow("quote-inside-value") << "[A]"
                                        << "a\"b"
                                        << ""
                                        << "1";
    QTest::addRow("no-variables") << "x = 5"
                                  << ""
                                  << ""
                                  << "1";
    // Not-a-number and the infinities are written alike on every system (Windows' C runtime
    // writes 0/0 as "-nan"), also inside a joined text.
    QTest::addRow("zero-by-zero") << "0 / 0"
                                  << ""
                                  << ""
                                  << "nan";
    QTest::addRow("nan-joined") << "(0 / 0) & \"!\""
                                << ""
                                << ""
                                << "nan!";
    QTest::addRow("infinity") << "1 / 0"
                              << ""
                              << ""
                              << "inf";
    QTest::addRow("minus-infinity") << "-1 / 0"
                                    << ""
                                    << ""
                                    << "-inf";
    QTest::addRow("infinity-joined") << "\"x\" & (1 / 0)"
                                     << ""
                                     << ""
                                     << "xinf";
}

void TestFormula::results()
{
    QFETCH(QString, formula);
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(QString, shown);
    FormulaFixture f(ColumnKind::String, ColumnKind::String, {formula});
    f.Set(a, b);
    QCOMPARE(f.Shown(1), shown);
}

void TestFormula::selfReferenceGivesAutoNumber()
{
    FormulaFixture f(ColumnKind::Float, ColumnKind::Float, {"[F1] * 100"});
    DataTable* d = f.T.getDataTable();
    d->Append();
    d->Post();
    QCOMPARE(f.Stored(1), QString("2"));
    QCOMPARE(f.Shown(1), QString("200"));
    QCOMPARE(f.T.GetFieldAsString("F1", true), QString("200"));
    QCOMPARE(f.T.GetFieldAsString("F1", false), QString("2"));
}

// A column read for many records gives, record by record, what a lookup by name gives: computed,
// empty, self-referring, unparsable and cyclic formulas, and the stored texts beside them.
void TestFormula::columnReaderMatchesFieldLookups()
{
    const QStringList formulas = {"[A] & \"|\" & [B]", "", "[F3] * 100", "[A] +* 2", "[F6] + 1", "[F5] + 1", "[A] * 2"};
    FormulaFixture f(ColumnKind::String, ColumnKind::Float, formulas);
    DataTable* d = f.T.getDataTable();
    const QStringList as = {"x", "=1+1", "", " 7 ", "=[B]"};
    for (int i = 0; i < 12; ++i) {
        d->Append();
        d->FieldByName("A")->SetAsString(as[i % as.size()]);
        if (i % 3)
            d->FieldByName("B")->SetAsString(QString::number(i * 1.5));
        d->Post();
    }
    QStringList fields = {"A", "B", "SelCol"};
    for (int i = 1; i <= formulas.size(); ++i)
        fields << QString("F%1").arg(i);
    for (const bool calc : {true, false})
        for (const QString& field : fields) {
            FormulaEngine::FieldReader reader = f.T.Formula().fieldReader(field, calc);
            for (const RecordId id : d->Order())
                QCOMPARE(reader.textAt(id), f.T.Formula().fieldTextAt(field, id, calc));
        }
    QVERIFY_THROWS_EXCEPTION(DatabaseError, f.T.Formula().fieldReader("nope", true));
}

void TestFormula::mutualReferencesTerminate()
{
    FormulaFixture f(ColumnKind::String, ColumnKind::String, {"[F2] + 10", "[F1] + 100", "[F1] * 2"});
    // The cycle cannot be computed: each side shows its stored auto-number and reads as "". A
    // column outside the cycle computes with what F1 shows.
    QCOMPARE(f.Shown(1), f.Stored(1));
    QCOMPARE(f.Shown(2), f.Stored(2));
    QCOMPARE(f.Shown(3), QString::number(f.Stored(1).toInt() * 2));
    QCOMPARE(f.T.GetFieldAsString("F1", true), QString());
    QCOMPARE(f.T.GetFieldAsString("F2", true), QString());
    QCOMPARE(f.T.GetFieldAsString("F3", true), f.Shown(3));
}

void TestFormula::cycleThroughPlainColumnIsBounded()
{
    // A number column empties the stack on every pass, so the stack alone would let this cycle
    // run on; it still ends at the column being computed.
    FormulaFixture f(ColumnKind::Float, ColumnKind::Float, {"[A] + [F2]", "[F1] + 1"});
    f.Set("1", "");
    QCOMPARE(f.Shown(1), f.Stored(1));
    QCOMPARE(f.Shown(2), f.Stored(2));
    QCOMPARE(f.T.GetFieldAsString("F2", true), QString());
}

void TestFormula::cellFormulaContributesItsValue()
{
    FormulaFixture f(ColumnKind::String, ColumnKind::String, {"[A] & \"|\" & [B]"});
    f.Set("=1+1", "=2*3");
    QCOMPARE(f.Shown(1), QString("2|6"));
    QCOMPARE(f.T.GetFieldAsString("F1", true), QString("2|6"));
    QCOMPARE(f.T.displayText(f.T.columnIndex("A"), f.T.getDataTable()->CurrentId()), QString("=1+1"));
    const GridColumn& b = f.T.Columns()[std::size_t(f.T.columnIndex("B"))];
    QCOMPARE(f.T.Formula().OnColumnGetDataText(b, f.T.getDataTable()->CurrentId(), "=[B] & 1"), QString("=[B] & 11"));
    f.Set("=1+", "");
    QCOMPARE(f.Shown(1), QString("=1+|"));   // a failing cell formula keeps its text
}

void TestFormula::evaluatorErrorKeepsAutoNumber()
{
    FormulaFixture f(ColumnKind::Float, ColumnKind::Float, {"[A] +* [B]"});
    f.Set("1", "2");
    QCOMPARE(f.Shown(1), QString("1"));
    QCOMPARE(f.T.GetFieldAsString("F1", true), QString());
}

void TestFormula::renamedColumnLeavesFormulaUnresolved()
{
    FormulaFixture f(ColumnKind::Float, ColumnKind::Float, {"[A] * 3"});
    f.Set("2", "");
    QCOMPARE(f.Shown(1), QString("6"));
    f.T.setColumnTitle("A", "Price");
    QCOMPARE(f.Shown(1), QString("1"));
    QCOMPARE(f.T.GetFieldAsString("F1", true), QString());
}

void TestFormula::drawingTwiceGivesSameText()
{
    // The inner formula names no plain column, so nothing would empty the stack between drawings.
    FormulaFixture f(ColumnKind::Float, ColumnKind::Float, {"[F2] * 2", "20 + 1"});
    QCOMPARE(f.Shown(1), QString("42"));
    QCOMPARE(f.Shown(1), QString("42"));
    QCOMPARE(f.T.GetFieldAsString("F1", true), QString("42"));
}

void TestFormula::hugeExpansionFails()
{
    // Each level doubles the text; the expression cap stops it instead of eating memory, and the
    // levels that fail fall back to their auto-number.
    QStringList formulas;
    for (int i = 1; i <= 24; ++i)
        formulas << (i < 24 ? QString("\"[F%1]\" & \"[F%1]\"").arg(i + 1) : QString("\"%1\"").arg(QString(500, 'x')));
    FormulaFixture f(ColumnKind::String, ColumnKind::String, formulas);
    const QString value = f.T.GetFieldAsString("F1", true);
    QVERIFY(value.size() <= FormulaEvaluator::MaxExpressionLength);
    QVERIFY(!value.contains('x'));
}

QTEST_GUILESS_MAIN(TestFormula)
#include "tst_formula.moc"
