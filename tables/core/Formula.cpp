#include "tables/core/Formula.h"

#include "tables/core/DataTable.h"

#include <muparserx/mpIOprt.h>
#include <muparserx/mpParser.h>

#include <memory>

// ---------------------------------------------------------------------------------- TFormulStack

bool TFormulStack::AddColName(const QString& col)
{
    if (FStack.contains(col, Qt::CaseInsensitive))
        return false;
    FStack.append(col);
    return true;
}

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
} // namespace

TFormulStack& formulStack()
{
    return *StackHolder();
}

void resetFormulStack()
{
    StackHolder() = std::make_unique<TFormulStack>();
}

// ----------------------------------------------------------------------------- muParserX evaluator

namespace {

// Spreadsheet users join texts with "&"; numbers are joined by their text.
class OprtJoin final : public mup::IOprtBin
{
public:
    OprtJoin() : mup::IOprtBin("&", int(mup::prADD_SUB), mup::oaLEFT) {}
    void Eval(mup::ptr_val_type& ret, const mup::ptr_val_type* args, int) override
    {
        *ret = Text(*args[0]) + Text(*args[1]);
    }
    const mup::char_type* GetDesc() const override { return "text joining"; }
    mup::IToken* Clone() const override { return new OprtJoin(*this); }

private:
    static mup::string_type Text(const mup::IValue& v) { return v.IsString() ? v.GetString() : v.ToString(); }
};

class MuParserEvaluator final : public FormulaEvaluator
{
public:
    MuParserEvaluator() : FParser(mup::pckALL_NON_COMPLEX)
    {
        FParser.DefineNameChars("_ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        FParser.EnableAutoCreateVar(false);
        if (FParser.IsOprtDefined("&"))
            FParser.RemoveOprt("&");
        FParser.DefineOprt(new OprtJoin);
        // Boolean columns are substituted as True / False.
        FParser.DefineConst("True", mup::Value(true));
        FParser.DefineConst("False", mup::Value(false));
    }

    bool evaluate(const QString& expression, QString& result) override
    {
        if (expression.size() > MaxExpressionLength)
            return false;
        try {
            FParser.SetExpr(expression.toStdString());
            const mup::IValue& v = FParser.Eval();
            const mup::string_type text = v.IsString() ? v.GetString() : v.ToString();
            result = QString::fromStdString(text);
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

} // namespace

FormulaEvaluator& defaultFormulaEvaluator()
{
    static MuParserEvaluator evaluator;
    return evaluator;
}

// ---------------------------------------------------------------------------------- FormulaEngine

FormulaEngine::FormulaEngine(DataTable* data, ColumnsFn columns)
    : FData(data), FColumns(std::move(columns)), FEvaluator(&defaultFormulaEvaluator())
{
}

void FormulaEngine::setEvaluator(FormulaEvaluator* evaluator)
{
    FEvaluator = evaluator ? evaluator : &defaultFormulaEvaluator();
}

const GridColumn* FormulaEngine::columnOfField(const QString& fieldName) const
{
    for (const GridColumn& c : FColumns())
        if (c.FieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

int FormulaEngine::maxDepth() const
{
    // A chain of references can be no longer than the number of columns; emptying the stack on
    // plain columns can let a cycle through, so the depth is bounded as well.
    return int(FColumns().size()) + 2;
}

QString FormulaEngine::OnCalcColumnGetDataText(const GridColumn& column, RecordId record, const QString& text)
{
    // Every drawing starts afresh, so a cell shows the same text however often it is drawn.
    formulStack().ClearStack();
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
        if (!stack.AddColName(Tag(c.FieldName)))
            return false;
        try {
            DataField* field = FData->FieldByName(c.FieldName);
            QString value = field->StringAt(record);
            const bool isSelf = c.FieldName.compare(self.FieldName, Qt::CaseInsensitive) == 0;
            switch (field->DataType()) {
            case DataFieldType::String:
                if (inCellFormula && isSelf)
                    value = self.Formula;   // the cell's own text, not evaluated again
                else if (value.startsWith(QLatin1Char('=')))
                    value = cellFormula(c, record, value, depth + 1);
                else
                    stack.ClearStack();
                value = Quoted(value);
                break;
            case DataFieldType::Boolean:
            case DataFieldType::Float:
            case DataFieldType::Currency: stack.ClearStack(); break;
            case DataFieldType::AutoInc:
                if (inCellFormula || !isSelf)
                    value = calc(c, record, value, depth + 1);
                break;
            }
            formula.replace(tag, value);
            if (formula.size() > FormulaEvaluator::MaxExpressionLength)
                return false;
        } catch (const std::exception&) {
            // This column's references stay in the formula.
        }
    }
    return true;
}

QString FormulaEngine::calc(const GridColumn& column, RecordId record, const QString& text, int depth)
{
    if (depth > maxDepth() || column.Formula.isEmpty())
        return text;
    formulStack().setRowIdx(qint64(record));
    QString formula = column.Formula;
    if (!substitute(formula, column, record, false, depth))
        return text;
    QString result;
    return FEvaluator->evaluate(formula, result) ? result : text;
}

QString FormulaEngine::cellFormula(const GridColumn& column, RecordId record, const QString& text, int depth)
{
    if (!text.startsWith(QLatin1Char('=')) || depth > maxDepth())
        return text;
    formulStack().setRowIdx(qint64(record));
    QString formula = text.mid(1);
    GridColumn self = column;
    self.Formula = text;
    if (!substitute(formula, self, record, true, depth))
        return text;
    QString result;
    return FEvaluator->evaluate(formula, result) ? result : text;
}

bool FormulaEngine::topLevelValue(const GridColumn& column, RecordId record, QString& result)
{
    formulStack().ClearStack();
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
            if (c.FieldName.compare(column.FieldName, Qt::CaseInsensitive) != 0)
                value = calc(c, record, value, 1);
            break;
        default: break;
        }
        formula.replace(tag, value);
        if (formula.size() > FormulaEvaluator::MaxExpressionLength)
            return false;
    }
    return FEvaluator->evaluate(formula, result);
}

QString FormulaEngine::fieldTextAt(const QString& fieldName, RecordId record, bool calcFormul)
{
    DataField* field = FData->FieldByName(fieldName);
    if (field->DataType() != DataFieldType::AutoInc || !calcFormul)
        return field->StringAt(record);
    const GridColumn* column = columnOfField(fieldName);
    if (!column)
        return {};
    try {
        QString result;
        return topLevelValue(*column, record, result) ? result : QString();
    } catch (const std::exception&) {
        return {};
    }
}

QString FormulaEngine::GetFieldAsString(const QString& fieldName, bool calcFormul)
{
    const RecordId record = FData->CurrentId();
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
    return stored;
}
