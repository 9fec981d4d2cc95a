#pragma once

#include "tables/core/SheetTypes.h"

#include <QByteArray>
#include <optional>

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
    // Reading a file: Delimiter is guessed from its first lines (guessCsvDelimiter) out of the
    // one read of the file, so that a pipe or a FIFO, which can be read only once, works too.
    bool GuessDelimiter = false;
};

// Reads delimited text: quoted fields may hold delimiters, quotes ("" inside quotes) and line
// breaks; CRLF, LF and CR end records. Empty fields are null. Throws SheetError for an unclosed
// quote, bytes that are not text in the chosen encoding, or a file too large to hold.
Sheet readCsvFile(const QString& path, const CsvOptions& options = {}, const SheetProgress& progress = {});
Sheet readCsvData(const QByteArray& data, const CsvOptions& options = {}, const SheetProgress& progress = {});

struct CsvWriteResult
{
    std::int64_t Replaced = 0;   // characters written in their nearest Windows-1256 form
};

// Writes delimited text with CRLF line ends, quoting the fields that need it. The file is
// replaced whole. In Windows-1256 a character the code page lacks is written in its nearest form
// (ی as ي, Persian digits as ASCII digits, ...) and counted; one without a near form (an emoji)
// is a SheetError that names its row and column, and nothing is written.
CsvWriteResult writeCsvFile(const QString& path, const SheetSource& source, const CsvOptions& options = {},
                            const SheetProgress& progress = {});
// Guess of the delimiter from the first lines (';', ',', tab or '|').
QChar guessCsvDelimiter(const QByteArray& head);
// The same from a file's first 64 KB; none when the file cannot be read.
std::optional<QChar> guessCsvFileDelimiter(const QString& path);
QString textEncodingName(TextEncoding encoding);
