// Compiled formulas against the textual algorithm: random tables and formulas must give the same
// texts, shown in the grid and read as values.
#include "tables/core/TableCore.h"

#include <QRandomGenerator>
#include <QtTest>

namespace {

// The value is not escaped, so a quote inside it changes the expression: a"b becomes "a"b". The
// compiled side has to give the same outcome for such texts.
QString Quoted(const QString& value)
{
    return QLatin1Char('"') + value + QLatin1Char('"');
}

QString Tag(const QString& name)
{
    return QLatin1Char('[') + name + QLatin1Char(']');
}

bool Same(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The textual algorithm as it stood before formulas were compiled: every reference substituted
// into the formula's text, the text handed to the evaluator. One fault is mended in it as in the
// table: a reference to a column that is already being computed (two formula columns naming
// each other) ends the cycle at that column, which shows its stored auto-number, instead of
// computing it once more with the other side cut short.
class ReferenceFormulas
{
public:
    explicit ReferenceFormulas(TableCore& table) : T(table) {}

    // Text the grid shows. The stored text is handed to calc as the fallback, so a formula that
    // cannot be computed shows its auto-number.
    QString shown(const GridColumn& column, RecordId record)
    {
        Stack.ClearStack();
        return calc(column, record, T.getDataTable()->FieldByName(column.FieldName)->StringAt(record), 0);
    }

    // The column read as a value. Unlike shown, a failure gives an empty text and not the stored
    // number.
    QString value(const GridColumn& column, RecordId record)
    {
        try {
            QString result;
            return topLevelValue(column, record, result) ? result : QString();
        } catch (const std::exception&) {
            return {};
        }
    }

private:
    // Thrown to unwind to the column named in it. It does not derive from std::exception, so the
    // catch in substitute, which swallows read errors, lets it pass.
    struct Cycle
    {
        QString FieldName;
    };
    // Keeps a column on Path for as long as it is being computed. When the constructor throws,
    // nothing has been appended and the destructor does not run, so Path stays balanced on that
    // way out too.
    struct OnPath
    {
        QStringList& Path;
        OnPath(QStringList& path, const QString& name) : Path(path)
        {
            for (const QString& f : path)
                if (Same(f, name))
                    throw Cycle{name};
            path << name;
        }
        ~OnPath() { Path.removeLast(); }
    };

    int maxDepth() const { return int(T.Columns().size()) + 2; }

    bool evaluate(const QString& expression, QString& result)
    {
        return defaultFormulaEvaluator().evaluate(expression, result);
    }

    bool substitute(QString& formula, const GridColumn& self, RecordId record, bool inCellFormula, int depth)
    {
        for (const GridColumn& c : T.Columns()) {
            const QString tag = Tag(c.Caption);
            if (!formula.contains(tag))
                continue;
            const bool isSelf = Same(c.FieldName, self.FieldName);
            if (!isSelf && Path.contains(c.FieldName, Qt::CaseInsensitive)) {
                DataField* field = T.getDataTable()->FindField(c.FieldName);
                if (field
                    && (field->DataType() == DataFieldType::AutoInc
                        || (field->DataType() == DataFieldType::String && field->StringAt(record).startsWith('='))))
                    throw Cycle{c.FieldName};
            }
            if (!Stack.AddColName(Tag(c.FieldName)))
                return false;
            try {
                DataField* field = T.getDataTable()->FieldByName(c.FieldName);
                QString value = field->StringAt(record);
                switch (field->DataType()) {
                case DataFieldType::String:
                    if (inCellFormula && isSelf)
                        value = self.Formula;
                    else if (value.startsWith(QLatin1Char('=')))
                        value = cellFormula(c, record, value, depth + 1);
                    else
                        Stack.ClearStack();
                    value = Quoted(value);
                    break;
                case DataFieldType::Boolean:
                case DataFieldType::Float:
                case DataFieldType::Currency: Stack.ClearStack(); break;
                case DataFieldType::AutoInc:
                    if (inCellFormula || !isSelf)
                        value = calc(c, record, value, depth + 1);
                    break;
                }
                formula.replace(tag, value);
                if (formula.size() > FormulaEvaluator::MaxExpressionLength)
                    return false;
            } catch (const std::exception&) {
            }
        }
        return true;
    }

    // Computes a formula column, or returns text when the formula is empty, nested too deep,
    // cyclic or rejected by the evaluator.
    QString calc(const GridColumn& column, RecordId record, const QString& text, int depth)
    {
        if (depth > maxDepth() || column.Formula.isEmpty())
            return text;
        // Stands outside the try on purpose: a Cycle thrown here names this same column, and the
        // handler below would take it for its own. It has to reach the outer call that put the
        // column on Path.
        OnPath entry(Path, column.FieldName);
        try {
            Stack.setRowIdx(qint64(record));
            QString formula = column.Formula;
            if (!substitute(formula, column, record, false, depth))
                return text;
            QString result;
            return evaluate(formula, result) ? result : text;
        } catch (const Cycle& c) {
            // With F1 = [F2] + 10 and F2 = [F1] + 100, showing F1 computes F2, which meets F1 on
            // Path and throws Cycle{F1}. The call for F2 passes it on, and the call for F1 returns
            // its stored number.
            if (!Same(c.FieldName, column.FieldName))
                throw;
            return text;
        }
    }

    // Like calc, but the formula is the cell's own text without the leading "=". On any failure
    // the text comes back whole, with its "=".
    QString cellFormula(const GridColumn& column, RecordId record, const QString& text, int depth)
    {
        if (!text.startsWith(QLatin1Char('=')) || depth > maxDepth())
            return text;
        OnPath entry(Path, column.FieldName);
        try {
            Stack.setRowIdx(qint64(record));
            QString formula = text.mid(1);
            // A copy of the column that carries the cell text as its formula, which is where
            // substitute finds the text for a self-reference.
            GridColumn self = column;
            self.Formula = text;
            if (!substitute(formula, self, record, true, depth))
                return text;
            QString result;
            return evaluate(formula, result) ? result : text;
        } catch (const Cycle& c) {
            if (!Same(c.FieldName, column.FieldName))
                throw;
            return text;
        }
    }

    // The outermost step of value. It puts no names of its own on the stack and does not catch
    // std::exception, which goes up to value and makes the result empty; references are computed
    // from depth 1.
    bool topLevelValue(const GridColumn& column, RecordId record, QString& result)
    {
        Stack.ClearStack();
        OnPath entry(Path, column.FieldName);
        try {
            QString formula = column.Formula;
            for (const GridColumn& c : T.Columns()) {
                const QString tag = Tag(c.Caption);
                if (!formula.contains(tag))
                    continue;
                DataField* field = T.getDataTable()->FieldByName(c.FieldName);
                QString value = field->StringAt(record);
                switch (field->DataType()) {
                case DataFieldType::String:
                    if (value.startsWith(QLatin1Char('=')))
                        value = cellFormula(c, record, value, 1);
                    value = Quoted(value);
                    break;
                case DataFieldType::AutoInc:
                    if (!Same(c.FieldName, column.FieldName))
                        value = calc(c, record, value, 1);
                    break;
                default: break;
                }
                formula.replace(tag, value);
                if (formula.size() > FormulaEvaluator::MaxExpressionLength)
                    return false;
            }
            return evaluate(formula, result);
        } catch (const Cycle&) {
            // This is the outermost call, so a Cycle arriving here ends the whole value. A cycle
            // among other columns is settled at one of them: with F3 = [F1] * 2, F1 falls back to
            // its number and F3 still computes.
            return false;
        }
    }

    TableCore& T;
    TFormulStack Stack;
    // Field names being computed, outermost first; empty again after each public call.
    QStringList Path;
};

// Values chosen to hit every branch: plain texts, texts that change the expression (quotes,
// backslashes, bracketed titles, cell formulas), numbers that read differently as text.
const QStringList TextPool = {
    "ali",
    "ALI",
    "علی رضایی",
    "09121234567",
    "",
    "",
    "x y",
    "12",
    "2.5",
    "a\"b",
    "c\\",
    "c\\\"",
    "[N]",
    "[T2]x",
    "=1+1",
    "=[N]*2",
    "=[T1] & \"x\"",
    "=[T2]",
    "=",
    "line\nbreak",
    "🙂",
    QString(QChar(0xD800)),
    "True",
    "&",
    ",",
};
const QStringList NumberPool = {"0",
                                "1",
                                "7",
                                "2.5",
                                "0.1",
                                "-3",
                                "1e20",
                                "123456789012345",
                                "1234567890123456",
                                "",
                                "0.30000000000000004",
                                "42",
                                "0.0001",
                                "0.00001",
                                "1234.5678",
                                "1234.567890123456"};

// Formulas over the columns T1, T2 (texts), N (number), B (boolean) and F1..F3 (formulas).
const QStringList FormulaPool = {
    "[T1] & \" - \" & [T2]",
    "[T1]&[T2]",
    "[T1]",
    "[N] * 2",
    "[N] + [N] / 4",
    "-[N]^2",
    "[N] > 3 ? \"big\" : \"small\"",
    "[B]",
    "[B] ? [T1] : [T2]",
    "[T1] == [T2]",
    "strlen([T1])",
    "[T1] & [N]",
    "[N] & \"%\"",
    "\"[T1]\"",
    "\"x \\\" [T1]\"",
    "[T1][T2]",
    "[N]2",
    "[T1] = 5",
    "[N] += 1",
    "[T1][0]",
    "([T1] & [T2])",
    "[N] m",
    "[F1] * 10",
    "[F2] & \"|\" & [T1]",
    "[F3] + [N]",
    "[Self] * 100",
    "[Self] & [T1]",
    "[F1] + [F2]",
    "[Missing] & [T1]",
    "[T1] +* 2",
    "10 / 4",
    "[N] / 3",
    "[N] / ([N] - [N])",
    "[N] * 123456789.125",
    "",
    "[T1] & [T1] & [T2]",
    "[N]\n[T1]",
    "[[T1]]",
    "[N [T1] ]",
};

struct RandomTable
{
    TableCore T;
    QStringList FormulaFields;

    RandomTable(QRandomGenerator& rng, int rows)
    {
        T.InitTable(false);
        T.AddNewCol("T1", "T1", ColumnKind::String, false);
        T.AddNewCol("T2", "T2", ColumnKind::String, false);
        T.AddNewCol("N", "N", ColumnKind::Float, false);
        T.AddNewCol("B", "B", ColumnKind::Boolean, false);
        DataTable* d = T.getDataTable();
        std::vector<GridColumn> cols = T.Columns();
        for (int i = 1; i <= 3; ++i) {
            const QString name = QString("F%1").arg(i);
            d->AddField(name, DataFieldType::AutoInc);
            QString formula = FormulaPool[int(rng.bounded(FormulaPool.size()))];
            // The pool cannot know which column a formula lands in, so [Self] is turned into that
            // column's tag: in F2, [Self] * 100 becomes [F2] * 100.
            formula.replace("[Self]", Tag(name));
            cols.push_back({name, name, ColumnKind::AutoInc, formula, 100, true});
            FormulaFields << name;
        }
        T.setColumns(cols);
        d->First();
        for (int r = 0; r < rows; ++r) {
            // The first pass fills the record First() moved to; later ones append.
            if (r > 0)
                d->Append();
            else
                d->Edit();
            auto pick = [&rng](const QStringList& pool) { return pool[int(rng.bounded(pool.size()))]; };
            d->FieldByName("T1")->SetAsString(pick(TextPool));
            d->FieldByName("T2")->SetAsString(pick(TextPool));
            d->FieldByName("N")->SetAsString(pick(NumberPool));
            // 0 stores false, 1 stores true, and 2 leaves the cell unset.
            const int b = int(rng.bounded(3));
            if (b < 2)
                d->FieldByName("B")->SetAsBoolean(b == 1);
            d->Post();
        }
    }
};

}   // namespace

class TestFormulaDifferential : public QObject
{
    Q_OBJECT

private slots:
    void compiledMatchesTextual();
    void typicalFormulasCompile_data();
    void typicalFormulasCompile();
    void columnChangesRecompile();
};

void TestFormulaDifferential::compiledMatchesTextual()
{
    QRandomGenerator rng(20260415);
    int compared = 0;
    for (int table = 0; table < 300; ++table) {
        RandomTable r(rng, 12);
        ReferenceFormulas reference(r.T);
        DataTable* d = r.T.getDataTable();
        for (const QString& field : r.FormulaFields) {
            const int column = r.T.columnIndex(field);
            const GridColumn& c = r.T.Columns()[std::size_t(column)];
            for (RecordId id : d->Order()) {
                const QString expectShown = reference.shown(c, id);
                const QString expectValue = reference.value(c, id);
                d->GotoRecord(id);
                const QString shown = r.T.displayText(column, id);
                const QString value = r.T.GetFieldAsString(field, true);
                if (shown != expectShown || value != expectValue) {
                    QString formulas;
                    for (const GridColumn& g : r.T.Columns())
                        formulas += g.FieldName + ": " + g.Formula + "\n";
                    qWarning().noquote() << formulas << "row" << d->RecNo() << "T1" << d->FieldByName("T1")->AsString()
                                         << "T2" << d->FieldByName("T2")->AsString() << "N"
                                         << d->FieldByName("N")->AsString() << "B" << d->FieldByName("B")->AsString();
                }
                QCOMPARE(shown, expectShown);
                QCOMPARE(value, expectValue);
                ++compared;
            }
        }
    }
    QVERIFY(compared > 10000);
}

void TestFormulaDifferential::typicalFormulasCompile_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<bool>("compiled");
    QTest::addRow("join") << "[T1] & \" - \" & [T2]" << true;
    QTest::addRow("numbers") << "[N] * 2 + [N]" << true;
    QTest::addRow("condition") << "[N] > 3 ? [T1] : \"-\"" << true;
    QTest::addRow("own-number") << "[F1] * 100" << true;
    QTest::addRow("nested") << "[F2] + 1" << true;
    QTest::addRow("tag-in-string") << "\"[T1]\"" << false;
    QTest::addRow("assignment") << "[T1] = 1" << false;
    QTest::addRow("adjacent") << "[T1][T2]" << false;
    // F3 is [F1], so F1 = [F3] closes a cycle, whereas the own-number row, F1 naming itself
    // directly, does compile.
    QTest::addRow("cycle") << "[F3]" << false;
}

