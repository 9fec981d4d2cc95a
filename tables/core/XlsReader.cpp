#include "tables/core/XlsReader.h"

#include "tables/core/SheetBuilder.h"
#include "tables/core/TableFile.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QtEndian>

#include <cmath>
#include <cstring>

// An Excel 97-2003 workbook is a BIFF record stream ("Workbook", or "Book" for Excel 5/95) inside
// an OLE2 compound file. Both layers are read here with every offset, count and chain checked
// against the bytes there are, so a damaged or hostile file gives a SheetError and never a crash,
// a hang or a large allocation. Cells are read sheet by sheet as they stream by: a workbook's size
// costs no memory beyond the cells kept.

namespace {

constexpr std::uint32_t EndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t FreeSector = 0xFFFFFFFF;
// The largest body a BIFF record may have; longer data goes on in CONTINUE records. It also caps
// the buffer RecordReader::next asks for.
constexpr int MaxRecordBytes = 8224;

// Carries only a technical detail. It is caught in readWorkbook and nowhere else, so a check may
// throw from inside nested loops without cleanup, and SheetError and SheetCancelled pass that
// handler untouched.
struct Damage
{
    QString Detail;
};

[[noreturn]] void damaged(const QString& detail)
{
    throw Damage{detail};
}

quint16 u16(const unsigned char* p)
{
    return qFromLittleEndian<quint16>(p);
}
quint32 u32(const unsigned char* p)
{
    return qFromLittleEndian<quint32>(p);
}

// ---- the compound file ------------------------------------------------------------------

class CompoundFile
{
public:
    explicit CompoundFile(QByteArrayView bytes)
        : FData(reinterpret_cast<const unsigned char*>(bytes.data()))
        , FSize(bytes.size())
    {
        if (FSize < 512 || std::memcmp(FData, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) != 0)
            damaged(QStringLiteral("not an OLE2 compound file"));
        const int shift = u16(FData + 30);
        if (shift != 9 && shift != 12)
            damaged(QStringLiteral("sector size 2^%1").arg(shift));
        FSector = qint64(1) << shift;
        const int miniShift = u16(FData + 32);
        if (miniShift != 6)
            damaged(QStringLiteral("mini sector size 2^%1").arg(miniShift));
        FSectorCount = std::max<qint64>(0, (FSize - FSector) / FSector + ((FSize - FSector) % FSector ? 1 : 0));
        FMiniCutoff = u32(FData + 56);

        // The FAT: its sectors are listed by the header's 109 entries, then by a chain of DIFAT sectors.
        const quint32 fatSectors = u32(FData + 44);
        if (fatSectors > FSectorCount)
            damaged(QStringLiteral("more FAT sectors than the file holds"));
        std::vector<quint32> fatList;
        fatList.reserve(fatSectors);
        for (int i = 0; i < 109 && fatList.size() < fatSectors; ++i)
            fatList.push_back(u32(FData + 76 + 4 * i));
        quint32 difat = u32(FData + 68);
        const qint64 perDifat = FSector / 4 - 1;
        for (qint64 guard = 0; fatList.size() < fatSectors; ++guard) {
            if (difat >= FSectorCount || guard > FSectorCount)
                damaged(QStringLiteral("broken DIFAT chain"));
            const unsigned char* d = sector(difat);
            for (qint64 i = 0; i < perDifat && fatList.size() < fatSectors; ++i)
                fatList.push_back(u32(d + 4 * i));
            difat = u32(d + 4 * perDifat);
        }
        FFat.reserve(std::size_t(fatSectors) * std::size_t(FSector / 4));
        for (quint32 s : fatList) {
            const unsigned char* f = sector(s);
            for (qint64 i = 0; i < FSector / 4; ++i)
                FFat.push_back(u32(f + 4 * i));
        }

        // The directory: 128-byte entries in the chain from the header's first directory sector.
        for (quint32 s : chain(u32(FData + 48), FFat, FSectorCount)) {
            const unsigned char* d = sector(s);
            for (qint64 off = 0; off + 128 <= FSector; off += 128)
                FDir.push_back(d + off);
        }
        if (FDir.empty() || FDir.front()[66] != 5)
            damaged(QStringLiteral("no root entry"));
    }

    // The bytes of the named stream (Latin names, any letter case), as the sectors that hold them.
    struct Stream
    {
        std::vector<const unsigned char*> Pieces;
        // The sector size for a big stream and 64 for a mini stream; every piece has this many
        // readable bytes, the last one included.
        qint64 PieceSize = 0;
        qint64 Size = 0;
    };

