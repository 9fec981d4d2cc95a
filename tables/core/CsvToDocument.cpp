#include "tables/core/CsvToDocument.h"

#include "tables/core/DataTable.h"
#include "tables/core/GridLayout.h"
#include "tables/core/TableCore.h"
#include "tables/core/TableDocument.h"
#include "tables/core/TableFile.h"
#include "tables/core/TableTexts.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QtEndian>

namespace {

constexpr qint64 PieceBytes = 4 * 1024 * 1024;

// Cuts the file into pieces that end where a record ends, so that each piece parses on its own
// exactly as it would inside the whole text. A piece ends only between two records that both have
// content: empty records on either side of a cut would otherwise be taken for the leading or
// trailing empty rows a reader drops.
class RecordPieces
{
public:
    RecordPieces(QFile& file, char delimiter, char quote) : FFile(file), FDelimiter(delimiter), FQuote(quote) {}

    bool next(QByteArray* piece)
    {
        for (;;) {
            const qsizetype cut = findCut();
            if (cut > 0) {
                *piece = FBuffer.left(cut);
                FBuffer.remove(0, cut);
                return true;
            }
            if (FEof) {
                if (FBuffer.isEmpty())
                    return false;
                *piece = std::move(FBuffer);
                FBuffer.clear();
                return true;
            }
            const QByteArray more = FFile.read(PieceBytes);
            if (FFile.error() != QFileDevice::NoError)
                throw SheetError(QStringLiteral("فایل %1 خوانده نشد.").arg(FFile.fileName()), FFile.errorString());
            if (more.isEmpty())
                FEof = true;
            FBuffer += more;
        }
    }

private:
    // The first cut at or after PieceBytes, or 0 when the buffer holds none yet.
    qsizetype findCut() const
    {
        if (FBuffer.size() <= PieceBytes)
            return 0;
        enum { FieldStart, Unquoted, Quoted, QuoteInQuoted } state = FieldStart;
        bool content = false;
        const char* b = FBuffer.constData();
        const qsizetype n = FBuffer.size();
        for (qsizetype i = 0; i < n; ++i) {
            const char c = b[i];
            if (state == Quoted) {
                if (c == FQuote)
                    state = QuoteInQuoted;
                else
                    content = true;
                continue;
            }
            if (state == QuoteInQuoted && c == FQuote) {
                state = Quoted;
                content = true;
                continue;
            }
            if (c == '\r' || c == '\n') {
                qsizetype end = i + 1;
                if (c == '\r' && end < n && b[end] == '\n')
                    ++end;
                if (end >= n)
                    return 0;   // what follows is not here yet
                if (end >= PieceBytes && content && b[end] != '\r' && b[end] != '\n' && !onlyEmptyFields(end))
                    return end;
                state = FieldStart;
                content = false;
                i = end - 1;
                continue;
            }
            if (c == FDelimiter) {
                state = FieldStart;
            } else if (state == FieldStart && c == FQuote) {
                state = Quoted;
            } else {
                state = Unquoted;
                if (c != FQuote)
                    content = true;
            }
        }
        return 0;
    }

    // The record starting at `from` has no content before its end (or the buffer's end).
    bool onlyEmptyFields(qsizetype from) const
    {
        for (qsizetype i = from; i < FBuffer.size(); ++i) {
            const char c = FBuffer.at(i);
            if (c == '\r' || c == '\n')
                return true;
            if (c != FDelimiter && c != FQuote)
                return false;
        }
        return true;
    }

