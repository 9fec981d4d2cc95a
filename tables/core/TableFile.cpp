#include "tables/core/TableFile.h"

#include "tables/core/DataTable.h"
#include "tables/core/TableTexts.h"
#include "tables/core/TableTypes.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <span>
#include <vector>

namespace {

// ---- Windows-1256 ---------------------------------------------------------------------------

// The upper half of the code page, used when the platform has no converter for it.
constexpr std::array<char16_t, 128> Cp1256High = {
    0x20ac, 0x067e, 0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021, 0x02c6, 0x2030, 0x0679, 0x2039, 0x0152,
    0x0686, 0x0698, 0x0688, 0x06af, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014, 0x06a9, 0x2122,
    0x0691, 0x203a, 0x0153, 0x200c, 0x200d, 0x06ba, 0x00a0, 0x060c, 0x00a2, 0x00a3, 0x00a4, 0x00a5, 0x00a6,
    0x00a7, 0x00a8, 0x00a9, 0x06be, 0x00ab, 0x00ac, 0x00ad, 0x00ae, 0x00af, 0x00b0, 0x00b1, 0x00b2, 0x00b3,
    0x00b4, 0x00b5, 0x00b6, 0x00b7, 0x00b8, 0x00b9, 0x061b, 0x00bb, 0x00bc, 0x00bd, 0x00be, 0x061f, 0x06c1,
    0x0621, 0x0622, 0x0623, 0x0624, 0x0625, 0x0626, 0x0627, 0x0628, 0x0629, 0x062a, 0x062b, 0x062c, 0x062d,
    0x062e, 0x062f, 0x0630, 0x0631, 0x0632, 0x0633, 0x0634, 0x0635, 0x0636, 0x00d7, 0x0637, 0x0638, 0x0639,
    0x063a, 0x0640, 0x0641, 0x0642, 0x0643, 0x00e0, 0x0644, 0x00e2, 0x0645, 0x0646, 0x0647, 0x0648, 0x00e7,
    0x00e8, 0x00e9, 0x00ea, 0x00eb, 0x0649, 0x064a, 0x00ee, 0x00ef, 0x064b, 0x064c, 0x064d, 0x064e, 0x00f4,
    0x064f, 0x0650, 0x00f7, 0x0651, 0x00f9, 0x0652, 0x00fb, 0x00fc, 0x200e, 0x200f, 0x06d2};

// Byte <-> character tables, built once. The converter of the platform decides the mapping; the
// tables make the per-character work a lookup (tables of a million rows are read and written).
struct CodePageTables
{
    std::array<char16_t, 256> toUnicode{};
    // Sixteen bits signed, because the entries must hold 0 to 255 and also -1.
    std::array<std::int16_t, 65536> FromUnicode{};   // -1: no byte

    CodePageTables()
    {
        // All 256 byte values are decoded in one call, so position i of the result belongs to byte
        // i. That only holds when exactly 256 characters come back without an error; otherwise the
        // whole table comes from the built-in mapping, never a mix of the two.
        QByteArray all(256, Qt::Uninitialized);
        for (int i = 0; i < 256; ++i)
            all[i] = char(i);
        QStringDecoder decoder("windows-1256", QStringDecoder::Flag::Stateless);
        const QString decoded = decoder.isValid() ? decoder.decode(all) : QString();
        const bool useDecoder = decoded.size() == 256 && !decoder.hasError();
        // In the fallback the lower half maps to itself and the upper half is looked up 128 lower:
        // byte 0x81 is 129, so it reads Cp1256High[1], which is 0x067e.
        for (int i = 0; i < 256; ++i)
            toUnicode[std::size_t(i)] = useDecoder ? char16_t(decoded.at(i).unicode())
                                                   : (i < 128 ? char16_t(i) : Cp1256High[std::size_t(i - 128)]);
        FromUnicode.fill(-1);
        // Runs downwards so that the lowest byte wins when several bytes decode to the same
        // character.
        for (int i = 255; i >= 0; --i)
            FromUnicode[toUnicode[std::size_t(i)]] = std::int16_t(i);
    }
};

// The static local is built on the first call, and the language makes that first call safe from
// several threads. Afterwards the tables are only read.
const CodePageTables& CodePage()
{
    static const CodePageTables page;
    return page;
}

// ---- writing --------------------------------------------------------------------------------

class Writer
{
public:
    explicit Writer(qsizetype reserve) { FBuf.resize(std::max<qsizetype>(reserve, 64)); }