    // Walks the entries in file order instead of following the directory's tree, and the first
    // stream with the name wins. When it returns false, out is unchanged.
    bool find(const char* name, Stream* out) const
    {
        for (const unsigned char* e : FDir) {
            const int nameBytes = u16(e + 64);
            if (e[66] != 2 || nameBytes < 2 || nameBytes > 64)
                continue;
            QString entry;
            // The name's byte count includes a two-byte terminator, which the loop leaves out:
            // "Workbook" has 18 bytes and gives 8 characters.
            for (int i = 0; i + 2 < nameBytes; i += 2)
                entry += QChar(u16(e + i));
            if (entry.compare(QLatin1String(name), Qt::CaseInsensitive) != 0)
                continue;
            const quint32 start = u32(e + 116);
            // Version 3 files keep only the low half of the size.
            const qint64 size = FSector == 512 ? qint64(u32(e + 120)) : qint64(qFromLittleEndian<quint64>(e + 120));
            // A 64-bit size with its top bit set turns negative in qint64, hence the first test.
            // The upper bound keeps the piece counts computed from the size small.
            if (size < 0 || size > FSize)
                damaged(QStringLiteral("stream larger than the file"));
            *out = size < FMiniCutoff ? miniStream(start, size) : bigStream(start, size);
            return true;
        }
        return false;
    }

private:
    // Sector 0 starts one sector into the file, right after the header, which is why the index is
    // raised by one.
    const unsigned char* sector(quint32 index) const
    {
        if (index >= FSectorCount)
            damaged(QStringLiteral("sector %1 beyond the file").arg(index));
        const qint64 at = (qint64(index) + 1) * FSector;
        if (at + FSector > FSize)
            damaged(QStringLiteral("file cut short"));
        return FData + at;
    }

    // A chain of sectors; a loop or a chain longer than the sectors there are is damage.
    static std::vector<quint32> chain(quint32 start, const std::vector<quint32>& fat, qint64 limit)
    {
        std::vector<quint32> out;
        // The check in the body runs before the step reads fat[s], so the index is in range there.
        // Free-sector and other special markers are larger than the table and count as damage. A
        // loop 5, 6, 7, 5 ... with a limit of 10 is stopped when an eleventh sector would be
        // added.
        for (quint32 s = start; s != EndOfChain; s = fat[s]) {
            if (s >= fat.size() || qint64(out.size()) >= limit)
                damaged(QStringLiteral("broken sector chain"));
            out.push_back(s);
        }
        return out;
    }

    Stream bigStream(quint32 start, qint64 size) const
    {
        Stream st;
        st.PieceSize = FSector;
        st.Size = size;
        // Rounded up to whole sectors: 5000 bytes in 512-byte sectors need 10, as do 5120 bytes.
        const qint64 need = (size + FSector - 1) / FSector;
        for (quint32 s : chain(start, FFat, std::min<qint64>(need, FSectorCount))) {
            if (qint64(st.Pieces.size()) == need)
                break;
            st.Pieces.push_back(sector(s));
        }
        // RecordReader::copy indexes Pieces without a check of its own and relies on the pieces
        // covering Size.
        if (qint64(st.Pieces.size()) < need)
            damaged(QStringLiteral("stream shorter than its size"));
        return st;
    }

    Stream miniStream(quint32 start, qint64 size) const
    {
        // The mini stream is the root entry's stream; the mini FAT has a chain of its own.
        const unsigned char* root = FDir.front();
        // The container is read through the ordinary FAT whatever its size; going through find()'s
        // cutoff would send a small one back into miniStream().
        const Stream container = bigStream(u32(root + 116), std::min<qint64>(qint64(u32(root + 120)), FSize));
        std::vector<quint32> miniFat;
        const quint32 miniFatSectors = u32(FData + 64);
        if (miniFatSectors > FSectorCount)
            damaged(QStringLiteral("mini FAT larger than the file"));
        for (quint32 s : chain(u32(FData + 60), FFat, miniFatSectors)) {
            const unsigned char* f = sector(s);
            for (qint64 i = 0; i < FSector / 4; ++i)
                miniFat.push_back(u32(f + 4 * i));
        }
        Stream st;
        st.PieceSize = 64;
        st.Size = size;
        const qint64 need = (size + 63) / 64;
        // Only whole mini sectors count, so a valid number always has its 64 bytes inside the
        // container's size.
        const qint64 miniCount = container.Size / 64;
        for (quint32 s : chain(start, miniFat, std::min<qint64>(need, miniCount))) {
            if (qint64(st.Pieces.size()) == need)
                break;
            if (qint64(s) >= miniCount)
                damaged(QStringLiteral("mini sector beyond the mini stream"));
            // 64 divides both sector sizes, so a mini sector never crosses two pieces. In 512-byte
            // pieces mini sector 9 starts at 576, which is piece 1, offset 64.
            const qint64 at = qint64(s) * 64;
            st.Pieces.push_back(container.Pieces[std::size_t(at / container.PieceSize)] + at % container.PieceSize);
        }
        if (qint64(st.Pieces.size()) < need)
            damaged(QStringLiteral("stream shorter than its size"));
        return st;
    }

