// Table commands at the scale our users work at: 1,000,000 rows with a 10% repeat rate on one
// key column (select and delete duplicates, against a plain hash-set pass over the same key
// strings in the same run), copying 1,000,000 ticked rows, pasting 100,000 lines of three cells.
#include "tables/core/DataTable.h"
#include "tables/core/TableCore.h"
#include "tables/core/TableOps.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSet>
#include <cstdio>

namespace {

double ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// Fills t with n rows and returns the field names in the order of the titles, so names[0] is the
// key column in main. The fixed seed gives both tables built in main the same rows, which lets
// their repeat counts be compared.
QStringList build(TableCore& t, int n)
{
    t.InitTable(false);
    QStringList names;
    for (const char* title : {"mobile", "name", "family"})
        names << t.AddNewCol({}, QString::fromLatin1(title), ColumnKind::String, true);
    DataTable* d = t.getDataTable();
    d->EmptyTable();
    DataField* mobile = d->FieldByName(names[0]);
    DataField* name = d->FieldByName(names[1]);
    DataField* family = d->FieldByName(names[2]);
    QRandomGenerator rng(11);
    std::vector<QString> keys;
    keys.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        // About one row in ten copies the key of an earlier row, picked at random; row 0 has none
        // to copy. Otherwise the key is new: row 5 gives 09121000005.
        const QString key = (i > 0 && rng.bounded(10) == 0) ? keys[rng.bounded(quint32(i))]
                                                             : QStringLiteral("0912%1").arg(1000000 + i);
        keys.push_back(key);
        const RecordId id = d->AppendRecordDirect();
        mobile->SetStringAt(id, key);
        name->SetStringAt(id, QStringLiteral("علی رضایی"));
        family->SetStringAt(id, QStringLiteral("Tehran-%1").arg(i % 100));
    }
    d->NotifyBulkChange();
    return names;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int n = 1000000;
    {
        // Each block has its own table, freed at its end, so the next one neither starts from
        // changed rows nor carries this table's memory.
        TableCore t;
        const QStringList names = build(t, n);
        QElapsedTimer timer;
        timer.start();
        QSet<QString> seen;
        int repeats = 0;
        DataField* mobile = t.getDataTable()->FieldByName(names[0]);
        // Reads the keys from the table, as the command measured next has to, and counts each
        // occurrence after the first.
        for (RecordId id : t.getDataTable()->Order()) {
            const QString k = mobile->StringAt(id);
            if (seen.contains(k))
                ++repeats;
            else
                seen.insert(k);
        }
        const double plain = ms(timer);
        timer.restart();
        const int ticked = SelectDuplicatedRows(t, {names[0]}, {});
        const double select = ms(timer);
        std::printf("plain hash-set pass over the keys  %8.1f ms (%d repeats)\n", plain, repeats);
        std::printf("select duplicates                  %8.1f ms (%.2fx plain, %d ticked)\n", select,
                    select / plain, ticked);

        timer.restart();
        // The copy below takes ticked rows, so all of them are ticked first; the selection above
        // went for the repeats.
        t.CheckTicks();
        std::printf("tick all                           %8.1f ms\n", ms(timer));
        timer.restart();
        const QString text = copyCheckedRowsText(t);
        std::printf("copy 1,000,000 ticked rows         %8.1f ms (%lld characters)\n", ms(timer),
                    qlonglong(text.size()));
    }
    {
        TableCore t;
        // Deleting changes the rows, so it gets a freshly built table; building stays outside the
        // clock.
        const QStringList names = build(t, n);
        QElapsedTimer timer;
        timer.start();
        const int deleted = DelDuplicatedRows(t, {names[0]}, {});
        std::printf("delete duplicates                  %8.1f ms (%d deleted)\n", ms(timer), deleted);
    }
    {
        TableCore t;
        t.InitTable(true);
        QString clip;
        // Tabs part the cells and CR LF ends each line, the form in which spreadsheets put cells
        // on the clipboard as text. The text is built before the clock starts.
        for (int i = 0; i < 100000; ++i)
            clip += QStringLiteral("0912%1\tعلی\tرضایی\r\n").arg(1000000 + i);
        QElapsedTimer timer;
        timer.start();
        pasteText(t, clip, 0, 1);
        std::printf("paste 100,000 lines of three cells %8.1f ms (%d rows)\n", ms(timer),
                    t.getDataTable()->RecordCount());
    }
    return 0;
}
