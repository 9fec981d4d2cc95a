#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <vector>

// Finding repeated rows over chosen columns, in O(n log n).
//
// Records are numbered 1..N in table order. A key is the list of a record's values in the chosen
// columns; two keys are equal when every pair of values is equal after trimming and upper-casing
// Latin letters. A record whose values are all the empty text has no key and never anchors a
// group, though it can repeat one whose values trim to empty.
//
// The range is the list of record numbers visited as first occurrences, in visiting order, and
// lastRecNo bounds the records that may be marked as repeats. For every anchor R of the range,
// each record after R, up to lastRecNo, with R's key is a repeat.

// Trims characters up to the blank from both ends and upper-cases a..z only.
QString normalizeKeyValue(const QString& value);

class DuplicateKeys
{
public:
    // values: the chosen columns' values of one record, in column order.
    void Add(const QStringList& values);
    void Add(const QString& value);   // one chosen column
    // One chosen column, its text read in place: the text must outlive the keys.
    void AddView(QStringView value);
    void Reserve(int records);
    int Count() const { return int(FKeyIds.size()); }

private:
    friend std::vector<int> findDuplicatesToTick(const DuplicateKeys&, const std::vector<bool>&,
                                                 const std::vector<int>&, int);
    friend std::vector<int> findDuplicatesToDelete(const DuplicateKeys&, const std::vector<int>&, int);
    std::vector<int> FKeyIds;    // per record: the id of its normalised key
    std::vector<bool> FHasKey;   // per record: not all values empty
    void addKey(QStringView key, bool hasKey, const QString* owner);
    void grow();
    // Normalised key -> id, open addressing; each key is a view of the caller's text or of FOwned.
    struct Slot
    {
        std::size_t Hash = 0;
        QStringView Key;
        int Id = -1;
    };
    std::vector<Slot> FSlots;
    std::vector<QString> FOwned;   // the keys made here; moving a QString keeps its characters in place
    int FGroupCount = 0;
};

// Select: ticked[recNo-1] is the record's tick before the run (null counts as not ticked).
// Ticked records are never compared nor counted, but still anchor their key. Returns the record
// numbers to tick, in the order they are found; its size is the count to report.
std::vector<int> findDuplicatesToTick(const DuplicateKeys& keys, const std::vector<bool>& ticked,
                                      const std::vector<int>& range, int lastRecNo);

// Delete: ticks play no part. Anchors deleted earlier in the run are not visited. Returns the
// (pre-deletion) record numbers to delete, ascending; its size is the count to report.
std::vector<int> findDuplicatesToDelete(const DuplicateKeys& keys, const std::vector<int>& range, int lastRecNo);
