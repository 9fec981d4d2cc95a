#include "tables/core/CsvFormat.h"

#include "tables/core/Cp1256Nearest.h"
#include "tables/core/SheetBuilder.h"
#include "tables/core/TableFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

// 1 GiB of raw bytes. The decoded QString lives beside them and takes two bytes per UTF-16 unit,
// so ASCII input needs about three times its size before the sheet itself is built.
constexpr std::int64_t MaxCsvBytes = std::int64_t(1) << 30;

[[noreturn]] void Damaged(const QString& what, const QString& detail)
{
    throw SheetError(QStringLiteral("فایل %1 خراب است یا قابل خواندن نیست.").arg(what), detail);
}

QString decode(QByteArrayView bytes, QStringConverter::Encoding encoding, const QString& what, const QString& name)
{
    // UTF-16 units are two bytes, so an odd length means a cut character; testing it first gives
    // the more exact message.
    if ((encoding == QStringConverter::Utf16LE || encoding == QStringConverter::Utf16BE) && bytes.size() % 2 != 0)
        Damaged(what, QStringLiteral("the text is not valid %1 (odd length)").arg(name));
    // Stateless makes the decoder report a sequence cut off at the end of the input as an error
    // instead of keeping it for a next call.
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        Damaged(what, QStringLiteral("the text is not valid %1").arg(name));
    return text;
}

// By the table files' own table: a Qt without ICU (the Windows build) has no converter for the
// code page. Every byte has its character, so any bytes decode.
QString DecodeWindows1256(QByteArrayView bytes)
{
    return Cp1256::decode(bytes);
}

// Recognises UTF-16 without a byte-order mark by its zero bytes. ASCII characters such as digits,
// delimiters and line breaks have a zero high byte, which falls at odd offsets in little endian
// and at even ones in big endian.
bool LooksUtf16(QByteArrayView bytes, bool* littleEndian)
{
    // The sample is rounded down to whole byte pairs, so that bytes[i + 1] stays in range.
    const qsizetype n = std::min<qsizetype>(bytes.size(), 4096) & ~qsizetype(1);
    if (n < 4)
        return false;
    qsizetype evenZero = 0, oddZero = 0;
    for (qsizetype i = 0; i < n; i += 2) {
        evenZero += bytes[i] == 0;
        oddZero += bytes[i + 1] == 0;
    }
    const qsizetype pairs = n / 2;
    // At least 30 % of the pairs must have the zero on one side, and none on the other. With 10
    // pairs, 3 zeros pass (30 >= 30) and 2 do not (20 < 30). Persian letters have a non-zero high
    // byte, so the bar is set well below half.
    if (oddZero * 10 >= pairs * 3 && evenZero == 0) {
        *littleEndian = true;
        return true;
    }
    if (evenZero * 10 >= pairs * 3 && oddZero == 0) {
        *littleEndian = false;
        return true;
    }
    return false;
}

QString DecodeText(const QByteArray& data, TextEncoding encoding, const QString& what)
{
    const QByteArrayView bytes(data);
    const bool bom8 = bytes.startsWith("\xEF\xBB\xBF");
    const bool bomLE = bytes.startsWith("\xFF\xFE");
    const bool bomBE = bytes.startsWith("\xFE\xFF");
    QString text;
    switch (encoding) {
    case TextEncoding::Auto: {
        bool le = true;
        if (bom8)
            text = decode(bytes.sliced(3), QStringConverter::Utf8, what, QStringLiteral("UTF-8"));
        else if (bomLE)
            text = decode(bytes.sliced(2), QStringConverter::Utf16LE, what, QStringLiteral("UTF-16"));
        else if (bomBE)
            text = decode(bytes.sliced(2), QStringConverter::Utf16BE, what, QStringLiteral("UTF-16"));
        else if (LooksUtf16(bytes, &le))
            text = decode(bytes, le ? QStringConverter::Utf16LE : QStringConverter::Utf16BE, what,
                          QStringLiteral("UTF-16"));
        else {
            QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
            text = utf8.decode(bytes);
            if (utf8.hasError())
                text = DecodeWindows1256(bytes);
        }
        break;
    }
    case TextEncoding::Utf8:
    case TextEncoding::Utf8Bom:
        text = decode(bom8 ? bytes.sliced(3) : bytes, QStringConverter::Utf8, what, QStringLiteral("UTF-8"));
        break;
    case TextEncoding::Utf16LE:
        text = decode(bomLE ? bytes.sliced(2) : bytes, QStringConverter::Utf16LE, what, QStringLiteral("UTF-16"));
        break;
    case TextEncoding::Utf16BE:
        text = decode(bomBE ? bytes.sliced(2) : bytes, QStringConverter::Utf16BE, what, QStringLiteral("UTF-16"));
        break;
    case TextEncoding::Windows1256: text = DecodeWindows1256(bytes); break;
    }
    if (text.contains(QChar(0)))
        Damaged(what, QStringLiteral("the file holds binary data, not text"));
    return text;
}

