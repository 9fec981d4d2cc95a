// Duplicate search over 1,000,000 keys with a 10% repeat rate, against a plain hash-set pass over
// the same key strings measured in the same run.
#include "tables/core/Duplicates.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSet>
#include <QStringList>
#include <cstdio>

int main()
{
    const int n = 1000000;
    // A fixed seed gives the same keys on every run, so the figures of two runs compare.
    QRandomGenerator rng(7);
    QStringList values;
    values.reserve(n);
    for (int i = 0; i < n; ++i) {
        // 10% of the rows repeat an earlier number.
        if (i > 0 && rng.bounded(10) == 0)
            values << values.at(int(rng.bounded(i)));
        else
            values << QStringLiteral("0912%1").arg(1000000 + i);
    }

    QElapsedTimer t;
    t.start();
    QSet<QString> seen;
    seen.reserve(n);
    int plainRepeats = 0;
    // Counts each occurrence after the first; the check at the end holds both searches to this
    // number.
    for (const QString& v : values) {
        if (seen.contains(v))
            ++plainRepeats;
        else
            seen.insert(v);
    }
    const double plainMs = double(t.nsecsElapsed()) / 1e6;

    t.restart();
    // Gathering the keys is inside the clock, as hashing the strings is inside the plain pass.
    DuplicateKeys keys;
    for (const QString& v : values)
        keys.Add(v);
    std::vector<int> range(static_cast<size_t>(n));
    // Row numbers count from 1, so the range runs from 1 to 1,000,000.
    for (int i = 0; i < n; ++i)
        range[size_t(i)] = i + 1;
    const std::vector<int> ticked = findDuplicatesToTick(keys, std::vector<bool>(size_t(n), false), range, n);
    const double selectMs = double(t.nsecsElapsed()) / 1e6;

    t.restart();
    // A second set of keys, built from nothing, so the delete figure stands on its own and doesn't
    // gain from the first search.
    DuplicateKeys keys2;
    for (const QString& v : values)
        keys2.Add(v);
    const std::vector<int> deleted = findDuplicatesToDelete(keys2, range, n);
    const double deleteMs = double(t.nsecsElapsed()) / 1e6;

    std::printf("rows %d, repeats %d (plain hash set: %d)\n", n, int(ticked.size()), plainRepeats);
    std::printf("plain hash-set pass   %8.1f ms\n", plainMs);
    std::printf("select duplicates     %8.1f ms  (%.2fx plain)\n", selectMs, selectMs / plainMs);
    std::printf("delete duplicates     %8.1f ms  (%.2fx plain)  deleted %d\n", deleteMs, deleteMs / plainMs,
                int(deleted.size()));
    // Exit code 0 needs both searches to find exactly as many repeats as the plain pass; the times
    // don't affect it.
    return ticked.size() == size_t(plainRepeats) && deleted.size() == size_t(plainRepeats) ? 0 : 1;
}
