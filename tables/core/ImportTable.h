#pragma once

#include "tables/core/SheetTypes.h"

#include <QStringList>
#include <vector>

class TableCore;

// The reader the Excel import uses for a workbook: .xlsx (any letter case) the Excel 2007+ reader,
// any other name the Excel 97-2003 one.
SheetFormat excelImportFormat(const QString& path);
// Reads the first sheet of a workbook by excelImportFormat; a file whose content is plainly the
// other Excel format (a renamed file) is read as what it is. Throws SheetError.
Sheet readExcelWorkbook(const QString& path, const SheetProgress& progress = {});

struct ImportExcelResult
{
    QStringList NewColumns;   // field names, in sheet order
    int Rows = 0;
};

// Appends a sheet to a table: every sheet column becomes a new text column at the right (titled
// by its heading when FirstRowIsHeader, else by its name), every sheet row a new record after
// the existing ones; empty cells are null. Progress on the table's progress bar.
ImportExcelResult importSheetAsNewColumns(TableCore& table, const Sheet& sheet, bool FirstRowIsHeader);

// The import wizard's mapping: which sheet column fills which existing field (-1: none).
struct ImportMapping
{
    QString FieldName;
    int SourceColumn = -1;
};

struct ImportResult
{
    int Inserted = 0;
    int Rejected = 0;
    QString ErrorLogPath;   // set when rows were rejected
};

// Inserts the sheet's rows into the mapped fields: the texts "True" and "False" are read as the
// boolean values and "Null" as a null value; a row with a value its field cannot take is rejected
// whole and written with the reason to errorLogPath ("error.log" in AppDir by default).
// firstDataRow: the file's row number of the sheet's first data row (for the log).
ImportResult importSheetMapped(TableCore& table, const Sheet& sheet, const std::vector<ImportMapping>& mapping,
                               const QString& errorLogPath = {}, int firstDataRow = 2);
// The fields an import may fill (every one but formula columns), in field order.
QStringList importTargetFields(const TableCore& table);