// One pass with the cursor p; field collects the current value and is handed to the builder at
// each delimiter or record end. record counts from 0 for the builder, line from 1 for the error
// message.
Sheet ParseCsv(const QString& text, const CsvOptions& options, const SheetProgress& progress, const QString& what)
{
    SheetReadOptions readOptions;
    readOptions.FirstRowIsHeader = options.HeaderRow;
    readOptions.MaxRows = options.MaxRows;
    SheetBuilder builder(readOptions, what);
    const QChar delimiter = options.Delimiter;
    const QChar quote = options.Quote;
    const QChar* p = text.constData();
    const QChar* const end = p + text.size();
    std::int64_t record = 0;
    std::int64_t line = 1;
    QString field;
    int column = 0;
    bool rowStarted = false;

    // The row is begun only with its first finished field, so a line break at the very end of the
    // text opens no further row.
    auto endField = [&]() {
        if (!rowStarted) {
            builder.beginRow(record);
            rowStarted = true;
        }
        builder.setCell(column++, field);
        field.clear();
    };
    // Ends the last field too, so "a;" gives two cells and a blank line gives a row with one empty
    // cell. Progress is asked once per 4096 records, in characters, not bytes.
    auto endRecord = [&]() {
        endField();
        builder.endRow();
        rowStarted = false;
        column = 0;
        ++record;
        if (progress && (record & 4095) == 0 && !progress(p - text.constData(), text.size()))
            throw SheetCancelled();
    };

    while (p < end && !builder.full()) {
        // A quote opens a quoted part only while the field is still empty. Text after the closing
        // quote is simply added: "a"b reads as ab.
        if (!quote.isNull() && *p == quote && field.isEmpty()) {
            const std::int64_t startLine = line;
            ++p;
            for (;;) {
                if (p >= end)
                    Damaged(what, QStringLiteral("a quoted field opened on line %1 is never closed").arg(startLine));
                if (*p == quote) {
                    // A doubled quote stands for one quote and does not close the field: "a""b"
                    // reads as a"b.
                    if (p + 1 < end && p[1] == quote) {
                        field += quote;
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                if (*p == QLatin1Char('\n'))
                    ++line;
                field += *p++;
            }
            continue;
        }
        if (*p == delimiter) {
            endField();
            ++p;
        } else if (*p == QLatin1Char('\r') || *p == QLatin1Char('\n')) {
            if (*p == QLatin1Char('\r') && p + 1 < end && p[1] == QLatin1Char('\n'))
                ++p;
            ++p;
            ++line;
            endRecord();
        } else {
            // A quote is accepted at the first position of this run, so one met inside a begun
            // field stays as text and the cursor still advances: ab"c is taken as ab, then "c.
            const QChar* start = p;
            while (p < end && *p != delimiter && *p != QLatin1Char('\r') && *p != QLatin1Char('\n')
                   && (quote.isNull() || *p != quote || p == start))
                ++p;
            if (p == start)
                ++p;   // a quote in the middle of an unquoted field is taken as it is
            field.append(start, p - start);
        }
    }
    // The last record may lack a line break. rowStarted covers text ending in a delimiter, where
    // field is empty but one more cell is due.
    if (!builder.full() && (rowStarted || !field.isEmpty()))
        endRecord();
    // The answer is ignored here, since the sheet is already complete.
    if (progress)
        progress(text.size(), text.size());
    return builder.finish();
}

QByteArray ReadWhole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw SheetError(QStringLiteral("فایل %1 باز نشد.").arg(path), file.errorString());
    const QString tooLarge = QStringLiteral("فایل %1 بزرگتر از آن است که خوانده شود.").arg(QFileInfo(path).fileName());
    if (file.size() > MaxCsvBytes)
        throw SheetError(tooLarge);
    QByteArray data;
    if (!file.isSequential()) {
        data = file.readAll();
    } else {
        // A pipe has no size to check beforehand: read in pieces up to the limit.
        constexpr qint64 piece = 1 << 20;
        for (;;) {
            const QByteArray more = file.read(piece);   // waits for the writer; empty at its end
            if (more.isEmpty())
                break;
            if (data.size() + more.size() > MaxCsvBytes)
                throw SheetError(tooLarge);
            data += more;
        }
    }
    if (file.error() != QFileDevice::NoError)
        throw SheetError(QStringLiteral("فایل %1 خوانده نشد.").arg(path), file.errorString());
    return data;
}

bool NeedsQuotes(QStringView value, QChar delimiter, QChar quote)
{
    if (value.isEmpty())
        return false;
    if (value.front().isSpace() || value.back().isSpace())
        return true;
    for (QChar ch : value) {
        if (ch == delimiter || ch == quote || ch == QLatin1Char('\r') || ch == QLatin1Char('\n'))
            return true;
    }
    return false;
}

}   // namespace