    QFile& FFile;
    char FDelimiter;
    char FQuote;
    QByteArray FBuffer;
    bool FEof = false;
};

// The encoding the whole-file reader would choose, from a first look and (for UTF-8) a check of
// every byte. nullopt for UTF-16, which is left to the whole-file reader.
std::optional<TextEncoding> chooseEncoding(QFile& file, TextEncoding asked)
{
    if (asked == TextEncoding::Utf16LE || asked == TextEncoding::Utf16BE)
        return std::nullopt;
    if (asked != TextEncoding::Auto)
        return asked;
    const QByteArray head = file.peek(4096);
    if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF"))
        return std::nullopt;
    if (head.startsWith("\xEF\xBB\xBF"))
        return TextEncoding::Utf8;
    if (head.count('\0') > 0)
        return std::nullopt;   // UTF-16 without a mark, or binary: the whole-file reader tells
    QStringDecoder utf8(QStringConverter::Utf8);
    while (!file.atEnd()) {
        const QByteArray block = file.read(PieceBytes);
        (void)utf8.decode(block);
        if (utf8.hasError())
            break;
    }
    const bool valid = !utf8.hasError();
    file.seek(0);
    return valid ? TextEncoding::Utf8 : TextEncoding::Windows1256;
}

class RowsFileWriter
{
public:
    explicit RowsFileWriter(QFile& file) : FFile(file) { FBuf.reserve(1 << 20); }
    void u16(quint16 v)
    {
        char b[2];
        qToLittleEndian(v, b);
        FBuf.append(b, 2);
    }
    void u32(quint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        FBuf.append(b, 4);
        flushIfFull();
    }
    void bytes(const QByteArray& b)
    {
        FBuf += b;
        flushIfFull();
    }
    void flush()
    {
        if (!FBuf.isEmpty() && FFile.write(FBuf) != FBuf.size())
            throw TableDocument::SaveError(
                QStringLiteral("Cannot write %1: %2").arg(FFile.fileName(), FFile.errorString()));
        FBuf.clear();
    }

private:
    void flushIfFull()
    {
        if (FBuf.size() >= (1 << 20))
            flush();
    }
    QFile& FFile;
    QByteArray FBuf;
};

QByteArray wideBytes(QStringView text)
{
    QByteArray out(text.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        qToLittleEndian(quint16(text[i].unicode()), out.data() + 2 * i);
    return out;
}

}   // namespace

CsvConversion convertCsvToDocument(const QString& csvPath, const QString& documentPath, const CsvOptions& options,
                                   const SheetProgress& progress)
{
    const QString what = QFileInfo(csvPath).fileName();
    QFile file(csvPath);
    if (!file.open(QIODevice::ReadOnly))
        throw SheetError(QStringLiteral("فایل %1 باز نشد.").arg(csvPath), file.errorString());
    const qint64 total = file.size();
    const std::optional<TextEncoding> encoding = chooseEncoding(file, options.Encoding);
    const bool streamed = encoding && options.Delimiter.unicode() < 0x80 && options.Quote.unicode() < 0x80;

    // One pass over the pieces; `each` gets every piece's sheet in order.
    auto pass = [&](const std::function<void(const Sheet&, bool first)>& each) {
        if (!streamed) {
            each(readCsvFile(csvPath, options), true);
            return;
        }
        file.seek(0);
        RecordPieces pieces(file, char(options.Delimiter.unicode()), char(options.Quote.unicode()));
        QByteArray piece;
        bool first = true;
        while (pieces.next(&piece)) {
            CsvOptions o = options;
            o.Encoding = *encoding;
            o.HeaderRow = first && options.HeaderRow;
            each(readCsvData(piece, o), first);
            first = false;
            if (progress && !progress(file.pos(), total))
                throw SheetCancelled();
        }
    };

    // First pass: the columns, the rows, the headings and which columns need wide text.
    QStringList headings;
    int columns = 0;
    std::int64_t rows = 0;
    std::vector<char> wide;
    pass([&](const Sheet& sheet, bool first) {
        if (first)
            headings = sheet.Headings;
        columns = std::max(columns, sheet.columnCount());
        if (columns + 1 > MaxTableColumns)
            throw TableLimitError(TxtTooManyColumns.arg(MaxTableColumns),
                                  QStringLiteral("%1 has %2 columns").arg(what).arg(columns));
        wide.resize(std::size_t(columns), 0);
        for (const auto& row : sheet.Rows)
            for (std::size_t c = 0; c < row.size(); ++c)
                if (!wide[c] && row[c].isValid()
                    && !Cp1256::canEncode(QStringView(sheetCellText(row[c])).left(StringFieldSize)))
                    wide[c] = 1;
        rows += std::int64_t(sheet.Rows.size());
    });
    if (rows > std::int64_t(std::numeric_limits<std::int32_t>::max()))
        throw SheetError(QStringLiteral("فایل %1 بزرگتر از آن است که خوانده شود.").arg(what));

    // The table as an import into a new table makes it: the tick column, then one text column
    // per column of the file.
    TableCore table;
    table.InitTable(false);
    DataTable* data = table.getDataTable();
    data->Last();
    data->Delete();
    for (int c = 0; c < columns; ++c)
        table.AddNewCol(QString(), c < headings.size() ? headings.at(c) : QString(), ColumnKind::String, true);

    QTemporaryDir temp;
    if (!temp.isValid())
        throw TableDocument::SaveError(QStringLiteral("Cannot create a temporary folder"));
    QFile rowsFile(temp.filePath(TableDocument::DataEntry));
    if (!rowsFile.open(QIODevice::WriteOnly))
        throw TableDocument::SaveError(
            QStringLiteral("Cannot write %1: %2").arg(rowsFile.fileName(), rowsFile.errorString()));
    RowsFileWriter w(rowsFile);
    w.u16(quint16(TableFile::CurrentVersion));
    w.u16(quint16(data->FieldCount()));
    std::vector<int> sourceColumn;   // per field: the file's column, -1 for the tick column
    for (int i = 0; i < data->FieldCount(); ++i) {
        const DataField* f = data->Field(i);
        const QByteArray name = Cp1256::encode(f->FieldName());
        w.u16(quint16(name.size()));
        w.bytes(name);
        const bool isText = f->DataType() == DataFieldType::String;
        const int column = isText ? table.columnIndex(f->FieldName()) - 1 : -1;
        sourceColumn.push_back(column);
        w.u16(quint16(isText && column >= 0 && wide[std::size_t(column)] ? TableFile::WideStringTypeCode
                                                                         : fieldTypeCode(f->DataType())));
        w.u16(quint16(f->Size()));
        w.u32(0);   // precision
    }
    w.u16(0);   // field objects
    w.u32(quint32(rows));

    // Second pass: the rows, each value as the table would hold it (text cut to the field's size).
    std::int64_t written = 0;
    pass([&](const Sheet& sheet, bool) {
        for (std::size_t r = 0; r < sheet.Rows.size(); ++r) {
            for (std::size_t fi = 0; fi < sourceColumn.size(); ++fi) {
                const int c = sourceColumn[fi];
                const QString text = c < 0 ? QString() : sheet.Text(r, c).left(data->Field(int(fi))->Size());
                if (text.isEmpty() || (text.size() == 1 && text.at(0).unicode() == 0)) {
                    w.u32(0);
                } else {
                    const QByteArray bytes = wide[std::size_t(c)] ? wideBytes(text) : Cp1256::encode(text);
                    w.u32(quint32(bytes.size()));
                    w.bytes(bytes);
                }
            }
        }
        written += std::int64_t(sheet.Rows.size());
    });
    w.flush();
    rowsFile.close();
    if (written != rows)
        throw SheetError(QStringLiteral("فایل %1 هنگام خواندن تغییر کرد ؛ لطفا دوباره امتحان کنید .").arg(what));

    TableDocument::saveWithRowsFile(documentPath, rowsFile.fileName(), *table.getSettingTable(), gridLayoutOf(table));
    if (progress)
        progress(total, total);
    return {rows, columns};
}
