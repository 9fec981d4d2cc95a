#pragma once

#include "tables/core/ExportWriters.h"
#include "tables/core/XlsWriter.h"

class TableCore;

// The Excel export's file name: the chosen name when its extension is ".xls" (any case),
// otherwise the name with ".xls" appended (list.txt -> list.txt.xls).
QString excelExportFileName(const QString& chosen);

// The table as a sheet source for the exporters: the given fields in that order under the given
// captions (every field under its name when both lists are empty). While a row is read the
// table's cursor stands on it and each value comes from GetFieldAsString with formulas computed,
// so every exported cell is text; the table's progress bar follows the record number and goes
// back to 0 at the last record. Keep the table alive while the source is used.
SheetSource tableExportSource(TableCore& table, QStringList fieldNames = {}, QStringList captions = {});

// Writes every field of the table in field order under the field names as an Excel 97-2003
// workbook ("Sheet 1", footer "Page &P of &N", bold captions). Restores the cursor.
XlsWriteResult exportTableToXls(TableCore& table, const QString& fileName);

// The export wizard's writer: the chosen fields and captions in the chosen format.
SheetWriteResult exportTableToFile(TableCore& table, SheetFormat format, const QString& fileName, const QStringList& fieldNames,
                                   const QStringList& captions, const SheetWriteOptions& options = {},
                                   const SheetProgress& progress = {});
