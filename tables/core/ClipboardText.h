#pragma once

#include <QString>
#include <QStringList>

// The clipboard's text form of table cells: cells separated by a tab, rows by a carriage
// return alone. Nothing is quoted or escaped.

// The pieces of text between delimiters: n delimiters give n + 1 pieces, empty ones included.
QStringList SplitByDelimiter(const QString& text, QChar delimiter);

// Lines split at CR, LF or CR LF; a final line break does not make an empty last line, and an
// empty text gives no lines.
QStringList splitClipboardLines(const QString& text);

// Appends one row's cells, tab-separated.
void appendClipboardRow(QString& out, const QStringList& cells);
