#include "tables/core/Duplicates.h"

#include <QHash>
#include <algorithm>
#include <limits>
#include <utility>

namespace {

// Every group keeps its members in ascending record order and the lowest anchor processed so far;
// members after that anchor up to the bound are already marked, so each member is marked once.
struct Groups
{
    std::vector<int> start;     // group g's members are members[start[g] .. start[g+1])
    std::vector<int> members;   // record numbers, 1-based
    std::vector<int> lowestAnchor;

    explicit Groups(const std::vector<int>& keyIds, int groupCount)
    {
        start.assign(size_t(groupCount) + 1, 0);
        for (int id : keyIds)
            ++start[size_t(id) + 1];
        for (size_t g = 1; g < start.size(); ++g)
            start[g] += start[g - 1];
        members.resize(keyIds.size());
        // Write positions advance in a copy since start must stay intact. Taking the records in
        // order leaves each group ascending, which the binary search in visit relies on.
        std::vector<int> fill(start.begin(), start.end() - 1);
        for (size_t r = 0; r < keyIds.size(); ++r)
            members[size_t(fill[size_t(keyIds[r])]++)] = int(r) + 1;
        lowestAnchor.assign(size_t(groupCount), std::numeric_limits<int>::max());
    }

    // Calls mark(recNo) for each member in (anchor, min(previous lowest anchor, last)].
    template <typename Mark>
    void visit(int group, int anchor, int last, Mark mark)
    {
        int& lowest = lowestAnchor[size_t(group)];
        // A lower or equal anchor has already covered everything after this one, provided last is
        // the same on every call for this Groups.
        if (anchor >= lowest || anchor >= last) {
            lowest = std::min(lowest, anchor);
            return;
        }
        // With members 2, 5, 8 and last 8, anchor 5 marks 8; anchor 2 then gets bound 5 and marks
        // only 5.
        const int bound = std::min(lowest, last);
        auto first = members.begin() + start[size_t(group)];
        auto end = members.begin() + start[size_t(group) + 1];
        for (auto it = std::upper_bound(first, end, anchor); it != end && *it <= bound; ++it)
            mark(*it);
        lowest = anchor;
    }
};

}   // namespace

QString normalizeKeyValue(const QString& value)
{
    qsizetype b = 0, e = value.size();
    while (b < e && value.at(b).unicode() <= 32)
        ++b;
    while (e > b && value.at(e - 1).unicode() <= 32)
        --e;
    bool lower = false;
    for (qsizetype i = b; i < e && !lower; ++i)
        lower = value.at(i).unicode() >= u'a' && value.at(i).unicode() <= u'z';
    if (!lower)
        return (b == 0 && e == value.size()) ? value : value.mid(b, e - b);   // shares when untouched
    QString out = value.mid(b, e - b);
    char16_t* p = reinterpret_cast<char16_t*>(out.data());
    for (qsizetype i = 0; i < out.size(); ++i)
        if (p[i] >= u'a' && p[i] <= u'z')
            p[i] = char16_t(p[i] - 32);
    return out;
}

void DuplicateKeys::Reserve(int records)
{
    FKeyIds.reserve(size_t(records));
    FHasKey.reserve(size_t(records));
    std::size_t capacity = 16;
    while (capacity < std::size_t(records) * 2)
        capacity *= 2;
    if (capacity > FSlots.size()) {
        const std::vector<Slot> old = std::exchange(FSlots, std::vector<Slot>(capacity));
        for (const Slot& s : old)
            if (s.Id >= 0) {
                std::size_t i = s.Hash & (FSlots.size() - 1);
                while (FSlots[i].Id >= 0)
                    i = (i + 1) & (FSlots.size() - 1);
                FSlots[i] = s;
            }
    }
}

void DuplicateKeys::grow()
{
    Reserve(std::max(FGroupCount, 8) * 2);
}

void DuplicateKeys::Add(const QString& value)
{
    const QString key = normalizeKeyValue(value);
    addKey(key, !value.isEmpty(), &key);
}

