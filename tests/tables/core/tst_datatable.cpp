#include "tables/core/DataTable.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>

class TestDataTable : public QObject
{
    Q_OBJECT

private slots:
    void cursorAppendInsertDelete();
    void eventsOfEachOperation();
    void conversions_data();
    void conversions();
    void numbersReadAsFifteenDigits();
    void nullsAndEmptyText();
    void textIsTruncatedToFieldSize();
    void cancelRestoresEditAndDropsInsert();
    void autoIncNumbersRecords();
    void bulkDeleteKeepsCursorAndOrder();
    void textStoreSurvivesManyRewrites();
    void locateAndFieldLookupIgnoreCase();
    void disabledControlsGiveOneReset();
};

// Reads by record id in table order and makes no cursor calls, so a test can still check the
// current record afterwards.
static QStringList Column(DataTable& t, const QString& field)
{
    QStringList out;
    for (RecordId id : t.Order())
        out << t.FieldByName(field)->StringAt(id);
    return out;
}

void TestDataTable::cursorAppendInsertDelete()
{
    DataTable t;
    t.AddField("A", DataFieldType::String, 1000);
    QVERIFY(t.IsEmpty());
    QCOMPARE(t.RecNo(), 0);
    for (const char* v : {"a", "b", "c"}) {
        t.Append();
        t.FieldByName("a")->SetAsString(v);
        t.Post();
    }
    QCOMPARE(t.RecNo(), 3);
    t.SetRecNo(2);
    // Insert() opens the new record in front of the current one: x goes before b, takes position 2
    // and moves b to 3.
    t.Insert();
    t.FieldByName("A")->SetAsString("x");
    t.Post();
    QCOMPARE(Column(t, "A"), QStringList({"a", "x", "b", "c"}));
    QCOMPARE(t.RecNo(), 2);
    QCOMPARE(t.RecNoOf(t.recordId(3)), 3);

    t.First();
    QStringList walked;
    while (!t.Eof()) {
        walked << t.FieldByName("A")->AsString();
        t.Next();
    }
    QCOMPARE(walked, QStringList({"a", "x", "b", "c"}));

    t.SetRecNo(4);
    t.Delete();   // the last one: the new last becomes current
    QCOMPARE(t.RecNo(), 3);
    QCOMPARE(t.FieldByName("A")->AsString(), QString("b"));
    t.SetRecNo(1);
    // The record that followed the deleted one, x, becomes current.
    t.Delete();
    QCOMPARE(t.FieldByName("A")->AsString(), QString("x"));
    QCOMPARE(Column(t, "A"), QStringList({"x", "b"}));

    // No record is open for editing after the Delete(), and setting a field must then throw.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, t.FieldByName("A")->SetAsString("no edit state"));
}

void TestDataTable::eventsOfEachOperation()
{
    DataTable t;
    t.AddField("A", DataFieldType::String);
    QStringList log;
    connect(&t, &DataTable::AfterInsert, [&] { log << "insert"; });
    connect(&t, &DataTable::AfterEdit, [&] { log << "edit"; });
    connect(&t, &DataTable::AfterPost, [&] { log << "post"; });
    connect(&t, &DataTable::AfterDelete, [&] { log << "delete"; });
    t.Append();
    // An appended record is posted even when no field was set, so "post" follows "insert" here.
    t.Post();
    t.Edit();
    t.FieldByName("A")->SetAsString("v");
    t.Post();
    t.Post();   // nothing pending: no event
    t.Delete();
    QCOMPARE(log, QStringList({"insert", "post", "edit", "post", "delete"}));
}

void TestDataTable::conversions_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("accepted");
    QTest::addRow("bool-true") << int(DataFieldType::Boolean) << "true"
                               << "True" << true;
    QTest::addRow("bool-0") << int(DataFieldType::Boolean) << "0"
                            << "False" << true;
    QTest::addRow("bool-word") << int(DataFieldType::Boolean) << "yes"
                               << "" << false;
    QTest::addRow("float") << int(DataFieldType::Float) << " 2.50 "
                           << "2.5" << true;
    QTest::addRow("float-persian-digits") << int(DataFieldType::Float) << "۱۲۳"
                                          << "123" << true;
    QTest::addRow("float-word") << int(DataFieldType::Float) << "abc"
                                << "" << false;
    QTest::addRow("currency") << int(DataFieldType::Currency) << "1500"
                              << "1500" << true;
    QTest::addRow("autoinc-readonly") << int(DataFieldType::AutoInc) << "7"
                                      << "1" << false;
}

