/*
 * Converts between clipboard text and table cells by plain index scans: text is cut into lines, a
 * line into cells, and cells are joined back into a row.
 */
#include "tables/core/ClipboardText.h"

QStringList SplitByDelimiter(const QString& text, QChar delimiter)
{
    QStringList out;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(delimiter, from);
        if (at < 0)
            break;
        out.append(text.mid(from, at - from));
        from = at + 1;
    }
    out.append(text.mid(from));
    return out;
}

QStringList splitClipboardLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines.append(text.mid(start, i - start));
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            // After CR LF, i already stands on the LF, so one step passes both: a, CR, LF, b gives
            // "a" and "b" with no empty line between them.
            start = i + 1;
        }
        ++i;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

void appendClipboardRow(QString& out, const QStringList& cells)
{
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i)
            out += QLatin1Char('\t');
        out += cells.at(i);
    }
}
