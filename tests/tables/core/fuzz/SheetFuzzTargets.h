#pragma once

#include <cstddef>
#include <cstdint>

// One input each; they never throw and trap only when an invariant breaks (a crash is a find).
// Workbook: the bytes read as .xlsx and as .ods (the same ZIP container).
int FuzzSheetXlsx(const std::uint8_t* data, std::size_t size);
// Delimited text: read with the automatic encoding and the usual separators, with and without
// a header row, and as a preview.
int FuzzSheetCsv(const std::uint8_t* data, std::size_t size);
// An Excel 97-2003 workbook: the compound file, the records, every continuation sheet.
int FuzzSheetXls(const std::uint8_t* data, std::size_t size);