void TestDataTable::conversions()
{
    QFETCH(int, type);
    QFETCH(QString, input);
    QFETCH(QString, stored);
    QFETCH(bool, accepted);
    DataTable t;
    DataField* f = t.AddField("F", DataFieldType(type));
    t.Append();
    bool ok = true;
    // Only a ConvertError counts as a refusal; another kind of exception fails the test.
    try {
        f->SetAsString(input);
    } catch (const ConvertError&) {
        ok = false;
    }
    // Posting must also work after a refused value, since the record is still open.
    t.Post();
    QCOMPARE(ok, accepted);
    QCOMPARE(f->AsString(), stored);
}

// A number's text is what QString::number(v, 'g', 15) gives, across the layouts and the digits
// counts on both sides of 15 and of the exponent limits.
void TestDataTable::numbersReadAsFifteenDigits()
{
    std::vector<double> values = {0.0,
                                  -0.0,
                                  1,
                                  -1,
                                  0.5,
                                  1250.5,
                                  1e14,
                                  1e15,
                                  99999999999999.9,
                                  123456789012345.0,
                                  1234567890123456.0,
                                  0.1,
                                  0.0001,
                                  0.00001,
                                  0.000123456,
                                  1.0 / 3,
                                  -2.0 / 3,
                                  1e-300,
                                  1.7976931348623157e308,
                                  4.9e-324,
                                  0.30000000000000004,
                                  912000000001.0,
                                  std::numeric_limits<double>::quiet_NaN(),
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity()};
    QRandomGenerator rng(31);
    for (int i = 0; i < 20000; ++i) {
        values.push_back((rng.bounded(2000000) - 1000000) / std::pow(10.0, rng.bounded(8)));
        values.push_back(std::ldexp(rng.generateDouble() - 0.5, rng.bounded(120) - 60));
    }
    DataTable t;
    DataField* f = t.AddField("F", DataFieldType::Float);
    for (double v : values) {
        const RecordId id = t.AppendRecordDirect();
        f->SetFloatAt(id, v);
        QCOMPARE(f->StringAt(id), QString::number(v, 'g', 15));
    }
}

void TestDataTable::nullsAndEmptyText()
{
    DataTable t;
    DataField* s = t.AddField("S", DataFieldType::String);
    DataField* b = t.AddField("B", DataFieldType::Boolean);
    DataField* n = t.AddField("N", DataFieldType::Float);
    t.Append();
    t.Post();
    // Null reads as empty text and as false, so IsNull() is what tells it from a real value. The
    // number set to 0 below is not null.
    QVERIFY(s->IsNull() && b->IsNull() && n->IsNull());
    QCOMPARE(b->AsString(), QString());
    QCOMPARE(b->AsBoolean(), false);
    t.Edit();
    s->SetAsString("x");
    s->SetAsString("");   // an empty text is held as null
    n->SetAsFloat(0);
    t.Post();
    QVERIFY(s->IsNull());
    QVERIFY(!n->IsNull());
    QCOMPARE(n->AsString(), QString("0"));
    QVERIFY(!s->Value().isValid());
}

void TestDataTable::textIsTruncatedToFieldSize()
{
    DataTable t;
    DataField* d = t.AddField("D", DataFieldType::String, 10);
    t.Append();
    // The field holds 10 characters, exactly the length of the date, so " extra" is cut off
    // without an error.
    d->SetAsString("1390/01/01 extra");
    t.Post();
    QCOMPARE(d->AsString(), QString("1390/01/01"));
}

void TestDataTable::cancelRestoresEditAndDropsInsert()
{
    DataTable t;
    DataField* s = t.AddField("S", DataFieldType::String);
    DataField* b = t.AddField("B", DataFieldType::Boolean);
    t.Append();
    s->SetAsString("keep");
    t.Post();
    t.Edit();
    s->SetAsString("changed but longer");
    b->SetAsBoolean(true);
    // Must undo both a changed text and a flag that was null before the edit.
    t.Cancel();
    QCOMPARE(s->AsString(), QString("keep"));
    QVERIFY(b->IsNull());
    t.Append();
    s->SetAsString("gone");
    // Cancelling an appended record removes it, and the cursor goes back to the record that was
    // current before.
    t.Cancel();
    QCOMPARE(t.RecordCount(), 1);
    QCOMPARE(s->AsString(), QString("keep"));
}