    // Reserves n bytes at the end and returns where to put them. The pointer holds only until the
    // next call, since growing may move the buffer. Growth at least doubles: with 64 bytes,
    // position 60 and n = 10, the buffer becomes 128 rather than 70.
    char* Room(qsizetype n)
    {
        if (FPos + n > FBuf.size())
            FBuf.resize(std::max(FBuf.size() * 2, FPos + n));
        char* p = FBuf.data() + FPos;
        FPos += n;
        return p;
    }
    void U16(quint16 v) { qToLittleEndian(v, Room(2)); }
    void U32(quint32 v) { qToLittleEndian(v, Room(4)); }
    void I32(qint32 v) { qToLittleEndian(v, Room(4)); }
    void F64(double v)
    {
        // The double is copied into an integer of the same width so that its bytes can be put in
        // little-endian order on any platform.
        quint64 bits;
        std::memcpy(&bits, &v, 8);
        qToLittleEndian(bits, Room(8));
    }
    void Bytes(const char* p, qsizetype n) { std::memcpy(Room(n), p, std::size_t(n)); }
    qsizetype Pos() const { return FPos; }
    // Only moves the write position back; the bytes behind it stay in the buffer and are
    // overwritten by the next write.
    void Truncate(qsizetype pos) { FPos = pos; }
    // Cuts off the unused reserve and moves the buffer out, so the writer is finished after this
    // call.
    QByteArray Take()
    {
        FBuf.truncate(FPos);
        return std::move(FBuf);
    }

private:
    QByteArray FBuf;
    // Length of the real content. FBuf is usually larger, and its bytes from here on mean nothing.
    qsizetype FPos = 0;
};

// Writes a text value in the code page; false (and nothing written) when a character has no byte.
bool WriteNarrow(Writer& w, QStringView text, const CodePageTables& page)
{
    // The start is remembered before the length goes out, so that a failure in the loop takes back
    // the length as well as the characters.
    const qsizetype start = w.Pos();
    w.U32(quint32(text.size()));
    auto* out = reinterpret_cast<unsigned char*>(w.Room(text.size()));
    const char16_t* in = text.utf16();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const std::int16_t b = page.FromUnicode[in[i]];
        if (b < 0) {
            w.Truncate(start);
            return false;
        }
        out[i] = static_cast<unsigned char>(b);
    }
    return true;
}

// The stored length counts bytes, not characters: three characters give a length of 6.
void WriteWide(Writer& w, QStringView text)
{
    w.U32(quint32(text.size() * 2));
    char* out = w.Room(text.size() * 2);
    const char16_t* in = text.utf16();
    for (qsizetype i = 0; i < text.size(); ++i)
        qToLittleEndian(quint16(in[i]), out + 2 * i);
}

// The longest text a field definition can declare.
constexpr int MaxDeclaredSize = 0xFFFF;

struct FieldPlan
{
    const DataField* Field;
    bool Wide;
    bool Memo = false;   // a value longer than the declared size can say

    int typeCode() const
    {
        if (Memo)
            return Wide ? TableFile::WideMemoTypeCode : TableFile::MemoTypeCode;
        return Wide ? TableFile::WideStringTypeCode : fieldTypeCode(Field->DataType());
    }
    int declaredSize() const { return Memo ? 0 : std::min(Field->Size(), MaxDeclaredSize); }
};

bool HasLongerValue(const DataTable& table, const DataField& field)
{
    for (const RecordId id : table.Order()) {
        if (field.TextAt(id).size() > MaxDeclaredSize)
            return true;
    }
    return false;
}

bool IsText(int code)
{
    return code == 1 || code == TableFile::WideStringTypeCode || code == TableFile::MemoTypeCode
           || code == TableFile::WideMemoTypeCode;
}

bool IsMemo(int code)
{
    return code == TableFile::MemoTypeCode || code == TableFile::WideMemoTypeCode;
}

