#include "tables/core/MobileNumber.h"
#include "tables/core/NumberCleanup.h"
#include "tables/core/TableCore.h"

#include <QTest>

// Needed for the enum to be carried as a column of test data.
Q_DECLARE_METATYPE(MobileCleanKind)

namespace {

// A table with the tick column and text columns; values[r][c], ticks[r].
QStringList Fill(TableCore& t, int columns, const QList<QStringList>& rows, const QList<int>& ticks = {})
{
    t.InitTable(false);
    QStringList names;
    for (int c = 0; c < columns; ++c)
        names << t.AddNewCol({}, QStringLiteral("ستون %1").arg(c + 1), ColumnKind::String, true);
    DataTable* d = t.getDataTable();
    // InitTable leaves one empty record; it is removed so that record i in Order() is rows[i].
    d->Last();
    d->Delete();
    for (const QStringList& row : rows) {
        const RecordId id = d->AppendRecordDirect();
        for (int c = 0; c < row.size(); ++c) {
            if (!row[c].isNull())
                d->FieldByName(names[c])->SetStringAt(id, row[c]);
        }
    }
    DataField* tick = d->FieldByName(QStringLiteral("SelCol"));
    // Ticks go in by position in Order(), so there may be fewer ticks than rows but not more.
    for (int i = 0; i < ticks.size(); ++i)
        tick->SetBoolAt(d->Order()[size_t(i)], ticks[i]);
    // From here a false DataSaved() can only come from what the test itself does next.
    t.setDataSaved(true);
    return names;
}

}   // namespace

class TestMobileNumber final : public QObject
{
    Q_OBJECT

private slots:
    void clean_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<MobileCleanKind>("kind");
        QTest::addColumn<QString>("number");
        using K = MobileCleanKind;
        const QString same;   // null: the value is expected back as it was

        QTest::addRow("already-right") << "09121234567" << K::AlreadyRight << "09121234567";
        QTest::addRow("persian-digits") << "۰۹۱۲۱۲۳۴۵۶۷" << K::Changed << "09121234567";
        QTest::addRow("arabic-indic-digits") << "٠٩١٢١٢٣٤٥٦٧" << K::Changed << "09121234567";
        QTest::addRow("mixed-digits") << "09۱۲1٢34567" << K::Changed << "09121234567";
        QTest::addRow("plus98") << "+989121234567" << K::Changed << "09121234567";
        QTest::addRow("plus98-spaced") << "+98 912 123 4567" << K::Changed << "09121234567";
        QTest::addRow("0098") << "00989121234567" << K::Changed << "09121234567";
        QTest::addRow("98") << "989121234567" << K::Changed << "09121234567";
        QTest::addRow("bare-ten-digits") << "9121234567" << K::Changed << "09121234567";
        QTest::addRow("blanks-and-dashes") << " 0912-123 45 67 " << K::Changed << "09121234567";
        QTest::addRow("dots-parentheses") << "(0912) 123.4567" << K::Changed << "09121234567";
        QTest::addRow("unicode-dashes-nbsp")
            << QStringLiteral("0912\u2013123\u00a04567") << K::Changed << "09121234567";
        QTest::addRow("direction-marks") << QStringLiteral("\u200f09121234567\u200e") << K::Changed << "09121234567";
        QTest::addRow("persian-with-plus") << "+۹۸۹۱۲۱۲۳۴۵۶۷" << K::Changed << "09121234567";

