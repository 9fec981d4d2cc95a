#include "tables/core/DataTable.h"

#include <QLocale>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// Persian and Arabic-Indic digits typed or pasted into number fields read as ASCII digits.
QString NormaliseDigits(const QString& text)
{
    // Trims the ends, then maps by offset: U+06F5 is 5 past U+06F0 and becomes '5'. U+066B, the
    // Arabic decimal separator, becomes a point, because the C locale parser accepts no other
    // decimal sign.
    QString out = text.trimmed();
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u >= 0x06F0 && u <= 0x06F9)
            c = QChar(u'0' + (u - 0x06F0));
        else if (u >= 0x0660 && u <= 0x0669)
            c = QChar(u'0' + (u - 0x0660));
        else if (u == 0x066B)
            c = QChar(u'.');
    }
    return out;
}

// The finite check is needed besides ok because the parser also accepts words such as "inf" and
// "nan". The message quotes the text as it was typed, before the digits were mapped.
double ParseFloat(const QString& text)
{
    bool ok = false;
    const double v = QLocale::c().toDouble(NormaliseDigits(text), &ok);
    if (!ok || !std::isfinite(v))
        throw ConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return v;
}

// Takes true/false in any letter case, or 1/0, with surrounding blanks ignored. Anything else
// throws, an empty text included, so callers must sort out null before they get here.
int ParseBool(const QString& text)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || t == QLatin1String("1"))
        return 1;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || t == QLatin1String("0"))
        return 0;
    throw ConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(text));
}

// QString::number(v, 'g', 15), without its slow path for the numbers a table mostly holds: when
// the shortest digits that read back as v are 15 or fewer, they are the 15-digit rounding too, so
// only the layout remains (plain notation for exponents -4 to 14, as 'g' does).
QString FloatText(double v)
{
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf - 1, v, std::chars_format::scientific);
    if (ec != std::errc() || !std::isfinite(v) || v == 0)
        return QString::number(v, 'g', 15);
    *end = '\0';
    const char* p = buf;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    char digits[20];
    int n = 0;
    for (; p < end && *p != 'e'; ++p)
        if (*p != '.') {
            if (n == 15)
                return QString::number(v, 'g', 15);
            digits[n++] = *p;
        }
    const int exponent = std::atoi(p + 1);
    if (exponent < -4 || exponent > 14)
        return QString::number(v, 'g', 15);
    char out[40];
    int o = 0;
    if (negative)
        out[o++] = '-';
    if (exponent < 0) {
        out[o++] = '0';
        out[o++] = '.';
        for (int i = -1; i > exponent; --i)
            out[o++] = '0';
        for (int i = 0; i < n; ++i)
            out[o++] = digits[i];
    } else {
        for (int i = 0; i <= exponent; ++i)
            out[o++] = i < n ? digits[i] : '0';
        if (n > exponent + 1) {
            out[o++] = '.';
            for (int i = exponent + 1; i < n; ++i)
                out[o++] = digits[i];
        }
    }
    return QString::fromLatin1(out, o);
}

}   // namespace

// ---------------------------------------------------------------------------------------- DataField

DataField::DataField(DataTable* table, const QString& name, DataFieldType type, int size)
    : FTable(table)
    , FName(name)
    , FType(type)
    , FSize(type == DataFieldType::String ? (size > 0 ? size : StringFieldSize) : 0)
{
}

// Searches by pointer instead of storing a position, so MoveField and RemoveField have no index to
// keep up to date in the other fields.
int DataField::Index() const
{
    for (int i = 0; i < FTable->FieldCount(); ++i)
        if (FTable->Field(i) == this)
            return i;
    return -1;
}

// Brings a new column to the table's slot count, with the added entries null (0 for an
// auto-number). The count covers the slots of deleted records too, because ids index the vectors
// directly.
void DataField::Resize(std::size_t count)
{
    switch (FType) {
    case DataFieldType::String:
        FOff.resize(count, 0);
        FLen.resize(count, NullLen);
        break;
    case DataFieldType::Boolean: FBool.resize(count, -1); break;
    case DataFieldType::Float:
    case DataFieldType::Currency:
        FNum.resize(count, 0.0);
        FNumNull.resize(count, 1);
        break;
    case DataFieldType::AutoInc: FInt.resize(count, 0); break;
    }
}