// One pass over the table. Returns the index of a text field that turned out to need wide
// values, or -1 when the file is complete.
int WritePass(Writer& w, const DataTable& table, std::vector<FieldPlan>& plan, std::size_t rows,
              ProgressReporter* progress)
{
    const CodePageTables& page = CodePage();
    w.U16(quint16(TableFile::CurrentVersion));
    w.U16(quint16(plan.size()));
    for (const FieldPlan& f : plan) {
        const QByteArray name = Cp1256::encode(f.Field->FieldName());
        w.U16(quint16(name.size()));
        w.Bytes(name.constData(), name.size());
        w.U16(quint16(f.typeCode()));
        w.U16(quint16(f.declaredSize()));
        w.U32(0);   // precision
    }
    w.U16(0);   // field objects
    const std::vector<RecordId>& all = table.Order();
    const std::span<const RecordId> order(all.data(), std::min(rows, all.size()));
    w.U32(plan.empty() ? 0u : quint32(order.size()));
    if (plan.empty())
        return -1;

    if (progress)
        progress->setMax(int(order.size()));
    int rowNo = 0;
    for (const RecordId id : order) {
        for (std::size_t fi = 0; fi < plan.size(); ++fi) {
            const DataField& field = *plan[fi].Field;
            switch (field.DataType()) {
            case DataFieldType::String: {
                const QStringView text = field.TextAt(id);
                // A lone NUL character is what readers take for empty text, so it is written so.
                if (text.isEmpty() || (text.size() == 1 && text.at(0).unicode() == 0))
                    w.U32(0);
                else if (plan[fi].Wide)
                    WriteWide(w, text);
                else if (!WriteNarrow(w, text, page))
                    return int(fi);
                break;
            }
            case DataFieldType::Boolean: {
                const int b = field.BoolAt(id);
                if (b < 0) {
                    w.U32(0);
                } else {
                    w.U32(2);
                    w.U16(quint16(b ? 1 : 0));
                }
                break;
            }
            case DataFieldType::Float:
            case DataFieldType::Currency:
                if (field.IsNullAt(id)) {
                    w.U32(0);
                } else {
                    w.U32(8);
                    w.F64(field.FloatAt(id));
                }
                break;
            case DataFieldType::AutoInc:
                w.U32(4);
                w.I32(field.IntAt(id));
                break;
            }
        }
        if (progress && (++rowNo & 0x3FF) == 0)
            progress->setPosition(rowNo);
    }
    return -1;
}

// ---- reading --------------------------------------------------------------------------------

[[noreturn]] void Damaged(const char* what)
{
    throw FileFormatError(TxtDocDamaged, QStringLiteral("Damaged table file: %1").arg(QLatin1String(what)));
}

class Reader
{
public:
    explicit Reader(QByteArrayView data, const TableFile::IncomingBytes* incoming = nullptr)
        : FBegin(reinterpret_cast<const unsigned char*>(data.data()))
        , FP(FBegin)
        , FEnd(FP + data.size())
        , FIncoming(incoming)
        , FKnown(incoming ? 0 : data.size())
    {
    }

    qsizetype Remaining() const { return FEnd - FP; }
    bool AtEnd() const { return FP == FEnd; }
    // Checks the range against the full size first, then waits if it has not arrived yet. At
    // position 10 with FKnown 12, taking 4 bytes waits for 14. For data held in memory FKnown
    // equals the full size, so the second test cannot hold and the null FIncoming is never used.
    // The test for negative n also catches a 32-bit length that does not fit a 32-bit qsizetype.
    const unsigned char* Take(qsizetype n, const char* what)
    {
        if (n < 0 || n > Remaining())
            Damaged(what);
        if ((FP - FBegin) + n > FKnown) {
            FKnown = FIncoming->waitFor((FP - FBegin) + n);
            if (FKnown < 0)
                Damaged("entry ended early");
        }
        const unsigned char* p = FP;
        FP += n;
        return p;
    }
    quint16 U16(const char* what) { return qFromLittleEndian<quint16>(Take(2, what)); }
    quint32 U32(const char* what) { return qFromLittleEndian<quint32>(Take(4, what)); }

private:
    const unsigned char* FBegin;
    const unsigned char* FP;
    const unsigned char* FEnd;
    const TableFile::IncomingBytes* FIncoming;
    // Bytes from FBegin that may be read without asking again. It is kept here so that most reads
    // need no access to the shared counter.
    qsizetype FKnown;
};

// A column as the file declares it. Code is the raw type code, kept because narrow and wide text
// become the same DataFieldType but are decoded differently.
struct FieldDef
{
    QString name;
    int Code = 0;
    int Size = 0;
};