Sheet readCsvData(const QByteArray& data, const CsvOptions& options, const SheetProgress& progress)
{
    if (data.size() > MaxCsvBytes)
        throw SheetError(QStringLiteral("فایل بزرگتر از آن است که خوانده شود."));
    const QString what = QStringLiteral("CSV");
    return ParseCsv(DecodeText(data, options.Encoding, what), options, progress, what);
}

Sheet readCsvFile(const QString& path, const CsvOptions& options, const SheetProgress& progress)
{
    const QString what = QFileInfo(path).fileName();
    const QByteArray data = ReadWhole(path);
    CsvOptions o = options;
    if (o.GuessDelimiter)
        o.Delimiter = guessCsvDelimiter(data);
    return ParseCsv(DecodeText(data, o.Encoding, what), o, progress, what);
}

// Scores each candidate on up to ten lines: a line whose count equals the first line's count adds
// that count plus one. For a;b;c followed by 1;2;3,5 the semicolon gets 3 + 3 = 6 and the comma 0,
// as the first line has none.
QChar guessCsvDelimiter(const QByteArray& head)
{
    const QList<QByteArray> lines = head.left(64 * 1024).split('\n');
    static const char candidates[] = {';', ',', '\t', '|'};
    char best = ';';
    int bestScore = 0;
    for (char c : candidates) {
        // Consistent counts on the first lines beat a single busy line.
        int score = 0;
        int first = -1;
        for (int i = 0; i < std::min<qsizetype>(lines.size(), 10); ++i) {
            const int n = int(lines[i].count(c));
            if (i == 0)
                first = n;
            if (n > 0 && n == first)
                score += n + 1;
        }
        // Strictly greater, so a tie goes to the earlier candidate, and input with no candidate at
        // all gives the semicolon.
        if (score > bestScore) {
            bestScore = score;
            best = c;
        }
    }
    return QLatin1Char(best);
}

std::optional<QChar> guessCsvFileDelimiter(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return guessCsvDelimiter(file.read(64 * 1024));
}

QString textEncodingName(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Auto: return QStringLiteral("Auto");
    case TextEncoding::Utf8: return QStringLiteral("UTF-8");
    case TextEncoding::Utf8Bom: return QStringLiteral("UTF-8 (BOM)");
    case TextEncoding::Utf16LE: return QStringLiteral("UTF-16 LE");
    case TextEncoding::Utf16BE: return QStringLiteral("UTF-16 BE");
    case TextEncoding::Windows1256: return QStringLiteral("Windows-1256");
    }
    return {};
}