        QTest::addRow("ten-not-starting-9") << "8121234567" << K::NotMobile << same;
        QTest::addRow("eleven-landline") << "02188776655" << K::NotMobile << same;
        QTest::addRow("twelve-not-98") << "091212345678" << K::NotMobile << same;
        QTest::addRow("nine-digits") << "912123456" << K::NotMobile << same;
        QTest::addRow("plus-other-country") << "+4915112345678" << K::NotMobile << same;
        QTest::addRow("plus98-with-zero") << "+9809121234567" << K::NotMobile << same;
        QTest::addRow("plus-inside") << "0912+1234567" << K::NotMobile << same;
        QTest::addRow("fifteen-digits") << "009809121234567" << K::NotMobile << same;
        QTest::addRow("text") << "Sara" << K::NotMobile << same;
        QTest::addRow("text-around-number") << "tel 09121234567" << K::NotMobile << same;
        QTest::addRow("slash") << "0912/1234567" << K::NotMobile << same;
        QTest::addRow("dashes-only") << "--" << K::NotMobile << same;
        QTest::addRow("empty") << "" << K::Empty << same;
        QTest::addRow("null") << QString() << K::Empty << same;
        QTest::addRow("blanks-only") << QStringLiteral(" \t\u200c ") << K::Empty << same;
    }
    void clean()
    {
        QFETCH(QString, value);
        QFETCH(MobileCleanKind, kind);
        QFETCH(QString, number);
        const MobileClean r = cleanMobileNumber(value);
        QCOMPARE(r.Kind, kind);
        QCOMPARE(r.Number, number.isNull() ? value : number);
        const std::optional<qint64> key = mobileKey(value);
        QCOMPARE(key.has_value(), kind == MobileCleanKind::AlreadyRight || kind == MobileCleanKind::Changed);
        if (key)
            QCOMPARE(mobileFromKey(*key), number);
    }

    // The column's values are replaced by their clean form; the rows to fix, and only they, are
    // ticked; the table is marked changed; rows a filter would hide are cleaned as well.
    void cleanColumn()
    {
        TableCore t;
        const QStringList names = Fill(t, 2,
                                       {{"۰۹۱۲۱۲۳۴۵۶۷", "a"},
                                        {"09121111111", "b"},
                                        {"Sara", "c"},
                                        {QString(), "d"},
                                        {"+98 935 000 1111", "e"},
                                        {"12345", "f"}},
                                       {1, 1, 0, 1, 0, 0});
        QVERIFY(t.DataSaved());
        const NumberCleanupResult r = cleanNumberColumn(t, names[0]);
        QCOMPARE(r.Result, NumberCleanupResult::Outcome::Done);
        // Rows 1 and 5 are rewritten, row 2 is right already, Sara and 12345 are no mobile numbers
        // and the null cell is empty: 2 + 1 + 2 + 1 makes the six rows.
        QCOMPARE(r.Changed, 2);
        QCOMPARE(r.AlreadyRight, 1);
        QCOMPARE(r.NotMobile, 2);
        QCOMPARE(r.Empty, 1);
        DataTable* d = t.getDataTable();
        QStringList values, other;
        QList<int> ticks;
        for (RecordId id : d->Order()) {
            values << d->FieldByName(names[0])->StringAt(id);
            other << d->FieldByName(names[1])->StringAt(id);
            ticks << d->FieldByName(QStringLiteral("SelCol"))->BoolAt(id);
        }
        QCOMPARE(values, (QStringList{"09121234567", "09121111111", "Sara", "", "09350001111", "12345"}));
        QCOMPARE(other, (QStringList{"a", "b", "c", "d", "e", "f"}));
        // Rows 1, 2 and 4 came in ticked and lose it; rows 3 and 6, the ones to fix, gain it, so
        // earlier ticks are replaced and not added to.
        QCOMPARE(ticks, (QList<int>{0, 0, 1, 0, 0, 1}));
        QVERIFY(!t.DataSaved());
        QCOMPARE(NumberCleanupTexts::summary(r),
                 QStringLiteral("پاکسازی شماره های موبایل انجام شد .\nاصلاح شده : 2\nاز قبل درست : 1\n"
                                "شماره موبایل نیست : 2 ( این سطرها تیک خورده اند )\nخالی : 1"));

        // A second run finds everything as the first left it and changes nothing.
        t.setDataSaved(true);
        const NumberCleanupResult again = cleanNumberColumn(t, names[0]);
        QCOMPARE(again.Changed, 0);
        // The one right from the start plus the two corrected by the first run.
        QCOMPARE(again.AlreadyRight, 3);
        QVERIFY(t.DataSaved());
    }

    void cleanColumnRefusals()
    {
        TableCore t;
        // The text column holds a number the cleanup would rewrite, so a refusal that touched it
        // would show in the saved flag.
        Fill(t, 1, {{"9121234567"}});
        const QString amount = t.AddNewCol({}, QStringLiteral("مبلغ"), ColumnKind::Float, true);
        t.setDataSaved(true);
        QCOMPARE(cleanNumberColumn(t, amount).Result, NumberCleanupResult::Outcome::NotTextColumn);
        // The tick column exists in the data, yet it is answered like a name the table does not
        // have.
        QCOMPARE(cleanNumberColumn(t, QStringLiteral("SelCol")).Result, NumberCleanupResult::Outcome::NoColumn);
        QCOMPARE(cleanNumberColumn(t, QStringLiteral("C99")).Result, NumberCleanupResult::Outcome::NoColumn);
        QVERIFY(t.DataSaved());
    }
};

QTEST_GUILESS_MAIN(TestMobileNumber)
#include "tst_mobilenumber.moc"