    const unsigned char* FData;
    qint64 FSize;
    qint64 FSector = 512;
    qint64 FSectorCount = 0;
    qint64 FMiniCutoff = 4096;
    std::vector<quint32> FFat;
    std::vector<const unsigned char*> FDir;
};

// ---- BIFF records -----------------------------------------------------------------------

class RecordReader
{
public:
    explicit RecordReader(const CompoundFile::Stream& s) : FS(s) {}

    qint64 position() const { return FPos; }
    qint64 size() const { return FS.Size; }
    void seek(qint64 pos)
    {
        if (pos < 0 || pos > FS.Size)
            damaged(QStringLiteral("sheet offset beyond the workbook"));
        FPos = pos;
    }
    // The next record; false at the end of the stream.
    bool next(quint16* type, QByteArray* body)
    {
        if (FPos + 4 > FS.Size)
            return false;
        unsigned char head[4];
        copy(head, 4);
        *type = u16(head);
        const quint16 length = u16(head + 2);
        if (length > MaxRecordBytes || FPos + length > FS.Size)
            damaged(QStringLiteral("record 0x%1 of %2 bytes runs past the end")
                        .arg(*type, 4, 16, QLatin1Char('0'))
                        .arg(length));
        body->resize(length);
        copy(reinterpret_cast<unsigned char*>(body->data()), length);
        return true;
    }

private:
    void copy(unsigned char* dst, qint64 n)
    {
        while (n > 0) {
            // A record may cross pieces that lie far apart in the file. With 512-byte pieces, four
            // bytes at position 510 are taken as two from the end of piece 0 and two from the
            // start of piece 1.
            const qint64 piece = FPos / FS.PieceSize, off = FPos % FS.PieceSize;
            const qint64 take = std::min(n, FS.PieceSize - off);
            std::memcpy(dst, FS.Pieces[std::size_t(piece)] + off, std::size_t(take));
            dst += take;
            FPos += take;
            n -= take;
        }
    }

    // Held by reference, so the Stream must outlive the reader and the Workbook that owns it; in
    // readWorkbook it is declared before the book.
    const CompoundFile::Stream& FS;
    qint64 FPos = 0;
};

// Bounds-checked reading inside one record body.
class Body
{
public:
    // Keeps a pointer only, so a Body is valid until the byte array changes. The record loops make
    // a new one for each record.
    explicit Body(const QByteArray& b) : FP(reinterpret_cast<const unsigned char*>(b.constData())), FN(b.size()) {}
    Body(const unsigned char* p, qsizetype n) : FP(p), FN(n) {}
    qsizetype remaining() const { return FN - FAt; }
    const unsigned char* take(qsizetype n)
    {
        // Every read of this class passes here, so a record whose counts promise more than it
        // holds ends as damage before its bytes are touched.
        if (n < 0 || n > remaining())
            damaged(QStringLiteral("record shorter than its contents"));
        const unsigned char* p = FP + FAt;
        FAt += n;
        return p;
    }
    quint8 u8() { return *take(1); }
    // The leading :: is needed: inside the class the plain name would find this member and not the
    // free function.
    quint16 u16() { return ::u16(take(2)); }
    quint32 u32() { return ::u32(take(4)); }
    double f64()
    {
        // The bits pass through an integer so that the byte order is right on any host, and memcpy
        // moves them into the double without an aliasing cast.
        const quint64 bits = qFromLittleEndian<quint64>(take(8));
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }

private:
    const unsigned char* FP;
    qsizetype FN;
    qsizetype FAt = 0;
};

// Each byte becomes a UTF-16 unit with a zero high byte, which is how BIFF8 stores text that has
// no character above U+00FF.
QString latin1Chars(const unsigned char* p, qsizetype n)
{
    QString s(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i)
        s[i] = QChar(p[i]);
    return s;
}

// n counts 16-bit units, so the caller must have made sure of 2 * n bytes.
QString utf16Chars(const unsigned char* p, qsizetype n)
{
    QString s(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i)
        s[i] = QChar(::u16(p + 2 * i));
    return s;
}

// The shared strings: the SST record and its CONTINUE records read as one stream, where a string
// broken at a record boundary goes on after a fresh flags byte.
class SharedStrings
{
public:
    // The caller reuses its record buffer. The copy kept here shares the data until the next
    // resize or write detaches the buffer, so kept segments are not overwritten.
    void add(const QByteArray& record) { FSegments.push_back(record); }
    bool empty() const { return FSegments.empty(); }

