#pragma once

#include "tables/core/SheetTypes.h"

#include <QByteArray>

// Reads the first sheet (the one the workbook lists first) of an Excel 2007+ workbook: shared
// and inline strings, numbers, booleans, formula results, dates as text ("yyyy-MM-dd", with
// " hh:mm:ss" when they carry a time); empty cells are null. Throws SheetError.
Sheet readXlsxFile(const QString& path, const SheetReadOptions& options = {}, const SheetProgress& progress = {});
// The same from the bytes of a workbook (fuzzing, clipboard).
Sheet readXlsxData(const QByteArray& data, const SheetReadOptions& options = {}, const SheetProgress& progress = {});

// Text of an Excel date serial (1900 or 1904 date system) as the readers give dates.
QString sheetDateText(double serial, bool date1904, bool hasDate, bool hasTime);
