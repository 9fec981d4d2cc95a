#include "tables/core/Formula.h"

#include "tables/core/DataTable.h"
#include "tables/core/FormulaProgram.h"

#include "tables/core/MuParserX.h"

#include <memory>

// ---------------------------------------------------------------------------------- TFormulStack

bool TFormulStack::AddColName(const QString& col)
{
    if (FStack.contains(col, Qt::CaseInsensitive))
        return false;
    FStack.append(col);
    return true;
}

// Nested frames of one record pass the same id here, so the references gathered on the way down
// survive.
void TFormulStack::setRowIdx(qint64 row)
{
    if (row != FRowIdx)
        FStack.clear();
    FRowIdx = row;
}

namespace {
std::unique_ptr<TFormulStack>& StackHolder()
{
    static std::unique_ptr<TFormulStack> stack = std::make_unique<TFormulStack>();
    return stack;
}
}   // namespace

TFormulStack& formulStack()
{
    return *StackHolder();
}

// Destroys the old stack object, so a reference obtained earlier from formulStack() dangles after
// this and must be fetched again.
void resetFormulStack()
{
    StackHolder() = std::make_unique<TFormulStack>();
}

// ----------------------------------------------------------------------------- muParserX evaluator

namespace {

class MuParserEvaluator final : public FormulaEvaluator
{
public:
    // The same set-up function configures the parsers inside FormulaProgram; both paths must read
    // an expression alike, or a cell's text would depend on the path taken.
    MuParserEvaluator() : FParser(mup::pckALL_NON_COMPLEX) { configureFormulaParser(FParser); }

    bool evaluate(const QString& expression, QString& result) override
    {
        if (expression.size() > MaxExpressionLength)
            return false;
        try {
            FParser.SetExpr(expression.toStdString());
            const mup::IValue& v = FParser.Eval();
            result = QString::fromStdString(formulaValueText(v));
            return result.size() <= MaxExpressionLength;
        } catch (const mup::ParserError&) {
            return false;
        } catch (const std::exception&) {
            return false;
        }
    }

private:
    mup::ParserX FParser;
};

QString Quoted(const QString& value)
{
    return QLatin1Char('"') + value + QLatin1Char('"');
}

QString Tag(const QString& name)
{
    return QLatin1Char('[') + name + QLatin1Char(']');
}

}   // namespace

FormulaEvaluator& defaultFormulaEvaluator()
{
    // The address also serves as identity: FormulaEngine::program compares it with FEvaluator to
    // decide whether compiled forms may be used.
    static MuParserEvaluator evaluator;
    return evaluator;
}

// ---------------------------------------------------------------------------------- FormulaEngine