    std::vector<QString> read()
    {
        std::vector<QString> out;
        if (FSegments.empty())
            return out;
        need(8);
        // Passes over the total number of uses; the number of distinct strings after it is the one
        // that sizes the table.
        skip(4);
        const quint32 unique = u32le();
        // Each string takes three bytes at least: a bound on what to reserve.
        qint64 total = 0;
        for (const QByteArray& s : FSegments)
            total += s.size();
        // The count comes from the file, so the reserve is also held to what the segments could
        // contain: 300 bytes allow 100 strings, whatever count is claimed.
        out.reserve(std::size_t(std::min<qint64>(unique, total / 3)));
        for (quint32 i = 0; i < unique; ++i) {
            if (atEnd())
                break;   // fewer strings than counted: the cells that name the rest are damaged
            const quint16 chars = u16le();
            const quint8 flags = byte();
            // The two sizes stand before the characters and the data they measure after them, so
            // both are read first and skipped last. Leaving either out would put every following
            // string out of step.
            const quint16 runs = (flags & 0x08) ? u16le() : 0;
            const quint32 ext = (flags & 0x04) ? u32le() : 0;
            out.push_back(characters(chars, flags & 0x01));
            skip(qint64(runs) * 4);
            skip(ext);
        }
        return out;
    }

private:
    bool atEnd() const { return FSeg >= FSegments.size(); }
    // Moves on only when a byte is about to be read, and passes over empty segments as well. It
    // must not run before characters() has looked at the boundary, since the flags byte there
    // would be taken for text.
    void advance()
    {
        while (FSeg < FSegments.size() && FPos >= FSegments[FSeg].size()) {
            ++FSeg;
            FPos = 0;
        }
    }
    void need(qint64 n)
    {
        (void)n;
        advance();
        if (atEnd())
            damaged(QStringLiteral("shared strings cut short"));
    }
    quint8 byte()
    {
        need(1);
        return quint8(FSegments[FSeg][FPos++]);
    }
    quint16 u16le()
    {
        // Kept in a variable because C++ does not fix the order in which the two operands of | are
        // evaluated, and the low byte must be read first.
        const quint8 a = byte();
        return quint16(a | (byte() << 8));
    }
    quint32 u32le()
    {
        const quint16 a = u16le();
        return quint32(a) | (quint32(u16le()) << 16);
    }
    void skip(qint64 n)
    {
        while (n > 0) {
            need(1);
            const qint64 take = std::min<qint64>(n, FSegments[FSeg].size() - FPos);
            FPos += take;
            n -= take;
        }
    }
    // Copies in runs, one per segment. For 10 wide characters with 6 bytes left in the segment it
    // takes 3, then reads the new flags byte; if that one says narrow, the other 7 take one byte
    // each.
    QString characters(quint16 count, bool wide)
    {
        QString s;
        s.reserve(count);
        qint64 left = count;
        while (left > 0) {
            if (FPos >= FSegments[FSeg].size()) {
                // The string goes on in the next CONTINUE record, after a flags byte of its own.
                ++FSeg;
                FPos = 0;
                if (atEnd() || FSegments[FSeg].isEmpty())
                    damaged(QStringLiteral("shared string cut short"));
                wide = FSegments[FSeg][FPos++] & 0x01;
            }
            const QByteArray& seg = FSegments[FSeg];
            const unsigned char* p = reinterpret_cast<const unsigned char*>(seg.constData()) + FPos;
            const qint64 avail = (seg.size() - FPos) / (wide ? 2 : 1);
            // A two-byte character cannot continue across the boundary, so a single byte left over
            // is damage. Without this check nothing would be taken and the loop would not end.
            if (avail == 0)
                damaged(QStringLiteral("shared string split inside a character"));
            const qint64 take = std::min(left, avail);
            s += wide ? utf16Chars(p, take) : latin1Chars(p, take);
            FPos += take * (wide ? 2 : 1);
            left -= take;
        }
        return s;
    }

    std::vector<QByteArray> FSegments;
    std::size_t FSeg = 0;
    qint64 FPos = 0;
};

// ---- cell values ------------------------------------------------------------------------

enum class NumberKind { Plain, Date, DateTime, Time };

// Scans for format letters outside literal text. The letter m sets neither flag, as it can mean
// month or minute: "mm:ss" is known by its s and "mm/yy" by its y. kind is written only when the
// result is true.
bool isDateFormatText(const QString& format, NumberKind* kind)
{
    bool date = false, time = false;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i).toLower();
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (quoted) {
            continue;
        } else if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) {
            // Each of these three makes the next character a literal, a width or a filler, so that
            // character is skipped and the d in \d does not make a date.
            ++i;
        } else if (c == QLatin1Char('[')) {
            const qsizetype close = format.indexOf(QLatin1Char(']'), i);
            // Brackets hold a colour, a condition or an elapsed time. Only the last counts, as in
            // "[h]:mm"; the d in "[Red]" must not be taken for a day. Without a closing bracket
            // the rest of the text is the content and the scan ends.
            const QString inside = format.mid(i + 1, close < 0 ? -1 : close - i - 1).toLower();
            if (inside == QLatin1String("h") || inside == QLatin1String("hh") || inside == QLatin1String("m")
                || inside == QLatin1String("mm") || inside == QLatin1String("s") || inside == QLatin1String("ss"))
                time = true;
            if (close < 0)
                break;
            i = close;
        } else if (c == QLatin1Char('y') || c == QLatin1Char('d')) {
            date = true;
        } else if (c == QLatin1Char('h') || c == QLatin1Char('s')) {
            time = true;
        }
    }
    if (!date && !time)
        return false;
    *kind = date && time ? NumberKind::DateTime : date ? NumberKind::Date : NumberKind::Time;
    return true;
}