void TestFormulaDifferential::typicalFormulasCompile()
{
    QFETCH(QString, formula);
    QFETCH(bool, compiled);
    TableCore t;
    t.InitTable(false);
    t.AddNewCol("T1", "T1", ColumnKind::String, false);
    t.AddNewCol("T2", "T2", ColumnKind::String, false);
    t.AddNewCol("N", "N", ColumnKind::Float, false);
    for (const char* f : {"F1", "F2", "F3"})
        t.getDataTable()->AddField(f, DataFieldType::AutoInc);
    std::vector<GridColumn> cols = t.Columns();
    cols.push_back({"F1", "F1", ColumnKind::AutoInc, formula, 100, true});
    cols.push_back({"F2", "F2", ColumnKind::AutoInc, "[N] / 2", 100, true});
    cols.push_back({"F3", "F3", ColumnKind::AutoInc, "[F1]", 100, true});
    t.setColumns(cols);
    DataTable* d = t.getDataTable();
    d->First();
    d->Edit();
    d->FieldByName("T1")->SetAsString("ali");
    d->FieldByName("T2")->SetAsString("0912");
    d->FieldByName("N")->SetAsString("5");
    d->Post();
    // A formula has to compile in both modes or in neither, and a compiled program must give the
    // same text as reading the column through the table.
    for (FormulaProgram::Mode mode : {FormulaProgram::Mode::Display, FormulaProgram::Mode::Value}) {
        auto program = FormulaProgram::compile(d, t.Columns(), t.Columns()[std::size_t(t.columnIndex("F1"))], mode, 10);
        QCOMPARE(bool(program), compiled);
        if (program) {
            QString result;
            QVERIFY(program->run(d->CurrentId(), QString(), result));
            QCOMPARE(result, t.GetFieldAsString("F1", true));
        }
    }
}

