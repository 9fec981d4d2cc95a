#pragma once

#include "tables/core/FormulaProgram.h"
#include "tables/core/TableTypes.h"

#include <QMetaObject>

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DataTable;

// Guards formula evaluation against endless recursion: the references being resolved for one
// grid record, each "[" + field name + "]".
class TFormulStack
{
public:
    TFormulStack() = default;
    // Adds Col unless it is there already (case-insensitive); false when it was there.
    bool AddColName(const QString& col);
    void ClearStack() { FStack.clear(); }
    qint64 RowIdx() const { return FRowIdx; }
    void setRowIdx(qint64 row);   // a different row empties the list
    const QStringList& items() const { return FStack; }

private:
    qint64 FRowIdx = -1;
    QStringList FStack;
};

// The one stack shared by every table; InitTable replaces it.
TFormulStack& formulStack();
void resetFormulStack();

// Computes an expression with no variables to a text. Strings are double-quoted; "&" joins texts.
// No variables, no file or system access; expressions longer than MaxExpressionLength fail.
class FormulaEvaluator
{
public:
    virtual ~FormulaEvaluator() = default;
    virtual bool evaluate(const QString& expression, QString& result) = 0;
    static constexpr int MaxExpressionLength = 100000;
};

// The muParserX evaluator (shared, created on first use).
FormulaEvaluator& defaultFormulaEvaluator();

// Formula columns and cell formulas of one table. Columns are the grid's columns in grid order;
// a formula names a column by its caption in square brackets: [Price] * [Count].
//
// A formula is computed by writing the referenced values into its text and evaluating that.
// Formulas whose text keeps one shape from row to row are compiled once (FormulaProgram) and
// give the same texts without parsing per row. A formula that needs the value of a column being
// computed (two formula columns naming each other) cannot be computed: that column shows its
// stored auto-number, and reads as "" when it is the column asked for.
class FormulaEngine
{
public:
    using ColumnsFn = std::function<const std::vector<GridColumn>&()>;
    FormulaEngine(DataTable* data, ColumnsFn columns);
    ~FormulaEngine();
    FormulaEngine(const FormulaEngine&) = delete;
    FormulaEngine& operator=(const FormulaEngine&) = delete;

    // Replaces the evaluator (tests record the expressions); nullptr restores the default.
    void setEvaluator(FormulaEvaluator* evaluator);

    // The text a formula column shows for a record; `text` (the stored auto-number) when the
    // formula cannot be computed.
    QString OnCalcColumnGetDataText(const GridColumn& column, RecordId record, const QString& text);
    // A text cell's value computed when it is a cell formula ("=..."); `text` otherwise or on failure.
    QString OnColumnGetDataText(const GridColumn& column, RecordId record, const QString& text);
    // The current record's value of a field as text; formula columns computed when calcFormul,
    // giving "" when the formula cannot be computed.
    QString GetFieldAsString(const QString& fieldName, bool calcFormul);
    // Same, for any record (no cursor move).
    QString fieldTextAt(const QString& fieldName, RecordId record, bool calcFormul);

    // One field read for many records: the field and its column are looked up once. Valid while
    // the table's fields and columns stay as they are. Throws DatabaseError for an unknown field.
    class FieldReader
    {
    public:
        QString textAt(RecordId record);
        // The text field whose stored text textAt gives; nullptr for other fields and formula columns.
        DataField* storedTextField() const;

    private:
        friend class FormulaEngine;
        FormulaEngine* FEngine = nullptr;
        DataField* FField = nullptr;
        const GridColumn* FColumn = nullptr;   // formula columns when computed; nullptr: the stored text
        bool FNoColumn = false;                // a formula column without a grid column reads ""
        bool FConstant = false;                // an empty formula gives the same text for every record
        std::optional<QString> FConstantText;
    };
    FieldReader fieldReader(const QString& fieldName, bool calcFormul);

    // What the grid shows in a column for a record: formula columns computed, others stored text.
    QString displayText(const GridColumn& column, RecordId record);

    const GridColumn* columnOfField(const QString& fieldName) const;

    // The columns (captions, formulas, order) changed: formulas are compiled again when next read.
    // Field changes of the table are noticed without this.
    void columnsChanged();

private:
    class PathEntry;
    struct CompiledFormula
    {
        QString FieldName;
        QString Formula;
        FormulaProgram::Mode Mode;
        std::unique_ptr<FormulaProgram> Program;   // nullptr: always the textual path
    };
    // The compiled form of a formula column; nullptr when it has none.
    const FormulaProgram* program(const GridColumn& column, FormulaProgram::Mode mode);
    QString calc(const GridColumn& column, RecordId record, const QString& text, int depth);
    QString cellFormula(const GridColumn& column, RecordId record, const QString& text, int depth);
    // Throws when a reference would compute a column that is already being computed.
    void checkCycle(const GridColumn& column, RecordId record) const;
    bool substitute(QString& formula, const GridColumn& self, RecordId record, bool inCellFormula, int depth);
    bool topLevelValue(const GridColumn& column, RecordId record, QString& result);
    QString computedText(const GridColumn& column, RecordId record);
    int maxDepth() const;

    DataTable* FData;
    ColumnsFn FColumns;
    FormulaEvaluator* FEvaluator;
    QStringList FPath;   // the columns being computed, outermost first
    std::vector<CompiledFormula> FPrograms;
    QMetaObject::Connection FFieldsChanged;
};
