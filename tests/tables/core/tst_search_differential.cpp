// The search against a row-by-row scan of the grid's rows: random tables (sorted, filtered or
// neither), texts, starting records and directions give the same hit, the same field and the
// same progress, with letters matched exactly and with the Arabic and Persian forms as one.
#include "tables/core/TableCore.h"

#include <QRandomGenerator>
#include <QtTest>

Q_DECLARE_METATYPE(LetterMatch)

namespace {

struct RecordingSink : IProgressSink
{
    int Max = -1;
    QList<int> Positions;
    void setMax(int max) override { Max = max; }
    void setPosition(int position) override { Positions << position; }
};

// The scan as it was, over the rows the view shows: every field but the first, its stored text
// upper-cased (Latin only) containing the upper-cased text; one progress position per row
// examined. A current record the view does not show starts the walk at its end.
struct ReferenceSearch
{
    bool Found = false;
    RecordId Record = NoRecord;
    int Field = -1;
    RecordingSink Sink;

    LetterMatch Match;

    QString upper(const QString& text) const
    {
        QString out = text;
        for (QChar& c : out)
            if (c >= u'a' && c <= u'z')
                c = QChar(c.unicode() - 32);
        if (Match == LetterMatch::Equivalent) {
            out.replace(u'ي', u'ی').replace(u'ى', u'ی').replace(u'ك', u'ک');
            for (int d = 0; d < 10; ++d)
                out.replace(QChar(0x06F0 + d), QChar(u'0' + d)).replace(QChar(0x0660 + d), QChar(u'0' + d));
        }
        return out;
    }

    ReferenceSearch(DataTable* d, const std::vector<RecordId>& rows, const QString& text, TSearchDirection direction,
                    LetterMatch match)
        : Match(match)
    {
        ProgressReporter progress(&Sink);
        const int count = int(rows.size());
        Record = d->CurrentId();
        if (text.isEmpty() || count == 0)
            return;
        const QString needle = upper(text);
        const auto shown = std::find(rows.begin(), rows.end(), Record);
        const int at = shown == rows.end() ? -1 : int(shown - rows.begin());
        int start, stop, step;
        if (direction == SDown) {
            progress.setMax(count - 1 - at);
            start = std::min(at + 1, count - 1);
            stop = count;
            step = 1;
        } else {
            start = at < 0 ? count - 1 : std::max(at - 1, 0);
            progress.setMax(start + 1);
            stop = -1;
            step = -1;
        }
        int examined = 0;
        for (int row = start; row != stop; row += step) {
            const RecordId id = rows[std::size_t(row)];
            for (int f = 1; f < d->FieldCount(); ++f) {
                if (upper(d->Field(f)->StringAt(id)).contains(needle)) {
                    Found = true;
                    Record = id;
                    Field = f;
                    progress.reset();
                    return;
                }
            }
            progress.setPosition(++examined);
        }
        progress.reset();
    }
};

const QStringList Texts = {"Ali", "ALI", "ali reza", "علی",  "09121234567", "",        "e+5",   "True", "x", "aLi",
                           "É",   "1.5", "علي",      "كريم", "کریم",        "۰۹۱۲۱۲۳", "٠٩١٢٥", "یکی",  "مى"};
const QStringList Needles = {"ali",  "ALI", "Ali",  "علی",   "0912", "567", "1",  "2",   "5",   "1.5", "E+",
                             "e+2",  "tru", "TRUE", "false", "INF",  "-",   "x",  "zzz", "é",   "É",   " ",
                             "li r", "a",   "علي",  "کریم",  "ك",    "ی",   "۱۲", "٥",   "۱.۵", "يكي"};

}   // namespace

class TestSearchDifferential : public QObject
{
    Q_OBJECT

private slots:
    void sameHitsAsRecordScan_data();
    void sameHitsAsRecordScan();
};

void TestSearchDifferential::sameHitsAsRecordScan_data()
{
    QTest::addColumn<LetterMatch>("match");
    QTest::addRow("exact") << LetterMatch::Exact;
    QTest::addRow("letters-as-one") << LetterMatch::Equivalent;
}

void TestSearchDifferential::sameHitsAsRecordScan()
{
    QFETCH(LetterMatch, match);
    QRandomGenerator rng(7);
    int hits = 0, misses = 0;
    for (int table = 0; table < 60; ++table) {
        TableCore t;
        t.InitTable(false);
        t.AddNewCol("S1", "S1", ColumnKind::String, false);
        t.AddNewCol("N", "N", ColumnKind::Float, false);
        t.AddNewCol("B", "B", ColumnKind::Boolean, false);
        t.AddNewCol("S2", "S2", ColumnKind::String, false);
        DataTable* d = t.getDataTable();
        d->AddField("F", DataFieldType::AutoInc);
        const int rows = 1 + int(rng.bounded(250));
        d->First();
        for (int r = 0; r < rows; ++r) {
            if (r > 0)
                d->Append();
            else
                d->Edit();
            d->FieldByName("S1")->SetAsString(Texts[int(rng.bounded(Texts.size()))]);
            d->FieldByName("S2")->SetAsString(rng.bounded(4) == 0 ? Texts[int(rng.bounded(Texts.size()))] : QString());
            const QStringList numbers = {"", "0", "1.5", "-2", "1e+20", "123", "0.000001"};
            d->FieldByName("N")->SetAsString(numbers[int(rng.bounded(numbers.size()))]);
            if (rng.bounded(3) > 0)
                d->FieldByName("B")->SetAsBoolean(rng.bounded(2) == 1);
            d->Post();
        }
        // Some grids are sorted, some filtered (the current record then may be a hidden one).
        if (table % 3 == 1)
            t.view().setSort("S1", rng.bounded(2) ? Qt::AscendingOrder : Qt::DescendingOrder);
        if (table % 4 >= 2)
            t.view().setHiddenValues("S1",
                                     {Texts[int(rng.bounded(Texts.size()))], Texts[int(rng.bounded(Texts.size()))]});
        const std::vector<RecordId> shown = t.view().records();
        for (int probe = 0; probe < 40; ++probe) {
            const QString needle = Needles[int(rng.bounded(Needles.size()))];
            const TSearchDirection direction = rng.bounded(2) ? SDown : SUp;
            d->SetRecNo(1 + int(rng.bounded(d->RecordCount())));
            const ReferenceSearch expected(d, shown, needle, direction, match);
            RecordingSink sink;
            t.Progress().setSink(&sink);
            int field = -1;
            const bool found = t.SearchText(needle, direction, &field, match);
            t.Progress().setSink(nullptr);
            QCOMPARE(found, expected.Found);
            QCOMPARE(d->CurrentId(), expected.Record);
            if (found)
                QCOMPARE(field, expected.Field);
            QCOMPARE(sink.Max, expected.Sink.Max);
            QCOMPARE(sink.Positions, expected.Sink.Positions);
            (found ? hits : misses)++;
        }
    }
    QVERIFY(hits > 200 && misses > 200);
}

QTEST_GUILESS_MAIN(TestSearchDifferential)
#include "tst_search_differential.moc"
