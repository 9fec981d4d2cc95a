#pragma once

#include "tables/core/TableTypes.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <memory>
#include <vector>

class DataTable;

// One column of a DataTable: a typed vector indexed by record id, with its null marks.
// The "current record" accessors go through the owning table's cursor; the "...At(id)" ones read
// or write a record directly, without events (bulk work; call DataTable::NotifyBulkChange after).
class DataField final
{
public:
    const QString& FieldName() const { return FName; }
    DataFieldType DataType() const { return FType; }
    int Size() const { return FSize; }   // characters for String fields, 0 otherwise
    int Index() const;                   // position among the table's fields
    DataTable* Table() const { return FTable; }

    // Current record. Setters need the table in edit or insert state (DatabaseError otherwise).
    bool IsNull() const;
    QString AsString() const;   // null "", booleans "True"/"False", numbers in C locale
    bool AsBoolean() const;     // null false
    double AsFloat() const;
    int AsInteger() const;
    QVariant Value() const;                   // invalid QVariant for null
    void SetAsString(const QString& value);   // "" is null; ConvertError when the text does not fit
    void SetAsBoolean(bool value);
    void SetAsFloat(double value);
    void SetAsInteger(int value);
    void SetValue(const QVariant& value);   // invalid/null QVariant clears
    void Clear();

    // Direct access by record id.
    bool IsNullAt(RecordId id) const;
    QString StringAt(RecordId id) const;
    // Text of a String field without a copy; valid until the table is next changed.
    QStringView TextAt(RecordId id) const;
    int BoolAt(RecordId id) const;       // -1 null, 0 false, 1 true
    double FloatAt(RecordId id) const;   // 0 for null
    std::int32_t IntAt(RecordId id) const;
    QVariant ValueAt(RecordId id) const;
    void SetStringAt(RecordId id, QStringView value);   // String fields only; truncated to Size()
    void SetBoolAt(RecordId id, int value);             // -1 null
    void SetFloatAt(RecordId id, double value, bool isNull = false);
    void SetIntAt(RecordId id, std::int32_t value);
    void SetNullAt(RecordId id);
    // Converts like SetAsString; throws ConvertError.
    void SetFromStringAt(RecordId id, const QString& value);

    // A String field's texts for tight read loops: record id's characters start at
    // Chars + Offsets[id] and are Lengths[id] long (NullLength: null). Valid until the table is
    // next changed.
    struct TextStore
    {
        const char16_t* Chars;
        const std::uint32_t* Offsets;
        const std::uint32_t* Lengths;
    };
    static constexpr std::uint32_t NullLength = 0xFFFFFFFFu;
    TextStore textStore() const { return {FChars.data(), FOff.data(), FLen.data()}; }

private:
    friend class DataTable;
    DataField(DataTable* table, const QString& name, DataFieldType type, int size);
    void Resize(std::size_t count);
    void PushNull();
    void Release(RecordId id);
    void Compact();
    void CheckEditable() const;
    RecordId Cur() const;

    DataTable* FTable;
    QString FName;
    DataFieldType FType;
    int FSize;
    std::vector<std::int8_t> FBool;   // Boolean: -1 null
    std::vector<double> FNum;         // Float, Currency
    std::vector<std::uint8_t> FNumNull;
    std::vector<std::int32_t> FInt;   // AutoInc
    // String: one character pool per field; each record holds an offset and a length.
    std::vector<char16_t> FChars;
    std::vector<std::uint32_t> FOff;
    std::vector<std::uint32_t> FLen;   // NullLen marks null
    std::size_t FGarbage = 0;
    static constexpr std::uint32_t NullLen = NullLength;
};

// The in-memory dataset of a table: fields added and removed at run time, records in a dataset
// order, a cursor with edit/insert states, and the after-insert/edit/post/delete events.
// Record numbers (RecNo) are 1-based positions in dataset order.
class DataTable final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DataTable)