// Covers the format numbers a workbook may use without a FORMAT record of its own.
NumberKind builtInKind(int ifmt)
{
    if ((ifmt >= 14 && ifmt <= 17) || (ifmt >= 27 && ifmt <= 36) || (ifmt >= 50 && ifmt <= 58))
        return NumberKind::Date;
    if (ifmt == 22)
        return NumberKind::DateTime;
    if ((ifmt >= 18 && ifmt <= 21) || (ifmt >= 45 && ifmt <= 47))
        return NumberKind::Time;
    return NumberKind::Plain;
}

// A date-time serial as text: "yyyy-MM-dd", with " hh:mm:ss" when it has a time, or the time alone.
QVariant serialText(double serial, NumberKind kind, bool mode1904)
{
    // A value outside the calendar's range, or not finite, stays a number even in a date-formatted
    // cell.
    if (!std::isfinite(serial) || serial < 0 || serial > 2958466.0)
        return serial;
    double days = std::floor(serial);
    // Rounding can reach a full day: 0.999999 * 86400 is 86399.91, which rounds to 86400. It is
    // carried into the next day because QTime has no 24:00:00.
    int seconds = int(std::lround((serial - days) * 86400.0));
    if (seconds >= 86400) {
        days += 1;
        seconds -= 86400;
    }
    const QTime time = QTime(0, 0).addSecs(seconds);
    // A time format drops the whole days, so 1.25 gives "06:00:00".
    if (kind == NumberKind::Time)
        return time.toString(QStringLiteral("hh:mm:ss"));
    QDate date;
    if (mode1904)
        date = QDate(1904, 1, 1).addDays(qint64(days));
    else   // day 60 is the 29 February 1900 that never was
        date = days < 61 ? QDate(1899, 12, 31).addDays(qint64(days)) : QDate(1899, 12, 30).addDays(qint64(days));
    QString text = date.toString(QStringLiteral("yyyy-MM-dd"));
    // A plain date format still shows the time when there is one, so nothing in the cell is lost:
    // 43831.5 becomes "2020-01-01 12:00:00".
    if (kind == NumberKind::DateTime || seconds != 0)
        text += QLatin1Char(' ') + time.toString(QStringLiteral("hh:mm:ss"));
    return text;
}

// Unpacks a number squeezed into 32 bits. Bit 1 chooses between a 30-bit signed integer and the
// upper 30 bits of a double, bit 0 divides by 100. For 49383 = 12345 * 4 + 3 both bits are set,
// and the value is 123.45.
double rkValue(quint32 rk)
{
    double v;
    if (rk & 0x02) {
        v = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFC) << 32;
        std::memcpy(&v, &bits, 8);
    }
    return (rk & 0x01) ? v / 100.0 : v;
}

struct SheetEntry
{
    quint32 Offset = 0;
    QString Name;
};

class Workbook
{
public:
    // biff5 is a first guess from the stream's name; readGlobals() replaces it when the BOF record
    // states a version.
    Workbook(const CompoundFile::Stream& stream, bool biff5) : FRecords(stream), FBiff5(biff5) {}

    void readGlobals()
    {
        quint16 type;
        QByteArray body;
        if (!FRecords.next(&type, &body) || (type != 0x0809 && type != 0x0409 && type != 0x0209 && type != 0x0009))
            damaged(QStringLiteral("the workbook does not begin with a BOF record"));
        if (type == 0x0809 && body.size() >= 2) {
            const quint16 version = u16(reinterpret_cast<const unsigned char*>(body.constData()));
            FBiff5 = version == 0x0500;
        }
        SharedStrings sst;
        bool inSst = false;
        while (FRecords.next(&type, &body)) {
            if (type != 0x003C)
                inSst = false;
            Body b(body);
            switch (type) {
            case 0x000A:   // EOF
                FStrings = sst.read();
                return;
            case 0x002F:   // FILEPASS
                throw Protected{};
            case 0x0042:   // CODEPAGE
                FCodePage = b.u16();
                break;
            case 0x0022:   // DATEMODE
                FMode1904 = b.u16() == 1;
                break;
            case 0x0085: {   // BOUNDSHEET
                SheetEntry e;
                e.Offset = b.u32();
                b.u8();   // visibility
                const quint8 kind = b.u8();
                e.Name = shortString(b);
                if (kind == 0)   // worksheets only; charts and macro sheets hold no table
                    FSheets.push_back(e);
                break;
            }
            case 0x041E: {   // FORMAT
                const quint16 index = b.u16();
                FFormats.insert(index, FBiff5 ? byteString(b, b.u8()) : unicodeString(b, b.u16()));
                break;
            }
            case 0x00E0: {   // XF
                b.u16();     // font
                FXfFormat.push_back(b.u16());
                break;
            }
            case 0x00FC:   // SST
                sst.add(body);
                inSst = true;
                break;
            case 0x003C:   // CONTINUE
                if (inSst)
                    sst.add(body);
                break;
            default: break;
            }
        }
        damaged(QStringLiteral("the workbook globals have no end"));
    }

