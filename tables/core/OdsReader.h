#pragma once

#include "tables/core/SheetTypes.h"

#include <QByteArray>

// Reads the first sheet of an OpenDocument spreadsheet (.ods): texts, numbers, booleans,
// dates and times as text; repeated rows and cells expanded only where they hold data.
// Throws SheetError.
TSheet ReadOdsFile(const QString& path, const TSheetReadOptions& options = {}, const TSheetProgress& progress = {});
TSheet ReadOdsData(const QByteArray& data, const TSheetReadOptions& options = {}, const TSheetProgress& progress = {});
