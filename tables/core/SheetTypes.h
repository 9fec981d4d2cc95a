#pragma once

#include "foundation/Error.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <vector>

// A neutral in-memory sheet that every spreadsheet and text reader produces: the column headings
// (the first row of a workbook) and the data rows. A cell is an invalid QVariant when empty,
// otherwise a QString, a double or a bool. Rows may be shorter than columnCount(): the missing
// cells are empty.
struct Sheet
{
    QStringList Headings;
    std::vector<std::vector<QVariant>> Rows;
    // Sheets of the workbook whose rows these are (a list continued over several sheets).
    int SheetsRead = 1;

    int columnCount() const;
    // The cell as text: empty for null, numbers without exponent or trailing zeros where they fit,
    // booleans "True"/"False".
    QString Text(std::size_t row, int column) const;
};

// What writers read: the headings and, row by row in order, the cells (text in every exporter
// of the program, but numbers and booleans are written as such where the format has them).
struct SheetSource
{
    QStringList Headings;
    std::int64_t rowCount = 0;
    // Fills cells (sized to Headings.size()) with row `row`; called for 0 .. rowCount-1 in order.
    std::function<void(std::int64_t row, std::vector<QVariant>& cells)> ReadRow;
    // Optional, for a source whose cells are all texts: the texts sheetCellText gives of ReadRow's
    // cells, valid until the next call. The CSV writer takes it over ReadRow.
    std::function<void(std::int64_t row, std::vector<QStringView>& texts)> ReadTexts;

    static SheetSource fromSheet(const Sheet& sheet);
};

// Reports done of total; returning false asks the reader or writer to stop (SheetCancelled).
using SheetProgress = std::function<bool(std::int64_t done, std::int64_t total)>;

struct SheetReadOptions
{
    // The first row holds the column headings and is never data (what the Excel providers do).
    bool FirstRowIsHeader = true;
    // Stop after this many data rows (a wizard's preview); -1 reads all.
    std::int64_t MaxRows = -1;
};

// A file that cannot be read or written: damaged, not of its format, too large, unwritable.
// The text is meant for the user (Persian); the system's reason, where there is one, is the
// detail, which the user sees with it (userText).
class SheetError : public VelmoraError
{
public:
    explicit SheetError(const QString& text, const QString& detail = {}) : VelmoraError(text, detail) { showDetail(); }
};

class SheetCancelled : public SheetError
{
public:
    SheetCancelled();
};

// Text of a cell value as the table stores it.
QString sheetCellText(const QVariant& value);

// Limits of what a reader accepts before it allocates (Excel 2007's grid).
inline constexpr std::int64_t SheetMaxRows = 1048576;
inline constexpr int SheetMaxColumns = 16384;
// Filled cells a reader keeps in memory at most: a million rows of twenty columns, about 1.5 GB
// of short texts at worst. Larger sheets are refused before their cells are taken in.
inline constexpr std::int64_t SheetMaxCells = 20'000'000;

// Spreadsheet and text formats of the import and export commands.
enum class SheetFormat { Xls, Xlsx, Ods, Csv, Html, Xml, Json, Sql, Sqlite };
// From a file's extension (case-insensitive; .txt counts as CSV). False when unknown.
bool sheetFormatFromPath(const QString& path, SheetFormat* format);
QString sheetFormatName(SheetFormat format);   // "xls", "xlsx", ...
