#include "tables/core/XlsWriter.h"

#include "tables/core/CompoundFileWriter.h"

#include <QHash>
#include <QSaveFile>
#include <QTemporaryFile>

#include <optional>

namespace {

constexpr int MaxRecordData = 8224;
constexpr int MaxCellChars = 32767;
// Marks a blank cell in CellBlock. Blank cells get no record at all, so this value must never
// reach AppendLabel.
constexpr std::uint32_t NoString = 0xFFFFFFFFu;
// XfCell and XfBold are positions in the list of XF records that writeXlsFile emits: 15 style
// formats come first, then these two. Adding or reordering XF records there means changing these
// numbers too.
constexpr std::uint16_t XfCell = 15;
constexpr std::uint16_t XfBold = 16;

// Byte buffer for BIFF data. Multi-byte values go out low byte first whatever the host's byte
// order, so U16(0x0809) appends 09 08.
class Biff
{
public:
    QByteArray Data;

    void U8(std::uint8_t v) { Data.append(char(v)); }
    void U16(std::uint16_t v)
    {
        U8(std::uint8_t(v));
        U8(std::uint8_t(v >> 8));
    }
    void U32(std::uint32_t v)
    {
        U16(std::uint16_t(v));
        U16(std::uint16_t(v >> 16));
    }
    // Frames a body with its type and a 16-bit length. A long body is not split here; keeping it
    // within MaxRecordData is the caller's job, which SstStream does by starting CONTINUE records.
    void Record(std::uint16_t type, const QByteArray& body)
    {
        U16(type);
        U16(std::uint16_t(body.size()));
        Data.append(body);
    }
    qsizetype Size() const { return Data.size(); }
};

QByteArray Body(std::initializer_list<std::uint16_t> words)
{
    Biff b;
    for (std::uint16_t w : words)
        b.U16(w);
    return b.Data;
}

// Decides between one and two bytes per character for a whole string: a single character above
// 0xFF makes all of it two-byte. "abc" takes 3 bytes, while the same text with one Persian letter
// added takes 8.
bool IsLatin1(const QString& s)
{
    for (QChar ch : s)
        if (ch.unicode() > 0xFF)
            return false;
    return true;
}

// XLUnicodeString characters after the flags byte.
void AppendChars(Biff& b, QStringView s, bool latin1)
{
    // The casts below keep just the low byte of each character, so `latin1` must come from
    // IsLatin1 on the whole string; otherwise characters would be silently damaged.
    if (latin1) {
        const qsizetype at = b.Data.size();
        b.Data.resize(at + s.size());
        char* out = b.Data.data() + at;
        for (QChar ch : s)
            *out++ = char(ch.unicode());
        return;
    }
    // On a little-endian host the UTF-16 units already lie in memory as the file needs them, so
    // they are copied in one block.
    if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        b.Data.append(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
    } else {
        for (QChar ch : s)
            b.U16(ch.unicode());
    }
}

// The text is cut to 255 characters because the length byte holds no more. The length counts
// characters, not bytes, and the flags byte after it tells which of the two widths follows.
QByteArray ShortString(const QString& s)   // 8-bit length (sheet and font names)
{
    Biff b;
    const QString t = s.left(255);
    const bool latin1 = IsLatin1(t);
    b.U8(std::uint8_t(t.size()));
    b.U8(latin1 ? 0 : 1);
    AppendChars(b, t, latin1);
    return b.Data;
}

// Differs from ShortString in the width of the length field; the text is still cut to 255
// characters.
QByteArray LongString(const QString& s)   // 16-bit length (header and footer)
{
    Biff b;
    const QString t = s.left(255);
    const bool latin1 = IsLatin1(t);
    b.U16(std::uint16_t(t.size()));
    b.U8(latin1 ? 0 : 1);
    AppendChars(b, t, latin1);
    return b.Data;
}

QByteArray Font(bool bold)
{
    Biff b;
    b.U16(200);      // 10 pt
    b.U16(0);        // no italic, strike-out ...
    b.U16(0x7FFF);   // automatic colour
    b.U16(bold ? 700 : 400);
    b.U16(0);   // no super/subscript
    b.U8(0);    // no underline
    b.U8(0);    // family
    b.U8(0);    // character set
    b.U8(0);
    b.Data.append(ShortString(QStringLiteral("Tahoma")));
    return b.Data;
}

QByteArray Xf(std::uint16_t font, bool style, std::uint8_t usedAttributes)
{
    Biff b;
    b.U16(font);
    b.U16(0);                         // General
    b.U16(style ? 0xFFF5 : 0x0001);   // locked; a style XF has no parent
    b.U8(0x20);                       // bottom aligned
    b.U8(0);
    b.U8(0);
    b.U8(usedAttributes);
    b.U32(0);
    b.U32(0);
    b.U16(0x20C0);   // default pattern colours
    return b.Data;
}

// Texts that repeat (ticks, cities, first names) are stored once; the string table remembers at
// most this many texts for that, so a column of unique numbers does not fill the memory.
constexpr int MaxRemembered = 200000;
// Output is collected up to about this many bytes before it is written, which keeps the number of
// write calls low without holding a whole sheet or string table in memory.
constexpr qsizetype WriteChunk = 1 << 20;

SheetError WriteFailed(const QString& path, const QString& why)
{
    return SheetError(QStringLiteral("فایل %1 نوشته نشد.").arg(path), why);
}

// The shared string table (SST + CONTINUE records) written to a temporary file as the texts
// arrive, and the positions its EXTSST index needs. Record bodies never exceed 8224 bytes; a
// string's header and first character never straddle two records.
class SstStream
{
public:
    SstStream()
    {
        if (!FFile.open())
            throw SheetError(QStringLiteral("فایل موقت ساخته نشد."), FFile.errorString());
        FRec.U32(0);   // total references and unique count, patched at the end
        FRec.U32(0);
    }