// Adds the entry for one new slot. NewSlot calls it on every field so that their vectors keep the
// same length; a field left out would be read past its end at the new id.
void DataField::PushNull()
{
    switch (FType) {
    case DataFieldType::String:
        FOff.push_back(0);
        FLen.push_back(NullLen);
        break;
    case DataFieldType::Boolean: FBool.push_back(-1); break;
    case DataFieldType::Float:
    case DataFieldType::Currency:
        FNum.push_back(0.0);
        FNumNull.push_back(1);
        break;
    case DataFieldType::AutoInc: FInt.push_back(0); break;
    }
}

// Makes a text null and counts its characters as garbage; they stay in the pool until Compact.
// Calling it again on the same id adds nothing, since the length is already NullLen. Other types
// have no pool and are left as they are.
void DataField::Release(RecordId id)
{
    if (FType == DataFieldType::String) {
        if (FLen[id] != NullLen)
            FGarbage += FLen[id];
        FLen[id] = NullLen;
    }
}

// Copies the live texts into a fresh pool in id order and rewrites their offsets. It relies on
// FGarbage being exact: pool size minus garbage is the sum of the live lengths, which makes the
// reserve fit. Deleted records were set null by Release and so drop out here. Views from TextAt
// and pointers from textStore are invalid afterwards.
void DataField::Compact()
{
    std::vector<char16_t> chars;
    chars.reserve(FChars.size() - FGarbage);
    for (std::size_t id = 0; id < FLen.size(); ++id) {
        if (FLen[id] == NullLen)
            continue;
        const std::uint32_t off = std::uint32_t(chars.size());
        chars.insert(chars.end(), FChars.begin() + FOff[id], FChars.begin() + FOff[id] + FLen[id]);
        FOff[id] = off;
    }
    FChars = std::move(chars);
    FGarbage = 0;
}

void DataField::CheckEditable() const
{
    if (!FTable->Editing())
        throw DatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
}

// Turns the table's cursor into a record id, and throws on an empty table so that the accessors
// never index with NoRecord.
RecordId DataField::Cur() const
{
    const RecordId id = FTable->CurrentId();
    if (id == NoRecord)
        throw DatabaseError(QStringLiteral("No current record"));
    return id;
}

bool DataField::IsNull() const
{
    return IsNullAt(Cur());
}
QString DataField::AsString() const
{
    return StringAt(Cur());
}
bool DataField::AsBoolean() const
{
    const RecordId id = Cur();
    if (FType == DataFieldType::Boolean)
        return BoolAt(id) == 1;
    if (FType == DataFieldType::String) {
        if (IsNullAt(id))
            return false;
        return ParseBool(StringAt(id)) == 1;
    }
    return FloatAt(id) != 0;
}
double DataField::AsFloat() const
{
    const RecordId id = Cur();
    if (FType == DataFieldType::String)
        return IsNullAt(id) ? 0.0 : ParseFloat(StringAt(id));
    return FloatAt(id);
}
int DataField::AsInteger() const
{
    return int(std::lround(AsFloat()));
}
QVariant DataField::Value() const
{
    return ValueAt(Cur());
}

void DataField::SetAsString(const QString& value)
{
    CheckEditable();
    const RecordId id = Cur();
    FTable->LogUndo(this);
    SetFromStringAt(id, value);
}
void DataField::SetAsBoolean(bool value)
{
    CheckEditable();
    FTable->LogUndo(this);
    if (FType == DataFieldType::Boolean)
        SetBoolAt(Cur(), value ? 1 : 0);
    else
        SetFromStringAt(Cur(), value ? QStringLiteral("True") : QStringLiteral("False"));
}
void DataField::SetAsFloat(double value)
{
    CheckEditable();
    FTable->LogUndo(this);
    if (FType == DataFieldType::Float || FType == DataFieldType::Currency)
        SetFloatAt(Cur(), value);
    else
        SetFromStringAt(Cur(), FloatText(value));
}
void DataField::SetAsInteger(int value)
{
    SetAsFloat(value);
}
void DataField::SetValue(const QVariant& value)
{
    CheckEditable();
    FTable->LogUndo(this);
    const RecordId id = Cur();
    if (!value.isValid() || value.isNull()) {
        SetNullAt(id);
        return;
    }
    switch (FType) {
    case DataFieldType::Boolean:
        if (value.typeId() == QMetaType::Bool)
            SetBoolAt(id, value.toBool() ? 1 : 0);
        else
            SetFromStringAt(id, value.toString());
        break;
    case DataFieldType::Float:
    case DataFieldType::Currency:
        if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Int
            || value.typeId() == QMetaType::LongLong)
            SetFloatAt(id, value.toDouble());
        else
            SetFromStringAt(id, value.toString());
        break;
    default: SetFromStringAt(id, value.toString()); break;
    }
}
void DataField::Clear()
{
    CheckEditable();
    FTable->LogUndo(this);
    SetNullAt(Cur());
}

