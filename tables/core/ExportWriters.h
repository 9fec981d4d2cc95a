#pragma once

#include "tables/core/CsvFormat.h"
#include "tables/core/SheetTypes.h"

// Table name of the SQL and SQLite exports.
inline constexpr char ExportTableName[] = "EXPORT_TABLE";

// An HTML page with one right-to-left table (UTF-8).
void writeHtmlFile(const QString& path, const SheetSource& source, const SheetProgress& progress = {});
// <EXPORT_TABLE><Row><Field name="heading">value</Field>...</Row>...</EXPORT_TABLE> (UTF-8).
void writeXmlFile(const QString& path, const SheetSource& source, const SheetProgress& progress = {});
// An array of objects, one per row, keyed by the headings (made unique); null cells are null.
void writeJsonFile(const QString& path, const SheetSource& source, const SheetProgress& progress = {});
// CREATE TABLE and one INSERT statement per row, every column TEXT (UTF-8).
void writeSqlFile(const QString& path, const SheetSource& source,
                  const QString& tableName = QLatin1String(ExportTableName), const SheetProgress& progress = {});
// A new SQLite database holding the table (replaces the file whole).
void writeSqliteFile(const QString& path, const SheetSource& source,
                     const QString& tableName = QLatin1String(ExportTableName), const SheetProgress& progress = {});

// Column names for formats that need unique, non-empty ones: empty headings become "Column<n>",
// repeated ones gain "_2", "_3" ...
QStringList uniqueColumnNames(const QStringList& headings);

struct SheetWriteOptions
{
    CsvOptions Csv;   // CSV: separator ";" by default
    QString TableName = QLatin1String(ExportTableName);
};

struct SheetWriteResult
{
    int Sheets = 1;              // sheets of a spreadsheet, else 1
    std::int64_t Replaced = 0;   // CSV in Windows-1256: characters written in their nearest form
};

// Whether writeSheetFile can write format (OpenDocument is read only).
bool canWriteSheetFormat(SheetFormat format);
// Writes source in format (the export wizard's one entry point). Throws SheetError.
SheetWriteResult writeSheetFile(SheetFormat format, const QString& path, const SheetSource& source,
                                const SheetWriteOptions& options = {}, const SheetProgress& progress = {});
// Reads the first sheet of path in format (the import wizard's one entry point).
Sheet readSheetFile(SheetFormat format, const QString& path, const SheetReadOptions& options = {},
                    const CsvOptions& csv = {}, const SheetProgress& progress = {});