namespace {

// Thrown when a formula needs a column that is already being computed for the same value: the
// cycle ends at that column, which gives its fallback.
struct Cycle
{
    QString FieldName;
};

bool SameField(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

}   // namespace

// The columns being computed, outermost first, for the length of one frame.
class FormulaEngine::PathEntry
{
public:
    // The check comes before the push. When it throws, the destructor does not run, so the path
    // must still be unchanged: with [A, B] in progress, entering "a" throws and leaves [A, B].
    PathEntry(QStringList& path, const QString& fieldName) : FPath(path)
    {
        for (const QString& f : path)
            if (SameField(f, fieldName))
                throw Cycle{fieldName};
        path.push_back(fieldName);
    }
    // Removing the last name is right only because entries are scoped objects that end in reverse
    // order of creation.
    ~PathEntry() { FPath.pop_back(); }

private:
    QStringList& FPath;
};

FormulaEngine::FormulaEngine(DataTable* data, ColumnsFn columns)
    : FData(data)
    , FColumns(std::move(columns))
    , FEvaluator(&defaultFormulaEvaluator())
{
    FFieldsChanged = QObject::connect(FData, &DataTable::FieldsChanged, [this]() { columnsChanged(); });
}

FormulaEngine::~FormulaEngine()
{
    // The lambda holds a bare this and was connected without a context object, so the connection
    // would otherwise outlive the engine.
    QObject::disconnect(FFieldsChanged);
}

// The evaluator is not owned and must stay alive while it is set.
void FormulaEngine::setEvaluator(FormulaEvaluator* evaluator)
{
    FEvaluator = evaluator ? evaluator : &defaultFormulaEvaluator();
    columnsChanged();
}

// Compiled programs hold DataField pointers and the captions' meaning at compile time. Pointers
// returned by program() are dead after this.
void FormulaEngine::columnsChanged()
{
    FPrograms.clear();
}

const FormulaProgram* FormulaEngine::program(const GridColumn& column, FormulaProgram::Mode mode)
{
    // Another evaluator sees every expression, so it gets them all as text.
    if (FEvaluator != &defaultFormulaEvaluator())
        return nullptr;
    // The key covers only this column's name, formula and mode. A changed caption or a changed
    // formula in a referenced column does not show in it, which is why columnsChanged() must be
    // called.
    for (const CompiledFormula& c : FPrograms)
        if (c.Mode == mode && c.FieldName == column.FieldName && c.Formula == column.Formula)
            return c.Program.get();
    // Bounds the cache by dropping it whole: the 65th distinct formula starts an empty list.
    if (FPrograms.size() >= 64)
        FPrograms.clear();
    std::unique_ptr<FormulaProgram> compiled;
    try {
        compiled = FormulaProgram::compile(FData, FColumns(), column, mode, maxDepth());
    } catch (const std::exception&) {
        compiled.reset();
    }
    // A failed compilation is stored too, as nullptr, so it is not tried again for each row.
    FPrograms.push_back({column.FieldName, column.Formula, mode, std::move(compiled)});
    return FPrograms.back().Program.get();
}

// The pointer leads into the vector that FColumns() returns, so it lasts no longer than that
// vector's elements.
const GridColumn* FormulaEngine::columnOfField(const QString& fieldName) const
{
    for (const GridColumn& c : FColumns())
        if (c.FieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

int FormulaEngine::maxDepth() const
{
    // A chain of references can be no longer than the number of columns; the bound is a guard
    // beside the cycle check.
    return int(FColumns().size()) + 2;
}

QString FormulaEngine::OnCalcColumnGetDataText(const GridColumn& column, RecordId record, const QString& text)
{
    // Every drawing starts afresh, so a cell shows the same text however often it is drawn.
    formulStack().ClearStack();
    // A false from run means this row's values do not suit the compiled form, and the row is
    // computed again as text. A formula that merely fails to evaluate returns true with the
    // fallback in result.
    if (const FormulaProgram* p = program(column, FormulaProgram::Mode::Display)) {
        QString result;
        if (p->run(record, text, result))
            return result;
    }
    return calc(column, record, text, 0);
}

QString FormulaEngine::OnColumnGetDataText(const GridColumn& column, RecordId record, const QString& text)
{
    formulStack().ClearStack();
    return cellFormula(column, record, text, 0);
}

bool FormulaEngine::substitute(QString& formula, const GridColumn& self, RecordId record, bool inCellFormula, int depth)
{
    TFormulStack& stack = formulStack();
    const std::vector<GridColumn>& columns = FColumns();   // evaluation never changes the columns
    for (const GridColumn& c : columns) {
        const QString tag = Tag(c.Caption);
        if (!formula.contains(tag))
            continue;
        const bool isSelf = SameField(c.FieldName, self.FieldName);
        // Must precede AddColName. Where A needs B, B needs C and C needs B again, [B] is already
        // on the stack, and AddColName would make C fall back; the throw ends the loop at B
        // instead.
        if (!isSelf)
            checkCycle(c, record);
        if (!stack.AddColName(Tag(c.FieldName)))
            return false;
        // Cycle does not derive from std::exception, so it passes the catch below and reaches the
        // frame it names.
        try {
            DataField* field = FData->FieldByName(c.FieldName);
            QString value = field->StringAt(record);
            switch (field->DataType()) {
            case DataFieldType::String:
                if (inCellFormula && isSelf)
                    value = self.Formula;   // the cell's own text, not evaluated again
                else if (value.startsWith(QLatin1Char('=')))
                    value = cellFormula(c, record, value, depth + 1);
                else
                    stack.ClearStack();
                // A computed cell is still text: "=1+2" enters the outer formula as "3" in quotes,
                // not as a number.
                value = Quoted(value);
                break;
            case DataFieldType::Boolean:
            case DataFieldType::Float:
            // A stored value ends the chain of references, so the names collected so far are
            // dropped.
            case DataFieldType::Currency: stack.ClearStack(); break;
            case DataFieldType::AutoInc:
                // A formula column naming itself gets its stored auto-number; other formula
                // columns are computed one level deeper.
                if (inCellFormula || !isSelf)
                    value = calc(c, record, value, depth + 1);
                break;
            }
            formula.replace(tag, value);
            // Tested after each column, since repeats multiply: a value of 1,000 characters named
            // 101 times already exceeds the limit.
            if (formula.size() > FormulaEvaluator::MaxExpressionLength)
                return false;
        } catch (const std::exception&) {
            // This column's references stay in the formula.
        }
    }
    return true;
}

void FormulaEngine::checkCycle(const GridColumn& column, RecordId record) const
{
    // A reference computes a formula column, or a text column's cell formula, once more.
    if (!FPath.contains(column.FieldName, Qt::CaseInsensitive))
        return;
    DataField* field = FData->FindField(column.FieldName);
    if (field
        && (field->DataType() == DataFieldType::AutoInc
            || (field->DataType() == DataFieldType::String && field->TextAt(record).startsWith(u'='))))
        throw Cycle{column.FieldName};
}

// With A = [B]+1 and B = [A]+1, showing A computes B, where checkCycle throws for A. B's frame
// passes it on, and A's frame returns A's stored text.
QString FormulaEngine::calc(const GridColumn& column, RecordId record, const QString& text, int depth)
{
    if (depth > maxDepth() || column.Formula.isEmpty())
        return text;
    PathEntry entry(FPath, column.FieldName);   // a cycle goes to the frame computing this column
    try {
        formulStack().setRowIdx(qint64(record));
        QString formula = column.Formula;
        if (!substitute(formula, column, record, false, depth))
            return text;
        QString result;
        return FEvaluator->evaluate(formula, result) ? result : text;
    } catch (const Cycle& cycle) {
        if (!SameField(cycle.FieldName, column.FieldName))
            throw;
        return text;
    }
}

QString FormulaEngine::cellFormula(const GridColumn& column, RecordId record, const QString& text, int depth)
{
    if (!text.startsWith(QLatin1Char('=')) || depth > maxDepth())
        return text;
    PathEntry entry(FPath, column.FieldName);   // a cycle goes to the frame computing this column
    try {
        formulStack().setRowIdx(qint64(record));
        QString formula = text.mid(1);
        // A copy carries the cell's text as its Formula, because substitute takes a self-reference
        // from there; the grid's own column stays untouched.
        GridColumn self = column;
        self.Formula = text;
        if (!substitute(formula, self, record, true, depth))
            return text;
        QString result;
        return FEvaluator->evaluate(formula, result) ? result : text;
    } catch (const Cycle& cycle) {
        if (!SameField(cycle.FieldName, column.FieldName))
            throw;
        return text;
    }
}

// Differs from calc at this level: it neither adds to the stack nor skips a column whose lookup
// throws, so such an exception goes on to fieldTextAt, which gives "".
bool FormulaEngine::topLevelValue(const GridColumn& column, RecordId record, QString& result)
{
    formulStack().ClearStack();
    PathEntry entry(FPath, column.FieldName);
    try {
        QString formula = column.Formula;
        const std::vector<GridColumn>& columns = FColumns();
        for (const GridColumn& c : columns) {
            const QString tag = Tag(c.Caption);
            if (!formula.contains(tag))
                continue;
            DataField* field = FData->FieldByName(c.FieldName);
            QString value = field->StringAt(record);
            switch (field->DataType()) {
            case DataFieldType::String:
                if (value.startsWith(QLatin1Char('=')))
                    value = cellFormula(c, record, value, 1);
                value = Quoted(value);
                break;
            case DataFieldType::AutoInc:
                if (!SameField(c.FieldName, column.FieldName))
                    value = calc(c, record, value, 1);
                break;
            default: break;
            }
            formula.replace(tag, value);
            if (formula.size() > FormulaEvaluator::MaxExpressionLength)
                return false;
        }
        return FEvaluator->evaluate(formula, result);
    } catch (const Cycle&) {
        // Only loops back to this column arrive here. If it reads B, and B and C need each other,
        // B's frame has already settled on its stored number and this formula still gets a value.
        return false;   // the column needs its own value
    }
}

QString FormulaEngine::fieldTextAt(const QString& fieldName, RecordId record, bool calcFormul)
{
    DataField* field = FData->FieldByName(fieldName);
    if (field->DataType() != DataFieldType::AutoInc || !calcFormul)
        return field->StringAt(record);
    const GridColumn* column = columnOfField(fieldName);
    if (!column)
        return {};
    return computedText(*column, record);
}

QString FormulaEngine::computedText(const GridColumn& column, RecordId record)
{
    if (const FormulaProgram* p = program(column, FormulaProgram::Mode::Value)) {
        formulStack().ClearStack();
        QString result;
        if (p->run(record, QString(), result))
            return result;
    }
    try {
        QString result;
        return topLevelValue(column, record, result) ? result : QString();
    } catch (const std::exception&) {
        return {};
    }
}

FormulaEngine::FieldReader FormulaEngine::fieldReader(const QString& fieldName, bool calcFormul)
{
    FieldReader reader;
    reader.FEngine = this;
    reader.FField = FData->FieldByName(fieldName);
    if (reader.FField->DataType() == DataFieldType::AutoInc && calcFormul) {
        reader.FColumn = columnOfField(fieldName);
        reader.FNoColumn = !reader.FColumn;
        // Nothing of the record reaches the evaluator: the text is worked out once.
        reader.FConstant = reader.FColumn && reader.FColumn->Formula.isEmpty()
                           && FEvaluator == &defaultFormulaEvaluator();
    }
    return reader;
}

DataField* FormulaEngine::FieldReader::storedTextField() const
{
    return !FColumn && !FNoColumn && FField->DataType() == DataFieldType::String ? FField : nullptr;
}

QString FormulaEngine::FieldReader::textAt(RecordId record)
{
    if (!FColumn)
        return FNoColumn ? QString() : FField->StringAt(record);
    if (!FConstant)
        return FEngine->computedText(*FColumn, record);
    if (!FConstantText)
        FConstantText = FEngine->computedText(*FColumn, record);
    return *FConstantText;
}

QString FormulaEngine::GetFieldAsString(const QString& fieldName, bool calcFormul)
{
    const RecordId record = FData->CurrentId();
    // Having no record is an error for the caller, unlike a formula that cannot be computed, which
    // just gives "".
    if (record == NoRecord)
        throw DatabaseError(QStringLiteral("No current record"));
    return fieldTextAt(fieldName, record, calcFormul);
}

QString FormulaEngine::displayText(const GridColumn& column, RecordId record)
{
    DataField* field = FData->FindField(column.FieldName);
    if (!field)
        return {};
    const QString stored = field->StringAt(record);
    if (field->DataType() == DataFieldType::AutoInc)
        return OnCalcColumnGetDataText(column, record, stored);
    // A text cell holding "=..." is returned as typed; computing it is left to
    // OnColumnGetDataText.
    return stored;
}