bool DataField::IsNullAt(RecordId id) const
{
    switch (FType) {
    case DataFieldType::String: return FLen[id] == NullLen;
    case DataFieldType::Boolean: return FBool[id] < 0;
    case DataFieldType::Float:
    case DataFieldType::Currency: return FNumNull[id] != 0;
    case DataFieldType::AutoInc: return false;
    }
    return true;
}

// Null and non-String fields both give a null view. The view points into the pool, so a write to
// this field can make it stale.
QStringView DataField::TextAt(RecordId id) const
{
    if (FType != DataFieldType::String || FLen[id] == NullLen)
        return {};
    return QStringView(FChars.data() + FOff[id], qsizetype(FLen[id]));
}

QString DataField::StringAt(RecordId id) const
{
    switch (FType) {
    case DataFieldType::String: return TextAt(id).toString();
    case DataFieldType::Boolean:
        return FBool[id] < 0 ? QString() : (FBool[id] ? QStringLiteral("True") : QStringLiteral("False"));
    case DataFieldType::Float:
    case DataFieldType::Currency: return FNumNull[id] ? QString() : FloatText(FNum[id]);
    case DataFieldType::AutoInc: return QString::number(FInt[id]);
    }
    return {};
}

// For types other than Boolean this tells just whether a value is present: a Float holding 0 gives
// 1 here, while AsBoolean gives false for it.
int DataField::BoolAt(RecordId id) const
{
    if (FType == DataFieldType::Boolean)
        return FBool[id];
    return IsNullAt(id) ? -1 : 1;
}

// Does not parse text: a String field gives 0 whatever it holds. Use AsFloat for the parsed value
// of the current record.
double DataField::FloatAt(RecordId id) const
{
    switch (FType) {
    case DataFieldType::Float:
    case DataFieldType::Currency: return FNumNull[id] ? 0.0 : FNum[id];
    case DataFieldType::AutoInc: return FInt[id];
    case DataFieldType::Boolean: return FBool[id] == 1 ? 1.0 : 0.0;
    case DataFieldType::String: return 0.0;
    }
    return 0.0;
}

std::int32_t DataField::IntAt(RecordId id) const
{
    if (FType == DataFieldType::AutoInc)
        return FInt[id];
    return std::int32_t(std::lround(FloatAt(id)));
}

// An invalid QVariant stands for null. LogUndo stores this result and Cancel tests isValid on it,
// so the two must keep the same meaning.
QVariant DataField::ValueAt(RecordId id) const
{
    if (IsNullAt(id))
        return {};
    switch (FType) {
    case DataFieldType::String: return StringAt(id);
    case DataFieldType::Boolean: return bool(FBool[id] == 1);
    case DataFieldType::Float:
    case DataFieldType::Currency: return FNum[id];
    case DataFieldType::AutoInc: return FInt[id];
    }
    return {};
}

