#include "tools/operator/SimTable.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

// Q_INIT_RESOURCE does not work inside a namespace, so this wrapper stays outside the unnamed one.
static void initOperatorResources()
{
    Q_INIT_RESOURCE(operator);
}

namespace {

// FNV-1a: a count that is the same on every run for the same province and city.
quint32 Stable(const QString& text)
{
    quint32 h = 2166136261u;
    for (const char c : text.toUtf8()) {
        h ^= quint8(c);
        h *= 16777619u;
    }
    return h;
}

}   // namespace

SimTableFile DemoSimTable()
{
    initOperatorResources();
    QFile source(QStringLiteral(":/operator/smsbank.tsv"));
    if (!source.open(QIODevice::ReadOnly))
        return {};
    struct Row
    {
        QStringList Cells;
    };
    QList<Row> rows;
    for (const QByteArray& raw : source.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(QLatin1String("Ostan\t")))
            continue;
        // Splits the untrimmed line, since trimming would remove the trailing tabs of empty count
        // cells and leave fewer than 5.
        QStringList cells = QString::fromUtf8(raw).split(u'\t');
        if (cells.size() == 5)
            rows.append({cells});
    }
    // Cities get made-up counts; a province's whole row is the sum of its cities. Rows with
    // figures of their own keep them.
    for (Row& r : rows) {
        if (!r.Cells[2].isEmpty() || r.Cells[1] == QStringLiteral("تمام سيم کارتهاي استان"))
            continue;
        // For h = 123456, daemi is 2000 + 3456 = 5456, etebari 3000 + 2 = 3002 and the total 8458.
        const quint32 h = Stable(r.Cells[0] + u'\t' + r.Cells[1]);
        const qint64 daemi = 2000 + h % 60000;
        const qint64 etebari = 3000 + (h / 60000) % 120000;
        r.Cells[2] = QString::number(daemi);
        r.Cells[3] = QString::number(etebari);
        r.Cells[4] = QString::number(daemi + etebari);
    }
    for (Row& whole : rows) {
        if (whole.Cells[1] != QStringLiteral("تمام سيم کارتهاي استان") || !whole.Cells[2].isEmpty())
            continue;
        qint64 daemi = 0, etebari = 0;
        for (const Row& r : rows) {
            // Skips the total row itself and takes only rows of the same province.
            if (r.Cells[0] == whole.Cells[0] && &r != &whole) {
                daemi += r.Cells[2].toLongLong();
                etebari += r.Cells[3].toLongLong();
            }
        }
        whole.Cells[2] = QString::number(daemi);
        whole.Cells[3] = QString::number(etebari);
        whole.Cells[4] = QString::number(daemi + etebari);
    }
    QString text = QStringLiteral(
        "# velmora-operator demo figures: made-up counts for trying the program, not real counts of\n"
        "# active SIM cards.\n"
        "Ostan\tCity\tDaemi\tEtebari\tAll\n");
    for (const Row& r : rows)
        text += r.Cells.join(u'\t') + u'\n';
    text += QStringLiteral("# rows: %1\n").arg(rows.size());
    return {text.toUtf8(), QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC)};
}

SimTableFile CurrentSimTable(const QString& dataDir)
{
    const QString path = dataDir + QStringLiteral("/SMSBank.tsv");
    QFile file(path);
    // The empty check keeps the path from pointing at the root folder.
    if (dataDir.isEmpty() || !file.open(QIODevice::ReadOnly))
        return DemoSimTable();
    QDateTime time = QFileInfo(path).lastModified().toUTC();
    // Drops the milliseconds, because HTTP dates carry whole seconds.
    time = time.addMSecs(-time.time().msec());
    return {file.readAll(), time};
}