    const std::vector<SheetEntry>& sheets() const { return FSheets; }

    // Reads one worksheet's cells row by row into `sink(row, column, value)`; rows ascend.
    template <class Sink>
    void readSheet(const SheetEntry& sheet, Sink&& sink, const std::function<bool()>& enough,
                   const std::function<void(qint64 rows, qint64 columns)>& dimensions)
    {
        FRecords.seek(sheet.Offset);
        quint16 type;
        QByteArray body;
        if (!FRecords.next(&type, &body) || (type != 0x0809 && type != 0x0409 && type != 0x0209))
            damaged(QStringLiteral("sheet %1 does not begin with a BOF record").arg(sheet.Name));
        int nested = 0;   // an embedded chart's own BOF ... EOF
        bool pendingFormula = false;
        quint16 formulaRow = 0, formulaCol = 0;
        while (FRecords.next(&type, &body)) {
            Body b(body);
            if (type == 0x0809) {
                ++nested;
                continue;
            }
            if (type == 0x000A) {
                if (nested-- == 0)
                    return;
                continue;
            }
            if (nested > 0)
                continue;
            if (pendingFormula && type != 0x0207)
                pendingFormula = false;
            switch (type) {
            case 0x0200: {   // DIMENSIONS
                const qint64 firstRow = FBiff5 ? b.u16() : b.u32();
                const qint64 lastRow = FBiff5 ? b.u16() : b.u32();
                const qint64 firstCol = b.u16(), lastCol = b.u16();
                if (lastRow > firstRow && lastCol > firstCol)
                    dimensions(lastRow - firstRow, lastCol - firstCol);
                break;
            }
            case 0x00FD: {   // LABELSST
                const quint16 r = b.u16(), c = b.u16();
                b.u16();
                const quint32 index = b.u32();
                if (index >= FStrings.size())
                    damaged(QStringLiteral("shared string %1 of %2").arg(index).arg(FStrings.size()));
                sink(r, c, QVariant(FStrings[index]));
                break;
            }
            case 0x0204:     // LABEL
            case 0x00D6: {   // RSTRING
                const quint16 r = b.u16(), c = b.u16();
                b.u16();
                const quint16 n = b.u16();
                sink(r, c, QVariant(FBiff5 ? byteString(b, n) : unicodeStringAfterCount(b, n)));
                break;
            }
            case 0x0203: {   // NUMBER
                const quint16 r = b.u16(), c = b.u16(), xf = b.u16();
                sink(r, c, number(b.f64(), xf));
                break;
            }
            case 0x027E: {   // RK
                const quint16 r = b.u16(), c = b.u16(), xf = b.u16();
                sink(r, c, number(rkValue(b.u32()), xf));
                break;
            }
            case 0x00BD: {   // MULRK
                const quint16 r = b.u16(), first = b.u16();
                const qsizetype count = (b.remaining() - 2) / 6;
                for (qsizetype i = 0; i < count; ++i) {
                    const quint16 xf = b.u16();
                    sink(r, quint16(first + i), number(rkValue(b.u32()), xf));
                }
                break;
            }
            case 0x0205: {   // BOOLERR
                const quint16 r = b.u16(), c = b.u16();
                b.u16();
                const quint8 value = b.u8();
                if (b.u8() == 0)
                    sink(r, c, QVariant(value != 0));
                break;
            }
            case 0x0006: {   // FORMULA: its cached result
                const quint16 r = b.u16(), c = b.u16(), xf = b.u16();
                const unsigned char* v = b.take(8);
                if (u16(v + 6) != 0xFFFF) {
                    double d;
                    const quint64 bits = qFromLittleEndian<quint64>(v);
                    std::memcpy(&d, &bits, 8);
                    sink(r, c, number(d, xf));
                } else if (v[0] == 0) {
                    pendingFormula = true;   // the text follows in a STRING record
                    formulaRow = r;
                    formulaCol = c;
                } else if (v[0] == 1) {
                    sink(r, c, QVariant(v[2] != 0));
                }
                break;
            }
            case 0x0207:   // STRING
                if (pendingFormula) {
                    const quint16 n = FBiff5 ? b.u16() : b.u16();
                    sink(formulaRow, formulaCol, QVariant(FBiff5 ? byteString(b, n) : unicodeStringAfterCount(b, n)));
                    pendingFormula = false;
                }
                break;
            default: break;
            }
            if (enough())
                return;
        }
        damaged(QStringLiteral("sheet %1 has no end").arg(sheet.Name));
    }