    // Returns the index of `s` in the table, adding it if it is not remembered. Expects non-empty
    // text of at most 65,535 characters, since the length field has 16 bits; the caller's `intern`
    // sees to both. Must not be called after Finish.
    std::uint32_t Add(const QString& s)
    {
        // Counts every reference, repeats included, whereas FCount counts stored strings. The
        // table's header needs both.
        ++FRefs;
        auto it = FRemembered.constFind(s);
        if (it != FRemembered.constEnd())
            return it.value();
        const std::uint32_t index = FCount++;
        // Once the limit is reached, a new text is still stored but not remembered, so each later
        // occurrence is stored again under a new index. The file grows, but the cells stay right.
        if (FRemembered.size() < MaxRemembered)
            FRemembered.insert(s, index);
        const bool latin1 = IsLatin1(s);
        const int charSize = latin1 ? 1 : 2;
        // The three header bytes and the first character must fit together. With 8,221 bytes used,
        // 3 are left: too few even for a one-byte character, so a new record begins.
        if (MaxRecordData - FRec.Size() < 3 + charSize)
            Flush();
        // Taken after the possible Flush above, so the position is that of the string's header in
        // the record that really holds it. Both offsets include the 4-byte record header: the very
        // first string lies at 4 + 8 = 12.
        if (index % 8 == 0)
            FBuckets.push_back({std::uint32_t(FRecStart + 4 + FRec.Size()), std::uint16_t(4 + FRec.Size())});
        FRec.U16(std::uint16_t(s.size()));
        FRec.U8(latin1 ? 0 : 1);
        qsizetype done = 0;
        for (;;) {
            // Whole characters only: for two-byte text an odd spare byte stays unused. A
            // 10,000-character Latin-1 text that comes first in the table puts 8,213 characters in
            // this record (8,224 - 8 - 3) and, after a new flags byte, 1,787 in the next.
            const qsizetype fit = (MaxRecordData - FRec.Size()) / charSize;
            const qsizetype n = std::min(fit, s.size() - done);
            AppendChars(FRec, QStringView(s).mid(done, n), latin1);
            done += n;
            if (done >= s.size())
                break;
            Flush();
            FRec.U8(latin1 ? 0 : 1);   // a continued string repeats its flags
        }
        return index;
    }

    // Ends the last record and writes the counts; the table's bytes are then Size() long.
    void Finish()
    {
        Flush();
        WriteOut(true);
        QByteArray counts;
        {
            Biff b;
            b.U32(FRefs);
            b.U32(FCount);
            counts = b.Data;
        }
        if (!FFile.seek(4) || FFile.write(counts) != counts.size() || !FFile.flush())
            throw SheetError(QStringLiteral("فایل موقت نوشته نشد."), FFile.errorString());
        FRemembered = {};
    }