// Cuts the value to the field size and treats an empty one as null, so a stored text has at least
// one character. A text no longer than the old one is written over it in place; a longer one goes
// to the end of the pool and its old characters become garbage.
void DataField::SetStringAt(RecordId id, QStringView value)
{
    if (FType != DataFieldType::String)
        throw DatabaseError(QStringLiteral("Field %1 is not a string field").arg(FName));
    if (value.size() > FSize)
        value = value.left(FSize);
    const std::uint32_t oldLen = FLen[id];
    if (value.isEmpty()) {
        Release(id);
        return;
    }
    const std::uint32_t len = std::uint32_t(value.size());
    // Putting "abc" over "hello" overwrites the first three characters, adds 5 - 3 = 2 to the
    // garbage and sets the length to 3. The offset does not change.
    if (oldLen != NullLen && oldLen >= len) {
        std::copy(value.utf16(), value.utf16() + len, FChars.begin() + FOff[id]);
        FGarbage += oldLen - len;
        FLen[id] = len;
        return;
    }
    if (oldLen != NullLen)
        FGarbage += oldLen;
    // The old text has just been counted as garbage, so it must be null before Compact can run;
    // otherwise Compact would copy it as live and the pool would no longer match its count.
    FLen[id] = NullLen;
    // Both limits must be passed: more than 1,048,576 dead characters, and more than half the pool
    // dead. That spares small pools from being copied and spreads the cost of a large copy over
    // many writes.
    if (FGarbage > (1u << 20) && FGarbage > FChars.size() / 2)
        Compact();
    // Offsets are 32-bit, so the pool may not grow past what they can address. Compacting first
    // gives back dead characters before the write is refused.
    if (FChars.size() + len > std::numeric_limits<std::uint32_t>::max()) {
        Compact();
        if (FChars.size() + len > std::numeric_limits<std::uint32_t>::max())
            throw DatabaseError(QStringLiteral("Too much text in field %1").arg(FName));
    }
    FOff[id] = std::uint32_t(FChars.size());
    FChars.insert(FChars.end(), value.utf16(), value.utf16() + len);
    FLen[id] = len;
}

void DataField::SetBoolAt(RecordId id, int value)
{
    if (FType != DataFieldType::Boolean)
        throw DatabaseError(QStringLiteral("Field %1 is not a boolean field").arg(FName));
    FBool[id] = std::int8_t(value < 0 ? -1 : (value ? 1 : 0));
}

// A null is a separate mark, since every double value could be real data. The number under a null
// is set to 0, but SetNullAt leaves the old one there, so readers must test FNumNull first.
void DataField::SetFloatAt(RecordId id, double value, bool isNull)
{
    if (FType != DataFieldType::Float && FType != DataFieldType::Currency)
        throw DatabaseError(QStringLiteral("Field %1 is not a number field").arg(FName));
    FNum[id] = isNull ? 0.0 : value;
    FNumNull[id] = isNull ? 1 : 0;
}

void DataField::SetIntAt(RecordId id, std::int32_t value)
{
    if (FType != DataFieldType::AutoInc)
        throw DatabaseError(QStringLiteral("Field %1 is not an auto-number field").arg(FName));
    FInt[id] = value;
}

void DataField::SetNullAt(RecordId id)
{
    switch (FType) {
    case DataFieldType::String: Release(id); break;
    case DataFieldType::Boolean: FBool[id] = -1; break;
    case DataFieldType::Float:
    case DataFieldType::Currency: FNumNull[id] = 1; break;
    case DataFieldType::AutoInc: throw ConvertError(QStringLiteral("Field '%1' cannot be modified").arg(FName));
    }
}

// Empty text is null for each type that can be written. For numbers blanks alone count as empty
// too, while a Boolean given only blanks reaches ParseBool and throws.
void DataField::SetFromStringAt(RecordId id, const QString& value)
{
    switch (FType) {
    case DataFieldType::String: SetStringAt(id, value); break;
    case DataFieldType::Boolean: SetBoolAt(id, value.isEmpty() ? -1 : ParseBool(value)); break;
    case DataFieldType::Float:
    case DataFieldType::Currency:
        if (value.trimmed().isEmpty())
            SetNullAt(id);
        else
            SetFloatAt(id, ParseFloat(value));
        break;
    case DataFieldType::AutoInc: throw ConvertError(QStringLiteral("Field '%1' cannot be modified").arg(FName));
    }
}

// ------------------------------------------------------------------------------------- DataTable

DataTable::DataTable(QObject* parent) : QObject(parent) {}

DataTable::~DataTable() = default;

