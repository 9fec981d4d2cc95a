#pragma once

#include "tables/core/SheetTypes.h"

// Collects the cells a reader finds, row by row, into a Sheet: the first non-empty row becomes
// the headings when asked, empty rows between data rows are kept (as the Excel providers do),
// trailing empty rows are dropped, and every size is checked before it is allocated.
class SheetBuilder
{
public:
    SheetBuilder(const SheetReadOptions& options, const QString& what);

    // Starts the sheet row `index` (0-based; indexes only grow). Throws SheetError.
    void beginRow(std::int64_t index);
    void setCell(int column, QVariant value);   // throws SheetError past the limits
    // A sheet that says it holds rows x columns cells (a used range, repeated rows): refused at
    // once when that is more than a sheet may hold in memory, unless only a preview is read.
    void expect(std::int64_t rows, std::int64_t columns) const;
    void endRow();
    // Enough data rows for the options' MaxRows: the reader may stop.
    bool full() const;
    std::int64_t dataRows() const { return std::int64_t(FSheet.Rows.size()); }
    Sheet finish();

    [[noreturn]] void fail(const QString& detail) const;
    [[noreturn]] void tooLarge(std::int64_t cells) const;

private:
    SheetReadOptions FOptions;
    QString FWhat;
    Sheet FSheet;
    std::vector<QVariant> FRow;
    std::int64_t FLastIndex = -1;
    std::int64_t FPendingEmpty = 0;
    std::int64_t FCells = 0;
    bool FHeaderDone = false;
};