void TestDataTable::autoIncNumbersRecords()
{
    DataTable t;
    t.AddField("S", DataFieldType::String);
    t.Append();
    t.Post();
    t.Append();
    t.Post();
    DataField* a = t.AddField("F", DataFieldType::AutoInc);   // existing records numbered in order
    QCOMPARE(Column(t, "F"), QStringList({"1", "2"}));
    t.Append();
    t.Post();
    QCOMPARE(a->AsString(), QString("3"));
    // Removes the record numbered 3, so the highest number left is 2, yet the next record must get
    // 4.
    t.Delete();
    t.Append();
    t.Post();
    QCOMPARE(a->AsInteger(), 4);   // numbers are not reused
}

void TestDataTable::bulkDeleteKeepsCursorAndOrder()
{
    DataTable t;
    DataField* s = t.AddField("S", DataFieldType::String);
    for (int i = 0; i < 10; ++i) {
        // The ten records hold "0" to "9", so a value is one less than its position: record 6
        // holds "5".
        const RecordId id = t.AppendRecordDirect();
        s->SetStringAt(id, QString::number(i));
    }
    t.SetRecNo(6);   // "5"
    QSignalSpy deleted(&t, &DataTable::AfterDelete);
    // Removes "0", "2" and "9". Two of them stood before the current "5", so its position drops
    // from 6 to 4, and one signal covers the whole call.
    t.DeleteRecords({t.recordId(1), t.recordId(3), t.recordId(10)});
    QCOMPARE(deleted.count(), 1);
    QCOMPARE(Column(t, "S"), QStringList({"1", "3", "4", "5", "6", "7", "8"}));
    QCOMPARE(s->AsString(), QString("5"));
    QCOMPARE(t.RecNo(), 4);
    t.DeleteRecords({t.CurrentId()});
    QCOMPARE(s->AsString(), QString("6"));   // the record after the deleted one
}

void TestDataTable::textStoreSurvivesManyRewrites()
{
    DataTable t;
    DataField* s = t.AddField("S", DataFieldType::String);
    std::vector<RecordId> ids;
    for (int i = 0; i < 1000; ++i) {
        ids.push_back(t.AppendRecordDirect());
        s->SetStringAt(ids.back(), QString("row %1").arg(i));
    }
    // Growing values move to the end of the pool; compaction must keep every value.
    for (int round = 0; round < 60; ++round)
        for (int i = 0; i < 1000; ++i)
            s->SetStringAt(ids[std::size_t(i)],
                           QString("row %1 round %2 %3").arg(i).arg(round).arg(QString(round, 'x')));
    for (int i = 0; i < 1000; i += 97)
        QCOMPARE(s->StringAt(ids[std::size_t(i)]), QString("row %1 round 59 %2").arg(i).arg(QString(59, 'x')));
}

void TestDataTable::locateAndFieldLookupIgnoreCase()
{
    DataTable t;
    t.AddField("Mobile", DataFieldType::String);
    QVERIFY(t.FindField("MOBILE"));
    // Names that differ only in case mean the same field, so a second one is refused.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, t.AddField("mobile", DataFieldType::String));
    for (const char* v : {"0912", "Ali", "0913"}) {
        t.Append();
        t.FieldByName("mobile")->SetAsString(v);
        t.Post();
    }
    // With true as the last argument case is ignored: the cursor, on record 3 after the appends,
    // moves back to "Ali" at 2.
    QVERIFY(t.Locate("Mobile", "ali", true));
    QCOMPARE(t.RecNo(), 2);
    // A search that finds nothing returns false and leaves the cursor where it was.
    QVERIFY(!t.Locate("Mobile", "ali", false));
    QCOMPARE(t.RecNo(), 2);
}

void TestDataTable::disabledControlsGiveOneReset()
{
    DataTable t;
    DataField* s = t.AddField("S", DataFieldType::String);
    QSignalSpy reset(&t, &DataTable::DataReset);
    // Until the controls are enabled again, the five posted records must give no DataReset;
    // enabling then reports them all with a single one.
    t.DisableControls();
    for (int i = 0; i < 5; ++i) {
        t.Append();
        s->SetAsString("x");
        t.Post();
    }
    QCOMPARE(reset.count(), 0);
    t.EnableControls();
    QCOMPARE(reset.count(), 1);
    t.DisableControls();
    t.EnableControls();   // nothing happened: no reset
    QCOMPARE(reset.count(), 1);
}

// These tests need no window, so the main without a GUI application is enough.
QTEST_GUILESS_MAIN(TestDataTable)
#include "tst_datatable.moc"