QString DecodeNarrow(const unsigned char* p, qsizetype n)
{
    const CodePageTables& page = CodePage();
    QString s(n, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(s.data());
    for (qsizetype i = 0; i < n; ++i)
        out[i] = page.toUnicode[p[i]];
    return s;
}

void ReadRows(DataTable& table, Reader& r, const std::vector<FieldDef>& defs, int version, ProgressReporter* progress)
{
    const bool shortLengths = version < 2;
    const qsizetype lengthWidth = shortLengths ? 2 : 4;
    const quint32 rowCount = r.U32("row count");
    // Every row holds at least one length per field.
    if (qint64(rowCount) * qint64(defs.size()) * lengthWidth > qint64(r.Remaining()))
        Damaged("row count beyond the data");
    // ... and at most the largest value each field can hold: more data than that is not this
    // table (checked before an entry still arriving is unpacked any further). A memo field has no
    // such bound.
    qint64 maxRow = 0;
    bool unbounded = false;
    for (const FieldDef& d : defs) {
        switch (d.Code) {
        case 5: maxRow += lengthWidth + 2; break;
        case 6:
        case 7: maxRow += lengthWidth + 8; break;
        case 14: maxRow += lengthWidth + 4; break;
        default:
            unbounded = unbounded || IsMemo(d.Code);
            maxRow += lengthWidth + (shortLengths ? 0xFFFF : 2 * 0xFFFF);
            break;
        }
    }
    if (!unbounded && qint64(rowCount) * maxRow < qint64(r.Remaining()))
        Damaged("more data than the rows can hold");
    if (rowCount >= NoRecord - 1)
        Damaged("row count");

    // The rows were checked against the bytes left, so reserving for them is bounded by the input.
    std::size_t textFields = 0;
    for (const FieldDef& d : defs)
        textFields += IsText(d.Code) ? 1 : 0;
    const std::size_t charsPerText = rowCount && textFields
                                         ? std::size_t(r.Remaining()) / (std::size_t(rowCount) * defs.size())
                                         : 0;
    table.Reserve(rowCount, charsPerText);

    std::vector<DataField*> fields;
    fields.reserve(defs.size());
    for (std::size_t i = 0; i < defs.size(); ++i)
        fields.push_back(table.Field(int(i)));

    const CodePageTables& page = CodePage();
    std::vector<char16_t> scratch;
    std::int32_t maxAuto = 0;
    if (progress)
        progress->setMax(int(rowCount));
    for (quint32 row = 0; row < rowCount; ++row) {
        const RecordId id = table.AppendRecordDirect();
        for (std::size_t fi = 0; fi < defs.size(); ++fi) {
            const quint32 len = shortLengths ? r.U16("value length") : r.U32("value length");
            const unsigned char* p = r.Take(qsizetype(len), "value beyond the data");
            DataField* field = fields[fi];
            switch (defs[fi].Code) {
            case 1:
            case TableFile::MemoTypeCode:
                if (len == 0 || (len == 1 && p[0] == 0))
                    break;
                scratch.resize(len);
                for (quint32 i = 0; i < len; ++i)
                    scratch[i] = page.toUnicode[p[i]];
                field->SetStringAt(id, QStringView(scratch.data(), qsizetype(len)));
                break;
            case TableFile::WideStringTypeCode:
            case TableFile::WideMemoTypeCode: {
                if (len % 2)
                    Damaged("odd wide text length");
                const quint32 n = len / 2;
                if (n == 0 || (n == 1 && p[0] == 0 && p[1] == 0))
                    break;
                scratch.resize(n);
                for (quint32 i = 0; i < n; ++i)
                    scratch[i] = qFromLittleEndian<quint16>(p + 2 * i);
                field->SetStringAt(id, QStringView(scratch.data(), qsizetype(n)));
                break;
            }
            case 5:
                if (len == 0)
                    break;
                if (len != 2)
                    Damaged("boolean value length");
                field->SetBoolAt(id, qFromLittleEndian<quint16>(p) != 0 ? 1 : 0);
                break;
            case 6:
            case 7:
                if (len == 0)
                    break;
                if (len != 8) {
                    Damaged("number value length");
                } else {
                    const quint64 bits = qFromLittleEndian<quint64>(p);
                    double v;
                    std::memcpy(&v, &bits, 8);
                    field->SetFloatAt(id, v);
                }
                break;
            case 14:
                if (len == 0)
                    break;   // the record keeps the number the table gave it
                if (len != 4)
                    Damaged("auto-number value length");
                {
                    const std::int32_t v = qFromLittleEndian<qint32>(p);
                    field->SetIntAt(id, v);
                    maxAuto = std::max(maxAuto, v);
                }
                break;
            }
        }
        if (progress && ((row + 1) & 0x3FF) == 0)
            progress->setPosition(int(row + 1));
    }
    if (maxAuto >= table.NextAutoInc())
        table.SetNextAutoInc(maxAuto == std::numeric_limits<std::int32_t>::max() ? maxAuto : maxAuto + 1);
}

void ReadInto(DataTable& table, QByteArrayView data, ProgressReporter* progress,
              const TableFile::IncomingBytes* incoming = nullptr)
{
    Reader r(data, incoming);
    const int version = r.U16("version");
    if (version > 3)
        Damaged("unknown version");

    const quint16 defCount = r.U16("field count");
    const qsizetype minDef = version >= 3 ? 10 : 6;
    if (qint64(defCount) * minDef > r.Remaining())
        Damaged("field count beyond the data");
    std::vector<FieldDef> defs;
    defs.reserve(defCount);
    for (int i = 0; i < defCount; ++i) {
        FieldDef d;
        const quint16 nameLen = r.U16("field name length");
        const unsigned char* name = r.Take(nameLen, "field name");
        d.name = DecodeNarrow(name, nameLen);
        d.Code = r.U16("field type");
        d.Size = r.U16("field size");
        if (version >= 3)
            r.U32("field precision");
        switch (d.Code) {
        case 1:
        case 5:
        case 6:
        case 7:
        case 14:
        case TableFile::WideStringTypeCode:
        case TableFile::MemoTypeCode:
        case TableFile::WideMemoTypeCode: break;
        default: Damaged("unsupported field type");
        }
        if (d.name.isEmpty())
            Damaged("field without a name");
        defs.push_back(std::move(d));
    }

    if (version >= 1) {
        // Field objects describe fields that are not stored in the rows (lookups, calculated
        // fields); this system makes none and keeps none.
        const quint16 objCount = r.U16("field object count");
        if (qint64(objCount) * 8 > r.Remaining())
            Damaged("field object count beyond the data");
        for (int i = 0; i < objCount; ++i) {
            const quint16 nameLen = r.U16("field object name length");
            r.Take(nameLen, "field object name");
            r.Take(6, "field object");
        }
    }

    table.Clear();
    for (const FieldDef& d : defs) {
        DataFieldType type = DataFieldType::String;
        int size = d.Size;
        if (!IsText(d.Code))
            type = fieldTypeFromCode(d.Code);
        if (type != DataFieldType::String)
            size = 0;
        else if (IsMemo(d.Code))
            size = MemoFieldSize;
        else if (size <= 0)
            size = StringFieldSize;
        try {
            table.AddField(d.name, type, size);
        } catch (const DatabaseError&) {
            Damaged("duplicate field name");
        }
    }

    if (defs.empty()) {
        // "No definitions" ends the data after an (empty) row count.
        if (r.Remaining() >= 4)
            r.U32("row count");
    } else {
        ReadRows(table, r, defs, version, progress);
    }
    if (!r.AtEnd())
        Damaged("data beyond the table");
}

}   // namespace

