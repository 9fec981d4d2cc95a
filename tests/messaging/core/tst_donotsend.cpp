#include "FakeTable.h"

#include "foundation/AppDir.h"
#include "messaging/core/DoNotSendList.h"
#include "messaging/core/QueueBuild.h"
#include "tables/core/ExportWriters.h"
#include "tables/core/MobileNumber.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString Text = QStringLiteral("سلام");

QList<qint64> Keys(const DoNotSendList& list)
{
    // Takes begin from one call of keys() and end from another, so both calls must hand back the
    // same container.
    return QList<qint64>(list.keys().begin(), list.keys().end());
}

// The file is closed, and so flushed, when f goes out of scope, before the caller's list reads it.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

}   // namespace

class TestDoNotSend final : public QObject
{
    Q_OBJECT

    QTemporaryDir FDir;
    QString FPath;

private slots:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        setAppDir(FDir.path());
    }
    void init()
    {
        FPath = FDir.filePath(QStringLiteral("DoNotSend.sqlite"));
        QFile::remove(FPath);
    }
    void cleanupTestCase() { setAppDir({}); }

    // One phone in any of its written forms is one entry; the file is made by the first change
    // and read back by a second list, which also sees what another program changed meanwhile.
    void storeAndCompareInCleanForm()
    {
        QCOMPARE(DoNotSendList::defaultPath(), FPath);
        DoNotSendList list;
        list.refresh();
        QCOMPARE(list.count(), 0);
        QVERIFY(!QFile::exists(FPath));   // reading an empty list writes nothing

        using A = DoNotSendList::AddOutcome;
        // Keys are the ten digits without the leading 0, so +98 912 123 4567 becomes 9121234567
        // and the same number in Persian digits is AlreadyListed. A landline such as 02188776655
        // is NotMobile.
        QCOMPARE(list.add(u"+98 912 123 4567"), A::Added);
        QCOMPARE(list.add(u"۰۹۱۲۱۲۳۴۵۶۷"), A::AlreadyListed);
        QCOMPARE(list.add(u"Sara"), A::NotMobile);
        QCOMPARE(list.add(u"02188776655"), A::NotMobile);
        QCOMPARE(list.add(u"9350001111"), A::Added);
        QVERIFY(list.blocks(u"00989121234567"));
        QVERIFY(list.blocks(u" 0912-123-4567 "));
        QVERIFY(!list.blocks(u"09121234568"));
        QVERIFY(!list.blocks(u"912123456"));
        QCOMPARE(Keys(list), (QList<qint64>{9121234567, 9350001111}));

        DoNotSendList other;
        other.refresh();
        QCOMPARE(Keys(other), Keys(list));
        QVERIFY(other.remove(u"09350001111"));
        QVERIFY(!other.remove(u"09350001111"));
        QVERIFY(!other.remove(u"not a number"));
        QCOMPARE(other.addAll({"09120000001", "09120000002", "09120000001", "", "x"}).Added, 2);

        list.refresh();   // changed by "another program"
        QCOMPARE(Keys(list), (QList<qint64>{9120000001, 9120000002, 9121234567}));
        // The search folds Persian digits and looks inside the number as written with its 0: 234
        // is found in 09121234567, and 0912000 in the first two only.
        QCOMPARE(list.matching(u"۲۳۴"), (std::vector<qint64>{9121234567}));
        QCOMPARE(list.matching(u"0912000"), (std::vector<qint64>{9120000001, 9120000002}));
        QCOMPARE(list.matching(u"").size(), size_t(3));
    }

    void damagedFileIsReported()
    {
        // These bytes are not an SQLite database. A list that took them for empty would let
        // messages go to listed numbers, so both reading and adding must throw.
        WriteFile(FPath, QByteArray(4096, 'x'));
        DoNotSendList list;
        QVERIFY_THROWS_EXCEPTION(DoNotSendError, list.refresh());
        QVERIFY_THROWS_EXCEPTION(DoNotSendError, list.add(u"09121234567"));
    }

    // Import takes every cell (the first row too); export writes what import reads back.
    void importAndExport_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addRow("text") << "txt";
        QTest::addRow("csv") << "csv";
        QTest::addRow("xlsx") << "xlsx";
        QTest::addRow("xls") << "xls";
    }
    void importAndExport()
    {
        QFETCH(QString, suffix);
        const QString in = FDir.filePath(QStringLiteral("in.") + suffix);
        if (suffix == QLatin1String("txt")) {
            WriteFile(in, QStringLiteral("۰۹۱۲۱۱۱۱۱۱۱\r\n+98 912 222 2222\r\nنام\r\n\r\n09121111111\r\n").toUtf8());
        } else {
            SheetSource source;
            source.Headings = {QStringLiteral("09121111111"), QStringLiteral("نام")};
            const QList<QStringList> rows{{"+98 912 222 2222", "Sara"}, {"۰۹۱۲۱۱۱۱۱۱۱", ""}};
            source.rowCount = rows.size();
            source.ReadRow = [&](std::int64_t r, std::vector<QVariant>& cells) {
                for (int c = 0; c < 2; ++c)
                    cells[size_t(c)] = rows[r][c].isEmpty() ? QVariant() : QVariant(rows[r][c]);
            };
            SheetFormat format;
            QVERIFY(sheetFormatFromPath(in, &format));
            writeSheetFile(format, in, source);
        }
        const QString out = FDir.filePath(QStringLiteral("out.") + suffix);
        QList<qint64> listed;
        {
            DoNotSendList list;
            list.refresh();
            const DoNotSendList::AddCounts counts = list.importFile(in);
            listed = Keys(list);
            QCOMPARE(listed, (QList<qint64>{9121111111, 9122222222}));
            QCOMPARE(counts.Added, 2);
            QCOMPARE(counts.AlreadyListed, 1);
            QCOMPARE(counts.NotMobile, suffix == QLatin1String("txt") ? 1 : 2);
            list.exportFile(out);
        }
        if (suffix == QLatin1String("txt")) {
            QFile f(out);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), QByteArray("09121111111\r\n09122222222\r\n"));
        }
        // The list is closed first: Windows removes no file that is still open.
        QVERIFY(QFile::remove(FPath));
        DoNotSendList again;
        again.refresh();
        again.importFile(out);
        QCOMPARE(Keys(again), listed);
    }

    // ---- the queue builders ----------------------------------------------------------------
    // Listed numbers are left out in the form the builders read them; the rest go as before, the
    // number typed in mode 0 as typed.
    void mode0LeavesOutListed()
    {
        DoNotSendList list;
        list.addAll({"09121111111", "09123333333"});
        SMSQueue q;
        Mode0Input one{Text, Mode0Input::Recipients::One, QStringLiteral(" +98 912 111 1111 "), {}, &list};
        QueueBuildResult r = buildQueueMode0(one, nullptr, q);
        QVERIFY(r.built());
        QCOMPARE(r.LeftOut, 1);
        QVERIFY(q.isEmpty());
        one.Number = QStringLiteral(" 0912 222 2222 ");
        r = buildQueueMode0(one, nullptr, q);
        QCOMPARE(r.LeftOut, 0);
        QCOMPARE(q.mobiles(), QStringList{" 0912 222 2222 "});

        FakeTable table({Field("C1")});
        table.addRow({QStringLiteral("۰۹۱۲۱۱۱۱۱۱۱")}, true);
        table.addRow({QStringLiteral("09122222222")}, false);
        table.addRow({QStringLiteral(" 09123333333 ")}, true);
        table.addRow({QStringLiteral("09124444444")}, true);
        r = buildQueueMode0({Text, Mode0Input::Recipients::Table, {}, QStringLiteral("C1"), &list}, &table, q);
        QCOMPARE(r.LeftOut, 2);
        QCOMPARE(q.mobiles(), (QStringList{"09122222222", "09124444444"}));
        // Rows one, three and four are ticked, and the first and third are listed. The unticked
        // second row is passed over without being counted in LeftOut.
        r = buildQueueMode0({Text, Mode0Input::Recipients::Ticked, {}, QStringLiteral("C1"), &list}, &table, q);
        QCOMPARE(r.LeftOut, 2);
        QCOMPARE(q.mobiles(), QStringList{"09124444444"});
    }

    void mode1LeavesOutAsDrawn()
    {
        DoNotSendList list;
        list.addAll({"09120000001", "09120000003", "09120000009"});
        SMSQueue q;
        Mode1Input range{Text, "9120000000", "9120000004", false, {}, true, &list};
        QueueBuildResult r = buildQueueMode1(range, q);
        QCOMPARE(r.LeftOut, 2);
        QCOMPARE(q.mobiles(), (QStringList{"09120000000", "09120000002", "09120000004"}));
        range.NotSendNotValidNums = false;   // "+98" numbers are the same phones
        r = buildQueueMode1(range, q);
        QCOMPARE(r.LeftOut, 2);
        QCOMPARE(q.mobiles(), (QStringList{"+989120000000", "+989120000002", "+989120000004"}));

        // A sample draws its count and leaves out what it drew from the list: offsets 1, 0, 2.
        QList<quint64> draws{1, 0, 0};
        range = {Text, "9120000000", "9120000004", true, "3", true, &list};
        // Each draw picks among the offsets not yet taken: 1 gives 1, 0 gives 0, and the second 0
        // gives 2. Offset 1 is listed, so asking for 3 queues 2. Only three draws are scripted: a
        // builder that drew a replacement would call takeFirst on an empty list.
        r = buildQueueMode1(range, q, [&](quint64) { return draws.takeFirst(); });
        QCOMPARE(r.LeftOut, 1);
        QCOMPARE(q.mobiles(), (QStringList{"09120000000", "09120000002"}));
    }

    void mode2LeavesOutListed()
    {
        DoNotSendList list;
        list.add(u"09122222222");
        FakeTable table({Field("C1"), Field("C2")});
        table.addRow({QStringLiteral("09121111111"), QStringLiteral("Sara")});
        table.addRow({QStringLiteral("+989122222222"), QStringLiteral("Ali")});
        table.addRow({QStringLiteral("09122222222"), QString()});
        SMSQueue q;
        Mode2Input in{QStringLiteral("C1"), false, {}, QStringLiteral("C2 جان"), false, &list};
        QueueBuildResult r = buildQueueMode2(in, &table, q);
        // A column name in the text is replaced by the row's value, which makes Sara جان. The
        // third row has an empty C2 but keeps the fixed word as its text, so it is counted along
        // with the second.
        QCOMPARE(r.LeftOut, 2);
        QCOMPARE(q.rows(), (QList<SMSQueueRow>{{"09121111111", "Sara جان"}}));
        // A row without a text is not queued at all, so it is not counted as left out either.
        in.TextFromColumn = true;
        in.TextField = QStringLiteral("C2");
        r = buildQueueMode2(in, &table, q);
        QCOMPARE(r.LeftOut, 1);
        QCOMPARE(q.rows(), (QList<SMSQueueRow>{{"09121111111", "Sara"}}));
    }
};

QTEST_GUILESS_MAIN(TestDoNotSend)
#include "tst_donotsend.moc"
