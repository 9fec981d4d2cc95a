#pragma once

#include "tables/core/SheetTypes.h"

#include <QByteArray>

class QIODevice;

enum class TextEncoding { Auto, Utf8, Utf8Bom, Utf16LE, Utf16BE, Windows1256 };

struct CsvOptions
{
    QChar Delimiter = QLatin1Char(';');
    QChar Quote = QLatin1Char('"');
    bool HeaderRow = true;
    // Reading: Auto takes a byte-order mark, else UTF-8 when the bytes are valid UTF-8, else
    // Windows-1256. Writing: Auto writes UTF-8 with a byte-order mark (what Excel needs).
    TextEncoding Encoding = TextEncoding::Auto;
    std::int64_t MaxRows = -1;   // reading: a preview
};

// Reads delimited text: quoted fields may hold delimiters, quotes ("" inside quotes) and line
// breaks; CRLF, LF and CR end records. Empty fields are null. Throws SheetError for an unclosed
// quote, bytes that are not text in the chosen encoding, or a file too large to hold.
Sheet readCsvFile(const QString& path, const CsvOptions& options = {}, const SheetProgress& progress = {});
Sheet readCsvData(const QByteArray& data, const CsvOptions& options = {}, const SheetProgress& progress = {});

// Writes delimited text with CRLF line ends, quoting the fields that need it. The file is
// replaced whole. Throws SheetError (a character the encoding cannot hold is an error too).
void writeCsvFile(const QString& path, const SheetSource& source, const CsvOptions& options = {},
                  const SheetProgress& progress = {});
// Guess of the delimiter from the first lines (';', ',', tab or '|').
QChar guessCsvDelimiter(const QByteArray& head);
QString textEncodingName(TextEncoding encoding);
