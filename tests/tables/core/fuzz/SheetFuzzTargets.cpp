#include "tests/tables/core/fuzz/SheetFuzzTargets.h"

#include "tables/core/CsvFormat.h"
#include "tables/core/OdsReader.h"
#include "tables/core/XlsxReader.h"

#include <cstdlib>

namespace {

void Check(bool invariant)
{
    // abort() also works in release builds, where assert() may be compiled out.
    if (!invariant)
        std::abort();
}

void CheckSheet(const Sheet& sheet, std::int64_t maxRows)
{
    Check(sheet.columnCount() <= SheetMaxColumns);
    Check(std::int64_t(sheet.Rows.size()) <= SheetMaxRows);
    // A negative maxRows means that no row limit was asked for, which leaves just the general
    // maximum.
    if (maxRows >= 0)
        Check(std::int64_t(sheet.Rows.size()) <= maxRows);
    for (const auto& row : sheet.Rows)
        for (const QVariant& cell : row)   // empty cells are null, never an empty text
            Check(!cell.isValid() || !sheetCellText(cell).isEmpty());
}

}   // namespace

int FuzzSheetXlsx(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (std::int64_t maxRows : {std::int64_t(-1), std::int64_t(3)}) {
        SheetReadOptions options;
        options.MaxRows = maxRows;
        try {
            CheckSheet(readXlsxData(bytes, options), maxRows);
        } catch (const SheetError&) {
        }
        // Has its own try, so bytes refused as .xlsx are still read as .ods.
        try {
            CheckSheet(readOdsData(bytes, options), maxRows);
        } catch (const SheetError&) {
        }
    }
    return 0;
}

int FuzzSheetCsv(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QChar delimiters[] = {QLatin1Char(';'), QLatin1Char(','), QLatin1Char('\t')};
    for (QChar delimiter : delimiters) {
        for (bool header : {true, false}) {
            CsvOptions options;
            options.Delimiter = delimiter;
            options.HeaderRow = header;
            // Three delimiters with two header settings give six reads; those without a header are
            // also limited to 2 rows.
            options.MaxRows = header ? -1 : 2;
            try {
                CheckSheet(readCsvData(bytes, options), options.MaxRows);
            } catch (const SheetError&) {
            }
        }
    }
    CsvOptions utf8;
    utf8.Encoding = TextEncoding::Utf8;
    try {
        CheckSheet(readCsvData(bytes, utf8), -1);
    } catch (const SheetError&) {
    }
    return 0;
}