// The formula text stays the same while the column it names is renamed, removed and added again.
// Each read must follow the columns as they are now: 21 * 2 gives 42 only while a number column is
// titled Price.
void TestFormulaDifferential::columnChangesRecompile()
{
    TableCore t;
    t.InitTable(false);
    t.AddNewCol("A", "Price", ColumnKind::Float, false);
    t.getDataTable()->AddField("F", DataFieldType::AutoInc);
    std::vector<GridColumn> cols = t.Columns();
    cols.push_back({"F", "F", ColumnKind::AutoInc, "[Price] * 2", 100, true});
    t.setColumns(cols);
    DataTable* d = t.getDataTable();
    d->First();
    d->Edit();
    d->FieldByName("A")->SetAsString("21");
    d->Post();
    QCOMPARE(t.GetFieldAsString("F", true), QString("42"));
    t.setColumnTitle("A", "Cost");   // the formula no longer names a column
    QCOMPARE(t.GetFieldAsString("F", true), QString());
    t.setColumnTitle("A", "Price");
    QCOMPARE(t.GetFieldAsString("F", true), QString("42"));
    t.removeColumn("A");
    QCOMPARE(t.GetFieldAsString("F", true), QString());
    t.AddNewCol("A", "Price", ColumnKind::String, false);   // same name, now a text column
    d->Edit();
    d->FieldByName("A")->SetAsString("x");
    d->Post();
    QCOMPARE(t.GetFieldAsString("F", true), QString());   // "x" * 2 is an error
}

QTEST_GUILESS_MAIN(TestFormulaDifferential)
#include "tst_formula_differential.moc"
