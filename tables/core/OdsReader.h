#pragma once

#include "tables/core/SheetTypes.h"

#include <QByteArray>

// Reads the first sheet of an OpenDocument spreadsheet (.ods): texts, numbers, booleans,
// dates and times as text; repeated rows and cells expanded only where they hold data.
// Throws SheetError.
Sheet readOdsFile(const QString& path, const SheetReadOptions& options = {}, const SheetProgress& progress = {});
Sheet readOdsData(const QByteArray& data, const SheetReadOptions& options = {}, const SheetProgress& progress = {});
