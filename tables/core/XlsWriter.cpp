#include "tables/core/XlsWriter.h"

#include <QHash>
#include <QSaveFile>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-utils.h>
#include <mutex>

namespace {

constexpr int MaxRecordData = 8224;
constexpr int MaxCellChars = 32767;
constexpr std::uint32_t NoString = 0xFFFFFFFFu;
constexpr std::uint16_t XfCell = 15;
constexpr std::uint16_t XfBold = 16;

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
    if (latin1) {
        const qsizetype at = b.Data.size();
        b.Data.resize(at + s.size());
        char* out = b.Data.data() + at;
        for (QChar ch : s)
            *out++ = char(ch.unicode());
        return;
    }
    if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        b.Data.append(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
    } else {
        for (QChar ch : s)
            b.U16(ch.unicode());
    }
}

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
    b.U16(200);                 // 10 pt
    b.U16(0);                   // no italic, strike-out ...
    b.U16(0x7FFF);              // automatic colour
    b.U16(bold ? 700 : 400);
    b.U16(0);                   // no super/subscript
    b.U8(0);                    // no underline
    b.U8(0);                    // family
    b.U8(0);                    // character set
    b.U8(0);
    b.Data.append(ShortString(QStringLiteral("Tahoma")));
    return b.Data;
}

QByteArray Xf(std::uint16_t font, bool style, std::uint8_t usedAttributes)
{
    Biff b;
    b.U16(font);
    b.U16(0);                           // General
    b.U16(style ? 0xFFF5 : 0x0001);     // locked; a style XF has no parent
    b.U8(0x20);                         // bottom aligned
    b.U8(0);
    b.U8(0);
    b.U8(usedAttributes);
    b.U32(0);
    b.U32(0);
    b.U16(0x20C0);                      // default pattern colours
    return b.Data;
}

// The shared string table, split into SST + CONTINUE records, and its EXTSST index.
void AppendSst(Biff& out, const QStringList& strings, std::uint32_t totalRefs)
{
    const int perBucket = std::max<int>(8, int((strings.size() + 127) / 128));
    struct Bucket { std::uint32_t Abs; std::uint16_t InRecord; };
    std::vector<Bucket> buckets;

    Biff rec;          // current record's body
    qsizetype recStart = out.Size();   // where the current record's header goes
    std::uint16_t recType = 0x00FC;
    auto flush = [&]() {
        out.Record(recType, rec.Data);
        rec.Data.clear();
        recStart = out.Size();
        recType = 0x003C;
    };
    rec.U32(totalRefs);
    rec.U32(std::uint32_t(strings.size()));
    for (qsizetype i = 0; i < strings.size(); ++i) {
        const QString& s = strings[i];
        const bool latin1 = IsLatin1(s);
        const int charSize = latin1 ? 1 : 2;
        // The string's header (and its first character) never straddles two records.
        if (MaxRecordData - rec.Size() < 3 + charSize)
            flush();
        if (i % perBucket == 0)
            buckets.push_back({std::uint32_t(recStart + 4 + rec.Size()), std::uint16_t(4 + rec.Size())});
        rec.U16(std::uint16_t(s.size()));
        rec.U8(latin1 ? 0 : 1);
        qsizetype done = 0;
        for (;;) {
            const qsizetype fit = (MaxRecordData - rec.Size()) / charSize;
            const qsizetype n = std::min(fit, s.size() - done);
            AppendChars(rec, QStringView(s).mid(done, n), latin1);
            done += n;
            if (done >= s.size())
                break;
            flush();
            rec.U8(latin1 ? 0 : 1);   // a continued string repeats its flags
        }
    }
    flush();

    Biff ext;
    ext.U16(std::uint16_t(perBucket));
    for (const Bucket& b : buckets) {
        ext.U32(b.Abs);
        ext.U16(b.InRecord);
        ext.U16(0);
    }
    out.Record(0x00FF, ext.Data);
}

struct CellBlock
{
    int Columns = 0;
    std::int64_t Rows = 0;                 // data rows
    std::vector<std::uint32_t> Index;      // Rows x Columns string indexes, NoString when blank
    std::vector<std::uint32_t> Headings;   // string index per column
    std::vector<int> Widths;               // characters
};