// Names are unique without regard to case, because FByName is keyed by the case-folded name. The
// pointer returned stays valid while other fields are added or moved, since the vector holds
// owning pointers and not the fields themselves.
DataField* DataTable::AddField(const QString& name, DataFieldType type, int size)
{
    if (name.isEmpty())
        throw DatabaseError(QStringLiteral("A field needs a name"));
    if (FindField(name))
        throw DatabaseError(QStringLiteral("Duplicate field name '%1'").arg(name));
    if (Editing())
        Post();
    auto field = std::unique_ptr<DataField>(new DataField(this, name, type, size));
    // Sized by FSlots, not by the record count, since ids of live records can be higher than the
    // count after deletions.
    field->Resize(FSlots);
    if (type == DataFieldType::AutoInc) {
        // Existing records are numbered in dataset order, as a new auto-increment field would do.
        std::int32_t n = 0;
        for (RecordId id : FOrder)
            field->FInt[id] = ++n;
        // With three records they get 1, 2 and 3, and the next number is at least 4. The maximum
        // keeps a counter that is already further on from going back.
        FAutoIncNext = std::max(FAutoIncNext, n + 1);
    }
    DataField* raw = field.get();
    FByName.insert(name.toCaseFolded(), raw);
    FFields.push_back(std::move(field));
    emit FieldsChanged();
    return raw;
}

void DataTable::RemoveField(const QString& name)
{
    for (auto it = FFields.begin(); it != FFields.end(); ++it) {
        if ((*it)->FieldName().compare(name, Qt::CaseInsensitive) == 0) {
            // Posting clears the undo log, which holds raw field pointers. Without this a later
            // Cancel would write through a pointer to the deleted field.
            if (Editing())
                Post();
            // The lookup entry goes first, while the field that supplies the key still exists;
            // after the erase it would be a dangling pointer.
            FByName.remove((*it)->FieldName().toCaseFolded());
            ++FFieldsRemoved;
            FFields.erase(it);
            emit FieldsChanged();
            return;
        }
    }
}

// The index is the final position, counted after the field has been taken out: moving A to 2 in A
// B C D gives B C A D. FByName needs no update because the field object itself does not move.
void DataTable::MoveField(const QString& name, int index)
{
    DataField* f = FindField(name);
    if (!f)
        return;
    const int from = f->Index();
    index = std::clamp(index, 0, FieldCount() - 1);
    if (from == index)
        return;
    auto moved = std::move(FFields[std::size_t(from)]);
    FFields.erase(FFields.begin() + from);
    FFields.insert(FFields.begin() + index, std::move(moved));
    emit FieldsChanged();
}

DataField* DataTable::FindField(const QString& name) const
{
    return FByName.value(name.toCaseFolded(), nullptr);
}

DataField* DataTable::FieldByName(const QString& name) const
{
    if (DataField* f = FindField(name))
        return f;
    throw DatabaseError(QStringLiteral("Field '%1' not found").arg(name));
}

QStringList DataTable::FieldNames() const
{
    QStringList names;
    for (const auto& f : FFields)
        names << f->FieldName();
    return names;
}

// Discards a pending edit instead of posting it. Since slots restart at 0, ids kept from before
// must not be used again: they may now name new records.
void DataTable::EmptyTable()
{
    FState = DataSetState::dsBrowse;
    FUndo.clear();
    FOrder.clear();
    FPosOf.clear();
    FPosDirtyFrom = 0;
    FSlots = 0;
    for (auto& f : FFields) {
        f->FBool.clear();
        f->FNum.clear();
        f->FNumNull.clear();
        f->FInt.clear();
        f->FChars.clear();
        f->FOff.clear();
        f->FLen.clear();
        f->FGarbage = 0;
    }
    FCur = -1;
    FEof = FBof = true;
    FAutoIncNext = 1;
    if (FDisabled)
        FHeldChange = true;
    emit DataReset();
}

void DataTable::Clear()
{
    // Records go first, so the DataReset sent from here reaches listeners while the fields still
    // exist; FieldsChanged follows once they are gone.
    EmptyTable();
    FFields.clear();
    FByName.clear();
    ++FFieldsRemoved;
    emit FieldsChanged();
}

// Creates the storage of a record but does not place it in FOrder; the caller does that. Ids stay
// below NoRecord, which is kept as the mark for no record. The auto-number advances even when no
// AutoInc field exists, and numbers of cancelled or deleted records are not handed out again.
RecordId DataTable::NewSlot()
{
    if (FSlots >= NoRecord - 1)
        throw DatabaseError(QStringLiteral("Too many records"));
    const RecordId id = RecordId(FSlots++);
    for (auto& f : FFields) {
        f->PushNull();
        if (f->FType == DataFieldType::AutoInc)
            f->FInt[id] = FAutoIncNext;
    }
    ++FAutoIncNext;
    FPosOf.push_back(-1);
    return id;
}