void DuplicateKeys::AddView(QStringView value)
{
    qsizetype b = 0, e = value.size();
    while (b < e && value.at(b).unicode() <= 32)
        ++b;
    while (e > b && value.at(e - 1).unicode() <= 32)
        --e;
    const QStringView trimmed = value.sliced(b, e - b);
    for (QChar c : trimmed)
        if (c.unicode() >= u'a' && c.unicode() <= u'z') {
            const QString key = normalizeKeyValue(trimmed.toString());
            addKey(key, !value.isEmpty(), &key);
            return;
        }
    addKey(trimmed, !value.isEmpty(), nullptr);
}

void DuplicateKeys::Add(const QStringList& values)
{
    bool hasKey = false;
    QString key;
    if (values.size() == 1) {
        Add(values.front());
        return;
    } else {
        // Each value is preceded by its length so no two lists share a joined form.
        for (const QString& v : values) {
            hasKey = hasKey || !v.isEmpty();
            const QString n = normalizeKeyValue(v);
            key += QChar(ushort(n.size() & 0xFFFF));
            key += QChar(ushort((n.size() >> 16) & 0xFFFF));
            key += n;
        }
    }
    addKey(key, hasKey, &key);
}

// owner: the string the key views when it is only the caller's for the call; kept when the key is new.
void DuplicateKeys::addKey(QStringView key, bool hasKey, const QString* owner)
{
    if (std::size_t(FGroupCount) * 2 >= FSlots.size())
        grow();
    const std::size_t hash = qHash(key);
    const std::size_t mask = FSlots.size() - 1;
    std::size_t i = hash & mask;
    while (FSlots[i].Id >= 0 && (FSlots[i].Hash != hash || FSlots[i].Key != key))
        i = (i + 1) & mask;
    Slot& slot = FSlots[i];
    if (slot.Id < 0) {
        if (owner) {
            FOwned.push_back(*owner);
            key = FOwned.back();
        }
        slot.Hash = hash;
        slot.Key = key;
        slot.Id = FGroupCount++;
    }
    FKeyIds.push_back(slot.Id);
    FHasKey.push_back(hasKey);
}

std::vector<int> findDuplicatesToTick(const DuplicateKeys& keys, const std::vector<bool>& ticked,
                                      const std::vector<int>& range, int lastRecNo)
{
    const int n = keys.Count();
    Groups groups(keys.FKeyIds, keys.FGroupCount);
    std::vector<bool> nowTicked(size_t(n), false);
    for (size_t i = 0; i < ticked.size() && i < size_t(n); ++i)
        nowTicked[i] = ticked[i];
    std::vector<int> found;
    for (int r : range) {
        if (r < 1 || r > n || !keys.FHasKey[size_t(r - 1)])
            continue;
        groups.visit(keys.FKeyIds[size_t(r - 1)], r, lastRecNo, [&](int rec) {
            if (!nowTicked[size_t(rec - 1)]) {
                nowTicked[size_t(rec - 1)] = true;
                found.push_back(rec);
            }
        });
    }
    return found;
}

std::vector<int> findDuplicatesToDelete(const DuplicateKeys& keys, const std::vector<int>& range, int lastRecNo)
{
    const int n = keys.Count();
    Groups groups(keys.FKeyIds, keys.FGroupCount);
    std::vector<bool> deleted(size_t(n), false);
    std::vector<int> found;
    for (int r : range) {
        if (r < 1 || r > n || deleted[size_t(r - 1)] || !keys.FHasKey[size_t(r - 1)])
            continue;
        groups.visit(keys.FKeyIds[size_t(r - 1)], r, lastRecNo, [&](int rec) {
            if (!deleted[size_t(rec - 1)]) {
                deleted[size_t(rec - 1)] = true;
                found.push_back(rec);
            }
        });
    }
    std::sort(found.begin(), found.end());
    return found;
}
