#include "tables/core/DataTable.h"
#include "tables/core/TableFile.h"

#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cstring>

namespace {

// Builds table files by hand, the way another producer of the format would.
class ByteWriter
{
public:
    ByteWriter& U16(quint16 v)
    {
        char b[2];
        qToLittleEndian(v, b);
        FData.append(b, 2);
        return *this;
    }
    ByteWriter& U32(quint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        FData.append(b, 4);
        return *this;
    }
    ByteWriter& I32(qint32 v) { return U32(quint32(v)); }
    ByteWriter& F64(double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, 8);
        char b[8];
        qToLittleEndian(bits, b);
        FData.append(b, 8);
        return *this;
    }
    ByteWriter& Raw(const QByteArray& b)
    {
        FData.append(b);
        return *this;
    }
    ByteWriter& name(const char* name)
    {
        U16(quint16(std::strlen(name)));
        FData.append(name);
        return *this;
    }
    // A definition as version 3 writes it (with precision) or as older versions do.
    ByteWriter& Def(const char* name, int code, int size, bool precision = true)
    {
        this->name(name).U16(quint16(code)).U16(quint16(size));
        if (precision)
            U32(0);
        return *this;
    }
    QByteArray Data() const { return FData; }

private:
    QByteArray FData;
};

const QString Persian = QStringLiteral("شماره همراه");      // all in Windows-1256
const QString PersianYeh = QStringLiteral("علی محمدی");     // U+06CC is not
const QString PersianKaf = QStringLiteral("کاربر گرامی");   // U+06A9 is, U+06CC is not

// A seven-column table whose C1 and C6 depend on the given text while the other columns stay
// fixed. Tests can therefore change how text is stored by changing one string. C5 is never set
// here; appending a record numbers it.
struct Sample
{
    DataTable Table;
    Sample(const QString& text)
    {
        Table.AddField(QStringLiteral("SelCol"), DataFieldType::Boolean);
        Table.AddField(QStringLiteral("C1"), DataFieldType::String, 1000);
        Table.AddField(QStringLiteral("C2"), DataFieldType::String, 10);
        Table.AddField(QStringLiteral("C3"), DataFieldType::Float);
        Table.AddField(QStringLiteral("C4"), DataFieldType::Currency);
        Table.AddField(QStringLiteral("C5"), DataFieldType::AutoInc);
        Table.AddField(QStringLiteral("C6"), DataFieldType::String, 1000);
        // row 1: every value set; row 2: every value null; row 3: mixed.
        RecordId r = Table.AppendRecordDirect();
        Table.Field(0)->SetBoolAt(r, 1);
        Table.Field(1)->SetStringAt(r, text);
        Table.Field(2)->SetStringAt(r, u"1390/05/01");
        Table.Field(3)->SetFloatAt(r, -1234.5678e-3);
        // An odd number above 2^24, so single precision could not hold it: it would turn into
        // 100000000.
        Table.Field(4)->SetFloatAt(r, 99999999.0);
        Table.Field(6)->SetStringAt(r, u"09121234567");
        // Nothing is set on this record, so its fields keep what appending gives them, which for
        // C5 is its number.
        Table.AppendRecordDirect();
        r = Table.AppendRecordDirect();
        // False and 0.0 are real values and must stay distinct from the nulls of row 2.
        Table.Field(0)->SetBoolAt(r, 0);
        Table.Field(3)->SetFloatAt(r, 0.0);
        // Quotes, line breaks and a tab must pass through untouched, as the format relies on
        // lengths and not on separators. The text appended here gives C6 the same storage needs as
        // C1.
        Table.Field(6)->SetStringAt(r, QStringLiteral("a=\"b\"\r\n\t") + text);
    }
};

