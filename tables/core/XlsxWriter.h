#pragma once

#include "tables/core/SheetTypes.h"

// Writes an Excel 2007+ workbook through libxlsxwriter: the headings as the bold caption row,
// cells as text (numbers and booleans as such), sheet "Sheet 1" with the footer "Page &P of &N";
// rows beyond one sheet's 1,048,576 continue on further sheets. Replaces the file whole.
// Throws SheetError.
int writeXlsxFile(const QString& path, const SheetSource& source, const SheetProgress& progress = {});