QByteArray SheetStream(const CellBlock& cells, std::int64_t firstRow, std::int64_t rowCount,
                       const XlsWriteOptions& options, bool selected)
{
    Biff s;
    s.Record(0x0809, Body({0x0600, 0x0010, 0x0DBB, 0x07CC, 0, 0, 6, 0}));   // BOF, worksheet
    s.Record(0x000D, Body({1}));              // CALCMODE automatic
    s.Record(0x000C, Body({100}));            // CALCCOUNT
    s.Record(0x000F, Body({1}));              // REFMODE A1
    s.Record(0x0011, Body({0}));              // ITERATION off
    s.Record(0x002A, Body({0}));              // PRINTHEADERS
    s.Record(0x002B, Body({0}));              // PRINTGRIDLINES
    s.Record(0x0082, Body({1}));              // GRIDSET
    s.Record(0x0080, Body({0, 0, 0, 0}));     // GUTS
    s.Record(0x0225, Body({0, 0x00FF}));      // DEFAULTROWHEIGHT
    s.Record(0x0081, Body({0x04C1}));         // WSBOOL
    s.Record(0x0014, QByteArray());           // HEADER: none
    s.Record(0x0015, options.PageFooter.isEmpty() ? QByteArray() : LongString(options.PageFooter));
    s.Record(0x0055, Body({8}));              // DEFCOLWIDTH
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
    s.Record(0x0200, dim.Data);               // DIMENSIONS

    s.Data.reserve(s.Size() + (rowCount + 1) * cells.Columns * 14 + 256);
    auto label = [&](std::uint32_t row, int col, std::uint16_t xf, std::uint32_t isst) {
        s.U16(0x00FD);                        // LABELSST
        s.U16(10);
        s.U16(std::uint16_t(row));
        s.U16(std::uint16_t(col));
        s.U16(xf);
        s.U32(isst);
    };
    for (int c = 0; c < cells.Columns; ++c)
        if (cells.Headings[std::size_t(c)] != NoString)
            label(0, c, options.BoldCaptions ? XfBold : XfCell, cells.Headings[std::size_t(c)]);
    for (std::int64_t r = 0; r < rowCount; ++r) {
        const std::uint32_t* row = cells.Index.data() + (firstRow + r) * cells.Columns;
        for (int c = 0; c < cells.Columns; ++c)
            if (row[c] != NoString)
                label(std::uint32_t(r + 1), c, XfCell, row[c]);
    }

    Biff w;
    w.U16(selected ? 0x06B6 : 0x00B6);        // grid, headers, zeros, outline; selected and active
    w.U16(0);
    w.U16(0);
    w.U32(0x40);
    w.U16(0);
    w.U16(0);
    w.U32(0);
    s.Record(0x023E, w.Data);                 // WINDOW2
    s.Record(0x000A, QByteArray());           // EOF
    return s.Data;
}

QString SheetName(const XlsWriteOptions& options, int index)
{
    if (index == 0)
        return options.SheetTitle;
    return QStringLiteral("Sheet %1").arg(index + 1);
}

// Wraps the Workbook stream in an OLE2 container and writes it to path (replaced whole).
void WriteOleFile(const QString& path, const QByteArray& workbook)
{
    static std::once_flag once;
    std::call_once(once, [] { gsf_init(); });
    GsfOutput* memory = gsf_output_memory_new();
    GsfOutfile* ole = gsf_outfile_msole_new(memory);
    GsfOutput* stream = gsf_outfile_new_child(ole, "Workbook", FALSE);
    bool ok = stream && gsf_output_write(stream, gsize(workbook.size()),
                                         reinterpret_cast<const guint8*>(workbook.constData()));
    if (stream) {
        ok = gsf_output_close(stream) && ok;
        g_object_unref(stream);
    }
    ok = gsf_output_close(GSF_OUTPUT(ole)) && ok;
    g_object_unref(ole);
    QString failure;
    if (ok) {
        const char* data = reinterpret_cast<const char*>(gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memory)));
        const qint64 size = qint64(gsf_output_size(memory));
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(data, size) != size || !out.commit())
            failure = QStringLiteral("فایل %1 نوشته نشد.\n(%2)").arg(path, out.errorString());
    } else {
        failure = QStringLiteral("ساختن فایل اکسل ممکن نشد. (OLE2 container)");
    }
    if (!gsf_output_is_closed(memory))
        gsf_output_close(memory);
    g_object_unref(memory);
    if (!failure.isEmpty())
        throw SheetError(failure);
}

} // namespace

