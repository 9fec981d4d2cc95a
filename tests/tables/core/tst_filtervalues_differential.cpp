// The filter list and the sort of a text column against plain reference code, over random
// columns: texts that differ only in case or in the Arabic and Persian forms of a letter (equal in
// the alphabet order), long texts that share their first twelve characters, empty and null cells,
// a dataset order that is not the order records were made in, and another column's filter.
#include "tables/core/TableCore.h"

#include <QHash>
#include <QRandomGenerator>
#include <QtTest>
#include <algorithm>

namespace {

// Letters whose groups weigh the same (a/A, kaf, yeh, Persian and Latin digits) and others.
const QString Alphabet = QStringLiteral("aAbBzZ09۰۹\u06A9\u0643\u06CC\u064A\u0649\u0627\u0622 -");

QString RandomText(QRandomGenerator& rng)
{
    switch (rng.bounded(8)) {
    case 0: return QString();                                                            // empty (null) cell
    case 1: return QStringLiteral("مشتری شماره ") + QString::number(rng.bounded(400));   // 12 characters in common
    case 2: return QStringLiteral("0912%1").arg(rng.bounded(100000), 7, 10, QLatin1Char('0'));
    default: break;
    }
    QString text;
    const int length = int(rng.bounded(16));
    for (int i = 0; i < length; ++i)
        text += Alphabet[int(rng.bounded(quint32(Alphabet.size())))];
    return text;
}

// What the list must hold: each distinct text of the rows that pass the other filters, in
// alphabet order, texts of equal weight in the order they first appear.
QStringList ReferenceValues(TableCore& t, const QString& field, const QString& other, const QSet<QString>& otherHidden)
{
    DataTable* d = t.getDataTable();
    const DataField* f = d->FieldByName(field);
    const DataField* o = d->FieldByName(other);
    QHash<QString, int> first;
    QStringList distinct;
    for (RecordId id : d->Order()) {
        if (otherHidden.contains(o->StringAt(id)))
            continue;
        const QString text = f->StringAt(id);
        if (!first.contains(text)) {
            first.insert(text, int(distinct.size()));
            distinct << text;
        }
    }
    std::sort(distinct.begin(), distinct.end(), [&](const QString& a, const QString& b) {
        const int c = ViewOrder::compareText(a, b);
        return c != 0 ? c < 0 : first.value(a) < first.value(b);
    });
    return distinct;
}

std::vector<RecordId> ReferenceSort(TableCore& t, const QString& field, bool descending)
{
    DataTable* d = t.getDataTable();
    const DataField* f = d->FieldByName(field);
    std::vector<RecordId> ids = d->Order();
    std::stable_sort(ids.begin(), ids.end(), [&](RecordId a, RecordId b) {
        const int c = ViewOrder::compareText(f->TextAt(a), f->TextAt(b));
        return descending ? c > 0 : c < 0;
    });
    return ids;
}

}   // namespace

class TestFilterValuesDifferential final : public QObject
{
    Q_OBJECT

private slots:
    void randomColumns_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<quint32>("seed");
        QTest::addRow("small") << 40 << 1u;
        QTest::addRow("few hundred") << 700 << 2u;
        QTest::addRow("thousands") << 9000 << 3u;
        QTest::addRow("sorted in two halves") << 160000 << 4u;   // past the size that sorts on two threads
    }

    void randomColumns()
    {
        QFETCH(int, rows);
        QFETCH(quint32, seed);
        QRandomGenerator rng(seed);
        TableCore t;
        t.InitTable(false);
        const QString text = t.AddNewCol({}, QStringLiteral("text"), ColumnKind::String, true);
        const QString other = t.AddNewCol({}, QStringLiteral("other"), ColumnKind::String, true);
        DataTable* d = t.getDataTable();
        d->DisableControls();
        d->EmptyTable();
        for (int r = 0; r < rows; ++r) {
            const RecordId id = d->AppendRecordDirect();
            const QString value = RandomText(rng);
            if (!value.isEmpty() || rng.bounded(2))
                d->FieldByName(text)->SetStringAt(id, value);   // else left null
            d->FieldByName(other)->SetStringAt(id, QString::number(rng.bounded(5)));
        }
        d->NotifyBulkChange();
        d->EnableControls();
        // Records inserted in the middle and some deleted: dataset order is no longer id order.
        for (int i = 0; i < std::min(rows / 10, 300); ++i) {
            d->SetRecNo(int(rng.bounded(quint32(d->RecordCount()))) + 1);
            if (rng.bounded(3) == 0) {
                d->Delete();
                continue;
            }
            d->Insert();
            d->FieldByName(text)->SetAsString(RandomText(rng));
            d->FieldByName(other)->SetAsString(QString::number(rng.bounded(5)));
            d->Post();
        }

        for (const QSet<QString>& otherHidden :
             {QSet<QString>(), QSet<QString>({QStringLiteral("1"), QStringLiteral("3")})}) {
            t.view().setHiddenValues(other, otherHidden);
            t.view().setHiddenValues(text, {QStringLiteral("0912")});   // its own filter never narrows its list
            const QStringList expected = ReferenceValues(t, text, other, otherHidden);
            const ViewOrder::ValueList values = t.view().filterValues(text);
            QCOMPARE(values.keys(), expected);
            QCOMPARE(values.shownTexts(), expected);

            // The search box's matching, against a plain scan.
            for (const QString& needle :
                 {QStringLiteral("a"), QStringLiteral("\u06A9"), QStringLiteral("09120"), QStringLiteral("b ")}) {
                const Qt::CaseSensitivity cs = needle == needle.toUpper() ? Qt::CaseSensitive : Qt::CaseInsensitive;
                std::vector<int> plain;
                for (int i = 0; i < int(expected.size()); ++i)
                    if (expected[i].contains(needle, cs))
                        plain.push_back(i);
                QCOMPARE(values.matching(needle), plain);
            }
            // Marking what a filter hides: listed ones ticked off, the rest kept aside.
            QSet<QString> hidden = {QStringLiteral("not in the list")};
            for (int i = 0; i < int(expected.size()); i += 3)
                hidden.insert(expected[i]);
            std::vector<quint8> unchecked;
            QCOMPARE(values.markHidden(hidden, unchecked), QSet<QString>({QStringLiteral("not in the list")}));
            for (int i = 0; i < int(expected.size()); ++i)
                QCOMPARE(unchecked[std::size_t(i)], quint8(i % 3 == 0));
        }
        t.view().clearFilters();

        for (const bool descending : {false, true}) {
            t.view().setSort(text, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
            QVERIFY(t.view().records() == ReferenceSort(t, text, descending));
        }
    }
};

QTEST_GUILESS_MAIN(TestFilterValuesDifferential)
#include "tst_filtervalues_differential.moc"
