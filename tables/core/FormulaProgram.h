#pragma once

#include "tables/core/TableTypes.h"

#include <QString>
#include <memory>
#include <string>
#include <vector>

class DataField;
class DataTable;
namespace mup {
class IValue;
class ParserX;
}   // namespace mup

// The settings every formula parser shares: double-quoted strings, "&" joining texts, True and
// False, no variables of the user's own.
void configureFormulaParser(mup::ParserX& parser);
// A result of the evaluator as text, the same on every system.
std::string formulaValueText(const mup::IValue& value);

// A formula column compiled once for fast reading, row after row.
//
// Reading a formula substitutes each referenced value into the formula's text and hands the text
// to the evaluator. Which columns are substituted where, and what the shared reference stack does
// on the way, depends only on the formula and the columns, as long as every value is "plain": a
// text without quotes, backslashes, brackets or a leading "=", a number written as digits with at
// most one decimal point, a boolean that is not null. For such rows the expression always has
// the same shape, so it is parsed once with a variable in place of each value, or, when it only
// joins texts with "&", put together without the evaluator at all.
//
// run() answers false for a row whose values are not plain; the caller then takes the textual
// path, which gives the same result by construction.
class FormulaProgram
{
public:
    enum class Mode {
        Display,   // what the grid shows: the stored auto-number when it cannot be computed
        Value      // GetFieldAsString: "" when it cannot be computed
    };

    // nullptr when the formula cannot be compiled (it always takes the textual path).
    static std::unique_ptr<FormulaProgram> compile(DataTable* data, const std::vector<GridColumn>& columns,
                                                   const GridColumn& column, Mode mode, int maxDepth);
    ~FormulaProgram();

    // The result for a record; `fallback` is what a failed computation gives. False: take the
    // textual path for this record.
    bool run(RecordId record, const QString& fallback, QString& result) const;

    struct Node;

private:
    FormulaProgram();
    bool runNode(int node, RecordId record, const QString* fallback, QString& result) const;

    std::vector<std::unique_ptr<Node>> FNodes;   // FNodes[0] is the formula itself
    friend class FormulaCompiler;
};