XlsWriteResult writeXlsFile(const QString& path, const SheetSource& source, const XlsWriteOptions& options,
                             const SheetProgress& progress)
{
    CellBlock cells;
    cells.Columns = int(source.Headings.size());
    if (cells.Columns > XlsMaxColumns)
        throw SheetError(QStringLiteral("فایل اکسل 97-2003 بیشتر از %1 ستون ندارد؛ جدول %2 ستون دارد.")
                              .arg(XlsMaxColumns).arg(cells.Columns));
    cells.Rows = source.rowCount;

    QHash<QString, std::uint32_t> lookup;
    QStringList strings;
    std::uint32_t refs = 0;
    auto intern = [&](const QString& text) -> std::uint32_t {
        if (text.isEmpty())
            return NoString;
        const QString t = text.size() > MaxCellChars ? text.left(MaxCellChars) : text;
        ++refs;
        auto it = lookup.constFind(t);
        if (it != lookup.constEnd())
            return it.value();
        const std::uint32_t index = std::uint32_t(strings.size());
        lookup.insert(t, index);
        strings.append(t);
        return index;
    };

    cells.Widths.assign(std::size_t(cells.Columns), 0);
    for (int c = 0; c < cells.Columns; ++c) {
        cells.Headings.push_back(intern(source.Headings[c]));
        cells.Widths[std::size_t(c)] = int(source.Headings[c].size());
    }
    cells.Index.resize(std::size_t(cells.Rows) * std::size_t(cells.Columns), NoString);
    std::vector<QVariant> row(std::size_t(cells.Columns));
    for (std::int64_t r = 0; r < cells.Rows; ++r) {
        source.ReadRow(r, row);
        std::uint32_t* out = cells.Index.data() + r * cells.Columns;
        for (int c = 0; c < cells.Columns; ++c) {
            const QString text = sheetCellText(row[std::size_t(c)]);
            out[c] = intern(text);
            if (r < 200)
                cells.Widths[std::size_t(c)] = std::max(cells.Widths[std::size_t(c)], int(text.size()));
        }
        if (progress && (r & 1023) == 1023 && !progress(r + 1, cells.Rows))
            throw SheetCancelled();
    }

    const std::int64_t perSheet = XlsMaxSheetRows - 1;
    const int sheetCount = int(std::max<std::int64_t>(1, (cells.Rows + perSheet - 1) / perSheet));

    // Workbook globals.
    Biff g;
    g.Record(0x0809, Body({0x0600, 0x0005, 0x0DBB, 0x07CC, 0, 0, 6, 0}));   // BOF, workbook globals
    g.Record(0x00E1, Body({0x04B0}));          // INTERFACEHDR
    g.Record(0x00C1, Body({0}));               // MMS
    g.Record(0x00E2, QByteArray());            // INTERFACEEND
    g.Record(0x0042, Body({0x04B0}));          // CODEPAGE: UTF-16
    g.Record(0x0161, Body({0}));               // DSF
    {
        Biff tabs;
        for (int i = 0; i < sheetCount; ++i)
            tabs.U16(std::uint16_t(i + 1));
        g.Record(0x013D, tabs.Data);           // TABID
    }
    g.Record(0x0019, Body({0}));               // WINDOWPROTECT
    g.Record(0x0012, Body({0}));               // PROTECT
    g.Record(0x0013, Body({0}));               // PASSWORD
    g.Record(0x0040, Body({0}));               // BACKUP
    g.Record(0x008D, Body({0}));               // HIDEOBJ
    g.Record(0x003D, Body({0x01E0, 0x005A, 0x3FCF, 0x2A4E, 0x0038, 0, 0, 1, 0x0258}));   // WINDOW1
    g.Record(0x0022, Body({0}));               // DATEMODE 1900
    g.Record(0x000E, Body({1}));               // PRECISION
    g.Record(0x00DA, Body({0}));               // BOOKBOOL
    for (int i = 0; i < 4; ++i)
        g.Record(0x0031, Font(false));         // fonts 0-3 (index 4 does not exist)
    g.Record(0x0031, Font(true));              // font 5: bold captions
    for (int i = 0; i < 15; ++i)
        g.Record(0x00E0, Xf(0, true, i == 0 ? 0x00 : 0xF4));
    g.Record(0x00E0, Xf(0, false, 0x00));      // XF 15: cells
    g.Record(0x00E0, Xf(5, false, 0x08));      // XF 16: bold captions
    {
        Biff st;
        st.U16(0x8000);
        st.U8(0);
        st.U8(0xFF);
        g.Record(0x0293, st.Data);             // STYLE: Normal
    }
    std::vector<qsizetype> sheetPosFields;
    for (int i = 0; i < sheetCount; ++i) {
        Biff bs;
        bs.U32(0);                             // patched below
        bs.U8(0);
        bs.U8(0);
        bs.Data.append(ShortString(SheetName(options, i)));
        sheetPosFields.push_back(g.Size() + 4);
        g.Record(0x0085, bs.Data);             // BOUNDSHEET
    }
    g.Record(0x008C, Body({1, 98}));           // COUNTRY
    AppendSst(g, strings, refs);
    g.Record(0x000A, QByteArray());            // EOF

    QByteArray workbook = std::move(g.Data);
    workbook.reserve(workbook.size() + (cells.Rows + sheetCount) * cells.Columns * 14 + sheetCount * 4096);
    for (int i = 0; i < sheetCount; ++i) {
        const std::uint32_t pos = std::uint32_t(workbook.size());
        for (int b = 0; b < 4; ++b)
            workbook[sheetPosFields[std::size_t(i)] + b] = char((pos >> (8 * b)) & 0xFF);
        const std::int64_t first = std::int64_t(i) * perSheet;
        const std::int64_t count = std::min(perSheet, cells.Rows - first);
        workbook.append(SheetStream(cells, first, std::max<std::int64_t>(count, 0), options, i == 0));
    }
    // Excel wants the Workbook stream outside the OLE2 mini stream (4096 bytes or more).
    if (workbook.size() < 4096)
        workbook.append(QByteArray(4096 - workbook.size(), '\0'));

    WriteOleFile(path, workbook);
    if (progress)
        progress(cells.Rows, cells.Rows);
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
