#pragma once

#include "tables/core/SheetTypes.h"

#include <optional>

// Reads an Excel 97-2003 workbook (BIFF8, or BIFF5 of Excel 5/95, in an OLE2 compound file): the
// first worksheet, and after it every following worksheet whose first row repeats the first
// sheet's first row (a list continued past the 65,536 rows of a sheet, as our own export writes
// it); Sheet::SheetsRead tells how many. Dates come as text "yyyy-MM-dd" (with " hh:mm:ss" when
// they carry a time). Throws SheetError.
Sheet readXlsFile(const QString& path, const SheetReadOptions& options = {}, const SheetProgress& progress = {});
Sheet readXlsData(const QByteArray& data, const SheetReadOptions& options = {}, const SheetProgress& progress = {});

// The bytes of the named stream (Latin name, any letter case) of an OLE2 compound file; nullopt
// when there is none. Throws SheetError when the container is damaged.
std::optional<QByteArray> readCompoundStream(QByteArrayView file, const char* name);