RecordId DataTable::AppendRecordDirect()
{
    const RecordId id = NewSlot();
    // If the positions are up to date, the new one can be filled in at once: with 5 records, the
    // new id gets position 5 and the dirty mark moves to 6. Bulk building thus needs no rebuild.
    // If they are not, the next rebuild covers the new record as well.
    const bool clean = FPosDirtyFrom >= FOrder.size();
    FOrder.push_back(id);
    if (clean) {
        FPosOf[id] = std::int32_t(FOrder.size() - 1);
        FPosDirtyFrom = FOrder.size();
    }
    return id;
}

void DataTable::Reserve(std::size_t records, std::size_t charsPerText)
{
    FOrder.reserve(records);
    FPosOf.reserve(records);
    for (auto& f : FFields) {
        switch (f->FType) {
        case DataFieldType::String:
            f->FOff.reserve(records);
            f->FLen.reserve(records);
            // An estimate that would reach the 32-bit limit of the pool is skipped, and the pool
            // then grows as texts arrive.
            if (charsPerText > 0 && records * charsPerText < std::numeric_limits<std::uint32_t>::max())
                f->FChars.reserve(records * charsPerText);
            break;
        case DataFieldType::Boolean: f->FBool.reserve(records); break;
        case DataFieldType::Float:
        case DataFieldType::Currency:
            f->FNum.reserve(records);
            f->FNumNull.reserve(records);
            break;
        case DataFieldType::AutoInc: f->FInt.reserve(records); break;
        }
    }
}

// Renumbers from the first stale position to the end; those before it are still right. Removed ids
// are no longer in FOrder, so their -1, set at removal, is kept.
void DataTable::RebuildPositions() const
{
    for (std::size_t i = FPosDirtyFrom; i < FOrder.size(); ++i)
        FPosOf[FOrder[i]] = std::int32_t(i);
    FPosDirtyFrom = FOrder.size();
}

RecordId DataTable::CurrentId() const
{
    return FCur >= 0 && FCur < int(FOrder.size()) ? FOrder[std::size_t(FCur)] : NoRecord;
}

RecordId DataTable::recordId(int recNo) const
{
    if (recNo < 1 || recNo > int(FOrder.size()))
        return NoRecord;
    return FOrder[std::size_t(recNo - 1)];
}

// Gives 0 for ids out of range and for removed ones, whose stored -1 becomes 0. A stale cache is
// rebuilt first, so the first call after an insertion or removal may walk the rest of the order,
// and later ones are direct lookups.
int DataTable::RecNoOf(RecordId id) const
{
    if (id >= FPosOf.size())
        return 0;
    if (FPosDirtyFrom < FOrder.size())
        RebuildPositions();
    return FPosOf[id] + 1;
}

bool DataTable::IsLive(RecordId id) const
{
    return RecNoOf(id) > 0;
}

// Clamps the position and clears both end flags, so First and Last must set theirs after calling
// it. On an empty table both flags are set. It does not post, which is left to the callers.
void DataTable::SetCursor(int pos)
{
    if (FOrder.empty()) {
        FCur = -1;
        FEof = FBof = true;
        return;
    }
    FCur = std::clamp(pos, 0, int(FOrder.size()) - 1);
    FEof = FBof = false;
}

void DataTable::SetRecNo(int recNo)
{
    if (Editing())
        Post();
    SetCursor(recNo - 1);
}

void DataTable::First()
{
    if (Editing())
        Post();
    SetCursor(0);
    FBof = true;
    // Setting Eof on an empty table lets a loop from First until Eof skip its body.
    FEof = FOrder.empty();
}

void DataTable::Last()
{
    if (Editing())
        Post();
    SetCursor(int(FOrder.size()) - 1);
    FEof = true;
    FBof = FOrder.empty();
}

// Eof is set by the step beyond the last record, not on reaching it, and the cursor then stays
// put. With 3 records, the third Next after First sets it, so a loop until Eof visits each record
// once.
void DataTable::Next()
{
    if (Editing())
        Post();
    FBof = false;
    if (FCur + 1 < int(FOrder.size()))
        ++FCur;
    else
        FEof = true;
}

void DataTable::Prior()
{
    if (Editing())
        Post();
    FEof = false;
    if (FCur > 0)
        --FCur;
    else
        FBof = true;
}

void DataTable::GotoRecord(RecordId id)
{
    const int recNo = RecNoOf(id);
    if (recNo > 0)
        SetRecNo(recNo);
}