    // Covers completed records only; the one still being filled is left out until Finish flushes
    // it.
    qint64 Size() const { return FRecStart; }

    // The EXTSST record for a table that starts at `at` in the Workbook stream.
    QByteArray ExtSst(std::uint32_t at) const
    {
        // Excel's own choice of strings per bucket (at most 128 buckets), a multiple of the
        // eight whose positions were kept.
        std::uint32_t perBucket = std::max<std::uint32_t>(8, (FCount + 127) / 128);
        perBucket = (perBucket + 7) / 8 * 8;
        Biff ext;
        ext.U16(std::uint16_t(std::min<std::uint32_t>(perBucket, 0xFFFF)));
        for (std::size_t b = 0; b < FBuckets.size(); b += perBucket / 8) {
            ext.U32(at + FBuckets[b].Abs);
            ext.U16(FBuckets[b].InRecord);
            ext.U16(0);
        }
        Biff out;
        out.Record(0x00FF, ext.Data);
        return out.Data;
    }

    // Reads the table back in pieces for the Workbook stream.
    template <typename Sink>
    void CopyTo(Sink&& sink)
    {
        if (!FFile.seek(0))
            throw SheetError(QStringLiteral("فایل موقت خوانده نشد."), FFile.errorString());
        QByteArray chunk;
        while (!FFile.atEnd()) {
            chunk = FFile.read(WriteChunk);
            if (chunk.isEmpty())
                throw SheetError(QStringLiteral("فایل موقت خوانده نشد."), FFile.errorString());
            sink(chunk);
        }
    }

private:
    // Closes the current record and starts an empty one. FRecStart moves on by the header and body
    // just finished, so it has to be updated before the body is cleared.
    void Flush()
    {
        FOut.Record(FRecType, FRec.Data);
        FRecStart += 4 + FRec.Size();
        FRec.Data.clear();
        FRecType = 0x003C;   // CONTINUE
        WriteOut(false);
    }

    void WriteOut(bool all)
    {
        if (FOut.Size() < WriteChunk && !all)
            return;
        if (FFile.write(FOut.Data) != FOut.Size())
            throw SheetError(QStringLiteral("فایل موقت نوشته نشد."), FFile.errorString());
        FOut.Data.clear();
    }

