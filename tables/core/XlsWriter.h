#pragma once

#include "tables/core/SheetTypes.h"

struct XlsWriteOptions
{
    QString SheetTitle = QStringLiteral("Sheet 1");   // further sheets: "Sheet 2", "Sheet 3", ...
    QString PageFooter = QStringLiteral("Page &P of &N");
    bool BoldCaptions = true;
};

struct XlsWriteResult
{
    int Sheets = 0;   // more than one when the rows did not fit one sheet
    std::int64_t Rows = 0;
};

// Rows of one .xls sheet, the caption row included.
inline constexpr int XlsMaxSheetRows = 65536;
inline constexpr int XlsMaxColumns = 256;

// Writes an Excel 97-2003 workbook (BIFF8 in an OLE2 container): the headings as the bold caption
// row, every cell as Unicode text (empty and null cells stay blank). A sheet holds 65,536 rows;
// the rest continue on further sheets, each with the caption row again. The file is replaced
// whole. Throws SheetError (more than 256 columns, an unwritable file).
XlsWriteResult writeXlsFile(const QString& path, const SheetSource& source, const XlsWriteOptions& options = {},
                            const SheetProgress& progress = {});
// The same for plain values (the queue step's unsent rows: Mobile, SMS).
XlsWriteResult writeXlsFile(const QString& path, const QStringList& headings, const std::vector<QStringList>& rows,
                            const XlsWriteOptions& options = {});