    // Thrown from readGlobals() at the first sign of encryption. It is a type apart from Damage,
    // so that the user gets advice about the password and not a report of a broken file.
    struct Protected
    {
    };

private:
    // Looks up the cell's format number, tries the workbook's own format text and then the
    // built-in meaning. An xf beyond the XF list leaves a plain number.
    QVariant number(double value, quint16 xf) const
    {
        NumberKind kind = NumberKind::Plain;
        if (xf < FXfFormat.size()) {
            const quint16 ifmt = FXfFormat[xf];
            const auto custom = FFormats.constFind(ifmt);
            if (custom == FFormats.constEnd() || !isDateFormatText(*custom, &kind))
                kind = builtInKind(ifmt);
        }
        return kind == NumberKind::Plain ? QVariant(value) : serialText(value, kind, FMode1904);
    }

    QString byteString(Body& b, qsizetype n)
    {
        const unsigned char* p = b.take(n);
        const QByteArrayView bytes(reinterpret_cast<const char*>(p), n);
        // The Persian files' code page by our own table: a Qt without ICU (the Windows build)
        // has converters for none of these code pages, and then Latin-1 is the nearest.
        if (FCodePage == 1256)
            return Cp1256::decode(bytes);
        if (!FDecoder.isValid() || FDecoderPage != FCodePage) {
            FDecoderPage = FCodePage;
            const QByteArray name = FCodePage == 1200 || FCodePage == 367 || FCodePage == 0 || FCodePage == 0x8000
                                        ? QByteArray("windows-1252")
                                        : "windows-" + QByteArray::number(FCodePage);
            FDecoder = QStringDecoder(name.constData(), QStringConverter::Flag::Stateless);
            if (!FDecoder.isValid())
                FDecoder = QStringDecoder("windows-1252", QStringConverter::Flag::Stateless);
            if (!FDecoder.isValid())
                FDecoder = QStringDecoder(QStringConverter::Latin1, QStringConverter::Flag::Stateless);
        }
        return FDecoder.decode(bytes);
    }

    // XLUnicodeString after its character count: flags, then rich-text and phonetic sizes.
    QString unicodeStringAfterCount(Body& b, qsizetype count)
    {
        const quint8 flags = b.u8();
        // Both sizes stand between the flags and the characters, so they must be read even though
        // neither kind of data is used.
        const quint16 runs = (flags & 0x08) ? b.u16() : 0;
        const quint32 ext = (flags & 0x04) ? b.u32() : 0;
        const bool wide = flags & 0x01;
        const QString s = wide ? utf16Chars(b.take(count * 2), count) : latin1Chars(b.take(count), count);
        if (qsizetype(runs) * 4 <= b.remaining())
            b.take(qsizetype(runs) * 4);
        (void)ext;
        return s;
    }
    QString unicodeString(Body& b, qsizetype count) { return unicodeStringAfterCount(b, count); }
    QString shortString(Body& b)
    {
        const quint8 n = b.u8();
        return FBiff5 ? byteString(b, n) : unicodeStringAfterCount(b, n);
    }

    RecordReader FRecords;
    bool FBiff5;
    quint16 FCodePage = 1252;
    bool FMode1904 = false;
    std::vector<SheetEntry> FSheets;
    QHash<quint16, QString> FFormats;
    std::vector<quint16> FXfFormat;
    std::vector<QString> FStrings;
    QStringDecoder FDecoder;
    quint16 FDecoderPage = 0;
};