bool DataTable::Locate(const QString& fieldName, const QString& value, bool caseInsensitive)
{
    DataField* f = FieldByName(fieldName);
    const Qt::CaseSensitivity cs = caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (std::size_t i = 0; i < FOrder.size(); ++i) {
        const RecordId id = FOrder[i];
        const bool match = f->DataType() == DataFieldType::String ? f->TextAt(id).compare(value, cs) == 0
                                                                  : f->StringAt(id).compare(value, cs) == 0;
        if (match) {
            SetRecNo(int(i) + 1);
            return true;
        }
    }
    return false;
}

void DataTable::CheckBrowse(const char* what)
{
    if (FOrder.empty())
        throw DatabaseError(QStringLiteral("Cannot %1 on an empty dataset").arg(QLatin1String(what)));
}

// Keeps one old value per field, the one from before its first change, so repeated writes still
// cancel back to the start. Inserted records need no log because Cancel removes them whole.
void DataTable::LogUndo(DataField* field)
{
    if (FState != DataSetState::dsEdit)
        return;
    for (const Undo& u : FUndo)
        if (u.Field == field)
            return;
    FUndo.push_back({field, field->ValueAt(CurrentId())});
}

void DataTable::Edit()
{
    if (Editing())
        return;
    // With nothing to edit a new record is appended, so the state becomes dsInsert and Cancel
    // removes that record.
    if (FOrder.empty()) {
        Append();
        return;
    }
    if (FCur < 0)
        SetCursor(0);
    FState = DataSetState::dsEdit;
    FUndo.clear();
    emit AfterEdit();
}

void DataTable::Append()
{
    if (Editing())
        Post();
    const int recNo = int(FOrder.size()) + 1;
    // Sent before the order changes, as item models need to hear of an insertion beforehand. The
    // pending post above comes earlier still, so its signals do not fall between this one and
    // RecordsInserted.
    emit RecordsAboutToBeInserted(recNo, 1);
    AppendRecordDirect();
    if (FDisabled)
        FHeldChange = true;
    SetCursor(recNo - 1);
    FState = DataSetState::dsInsert;
    emit RecordsInserted(recNo, 1);
    emit AfterInsert();
}

void DataTable::Insert()
{
    if (Editing())
        Post();
    const int pos = std::max(FCur, 0);
    emit RecordsAboutToBeInserted(pos + 1, 1);
    const RecordId id = NewSlot();
    FOrder.insert(FOrder.begin() + pos, id);
    // The records from here on have moved by one. Inserting at position 2 leaves positions 0 and 1
    // valid and marks the rest for a rebuild.
    FPosDirtyFrom = std::min(FPosDirtyFrom, std::size_t(pos));
    if (FDisabled)
        FHeldChange = true;
    SetCursor(pos);
    FState = DataSetState::dsInsert;
    emit RecordsInserted(pos + 1, 1);
    emit AfterInsert();
}

void DataTable::Post()
{
    if (!Editing())
        return;
    const RecordId id = CurrentId();
    // The state changes before the signals go out, so a handler that moves the cursor or calls
    // Post does not post a second time.
    FState = DataSetState::dsBrowse;
    FUndo.clear();
    if (FDisabled)
        FHeldChange = true;
    if (id != NoRecord)
        emit RecordChanged(id);
    emit AfterPost();
}

void DataTable::Cancel()
{
    if (FState == DataSetState::dsInsert) {
        FState = DataSetState::dsBrowse;
        RemoveAtPositions({FCur});
        // The cursor now rests on the record that followed the removed one, or on the new last one
        // if that was at the end.
        SetCursor(FCur);
        return;
    }
    if (FState == DataSetState::dsEdit) {
        const RecordId id = CurrentId();
        for (auto it = FUndo.rbegin(); it != FUndo.rend(); ++it) {
            DataField* f = it->Field;
            if (!it->Old.isValid())
                f->SetNullAt(id);
            else if (f->DataType() == DataFieldType::Boolean)
                f->SetBoolAt(id, it->Old.toBool() ? 1 : 0);
            else if (f->DataType() == DataFieldType::Float || f->DataType() == DataFieldType::Currency)
                f->SetFloatAt(id, it->Old.toDouble());
            else
                f->SetStringAt(id, it->Old.toString());
        }
        FUndo.clear();
        FState = DataSetState::dsBrowse;
        emit RecordChanged(id);
    }
}

