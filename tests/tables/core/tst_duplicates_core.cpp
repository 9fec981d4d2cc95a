#include "tables/core/ClipboardText.h"
#include "tables/core/Duplicates.h"

#include <QRandomGenerator>
#include <QTest>

#include "RefScan.h"

#include <algorithm>
#include <numeric>
#include <random>

namespace {

const QStringList kPool = {QString(),
                           QStringLiteral(" "),
                           QStringLiteral("ali"),
                           QStringLiteral("ALI"),
                           QStringLiteral("Ali "),
                           QStringLiteral("علی"),
                           QStringLiteral("علي"),
                           QStringLiteral("\t0912"),
                           QStringLiteral("0912"),
                           QStringLiteral("0912 "),
                           QStringLiteral("0913"),
                           QStringLiteral("=1+1"),
                           QStringLiteral("2")};

}   // namespace

class TestDuplicatesCore final : public QObject
{
    Q_OBJECT

private slots:
    void normalize_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::addRow("latin-upper") << "Ali"
                                     << "ALI";
        QTest::addRow("trim-blanks-and-controls") << " \t0912\r\n"
                                                  << "0912";
        QTest::addRow("persian-untouched") << "علی ی"
                                           << "علی ی";
        QTest::addRow("latin-accents-untouched") << "é"
                                                 << "é";
        QTest::addRow("inner-spaces-kept") << "a  b"
                                           << "A  B";
    }
    void normalize()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(normalizeKeyValue(in), out);
    }

    void mobileNumbers()
    {
        // 0912, "0912 ", 0913, 0912: select ticks the 2nd and 4th; delete leaves 0912 and 0913.
        DuplicateKeys keys;
        for (const char* v : {"0912", "0912 ", "0913", "0912"})
            keys.Add({QString::fromLatin1(v)});
        const std::vector<int> range{1, 2, 3, 4};
        QCOMPARE(findDuplicatesToTick(keys, std::vector<bool>(4, false), range, 4), (std::vector<int>{2, 4}));
        QCOMPARE(findDuplicatesToDelete(keys, range, 4), (std::vector<int>{2, 4}));
    }

    // Three identical rows would normally hold two repeats, but with every cell null none of them
    // may act as the first occurrence, so both lists stay empty.
    void emptyRowsNeverAnchor()
    {
        DuplicateKeys keys;
        for (int i = 0; i < 3; ++i)
            keys.Add({QString(), QString()});
        QVERIFY(findDuplicatesToTick(keys, std::vector<bool>(3, false), {1, 2, 3}, 3).empty());
        QVERIFY(findDuplicatesToDelete(keys, {1, 2, 3}, 3).empty());
    }

    void tickedFirstOccurrenceStillAnchors()
    {
        DuplicateKeys keys;
        for (const char* v : {"a", "a", "a"})
            keys.Add({QString::fromLatin1(v)});
        // Row 1 ticked by the user: not counted, its copies still ticked.
        QCOMPARE(findDuplicatesToTick(keys, {true, false, false}, {1, 2, 3}, 3), (std::vector<int>{2, 3}));
        // A second run finds nothing.
        QCOMPARE(findDuplicatesToTick(keys, {true, true, true}, {1, 2, 3}, 3), std::vector<int>{});
    }

    void selectionBoundsTheRange()
    {
        // Selected rows 2 and 4: repeats are looked for up to record 4, unselected record 3 included.
        DuplicateKeys keys;
        for (const char* v : {"x", "y", "y", "y", "y"})
            keys.Add({QString::fromLatin1(v)});
        // Record 2 holds the first y and is kept, 3 and 4 repeat it, and 5 lies beyond the last
        // record 4, so it is left out although it repeats y too.
        QCOMPARE(findDuplicatesToTick(keys, std::vector<bool>(5, false), {2, 4}, 4), (std::vector<int>{3, 4}));
        QCOMPARE(findDuplicatesToDelete(keys, {2, 4}, 4), (std::vector<int>{3, 4}));
    }

    void differentialAgainstTheScan()
    {
        QRandomGenerator rng(20111016);
        for (int round = 0; round < 3000; ++round) {
            const int n = int(rng.bounded(1, 14));
            const int cols = int(rng.bounded(1, 3));
            std::vector<RefRecord> recs;
            DuplicateKeys keys;
            std::vector<bool> ticks;
            for (int i = 0; i < n; ++i) {
                QStringList vals;
                for (int c = 0; c < cols; ++c)
                    vals << kPool[int(rng.bounded(qsizetype(kPool.size())))];
                const bool t = rng.bounded(4) == 0;   // null ticks count as not ticked
                recs.push_back({i + 1, vals, t});
                keys.Add(vals);
                ticks.push_back(t);
            }
            // A view (filter and sort) or a selection: some records in some order.
            std::vector<int> range;
            for (int i = 1; i <= n; ++i)
                if (rng.bounded(5) != 0)
                    range.push_back(i);
            if (range.empty())
                range.push_back(1);
            if (rng.bounded(2))
                std::shuffle(range.begin(), range.end(), std::mt19937(rng.generate()));
            const int last = range.back();

            const std::vector<int> fastTick = findDuplicatesToTick(keys, ticks, range, last);
            const std::vector<int> refTick = refSelect(recs, range, last);
            if (fastTick != refTick)
                QFAIL(qPrintable(QStringLiteral("select differs in round %1").arg(round)));
            const std::vector<int> fastDel = findDuplicatesToDelete(keys, range, last);
            const std::vector<int> refDel = refDelete(recs, range, last);
            if (fastDel != refDel)
                QFAIL(qPrintable(QStringLiteral("delete differs in round %1").arg(round)));
        }
    }

    void textsReadInPlaceMatchCopies()
    {
        // Enough keys to grow the index several times, padded and lower-case ones among them.
        QRandomGenerator rng(31);
        std::vector<QString> texts;
        for (int i = 0; i < 20000; ++i)
            texts.push_back(rng.bounded(3) == 0
                                ? kPool[int(rng.bounded(qsizetype(kPool.size())))]
                                : QStringLiteral(" a%1").arg(rng.bounded(8000)).right(int(rng.bounded(2, 6))));
        DuplicateKeys copies, views;
        for (const QString& t : texts) {
            copies.Add(t);
            views.AddView(t);
        }
        std::vector<int> range(texts.size());
        std::iota(range.begin(), range.end(), 1);
        const std::vector<bool> ticks(texts.size(), false);
        const int last = int(texts.size());
        const std::vector<int> expected = findDuplicatesToTick(copies, ticks, range, last);
        QVERIFY(expected.size() > 10000);
        QCOMPARE(findDuplicatesToTick(views, ticks, range, last), expected);
        QCOMPARE(findDuplicatesToDelete(views, range, last), findDuplicatesToDelete(copies, range, last));
    }

    // Each delimiter ends a piece and one more follows the last, so the three tabs in "\ta\t\t"
    // give four pieces and an empty text gives one empty piece.
    void splitByDelimiter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("pieces");
        QTest::addRow("plain") << "a\tb\tc" << QStringList{"a", "b", "c"};
        QTest::addRow("empty-pieces") << "\ta\t\t" << QStringList{"", "a", "", ""};
        QTest::addRow("no-delimiter") << "abc" << QStringList{"abc"};
        QTest::addRow("empty") << "" << QStringList{""};
    }
    void splitByDelimiter()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, pieces);
        QCOMPARE(SplitByDelimiter(text, QLatin1Char('\t')), pieces);
    }

    // "\r\n" counts as one break but "\n\r" as two. A break at the very end opens no further line,
    // and an empty text gives no lines at all, where SplitByDelimiter gives one empty piece.
    void clipboardLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::addRow("cr") << "a\rb\rc" << QStringList{"a", "b", "c"};
        QTest::addRow("lf") << "a\nb\nc" << QStringList{"a", "b", "c"};
        QTest::addRow("crlf") << "a\r\nb\r\nc\r\n" << QStringList{"a", "b", "c"};
        QTest::addRow("final-break") << "a\r" << QStringList{"a"};
        QTest::addRow("empty-line-inside") << "a\r\rb" << QStringList{"a", "", "b"};
        QTest::addRow("lf-cr-is-two-breaks") << "a\n\rb" << QStringList{"a", "", "b"};
        QTest::addRow("empty") << "" << QStringList{};
    }
    void clipboardLines()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QCOMPARE(splitClipboardLines(text), lines);
    }
};

QTEST_GUILESS_MAIN(TestDuplicatesCore)
#include "tst_duplicates_core.moc"