// The text of a caption row, without trailing empty cells, to tell a continuation sheet.
QStringList rowTexts(const std::vector<QVariant>& row)
{
    QStringList out;
    for (const QVariant& v : row)
        out << sheetCellText(v);
    while (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

Sheet readWorkbook(QByteArrayView bytes, const QString& what, const SheetReadOptions& options,
                   const SheetProgress& progress)
{
    SheetBuilder builder(options, what);
    try {
        if (bytes.size() >= 4
            && (u16(reinterpret_cast<const unsigned char*>(bytes.data())) == 0x0809
                || u16(reinterpret_cast<const unsigned char*>(bytes.data())) == 0x0409
                || u16(reinterpret_cast<const unsigned char*>(bytes.data())) == 0x0209))
            throw SheetError(QStringLiteral("فایل %1 از نسخه های قدیمی اکسل (4 یا پیش از آن) است و خوانده نمی شود ؛ "
                                            "لطفا آن را در اکسل با قالب Excel 97-2003 ذخیره کنید .")
                                 .arg(what),
                             QStringLiteral("a BIFF2-4 workbook outside an OLE2 container"));
        const CompoundFile file(bytes);
        CompoundFile::Stream stream;
        bool biff5 = false;
        if (!file.find("Workbook", &stream)) {
            if (!file.find("Book", &stream))
                builder.fail(QStringLiteral("no Excel workbook inside the file"));
            biff5 = true;
        }
        Workbook book(stream, biff5);
        try {
            book.readGlobals();
        } catch (const Workbook::Protected&) {
            throw SheetError(
                QStringLiteral("فایل %1 با رمز عبور محافظت شده است ؛ لطفا آن را بدون رمز ذخیره کنید .").arg(what),
                QStringLiteral("the workbook is password protected"));
        }
        const std::vector<SheetEntry>& sheets = book.sheets();
        Sheet result;
        if (sheets.empty())
            return builder.finish();   // a workbook without any listed sheet adds nothing

        // The first sheet, then every following sheet whose first row repeats the first sheet's
        // first row (the caption row): a long list continued past the 65,536 rows a sheet holds.
        QStringList caption;
        std::int64_t base = 0;         // the builder's row index for the sheet's first data row
        std::int64_t lastIndex = -1;   // the builder's last row index so far
        int sheetsRead = 0;
        const std::int64_t total = std::int64_t(stream.Size);
        std::vector<QVariant> row;
        for (std::size_t s = 0; s < sheets.size(); ++s) {
            int current = -1;     // sheet row whose cells are being collected
            int captionAt = -1;   // sheet row of this sheet's first row
            bool refused = false;
            row.clear();
            auto rowDone = [&]() {
                if (captionAt < 0) {
                    captionAt = current;
                    if (s == 0) {
                        caption = rowTexts(row);
                    } else {
                        refused = caption.isEmpty() || rowTexts(row) != caption;
                        row.clear();
                        return;   // the repeated caption row is not data
                    }
                }
                const std::int64_t index = s == 0 ? current : base + (current - captionAt - 1);
                builder.beginRow(index);
                lastIndex = index;
                for (std::size_t c = 0; c < row.size(); ++c)
                    if (row[c].isValid())
                        builder.setCell(int(c), row[c]);
                builder.endRow();
                row.clear();
            };
            auto sink = [&](int r, int c, QVariant v) {
                if (refused)
                    return;
                if (r < current)
                    builder.fail(QStringLiteral("the cells of sheet %1 are not in row order").arg(sheets[s].Name));
                if (r != current) {
                    if (current >= 0)
                        rowDone();
                    current = r;
                    if (refused)
                        return;
                }
                if (c >= SheetMaxColumns)
                    builder.fail(QStringLiteral("column %1 is beyond the last column a sheet can have").arg(c + 1));
                if (std::size_t(c) >= row.size())
                    row.resize(std::size_t(c) + 1);
                row[std::size_t(c)] = std::move(v);
            };
            book.readSheet(
                sheets[s], sink, [&]() { return refused || builder.full(); },
                [&](qint64 rows, qint64 columns) { builder.expect(rows, columns); });
            if (current >= 0 && !refused && !builder.full())
                rowDone();
            if (s > 0 && (refused || captionAt < 0))
                break;   // not a continuation of the list: the import ends with the sheets before
            ++sheetsRead;
            base = lastIndex + 1;
            if (caption.isEmpty() || builder.full())
                break;
            if (progress && !progress(std::int64_t(s + 1) * total / std::int64_t(sheets.size()), total))
                throw SheetCancelled();
        }
        result = builder.finish();
        result.SheetsRead = sheetsRead;
        if (progress)
            progress(total, total);
        return result;
    } catch (const Damage& d) {
        builder.fail(d.Detail);
    }
}

}   // namespace

// There is no file name here, so "Excel" takes its place in the messages.
Sheet readXlsData(const QByteArray& data, const SheetReadOptions& options, const SheetProgress& progress)
{
    return readWorkbook(data, QStringLiteral("Excel"), options, progress);
}

Sheet readXlsFile(const QString& path, const SheetReadOptions& options, const SheetProgress& progress)
{
    const QString what = QFileInfo(path).fileName();
    if (!QFileInfo(path).isFile())
        throw SheetError(QStringLiteral("فایل %1 پیدا نشد.").arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw SheetError(QStringLiteral("فایل %1 باز نشد.").arg(path), file.errorString());
    // Mapped, not read: only the sectors the cells live in are ever brought into memory.
    const qint64 size = file.size();
    if (size == 0)
        throw SheetError(QStringLiteral("فایل %1 خالی است.").arg(what));
    const uchar* mapped = file.map(0, size);
    if (mapped)
        return readWorkbook(QByteArrayView(reinterpret_cast<const char*>(mapped), size), what, options, progress);
    const QByteArray bytes = file.readAll();
    return readWorkbook(bytes, what, options, progress);
}

std::optional<QByteArray> readCompoundStream(QByteArrayView file, const char* name)
{
    try {
        const CompoundFile ole(file);
        CompoundFile::Stream s;
        if (!ole.find(name, &s))
            return std::nullopt;
        QByteArray out;
        out.reserve(s.Size);
        for (const unsigned char* piece : s.Pieces)
            out.append(reinterpret_cast<const char*>(piece), std::min(s.PieceSize, s.Size - out.size()));
        return out;
    } catch (const Damage& d) {
        throw SheetError(QStringLiteral("فایل آسیب دیده است."), d.Detail);
    }
}