public:
    explicit DataTable(QObject* parent = nullptr);
    ~DataTable() override;

    // Fields.
    DataField* AddField(const QString& name, DataFieldType type, int size = 0);   // DatabaseError on a duplicate name
    void RemoveField(const QString& name);                                        // no-op when missing
    void MoveField(const QString& name, int index);                               // reorders the fields
    DataField* FindField(const QString& name) const;     // case-insensitive; nullptr when missing
    DataField* FieldByName(const QString& name) const;   // DatabaseError when missing
    DataField* Field(int index) const { return FFields[std::size_t(index)].get(); }
    int FieldCount() const { return int(FFields.size()); }
    // Grows each time a field goes away (removed, or all cleared): a name once taken may be free.
    std::uint64_t fieldRemovals() const { return FFieldsRemoved; }
    QStringList FieldNames() const;

    // Removes every record (fields stay); the auto-number restarts at 1.
    void EmptyTable();
    // Removes every record and every field.
    void Clear();

    // Records and cursor.
    int RecordCount() const { return int(FOrder.size()); }
    bool IsEmpty() const { return FOrder.empty(); }
    int RecNo() const { return FCur + 1; }   // 0 when empty
    void SetRecNo(int recNo);                // clamped; posts a pending edit
    void First();
    void Last();
    void Next();    // sets Eof at the last record
    void Prior();   // sets Bof at the first record
    bool Eof() const { return FEof; }
    bool Bof() const { return FBof; }
    RecordId CurrentId() const;           // NoRecord when empty
    RecordId recordId(int recNo) const;   // 1-based
    int RecNoOf(RecordId id) const;       // 0 when the record is gone
    bool IsLive(RecordId id) const;
    void GotoRecord(RecordId id);   // posts a pending edit
    bool Locate(const QString& fieldName, const QString& value, bool caseInsensitive = false);

    DataSetState State() const { return FState; }
    bool Editing() const { return FState != DataSetState::dsBrowse; }
    void Edit();
    void Append();   // new record at the end, becomes current, state dsInsert
    void Insert();   // new record before the current one
    void Post();     // no-op in browse state
    void Cancel();   // an appended/inserted record is removed again
    void Delete();   // the current record; the next one (or the new last) becomes current
    void DeleteRecords(const std::vector<RecordId>& ids);   // bulk, one AfterDelete, keeps the cursor if it survives
    RecordId AppendRecordDirect();   // bulk building: a new record at the end, no events, cursor unchanged
    // Room for this many records in all (and about charsPerText characters per text value), so
    // bulk building does not copy the columns as they grow.
    void Reserve(std::size_t records, std::size_t charsPerText = 0);

    // Auto-number of AutoInc fields: the next value handed to a new record.
    std::int32_t NextAutoInc() const { return FAutoIncNext; }
    void SetNextAutoInc(std::int32_t next) { FAutoIncNext = next; }

    // Records in dataset order (ids).
    const std::vector<RecordId>& Order() const { return FOrder; }

    // Grid redraw control: while disabled, structural change signals are held back and one
    // DataReset is emitted by the matching EnableControls.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return FDisabled > 0; }

    // After bulk writes through DataField::Set...At: fires AfterPost (the changed mark) and a redraw.
    void NotifyBulkChange();

    // Raw memory held by the store, for the benchmarks.
    std::size_t MemoryBytes() const;

signals:
    void AfterInsert();
    void AfterEdit();
    void AfterPost();
    void AfterDelete();
    // For views and models. Emitted also while controls are disabled; DataReset follows the last
    // EnableControls when anything changed meanwhile.
    void RecordsAboutToBeInserted(int firstRecNo, int count);   // 1-based positions
    void RecordsInserted(int firstRecNo, int count);
    void RecordsAboutToBeRemoved(const std::vector<RecordId>& ids);
    void RecordsRemoved(const std::vector<RecordId>& ids);
    void RecordChanged(RecordId id);
    void FieldsChanged();
    void DataReset();
    void ControlsEnabled();   // the last EnableControls ran

private:
    friend class DataField;
    RecordId NewSlot();
    void RebuildPositions() const;
    void CheckBrowse(const char* what);
    void RemoveAtPositions(std::vector<int> positions);
    void SetCursor(int pos);
    void LogUndo(DataField* field);

    std::vector<std::unique_ptr<DataField>> FFields;
    QHash<QString, DataField*> FByName;   // case-folded name -> field
    std::uint64_t FFieldsRemoved = 0;
    std::vector<RecordId> FOrder;
    mutable std::vector<std::int32_t> FPosOf;   // id -> position, -1 when gone
    mutable std::size_t FPosDirtyFrom = 0;      // positions from here on need rebuilding
    std::size_t FSlots = 0;
    int FCur = -1;
    bool FEof = true;
    bool FBof = true;
    DataSetState FState = DataSetState::dsBrowse;
    std::int32_t FAutoIncNext = 1;
    int FDisabled = 0;
    bool FHeldChange = false;
    struct Undo
    {
        DataField* Field;
        QVariant Old;
    };
    std::vector<Undo> FUndo;
};