    struct Bucket
    {
        std::uint32_t Abs;
        std::uint16_t InRecord;
    };
    QTemporaryFile FFile;
    Biff FOut;              // finished records not yet written
    Biff FRec;              // the current record's body
    qint64 FRecStart = 0;   // where the current record's header goes
    std::uint16_t FRecType = 0x00FC;
    std::uint32_t FCount = 0;
    std::uint32_t FRefs = 0;
    QHash<QString, std::uint32_t> FRemembered;
    std::vector<Bucket> FBuckets;   // every eighth string
};

struct CellBlock
{
    int Columns = 0;
    std::int64_t Rows = 0;                 // data rows
    // Stored row by row: the cell in data row r and column c is at r * Columns + c.
    std::vector<std::uint32_t> Index;      // Rows x Columns string indexes, NoString when blank
    std::vector<std::uint32_t> Headings;   // string index per column
    std::vector<int> Widths;               // characters
};

QByteArray SheetPrologue(const CellBlock& cells, std::int64_t rowCount, const XlsWriteOptions& options)
{
    Biff s;
    s.Record(0x0809, Body({0x0600, 0x0010, 0x0DBB, 0x07CC, 0, 0, 6, 0}));   // BOF, worksheet
    s.Record(0x000D, Body({1}));                                            // CALCMODE automatic
    s.Record(0x000C, Body({100}));                                          // CALCCOUNT
    s.Record(0x000F, Body({1}));                                            // REFMODE A1
    s.Record(0x0011, Body({0}));                                            // ITERATION off
    s.Record(0x002A, Body({0}));                                            // PRINTHEADERS
    s.Record(0x002B, Body({0}));                                            // PRINTGRIDLINES
    s.Record(0x0082, Body({1}));                                            // GRIDSET
    s.Record(0x0080, Body({0, 0, 0, 0}));                                   // GUTS
    s.Record(0x0225, Body({0, 0x00FF}));                                    // DEFAULTROWHEIGHT
    s.Record(0x0081, Body({0x04C1}));                                       // WSBOOL
    s.Record(0x0014, QByteArray());                                         // HEADER: none
    s.Record(0x0015, options.PageFooter.isEmpty() ? QByteArray() : LongString(options.PageFooter));
    s.Record(0x0055, Body({8}));   // DEFCOLWIDTH
    for (int c = 0; c < cells.Columns; ++c) {
        const std::uint16_t width = std::uint16_t(std::clamp(cells.Widths[std::size_t(c)] + 2, 8, 60) * 256);
        s.Record(0x007D, Body({std::uint16_t(c), std::uint16_t(c), width, XfCell, 0, 0}));   // COLINFO
    }
    Biff dim;
    dim.U32(0);
    dim.U32(std::uint32_t(rowCount + 1));
    dim.U16(0);
    dim.U16(std::uint16_t(cells.Columns));
    dim.U16(0);
    s.Record(0x0200, dim.Data);   // DIMENSIONS
    return s.Data;
}

QByteArray SheetEpilogue(bool selected)
{
    Biff s;
    Biff w;
    w.U16(selected ? 0x06B6 : 0x00B6);   // grid, headers, zeros, outline; selected and active
    w.U16(0);
    w.U16(0);
    w.U32(0x40);
    w.U16(0);
    w.U16(0);
    w.U32(0);
    s.Record(0x023E, w.Data);         // WINDOW2
    s.Record(0x000A, QByteArray());   // EOF
    return s.Data;
}

// Must equal what AppendLabel writes: a 4-byte header and a 10-byte body. If the two differ, the
// position of every sheet after the first is wrong.
constexpr qint64 LabelSstSize = 14;

void AppendLabel(Biff& s, std::uint32_t row, int col, std::uint16_t xf, std::uint32_t isst)
{
    s.U16(0x00FD);   // LABELSST
    s.U16(10);
    s.U16(std::uint16_t(row));
    s.U16(std::uint16_t(col));
    s.U16(xf);
    s.U32(isst);
}

QString SheetName(const XlsWriteOptions& options, int index)
{
    if (index == 0)
        return options.SheetTitle;
    return QStringLiteral("Sheet %1").arg(index + 1);
}

// The OLE2 container with its one Workbook stream, written straight into a QSaveFile so the
// file is replaced whole and never held in memory.
class OleWorkbook
{
public:
    OleWorkbook(const QString& path, qint64 streamSize) : FPath(path), FSave(path)
    {
        if (!FSave.open(QIODevice::WriteOnly))
            throw WriteFailed(path, FSave.errorString());
        FOle.emplace(FSave, QStringLiteral("Workbook"), streamSize);
    }
    ~OleWorkbook()
    {
        if (!FCommitted)
            FSave.cancelWriting();
    }

    void Write(const QByteArray& bytes)
    {
        if (!FOle->write(bytes))
            throw WriteFailed(FPath, FSave.errorString());
        FWritten += bytes.size();
    }
    qint64 Written() const { return FWritten; }

    void Commit()
    {
        if (!FOle->finish())
            throw WriteFailed(FPath, FSave.errorString());
        if (!FSave.commit())
            throw WriteFailed(FPath, FSave.errorString());
        FCommitted = true;
    }

private:
    QString FPath;
    QSaveFile FSave;
    std::optional<CompoundFileWriter> FOle;
    qint64 FWritten = 0;
    bool FCommitted = false;
};

}   // namespace

