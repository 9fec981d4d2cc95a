/*
 * Reads the bytes as an old Excel workbook twice, first without a row limit and then with a limit
 * of 3, and aborts if the sheet breaks a size limit or holds an empty text where a null belongs. A
 * SheetError counts as a normal refusal.
 */
#include "tests/tables/core/fuzz/SheetFuzzTargets.h"

#include "tables/core/XlsReader.h"

#include <cstdlib>

// Apart from the other sheet targets, so that the fuzzer compiles only the reader it exercises.

int FuzzSheetXls(const std::uint8_t* data, std::size_t size)
{
    // Wraps the caller's memory without copying it, so that memory must stay valid until both
    // reads are done.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    for (std::int64_t maxRows : {std::int64_t(-1), std::int64_t(3)}) {
        SheetReadOptions options;
        options.MaxRows = maxRows;
        try {
            const Sheet sheet = readXlsData(bytes, options);
            if (sheet.columnCount() > SheetMaxColumns || std::int64_t(sheet.Rows.size()) > SheetMaxRows
                || (maxRows >= 0 && std::int64_t(sheet.Rows.size()) > maxRows) || sheet.SheetsRead < 0)
                std::abort();
            for (const auto& row : sheet.Rows)
                for (const QVariant& cell : row)
                    if (cell.isValid() && sheetCellText(cell).isEmpty())
                        std::abort();
        } catch (const SheetError&) {
        }
    }
    return 0;
}
