#pragma once

#include "foundation/Error.h"

#include <QString>
#include <cstdint>
#include <functional>

// Storage types of DataTable fields. A date column is a String field of size 10; the column kind
// (ColumnKind) kept in SettingTable tells the two apart.
enum class DataFieldType : int { String, Boolean, Float, Currency, AutoInc };

// The six column kinds, stored in SettingTable's FieldType as "ftString", "ftBoolean", ...
enum class ColumnKind : int { String, Boolean, Float, Currency, Date, AutoInc };

enum TSearchDirection : int { SDown, SUp };

enum class DataSetState : int { dsBrowse, dsEdit, dsInsert };

// A record's identity inside one DataTable; stable while the record lives (its record number is
// not: inserting or deleting before it moves it). Ids are not reused before Clear().
using RecordId = std::uint32_t;
inline constexpr RecordId NoRecord = 0xFFFFFFFFu;

inline constexpr int StringFieldSize = 1000;
// A text field of any length (a memo): more than the 65,535 characters a table file can declare.
inline constexpr int MemoFieldSize = 0x7FFFFFFF;
inline constexpr int DateFieldSize = 10;
inline constexpr char TickFieldName[] = "SelCol";

// "ftString" ... "ftAutoInc".
QString columnKindName(ColumnKind kind);
// Throws DatabaseError for an unknown name.
ColumnKind columnKindFromName(const QString& name);
bool isColumnKindName(const QString& name);
DataFieldType fieldTypeOfKind(ColumnKind kind);
int fieldSizeOfKind(ColumnKind kind);   // 1000, 10 or 0

// Type codes of the table file format (1, 5, 6, 7, 14) and back (throws DatabaseError).
int fieldTypeCode(DataFieldType type);
DataFieldType fieldTypeFromCode(int code);

// One column of a table's grid, in the grid's column order. Caption is the column's title as
// the grid shows it (formulas name columns by it); Formula is the formula of a formula column.
struct GridColumn
{
    QString FieldName;
    QString Caption;
    ColumnKind Kind = ColumnKind::String;
    QString Formula;
    int Width = 100;
    bool Visible = true;
    bool isTick() const { return FieldName == QLatin1String(TickFieldName); }
};

// Dataset misuse (no such field, not in edit mode, ...): a programming error or damaged input.
class DatabaseError : public VelmoraError
{
public:
    using VelmoraError::VelmoraError;
};
// A value a field cannot take ("abc" into a number field).
class ConvertError : public DatabaseError
{
public:
    using DatabaseError::DatabaseError;
};

// The workspace's shared progress bar as the long table operations see it. Position changes are
// passed on only when the whole percentage changes, so the bar repaints once per percent.
class IProgressSink
{
public:
    virtual ~IProgressSink() = default;
    virtual void setMax(int max) = 0;
    virtual void setPosition(int position) = 0;   // repaint now
    // Long work is still running: a window lets its pending events through (never the user's
    // input), so it repaints and answers. Called often; the sink decides how often to act.
    virtual void keepAlive() {}
};

class ProgressReporter
{
public:
    explicit ProgressReporter(IProgressSink* sink = nullptr) : FSink(sink) {}
    void setSink(IProgressSink* sink) { FSink = sink; }
    IProgressSink* sink() const { return FSink; }
    void setMax(int max);
    void setPosition(int position);   // forwards only when the percentage changed
    void reset();                     // position 0, always forwarded
    // For stretches of work without a position of their own (a sort's comparisons).
    void keepAlive()
    {
        if (FSink)
            FSink->keepAlive();
    }
    int repaintCount() const { return FRepaints; }

private:
    IProgressSink* FSink;
    int FMax = 0;
    int FPercent = -1;
    int FRepaints = 0;
    unsigned FCalls = 0;
};

// A number as the grid shows it: thousands separated, up to six decimals without trailing
// zeros; an amount (currency) rounded to a whole number. "1234567" -> "1,234,567".
QString gridNumberText(double value, bool currency);