XlsWriteResult writeXlsFile(const QString& path, const SheetSource& source, const XlsWriteOptions& options,
                            const SheetProgress& progress)
{
    CellBlock cells;
    cells.Columns = int(source.Headings.size());
    if (cells.Columns > XlsMaxColumns)
        throw SheetError(QStringLiteral("فایل اکسل 97-2003 بیشتر از %1 ستون ندارد؛ جدول %2 ستون دارد.")
                             .arg(XlsMaxColumns)
                             .arg(cells.Columns));
    cells.Rows = source.rowCount;
    const std::int64_t perSheet = XlsMaxSheetRows - 1;
    const int sheetCount = int(std::max<std::int64_t>(1, (cells.Rows + perSheet - 1) / perSheet));
    // Progress: reading the rows, then writing them; the second pass is the faster one.
    const std::int64_t total = cells.Rows + cells.Rows / 2 + 1;
    auto report = [&](std::int64_t done) {
        if (progress && !progress(std::min(done, total), total))
            throw SheetCancelled();
    };

    SstStream sst;
    auto intern = [&](const QString& text) -> std::uint32_t {
        if (text.isEmpty())
            return NoString;
        return sst.Add(text.size() > MaxCellChars ? text.left(MaxCellChars) : text);
    };

    cells.Widths.assign(std::size_t(cells.Columns), 0);
    for (int c = 0; c < cells.Columns; ++c) {
        cells.Headings.push_back(intern(source.Headings[c]));
        cells.Widths[std::size_t(c)] = int(source.Headings[c].size());
    }
    std::vector<qint64> sheetCells(std::size_t(sheetCount), 0);   // non-blank cells per sheet
    for (int c = 0; c < cells.Columns; ++c)
        if (cells.Headings[std::size_t(c)] != NoString)
            for (qint64& n : sheetCells)
                ++n;
    cells.Index.resize(std::size_t(cells.Rows) * std::size_t(cells.Columns), NoString);
    std::vector<QVariant> row(std::size_t(cells.Columns));
    for (std::int64_t r = 0; r < cells.Rows; ++r) {
        source.ReadRow(r, row);
        std::uint32_t* out = cells.Index.data() + r * cells.Columns;
        qint64& inSheet = sheetCells[std::size_t(r / perSheet)];
        for (int c = 0; c < cells.Columns; ++c) {
            const QString text = sheetCellText(row[std::size_t(c)]);
            out[c] = intern(text);
            if (out[c] != NoString)
                ++inSheet;
            if (r < 200)
                cells.Widths[std::size_t(c)] = std::max(cells.Widths[std::size_t(c)], int(text.size()));
        }
        if ((r & 1023) == 1023)
            report(r + 1);
    }
    row = {};
    sst.Finish();

    // Workbook globals up to the string table.
    Biff g;
    g.Record(0x0809, Body({0x0600, 0x0005, 0x0DBB, 0x07CC, 0, 0, 6, 0}));   // BOF, workbook globals
    g.Record(0x00E1, Body({0x04B0}));                                       // INTERFACEHDR
    g.Record(0x00C1, Body({0}));                                            // MMS
    g.Record(0x00E2, QByteArray());                                         // INTERFACEEND
    g.Record(0x0042, Body({0x04B0}));                                       // CODEPAGE: UTF-16
    g.Record(0x0161, Body({0}));                                            // DSF
    {
        Biff tabs;
        for (int i = 0; i < sheetCount; ++i)
            tabs.U16(std::uint16_t(i + 1));
        g.Record(0x013D, tabs.Data);   // TABID
    }
    g.Record(0x0019, Body({0}));                                                         // WINDOWPROTECT
    g.Record(0x0012, Body({0}));                                                         // PROTECT
    g.Record(0x0013, Body({0}));                                                         // PASSWORD
    g.Record(0x0040, Body({0}));                                                         // BACKUP
    g.Record(0x008D, Body({0}));                                                         // HIDEOBJ
    g.Record(0x003D, Body({0x01E0, 0x005A, 0x3FCF, 0x2A4E, 0x0038, 0, 0, 1, 0x0258}));   // WINDOW1
    g.Record(0x0022, Body({0}));                                                         // DATEMODE 1900
    g.Record(0x000E, Body({1}));                                                         // PRECISION
    g.Record(0x00DA, Body({0}));                                                         // BOOKBOOL
    for (int i = 0; i < 4; ++i)
        g.Record(0x0031, Font(false));   // fonts 0-3 (index 4 does not exist)
    g.Record(0x0031, Font(true));        // font 5: bold captions
    for (int i = 0; i < 15; ++i)
        g.Record(0x00E0, Xf(0, true, i == 0 ? 0x00 : 0xF4));
    g.Record(0x00E0, Xf(0, false, 0x00));   // XF 15: cells
    g.Record(0x00E0, Xf(5, false, 0x08));   // XF 16: bold captions
    {
        Biff st;
        st.U16(0x8000);
        st.U8(0);
        st.U8(0xFF);
        g.Record(0x0293, st.Data);   // STYLE: Normal
    }
    std::vector<qsizetype> sheetPosFields;
    for (int i = 0; i < sheetCount; ++i) {
        Biff bs;
        bs.U32(0);   // patched below
        bs.U8(0);
        bs.U8(0);
        bs.Data.append(ShortString(SheetName(options, i)));
        sheetPosFields.push_back(g.Size() + 4);
        g.Record(0x0085, bs.Data);   // BOUNDSHEET
    }
    g.Record(0x008C, Body({1, 98}));   // COUNTRY
    const std::uint32_t sstAt = std::uint32_t(g.Size());
    Biff tail;
    tail.Data = sst.ExtSst(sstAt);
    tail.Record(0x000A, QByteArray());   // EOF

    // Every sheet's size is known before it is written: its fixed records and one LABELSST per
    // non-blank cell. So the sheets' positions go into the globals first.
    std::vector<std::int64_t> rowsIn(static_cast<std::size_t>(sheetCount));
    qint64 at = g.Size() + sst.Size() + tail.Size();
    for (int i = 0; i < sheetCount; ++i) {
        rowsIn[std::size_t(i)] = std::max<std::int64_t>(0, std::min(perSheet, cells.Rows - std::int64_t(i) * perSheet));
        const std::uint32_t pos = std::uint32_t(at);
        for (int b = 0; b < 4; ++b)
            g.Data[sheetPosFields[std::size_t(i)] + b] = char((pos >> (8 * b)) & 0xFF);
        at += SheetPrologue(cells, rowsIn[std::size_t(i)], options).size() + LabelSstSize * sheetCells[std::size_t(i)]
              + SheetEpilogue(i == 0).size();
    }
    if (at > qint64(0xFFFFFFFFu))
        throw SheetError(QStringLiteral("جدول برای فایل اکسل 97-2003 بزرگ است؛ قالب xlsx را انتخاب کنید."));

    // Excel wants the Workbook stream outside the OLE2 mini stream (4096 bytes or more).
    const qint64 streamSize = std::max(at, CompoundFileWriter::MinStreamSize);
    OleWorkbook book(path, streamSize);
    book.Write(g.Data);
    sst.CopyTo([&](const QByteArray& chunk) { book.Write(chunk); });
    book.Write(tail.Data);
    std::int64_t written = 0;
    for (int i = 0; i < sheetCount; ++i) {
        Biff s;
        s.Data = SheetPrologue(cells, rowsIn[std::size_t(i)], options);
        for (int c = 0; c < cells.Columns; ++c)
            if (cells.Headings[std::size_t(c)] != NoString)
                AppendLabel(s, 0, c, options.BoldCaptions ? XfBold : XfCell, cells.Headings[std::size_t(c)]);
        const std::int64_t first = std::int64_t(i) * perSheet;
        for (std::int64_t r = 0; r < rowsIn[std::size_t(i)]; ++r) {
            const std::uint32_t* cellsOfRow = cells.Index.data() + (first + r) * cells.Columns;
            for (int c = 0; c < cells.Columns; ++c)
                if (cellsOfRow[c] != NoString)
                    AppendLabel(s, std::uint32_t(r + 1), c, XfCell, cellsOfRow[c]);
            if (s.Size() >= WriteChunk) {
                book.Write(s.Data);
                s.Data.clear();
                report(cells.Rows + (written + r) / 2);
            }
        }
        written += rowsIn[std::size_t(i)];
        s.Data.append(SheetEpilogue(i == 0));
        book.Write(s.Data);
    }
    if (book.Written() < streamSize)
        book.Write(QByteArray(streamSize - book.Written(), '\0'));
    book.Commit();
    if (progress)
        progress(total, total);
    return {sheetCount, cells.Rows};
}

XlsWriteResult writeXlsFile(const QString& path, const QStringList& headings, const std::vector<QStringList>& rows,
                            const XlsWriteOptions& options)
{
    SheetSource source;
    source.Headings = headings;
    source.rowCount = std::int64_t(rows.size());
    source.ReadRow = [&rows](std::int64_t r, std::vector<QVariant>& cells) {
        const QStringList& row = rows[std::size_t(r)];
        for (std::size_t c = 0; c < cells.size(); ++c)
            cells[c] = qsizetype(c) < row.size() ? QVariant(row[qsizetype(c)]) : QVariant();
    };
    return writeXlsFile(path, source, options);
}
