// Table commands at the scale our users work at: 1,000,000 rows with a 10% repeat rate on one
// key column (select and delete duplicates, against a plain hash-set pass over the same key
// strings and pandas on the same keys in the same run), copying 1,000,000 ticked rows, pasting
// 100,000 lines of three cells.
#include "tables/core/DataTable.h"
#include "tables/core/TableCore.h"
#include "tables/core/TableOps.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <cstdio>

namespace {

double ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

QStringList build(TableCore& t, int n, std::vector<QString>* keysOut = nullptr)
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
        const QString key = (i > 0 && rng.bounded(10) == 0) ? keys[rng.bounded(quint32(i))]
                                                            : QStringLiteral("0912%1").arg(1000000 + i);
        keys.push_back(key);
        const RecordId id = d->AppendRecordDirect();
        mobile->SetStringAt(id, key);
        name->SetStringAt(id, QStringLiteral("علی رضایی"));
        family->SetStringAt(id, QStringLiteral("Tehran-%1").arg(i % 100));
    }
    d->NotifyBulkChange();
    if (keysOut)
        *keysOut = std::move(keys);
    return names;
}

// pandas marking the repeats of the same keys, with the same rules (trimmed, upper-cased) and
// bare; only the marking is timed. Empty when pandas is missing (Debian: python3-pandas).
QString pandasFigures(const std::vector<QString>& keys)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("keys.txt")));
    if (!f.open(QIODevice::WriteOnly))
        return {};
    QByteArray all;
    for (const QString& k : keys)
        all += k.toUtf8() + '\n';
    f.write(all);
    f.close();
    const QString script = QStringLiteral(
        "import sys, time\n"
        "import pandas as pd\n"
        "s = pd.Series(open(sys.argv[1], encoding='utf-8').read().split('\\n')[:-1], dtype=object)\n"
        "def run(f):\n"
        "    w, c = time.perf_counter(), time.process_time()\n"
        "    n = int(f().sum())\n"
        "    return (time.perf_counter() - w) * 1e3, (time.process_time() - c) * 1e3, n\n"
        "a = run(lambda: s.str.strip().str.upper().duplicated())\n"
        "b = run(lambda: s.duplicated())\n"
        "print('%.1f %.1f %d %.1f %.1f %d' % (a + b))\n");
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, f.fileName()});
    p.waitForFinished(-1);
    return p.exitCode() == 0 ? QString::fromUtf8(p.readAllStandardOutput()).trimmed() : QString();
}

}   // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int n = 1000000;
    {
        TableCore t;
        std::vector<QString> keys;
        const QStringList names = build(t, n, &keys);
        const QStringList pandas = pandasFigures(keys).split(QLatin1Char(' '));
        QElapsedTimer timer;
        timer.start();
        QSet<QString> seen;
        int repeats = 0;
        DataField* mobile = t.getDataTable()->FieldByName(names[0]);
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
        std::printf("select duplicates                  %8.1f ms (%.2fx plain, %d ticked)\n", select, select / plain,
                    ticked);
        if (pandas.size() == 6) {
            std::printf(
                "pandas, trimmed and upper-cased    %8.1f ms (cpu %.1f ms, %d repeats)  ours %.2fx  (target <= 0.8x)\n",
                pandas[0].toDouble(), pandas[1].toDouble(), pandas[2].toInt(), select / pandas[0].toDouble());
            std::printf("pandas, bare duplicated()          %8.1f ms (cpu %.1f ms, %d repeats)  ours %.2fx\n",
                        pandas[3].toDouble(), pandas[4].toDouble(), pandas[5].toInt(), select / pandas[3].toDouble());
        } else {
            std::printf("pandas: not measured (python3-pandas missing)\n");
        }

        timer.restart();
        t.CheckTicks();
        std::printf("tick all                           %8.1f ms\n", ms(timer));
        timer.restart();
        const QString text = copyCheckedRowsText(t);
        std::printf("copy 1,000,000 ticked rows         %8.1f ms (%lld characters)\n", ms(timer),
                    qlonglong(text.size()));
    }
    {
        TableCore t;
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
