#pragma once

#include "tables/core/ExportWriters.h"
#include "tables/core/XlsWriter.h"

class TableCore;

// The Excel export's file name: the chosen name when its extension is ".xls" (any case),
// otherwise the name with ".xls" appended (list.txt -> list.txt.xls).
QString excelExportFileName(const QString& chosen);
// The same for an .xlsx export: the name when it ends in ".xlsx" (any case), else with ".xlsx".
QString xlsxExportFileName(const QString& chosen);
// The save dialog's filters for an Excel export: .xls (the program's own format) and .xlsx,
// whose sheets hold 1,048,575 rows instead of 65,535.
inline const QString ExcelSaveFilter = QStringLiteral("Excel 2003-97 Format (*.xls)");
inline const QString ExcelXlsxFilter = QStringLiteral("Excel Workbook (*.xlsx)");
// What the user is told when an export went on over several sheets; "" for one sheet.
QString severalSheetsNotice(SheetFormat format, int sheets);
// What the user is told when an export is done, as an import tells its rows: the file written
// and its rows, then the several-sheets notice when there is one.
QString exportDoneNotice(const QString& path, std::int64_t rows, SheetFormat format, int sheets = 1);

// The table as a sheet source for the exporters: the given fields in that order under the given
// captions (every field under its name when both lists are empty). While a row is read the
// table's cursor stands on it and each value comes from GetFieldAsString with formulas computed,
// so every exported cell is text. Keep the table alive while the source is used.
SheetSource tableExportSource(TableCore& table, QStringList fieldNames = {}, QStringList captions = {});

// Writes every field of the table in field order under the field names as an Excel 97-2003
// workbook ("Sheet 1", footer "Page &P of &N", bold captions). Restores the cursor. The table's
// progress bar (its maximum the record count) follows the writer to its real end, then goes
// back to 0; `progress` sees the same.
XlsWriteResult exportTableToXls(TableCore& table, const QString& fileName, const SheetProgress& progress = {});

// The export wizard's writer: the chosen fields and captions in the chosen format. Says
// how many sheets were written (spreadsheets, else 1) and what was written in a nearer form.
SheetWriteResult exportTableToFile(TableCore& table, SheetFormat format, const QString& fileName,
                                   const QStringList& fieldNames, const QStringList& captions,
                                   const SheetWriteOptions& options = {}, const SheetProgress& progress = {});

// Rows one sheet of the format holds below its caption row (0: no limit).
std::int64_t sheetRowLimit(SheetFormat format);