// Type code of each definition of a version 3 file.
QList<int> TypeCodes(const QByteArray& file)
{
    // Walks the definitions by their own lengths. It follows the offsets without checking them, so
    // it must be given a complete file, as roundTrip does with fresh output of Write.
    QList<int> codes;
    // Skips the 16-bit version to reach the field count.
    const char* p = file.constData() + 2;
    const int count = qFromLittleEndian<quint16>(p);
    p += 2;
    for (int i = 0; i < count; ++i) {
        const int nameLen = qFromLittleEndian<quint16>(p);
        p += 2 + nameLen;
        codes.append(qFromLittleEndian<quint16>(p));
        // Steps over code (2), size (2) and precision (4). For "SelCol" a definition is 2 + 6 + 8
        // = 16 bytes.
        p += 2 + 2 + 4;
    }
    return codes;
}

// Takes a as the expected side and matches records by position, not by id. QCOMPARE by default
// returns from the function it stands in, so a mismatch ends this helper while the calling test
// carries on, already marked as failed.
void CompareTables(const DataTable& a, const DataTable& b)
{
    // The counts come first because the loops below index b with the counts of a.
    QCOMPARE(b.FieldCount(), a.FieldCount());
    QCOMPARE(b.RecordCount(), a.RecordCount());
    for (int f = 0; f < a.FieldCount(); ++f) {
        const DataField* fa = a.Field(f);
        const DataField* fb = b.Field(f);
        QCOMPARE(fb->FieldName(), fa->FieldName());
        QCOMPARE(fb->DataType(), fa->DataType());
        QCOMPARE(fb->Size(), fa->Size());
        // Record positions count from 1, field indexes from 0.
        for (int r = 1; r <= a.RecordCount(); ++r) {
            const RecordId ia = a.recordId(r);
            const RecordId ib = b.recordId(r);
            // Null is compared on its own, so the result does not depend on how StringAt shows a
            // null.
            QCOMPARE(fb->IsNullAt(ib), fa->IsNullAt(ia));
            QCOMPARE(fb->StringAt(ib), fa->StringAt(ia));
            if (fa->DataType() == DataFieldType::Float || fa->DataType() == DataFieldType::Currency)
                QCOMPARE(fb->FloatAt(ib), fa->FloatAt(ia));   // bit-exact doubles
        }
    }
}

}   // namespace

