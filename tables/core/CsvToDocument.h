#pragma once

#include "tables/core/CsvFormat.h"

// Converts delimited text to a table document without holding the table: the text is read in
// pieces twice (once to learn the columns, rows and which columns need wide text, once to write
// the rows entry to a temporary file), and the archive deflates that file as it reads it. The
// document is what importing the file into a new table and saving it gives: the tick column and
// one text column per column of the file, titled by its heading. Throws SheetError (the input),
// TableLimitError (too many columns) or TableDocument::SaveError.
struct CsvConversion
{
    std::int64_t Rows = 0;
    int Columns = 0;
};
CsvConversion convertCsvToDocument(const QString& csvPath, const QString& documentPath, const CsvOptions& options,
                                   const SheetProgress& progress = {});
