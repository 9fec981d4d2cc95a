#pragma once

#include "tables/core/SheetTypes.h"

// Reads the first sheet (the one the workbook lists first) of an Excel 97-2003 workbook.
// Dates come as text "yyyy-MM-dd" (with " hh:mm:ss" when they carry a time). Throws SheetError.
Sheet readXlsFile(const QString& path, const SheetReadOptions& options = {}, const SheetProgress& progress = {});