// Expects positions inside the order and leaves FCur alone, so the caller must place the cursor
// afterwards. Slots are kept; just their texts are released.
void DataTable::RemoveAtPositions(std::vector<int> positions)
{
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    if (positions.empty())
        return;
    std::vector<RecordId> ids;
    ids.reserve(positions.size());
    for (int p : positions)
        ids.push_back(FOrder[std::size_t(p)]);
    // Sent while the records are still in the order and hold their values, so listeners can still
    // read them.
    emit RecordsAboutToBeRemoved(ids);
    for (RecordId id : ids) {
        FPosOf[id] = -1;
        for (auto& f : FFields)
            f->Release(id);
    }
    // Compact the order in one pass.
    std::size_t w = std::size_t(positions.front());
    std::size_t k = 0;
    for (std::size_t r = w; r < FOrder.size(); ++r) {
        if (k < positions.size() && std::size_t(positions[k]) == r) {
            ++k;
            continue;
        }
        FOrder[w++] = FOrder[r];
    }
    FOrder.resize(w);
    FPosDirtyFrom = std::min(FPosDirtyFrom, std::size_t(positions.front()));
    if (FDisabled)
        FHeldChange = true;
    emit RecordsRemoved(ids);
}

void DataTable::Delete()
{
    if (FState == DataSetState::dsInsert) {
        Cancel();
        emit AfterDelete();
        return;
    }
    // Changes to the record are dropped without being restored, since the record goes away with
    // them.
    FState = DataSetState::dsBrowse;
    FUndo.clear();
    CheckBrowse("delete");
    const int pos = std::max(FCur, 0);
    RemoveAtPositions({pos});
    SetCursor(pos);
    emit AfterDelete();
}

void DataTable::DeleteRecords(const std::vector<RecordId>& ids)
{
    if (Editing())
        Post();
    const RecordId current = CurrentId();
    const int oldPos = FCur;
    std::vector<int> positions;
    positions.reserve(ids.size());
    for (RecordId id : ids) {
        const int recNo = RecNoOf(id);
        if (recNo > 0)
            positions.push_back(recNo - 1);
    }
    if (positions.empty())
        return;
    std::sort(positions.begin(), positions.end());
    // Used when the current record is among those removed. Deleting positions 1, 3 and 4 with the
    // cursor on 4 gives 2 removed before it, so the cursor goes to 2, where the old record 5 now
    // is. SetCursor clamps if nothing followed.
    const int removedBefore = int(std::lower_bound(positions.begin(), positions.end(), oldPos) - positions.begin());
    RemoveAtPositions(positions);
    if (current != NoRecord && IsLive(current))
        SetCursor(RecNoOf(current) - 1);
    else
        SetCursor(oldPos - removedBefore);
    emit AfterDelete();
}

void DataTable::DisableControls()
{
    ++FDisabled;
}

// Calls nest, and just the one that brings the count to 0 acts; a call without a matching disable
// is ignored. The held mark is cleared before DataReset, so a handler that disables and enables
// again does not cause a second reset.
void DataTable::EnableControls()
{
    if (FDisabled == 0)
        return;
    if (--FDisabled > 0)
        return;
    if (FHeldChange) {
        FHeldChange = false;
        emit DataReset();
    }
    emit ControlsEnabled();
}

// Direct writes send no signals of their own, so this stands in for them. AfterPost goes out even
// while controls are disabled; just the reset waits for EnableControls.
void DataTable::NotifyBulkChange()
{
    if (FDisabled)
        FHeldChange = true;
    else
        emit DataReset();
    emit AfterPost();
}

// Counts reserved capacity, not used size, so dead characters and spare room are included. The
// factors are the element sizes of the vectors; the name lookup and the objects themselves are
// left out.
std::size_t DataTable::MemoryBytes() const
{
    std::size_t bytes = FOrder.capacity() * sizeof(RecordId) + FPosOf.capacity() * sizeof(std::int32_t);
    for (const auto& f : FFields)
        bytes += f->FBool.capacity() + f->FNum.capacity() * 8 + f->FNumNull.capacity() + f->FInt.capacity() * 4
                 + f->FChars.capacity() * 2 + f->FOff.capacity() * 4 + f->FLen.capacity() * 4;
    return bytes;
}