CsvWriteResult writeCsvFile(const QString& path, const SheetSource& source, const CsvOptions& options,
                            const SheetProgress& progress)
{
    QStringEncoder encoder;
    QByteArray bom;
    const bool codePage = options.Encoding == TextEncoding::Windows1256;
    switch (options.Encoding) {
    case TextEncoding::Auto:
    case TextEncoding::Utf8Bom:
        encoder = QStringEncoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        bom = "\xEF\xBB\xBF";
        break;
    case TextEncoding::Utf8: encoder = QStringEncoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless); break;
    case TextEncoding::Utf16LE:
        encoder = QStringEncoder(QStringConverter::Utf16LE, QStringConverter::Flag::Stateless);
        bom = "\xFF\xFE";
        break;
    case TextEncoding::Utf16BE:
        encoder = QStringEncoder(QStringConverter::Utf16BE, QStringConverter::Flag::Stateless);
        bom = "\xFE\xFF";
        break;
    case TextEncoding::Windows1256: break;   // the program's own table of the code page, after the nearest form
    }

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw SheetError(QStringLiteral("فایل %1 ساخته نشد.").arg(path), file.errorString());
    const QChar delimiter = options.Delimiter;
    const QChar quote = options.Quote;
    QString buffer;
    buffer.reserve(128 * 1024);
    CsvWriteResult result;

    auto flush = [&](bool force) {
        if (!force && buffer.size() < 64 * 1024)
            return;
        const QByteArray bytes = codePage ? Cp1256::encode(buffer) : encoder.encode(buffer);
        if (!codePage && encoder.hasError())
            throw SheetError(
                QStringLiteral("متن جدول در کدگذاری %1 نوشته نمی شود.").arg(textEncodingName(options.Encoding)));
        if (file.write(bytes) != bytes.size())
            throw SheetError(QStringLiteral("فایل %1 نوشته نشد.").arg(path), file.errorString());
        buffer.clear();
    };
    // row: the table's row number from 1, 0 for the headings; column: its index.
    QString replaced;
    auto appendField = [&](QStringView text, std::int64_t row, int column) {
        QStringView value = text;
        if (codePage && !Cp1256::canEncode(value)) {
            Cp1256Nearest nearest = nearestCp1256(value);
            if (nearest.Unmappable >= 0) {
                const QString where = row == 0 ? QStringLiteral("سطر عنوانها") : QStringLiteral("سطر %1").arg(row);
                throw SheetError(
                    QStringLiteral("نویسه «%1» در %2 ، ستون «%3» در کدگذاری Windows-1256 نوشته نمی شود .")
                        .arg(value.mid(nearest.Unmappable, value.at(nearest.Unmappable).isHighSurrogate() ? 2 : 1),
                             where, source.Headings.value(column, QString::number(column + 1))));
            }
            result.Replaced += nearest.Replaced;
            replaced = std::move(nearest.Text);
            value = replaced;
        }
        if (column > 0)
            buffer += delimiter;
        if (!quote.isNull() && NeedsQuotes(value, delimiter, quote)) {
            buffer += quote;
            for (QChar ch : value) {
                if (ch == quote)
                    buffer += quote;
                buffer += ch;
            }
            buffer += quote;
        } else {
            buffer += value;
        }
    };

    if (!bom.isEmpty())
        file.write(bom);
    if (options.HeaderRow) {
        for (int c = 0; c < source.Headings.size(); ++c)
            appendField(source.Headings[c], 0, c);
        buffer += QLatin1String("\r\n");
    }
    std::vector<QVariant> cells(std::size_t(source.Headings.size()));
    std::vector<QStringView> texts(std::size_t(source.Headings.size()));
    for (std::int64_t r = 0; r < source.rowCount; ++r) {
        if (source.ReadTexts) {
            source.ReadTexts(r, texts);
            for (std::size_t c = 0; c < texts.size(); ++c)
                appendField(texts[c], r + 1, int(c));
        } else {
            source.ReadRow(r, cells);
            for (std::size_t c = 0; c < cells.size(); ++c)
                appendField(sheetCellText(cells[c]), r + 1, int(c));
        }
        buffer += QLatin1String("\r\n");
        flush(false);
        if (progress && (r & 1023) == 1023 && !progress(r + 1, source.rowCount))
            throw SheetCancelled();
    }
    flush(true);
    if (!file.commit())
        throw SheetError(QStringLiteral("فایل %1 نوشته نشد.").arg(path), file.errorString());
    if (progress)
        progress(source.rowCount, source.rowCount);
    return result;
}