class TestTableFile final : public QObject
{
    Q_OBJECT

private slots:
    void codePageFollowsThePlatformConverter()
    {
        QStringDecoder decoder("windows-1256");
        if (!decoder.isValid())
            QSKIP("this Qt has no converter for Windows-1256 (no ICU): the table alone serves");
        QByteArray all(256, Qt::Uninitialized);
        for (int i = 0; i < 256; ++i)
            all[i] = char(i);
        const QString expected = decoder.decode(all);
        for (int i = 0; i < 256; ++i)
            QCOMPARE(Cp1256::toUnicode(uchar(i)), char16_t(expected.at(i).unicode()));
        QVERIFY(Cp1256::canEncode(Persian));
        QVERIFY(!Cp1256::canEncode(PersianYeh));
        QCOMPARE(Cp1256::decode(Cp1256::encode(Persian)), Persian);
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("codes");
        // One code per Sample column. Between the two lists just the second and last entries
        // differ, 1 against 24, for C1 and C6. C2 stays 1 in both because its date is plain ASCII:
        // the width is chosen per column, from its contents.
        const QList<int> narrow = {5, 1, 1, 6, 7, 14, 1};
        const QList<int> wide = {5, 24, 1, 6, 7, 14, 24};
        QTest::newRow("ascii") << QStringLiteral("Phone list") << narrow;
        QTest::newRow("persian-1256") << Persian << narrow;
        QTest::newRow("persian-with-yeh") << PersianYeh << wide;
        QTest::newRow("persian-kaf-yeh") << PersianKaf << wide;
        // The zero-width non-joiner is itself in Windows-1256; the Persian yeh is what makes this
        // text wide.
        QTest::newRow("persian-zwnj") << QStringLiteral("می\u200cخواهم") << wide;
        // A character outside the 16-bit range, stored as two UTF-16 units that must stay
        // together.
        QTest::newRow("emoji") << QStringLiteral("ok \U0001F600") << wide;
    }
    void roundTrip()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, codes);
        Sample sample(text);
        const QByteArray file = TableFile::Write(sample.Table);
        QCOMPARE(qFromLittleEndian<quint16>(file.constData()), quint16(3));
        // Checked on the raw bytes, since the tables would compare equal whichever width was
        // chosen.
        QCOMPARE(TypeCodes(file), codes);

        DataTable back;
        back.AddField(QStringLiteral("Old"), DataFieldType::Float);   // reading replaces everything
        back.AppendRecordDirect();
        TableFile::Read(back, file);
        CompareTables(sample.Table, back);
        // Compares with the original input as well, so the check does not rest on two tables
        // agreeing with each other.
        QCOMPARE(back.Field(1)->StringAt(back.recordId(1)), text);
        // Auto-numbers continue after the highest one read.
        QVERIFY(back.NextAutoInc() > back.Field(5)->IntAt(back.recordId(3)));
        // Writing what was read gives the same bytes.
        QCOMPARE(TableFile::Write(back), file);
    }

    // Writing must visit the records without moving the current one or ending an edit in progress,
    // so a save can happen while the user is typing.
    void savingLeavesCursorAlone()
    {
        Sample sample(Persian);
        sample.Table.SetRecNo(2);
        sample.Table.Edit();
        TableFile::Write(sample.Table);
        QCOMPARE(sample.Table.RecNo(), 2);
        QCOMPARE(sample.Table.State(), DataSetState::dsEdit);
        sample.Table.Cancel();
    }

    void exactBytesOfTickAndFormulaColumns()
    {
        DataTable t;
        t.AddField(QStringLiteral("SelCol"), DataFieldType::Boolean);
        t.AddField(QStringLiteral("C1"), DataFieldType::AutoInc);
        const RecordId a = t.AppendRecordDirect();
        t.Field(0)->SetBoolAt(a, 1);
        t.AppendRecordDirect();   // tick null, auto-number 2
        const QByteArray expected = ByteWriter()
                                        .U16(3)
                                        .U16(2)
                                        .Def("SelCol", 5, 0)
                                        .Def("C1", 14, 0)
                                        .U16(0)
                                        .U32(2)
                                        .U32(2)
                                        .U16(1)
                                        .U32(4)
                                        .I32(1)
                                        .U32(0)
                                        .U32(4)
                                        .I32(2)
                                        .Data();
        QCOMPARE(TableFile::Write(t), expected);
    }

    // An empty string gets length 0, the same as a null, so the two cannot be told apart once
    // written.
    void emptyTextIsWrittenAsNull()
    {
        DataTable t;
        t.AddField(QStringLiteral("C1"), DataFieldType::String, 1000);
        const RecordId r = t.AppendRecordDirect();
        t.Field(0)->SetStringAt(r, u"");
        QCOMPARE(TableFile::Write(t), ByteWriter().U16(3).U16(1).Def("C1", 1, 1000).U16(0).U32(1).U32(0).Data());
    }

    void olderVersions_data()
    {
        QTest::addColumn<QByteArray>("file");
        // Version 0: 16-bit value lengths, no precision, no field objects.
        QTest::newRow("v0") << ByteWriter()
                                   .U16(0)
                                   .U16(3)
                                   .Def("SelCol", 5, 0, false)
                                   .Def("Name", 1, 100, false)
                                   .Def("N", 6, 0, false)
                                   .U32(2)
                                   .U16(2)
                                   .U16(7)
                                   .U16(3)
                                   .Raw(Cp1256::encode(Persian).left(3))
                                   .U16(8)
                                   .F64(2.5)
                                   .U16(0)
                                   .U16(1)
                                   .Raw(QByteArray(1, '\0'))
                                   .U16(0)
                                   .Data();
        // Version 1: field objects appear (a lookup one among them is skipped), lengths still 16-bit.
        QTest::newRow("v1") << ByteWriter()
                                   .U16(1)
                                   .U16(3)
                                   .Def("SelCol", 5, 0, false)
                                   .Def("Name", 1, 100, false)
                                   .Def("N", 6, 0, false)
                                   .U16(2)
                                   .name("Look")
                                   .U16(2)
                                   .U16(1)
                                   .U16(20)
                                   .name("Calc")
                                   .U16(1)
                                   .U16(6)
                                   .U16(0)
                                   .U32(2)
                                   .U16(2)
                                   .U16(7)
                                   .U16(3)
                                   .Raw(Cp1256::encode(Persian).left(3))
                                   .U16(8)
                                   .F64(2.5)
                                   .U16(0)
                                   .U16(1)
                                   .Raw(QByteArray(1, '\0'))
                                   .U16(0)
                                   .Data();
        // Version 2: 32-bit lengths, still no precision.
        QTest::newRow("v2") << ByteWriter()
                                   .U16(2)
                                   .U16(3)
                                   .Def("SelCol", 5, 0, false)
                                   .Def("Name", 1, 100, false)
                                   .Def("N", 6, 0, false)
                                   .U16(0)
                                   .U32(2)
                                   .U32(2)
                                   .U16(7)
                                   .U32(3)
                                   .Raw(Cp1256::encode(Persian).left(3))
                                   .U32(8)
                                   .F64(2.5)
                                   .U32(0)
                                   .U32(1)
                                   .Raw(QByteArray(1, '\0'))
                                   .U32(0)
                                   .Data();
        QTest::newRow("v3") << ByteWriter()
                                   .U16(3)
                                   .U16(3)
                                   .Def("SelCol", 5, 0)
                                   .Def("Name", 1, 100)
                                   .Def("N", 6, 0)
                                   .U16(0)
                                   .U32(2)
                                   .U32(2)
                                   .U16(7)
                                   .U32(3)
                                   .Raw(Cp1256::encode(Persian).left(3))
                                   .U32(8)
                                   .F64(2.5)
                                   .U32(0)
                                   .U32(1)
                                   .Raw(QByteArray(1, '\0'))
                                   .U32(0)
                                   .Data();
    }
    void olderVersions()
    {
        QFETCH(QByteArray, file);
        DataTable t;
        TableFile::Read(t, file);
        QCOMPARE(t.FieldNames(), QStringList({"SelCol", "Name", "N"}));
        QCOMPARE(t.Field(1)->Size(), 100);
        QCOMPARE(t.RecordCount(), 2);
        QCOMPARE(t.Field(0)->BoolAt(t.recordId(1)), 1);   // any non-zero is true
        QCOMPARE(t.Field(1)->StringAt(t.recordId(1)), Persian.left(3));
        QCOMPARE(t.Field(2)->FloatAt(t.recordId(1)), 2.5);
        QCOMPARE(t.Field(0)->BoolAt(t.recordId(2)), -1);
        QVERIFY(t.Field(1)->IsNullAt(t.recordId(2)));   // a single zero byte is empty text
        QVERIFY(t.Field(2)->IsNullAt(t.recordId(2)));
    }

    // The smallest valid file is 10 bytes: version, two zero 16-bit counts and a zero 32-bit row
    // count. It must be accepted and written back unchanged.
    void noDefinitions()
    {
        DataTable t;
        TableFile::Read(t, ByteWriter().U16(3).U16(0).U16(0).U32(0).Data());
        QCOMPARE(t.FieldCount(), 0);
        QCOMPARE(TableFile::Write(t), ByteWriter().U16(3).U16(0).U16(0).U32(0).Data());
    }

    void damaged_data()
    {
        QTest::addColumn<QByteArray>("file");
        // A valid start with one text column that lacks just the row count and the rows, so the
        // cases using it go wrong in the row part.
        const QByteArray head = ByteWriter().U16(3).U16(1).Def("C1", 1, 1000).U16(0).Data();
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("one byte") << QByteArray(1, '\3');
        // Well formed apart from the version number, so nothing else can cause the rejection.
        QTest::newRow("version 4") << ByteWriter().U16(4).U16(0).U16(0).U32(0).Data();
        QTest::newRow("field count beyond data") << ByteWriter().U16(3).U16(0xFFFF).Data();
        QTest::newRow("name beyond data") << ByteWriter().U16(3).U16(1).U16(500).Raw("abc").Data();
        QTest::newRow("unknown type code") << ByteWriter().U16(3).U16(1).Def("C1", 11, 0).U16(0).U32(0).Data();
        QTest::newRow("empty field name") << ByteWriter().U16(3).U16(1).Def("", 1, 10).U16(0).U32(0).Data();
        QTest::newRow("duplicate field name")
            << ByteWriter().U16(3).U16(2).Def("C1", 1, 10).Def("c1", 5, 0).U16(0).U32(0).Data();
        QTest::newRow("field objects beyond data") << ByteWriter().U16(3).U16(1).Def("C1", 1, 10).U16(9000).Data();
        // Each row of this table needs at least a 4-byte length, so the count can be refused from
        // the bytes left, before room is made for 4294967295 rows.
        QTest::newRow("row count beyond data") << ByteWriter().Raw(head).U32(0xFFFFFFFF).U32(0).Data();
        // Two rows need at least 8 bytes, and 4 follow.
        QTest::newRow("row count one too many") << ByteWriter().Raw(head).U32(2).U32(0).Data();
        // The largest signed 32-bit length: adding it to a position in 32-bit arithmetic would
        // overflow, so it has to be compared with the bytes that remain.
        QTest::newRow("value beyond data") << ByteWriter().Raw(head).U32(1).U32(0x7FFFFFFF).Raw("ab").Data();
        QTest::newRow("boolean of 3 bytes")
            << ByteWriter().U16(3).U16(1).Def("B", 5, 0).U16(0).U32(1).U32(3).Raw("abc").Data();
        QTest::newRow("number of 4 bytes")
            << ByteWriter().U16(3).U16(1).Def("F", 6, 0).U16(0).U32(1).U32(4).Raw("abcd").Data();
        QTest::newRow("auto-number of 8 bytes")
            << ByteWriter().U16(3).U16(1).Def("A", 14, 0).U16(0).U32(1).U32(8).F64(1).Data();
        // Wide text takes two bytes per unit, so a length of 3 cannot be right.
        QTest::newRow("odd wide text")
            << ByteWriter().U16(3).U16(1).Def("W", 24, 1000).U16(0).U32(1).U32(3).Raw("abc").Data();
    }
    void damaged()
    {
        QFETCH(QByteArray, file);
        DataTable t;
        // Gives the table a field beforehand; with an empty one, the checks below would pass even
        // if Read never cleared it.
        t.AddField(QStringLiteral("Old"), DataFieldType::String, 10);
        QVERIFY_THROWS_EXCEPTION(FileFormatError, TableFile::Read(t, file));
        QCOMPARE(t.FieldCount(), 0);   // damage leaves an empty table, not half of one
        QCOMPARE(t.RecordCount(), 0);
    }

    void everyTruncationIsCaught()
    {
        Sample sample(PersianYeh);
        const QByteArray file = TableFile::Write(sample.Table);
        // Stops one short of the full size, since the complete file is valid.
        for (qsizetype n = 0; n < file.size(); ++n) {
            DataTable t;
            bool thrown = false;
            // Catches FileFormatError alone, so another kind of exception would still fail the
            // test.
            try {
                TableFile::Read(t, QByteArrayView(file).first(n));
            } catch (const FileFormatError&) {
                thrown = true;
            }
            QVERIFY2(thrown, qPrintable(QStringLiteral("prefix of %1 bytes was accepted").arg(n)));
        }
    }

    void throughFiles()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("SMSList.dat"));
        Sample sample(PersianKaf);
        TableFile::Save(sample.Table, path);
        DataTable back;
        TableFile::Load(back, path);
        CompareTables(sample.Table, back);
        QVERIFY_THROWS_EXCEPTION(FileFormatError, TableFile::Load(back, dir.filePath(QStringLiteral("missing"))));
        // Save reports a missing directory with the same exception type as Load, so callers need a
        // single handler.
        QVERIFY_THROWS_EXCEPTION(FileFormatError, TableFile::Save(back, dir.filePath(QStringLiteral("no/such/dir/x"))));
    }
};

// Runs with a core application, so no display is needed. The moc file is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestTableFile)
#include "tst_tablefile.moc"