namespace TableFile {

QByteArray Write(const DataTable& table, ProgressReporter* progress, int rows)
{
    const std::size_t written = rows < 0 ? std::size_t(table.RecordCount()) : std::size_t(rows);
    std::vector<FieldPlan> plan;
    for (int i = 0; i < table.FieldCount(); ++i) {
        const DataField* field = table.Field(i);
        const bool memo = field->DataType() == DataFieldType::String && field->Size() > MaxDeclaredSize
                          && HasLongerValue(table, *field);
        plan.push_back({field, false, memo});
    }
    if (plan.size() > 0xFFFF)
        throw FileFormatError(QStringLiteral("Too many fields for a table file"));
    const qsizetype estimate = 64 + qsizetype(table.RecordCount()) * qsizetype(plan.size()) * 10;
    for (;;) {
        Writer w(estimate);
        const int wide = WritePass(w, table, plan, written, progress);
        if (wide < 0) {
            if (progress)
                progress->reset();
            return w.Take();
        }
        plan[std::size_t(wide)].Wide = true;
    }
}

namespace {

// Keeps DisableControls and EnableControls paired on both ways out. On failure the table is
// emptied before the controls come back, so they never show half-read rows, and the same exception
// travels on.
void ReadGuarded(DataTable& table, QByteArrayView data, ProgressReporter* progress, const IncomingBytes* incoming)
{
    table.DisableControls();
    try {
        ReadInto(table, data, progress, incoming);
    } catch (...) {
        table.Clear();
        table.EnableControls();
        if (progress)
            progress->reset();
        throw;
    }
    table.First();
    table.EnableControls();
    if (progress)
        progress->reset();
}

}   // namespace

void Read(DataTable& table, QByteArrayView data, ProgressReporter* progress)
{
    ReadGuarded(table, data, progress, nullptr);
}

// The reader keeps pointers into whole() from the start, so that buffer must have its final size
// and must not move while bytes are still being added.
void Read(DataTable& table, const IncomingBytes& incoming, ProgressReporter* progress)
{
    ReadGuarded(table, incoming.whole(), progress, &incoming);
}

// total counts from the start of the data; it is not the size of the latest piece. The bytes must
// be in place before the call, because the release store is what makes them visible to the reading
// thread.
void IncomingBytes::arrived(qsizetype total)
{
    {
        // Storing under the lock closes the gap between a waiter's test and its going to sleep;
        // without it the notification could fall in between and be lost.
        std::lock_guard<std::mutex> lock(FLock);
        FAvailable.store(total, std::memory_order_release);
    }
    FMore.notify_all();
}

void IncomingBytes::fail()
{
    {
        std::lock_guard<std::mutex> lock(FLock);
        FFailed = true;
    }
    FMore.notify_all();
}

// Returns all that has arrived, which may be more than asked: a request for 100 with 65536 there
// gives 65536, sparing the reader further calls. Bytes that came before a failure are still
// served; -1 means the range will not come. It blocks until arrived() or fail() is called, so the
// filling side must end with one of them.
qsizetype IncomingBytes::waitFor(qsizetype upTo) const
{
    const qsizetype now = FAvailable.load(std::memory_order_acquire);
    if (now >= upTo)
        return now;
    std::unique_lock<std::mutex> lock(FLock);
    FMore.wait(lock, [&] { return FFailed || FAvailable.load(std::memory_order_acquire) >= upTo; });
    const qsizetype available = FAvailable.load(std::memory_order_acquire);
    return available >= upTo ? available : -1;
}

// The bytes are complete before the file is opened, and QSaveFile replaces the target only in
// commit(), so a failure at any point leaves an existing file as it was.
void Save(const DataTable& table, const QString& path, ProgressReporter* progress)
{
    const QByteArray bytes = Write(table, progress);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw FileFormatError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
}

// A file that cannot be opened or read leaves the table untouched; only damaged content empties
// it, through Read.
void Load(DataTable& table, const QString& path, ProgressReporter* progress)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileFormatError(QStringLiteral("Cannot open %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    // readAll() returns what it got even after an error, so the error has to be asked for
    // separately.
    if (file.error() != QFileDevice::NoError)
        throw FileFormatError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    Read(table, bytes, progress);
}

}   // namespace TableFile

namespace Cp1256 {

// Uses the same lookup as WriteNarrow, so true means the text can be stored narrow. Empty text
// gives true.
bool canEncode(QStringView text)
{
    const CodePageTables& page = CodePage();
    for (const QChar c : text)
        if (page.FromUnicode[c.unicode()] < 0)
            return false;
    return true;
}

// Never fails, but loses what the code page lacks: such a character becomes "?". The result has
// one byte per UTF-16 unit, so a character stored as a surrogate pair gives two.
QByteArray encode(QStringView text)
{
    const CodePageTables& page = CodePage();
    QByteArray out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const std::int16_t b = page.FromUnicode[text[i].unicode()];
        out[i] = b < 0 ? '?' : char(b);
    }
    return out;
}

QString decode(QByteArrayView bytes)
{
    return DecodeNarrow(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

char16_t toUnicode(unsigned char byte)
{
    return CodePage().toUnicode[byte];
}

}   // namespace Cp1256
