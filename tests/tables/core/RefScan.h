#pragma once

// The row-by-row scan that selecting and deleting repeated rows are defined by, transcribed
// directly; the fast search must agree with it.

#include <QString>
#include <QStringList>
#include <algorithm>
#include <vector>

namespace {

struct RefRecord
{
    int id;
    QStringList values;
    bool ticked;
};

// Blanks count here: a value of one space gives the record a key, although refKeysEqual() trims it
// to nothing when comparing.
bool refHasKey(const RefRecord& r)
{
    for (const QString& v : r.values)
        if (!v.isEmpty())
            return true;
    return false;
}

// Trims code units up to 32 from both ends and raises only a to z, so " ali" equals "ALI" while
// other letters must match exactly. b needs at least as many values as a.
bool refKeysEqual(const RefRecord& a, const RefRecord& b)
{
    for (int i = 0; i < a.values.size(); ++i) {
        auto norm = [](QString s) {
            while (!s.isEmpty() && s.front().unicode() <= 32)
                s.remove(0, 1);
            while (!s.isEmpty() && s.back().unicode() <= 32)
                s.chop(1);
            for (QChar& c : s)
                if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
                    c = QChar(c.unicode() - 32);
            return s;
        };
        if (norm(a.values[i]) != norm(b.values[i]))
            return false;
    }
    return true;
}

int refPos(const std::vector<RefRecord>& recs, int id)
{
    for (size_t i = 0; i < recs.size(); ++i)
        if (recs[i].id == id)
            return int(i) + 1;
    return 0;
}

// Returns the ids ticked, in order.
std::vector<int> refSelect(std::vector<RefRecord> recs, const std::vector<int>& rangeIds, int last)
{
    // With keys A, B, B, A, ids 1 to 4 as the range and last 4, record 1 ticks 4 and then record 2
    // ticks 3. The result is 4, 3: the order of ticking, not of position.
    std::vector<int> ticked;
    const int n = int(recs.size());
    for (int id : rangeIds) {
        // The ids in rangeIds must exist in recs, because r - 1 is used as an index straight away.
        const int r = refPos(recs, id);
        if (!refHasKey(recs[size_t(r - 1)]))
            continue;
        int p = r;
        for (;;) {
            int f = 0;
            for (int q = p; q <= n; ++q)
                if (!recs[size_t(q - 1)].ticked && refKeysEqual(recs[size_t(q - 1)], recs[size_t(r - 1)])) {
                    f = q;
                    break;
                }
            if (f == 0 || f > last)
                break;
            if (f == r) {
                if (r == n)
                    break;
                p = r + 1;
                continue;
            }
            recs[size_t(f - 1)].ticked = true;
            ticked.push_back(recs[size_t(f - 1)].id);
            p = f + 1;
        }
    }
    return ticked;
}

// Returns the ids deleted.
std::vector<int> refDelete(std::vector<RefRecord> recs, const std::vector<int>& rangeIds, int last)
{
    std::vector<int> deleted;
    for (int id : rangeIds) {
        const int r = refPos(recs, id);
        if (r == 0 || !refHasKey(recs[size_t(r - 1)]))
            continue;   // deleted earlier in the run, or no key
        int p = r;
        for (;;) {
            const int n = int(recs.size());
            int f = 0;
            for (int q = p; q <= n; ++q)
                if (refKeysEqual(recs[size_t(q - 1)], recs[size_t(r - 1)])) {
                    f = q;
                    break;
                }
            if (f == 0 || f > last)
                break;
            if (f == r) {
                if (r == n)
                    break;
                p = r + 1;
                continue;
            }
            deleted.push_back(recs[size_t(f - 1)].id);
            recs.erase(recs.begin() + (f - 1));
            --last;
            p = f;   // the record after the deleted one now stands here
        }
    }
    std::sort(deleted.begin(), deleted.end());
    return deleted;
}

}   // namespace
