#include "FakeTable.h"

#include "messaging/core/QueueBuild.h"
#include "messaging/core/SMSTexts.h"

#include <QRandomGenerator>
#include <QSet>
#include <QTest>

#include <limits>

// Lets QueueFocus serve as a column type for addColumn and QFETCH. The macro has to stand at
// global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(QueueFocus)

namespace {

QStringList Mobiles(const SMSQueue& q)
{
    return q.mobiles();
}

// A queue left over from an earlier build, so a refusal can be seen to leave it alone.
void FillStale(SMSQueue& q)
{
    // Clearing first leaves exactly one row whatever the queue held, which the count checks of 1
    // depend on, and lets one test call this repeatedly.
    q.clear();
    q.append(QStringLiteral("09120000000"), QStringLiteral("stale"));
}

// A text that passes the empty-text check, so rows using it reach the later checks on numbers,
// columns and ranges.
const QString Text = QStringLiteral("سلام");

}   // namespace

class TestQueueBuild final : public QObject
{
    Q_OBJECT

private slots:
    // ---- mode 0 --------------------------------------------------------------------------
    void mode0Checks_data()
    {
        using R = Mode0Input::Recipients;
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("recipient");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QueueFocus>("focus");

        QTest::addRow("empty-text-first")
            << QString() << int(R::One) << QString() << QString() << SMSTexts::msgEnterText() << QueueFocus::ActiveText;
        QTest::addRow("one-blank-number") << QStringLiteral(" ") << int(R::One) << QStringLiteral("   ") << QString()
                                          << SMSTexts::msgEnterNumber() << QueueFocus::cbNumber1;
        QTest::addRow("table-no-column") << Text << int(R::Table) << QString() << QString()
                                         << SMSTexts::msgChooseNumberColumn() << QueueFocus::cbNumCol;
        QTest::addRow("ticked-no-column") << Text << int(R::Ticked) << QString() << QString()
                                          << SMSTexts::msgChooseNumberColumn() << QueueFocus::cbNumColTick;
    }
    void mode0Checks()
    {
        QFETCH(QString, text);
        QFETCH(int, recipient);
        QFETCH(QString, number);
        QFETCH(QString, field);
        QFETCH(QString, message);
        QFETCH(QueueFocus, focus);
        FakeTable table({Field("C1")});
        SMSQueue q;
        FillStale(q);
        const auto r = buildQueueMode0({text, Mode0Input::Recipients(recipient), number, field}, &table, q);
        QCOMPARE(r.Result, QueueBuildResult::Outcome::Refused);
        QCOMPARE(r.Message, message);
        QCOMPARE(r.Focus, focus);
        QCOMPARE(Mobiles(q), QStringList{QStringLiteral("09120000000")});
    }

    void mode0OneNumberKeepsSpaces()
    {
        SMSQueue q;
        FillStale(q);
        const auto r = buildQueueMode0(
            {QStringLiteral("  "), Mode0Input::Recipients::One, QStringLiteral(" 09121234567 "), QString()}, nullptr,
            q);
        QVERIFY(r.built());
        QCOMPARE(r.SendType, 1);
        QCOMPARE(q.rows(), (QList<SMSQueueRow>{{QStringLiteral(" 09121234567 "), QStringLiteral("  ")}}));
    }

    void mode0Table()
    {
        FakeTable table({Field("C1"), Field("C2")});
        // The five rows cover the filter: 11 characters pass; " 123456789 " passes with 9 after
        // trimming; 8 characters and an empty cell are dropped; 25 digits pass but are cut to the
        // first 20. Only the first row is unticked.
        table.addRow({QStringLiteral("01234567890"), QStringLiteral("x")}, false);
        table.addRow({QStringLiteral(" 123456789 "), QStringLiteral("x")}, true);
        table.addRow({QStringLiteral("12345678"), QStringLiteral("x")}, true);
        table.addRow({QString(), QStringLiteral("x")}, true);
        table.addRow({QStringLiteral("0912345678901234567890123"), QString()}, true);

        SMSQueue q;
        auto r = buildQueueMode0({Text, Mode0Input::Recipients::Table, {}, QStringLiteral("C1")}, &table, q);
        QVERIFY(r.built());
        // Longer numbers are cut to the width of the Mobile field.
        QCOMPARE(Mobiles(q), (QStringList{QStringLiteral("01234567890"), QStringLiteral("123456789"),
                                          QStringLiteral("09123456789012345678")}));
        QCOMPARE(q.first().SMS, Text);

        // Only the unticked first row disappears compared with the previous build; trimming, the
        // length filter and the cut to 20 characters still apply to ticked rows.
        r = buildQueueMode0({Text, Mode0Input::Recipients::Ticked, {}, QStringLiteral("C1")}, &table, q);
        QVERIFY(r.built());
        QCOMPARE(Mobiles(q), (QStringList{QStringLiteral("123456789"), QStringLiteral("09123456789012345678")}));

        // No qualifying rows still builds (an empty queue goes to the engine).
        FakeTable shortOnly({Field("C1")});
        shortOnly.addRow({QStringLiteral("123")});
        r = buildQueueMode0({Text, Mode0Input::Recipients::Table, {}, QStringLiteral("C1")}, &shortOnly, q);
        QVERIFY(r.built());
        QVERIFY(q.isEmpty());
    }

    void mode0NoTableOrMissingColumn()
    {
        SMSQueue q;
        FillStale(q);
        auto r = buildQueueMode0({Text, Mode0Input::Recipients::Table, {}, QStringLiteral("C1")}, nullptr, q);
        QCOMPARE(r.Result, QueueBuildResult::Outcome::Nothing);
        QCOMPARE(q.count(), 1);

        FakeTable table({Field("C1")});
        table.addRow({QStringLiteral("09121111111")});
        QVERIFY_THROWS_EXCEPTION(
            std::runtime_error,
            buildQueueMode0({Text, Mode0Input::Recipients::Table, {}, QStringLiteral("C9")}, &table, q));
        QVERIFY(q.isEmpty());
    }

    void recipientFields()
    {
        const QList<FieldInfo> all{
            Field("C1"),           Field("C2", "ftBoolean"), Field("C3", "ftFloat"), Field("C4", "ftCurrency"),
            Field("C5", "ftDate"), Field("C6", "ftAutoInc")};
        QStringList names;
        for (const FieldInfo& f : ::recipientFields(all))
            names << f.name;
        QCOMPARE(names, (QStringList{"C1", "C3", "C6"}));
    }

    // ---- mode 1 --------------------------------------------------------------------------
    void mode1Checks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("random");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QueueFocus>("focus");

        QTest::addRow("empty-text") << QString() << "x"
                                    << "y" << true << "z" << SMSTexts::msgEnterText() << QueueFocus::ActiveText;
        QTest::addRow("from-not-number") << Text << "91a"
                                         << "y" << false << "" << SMSTexts::msgEnterRangeStart()
                                         << QueueFocus::edtFromNum;
        QTest::addRow("from-overflow") << Text << "9223372036854775808"
                                       << "1" << false << "" << SMSTexts::msgEnterRangeStart()
                                       << QueueFocus::edtFromNum;
        QTest::addRow("to-empty") << Text << "100"
                                  << "" << false << "" << SMSTexts::msgEnterRangeEnd() << QueueFocus::edtToNum;
        QTest::addRow("reversed-before-count")
            << Text << "200"
            << "100" << true << "abc" << SMSTexts::msgRangeReversed() << QueueFocus::edtFromNum;
        QTest::addRow("count-not-int32") << Text << "1"
                                         << "3" << true << "2147483648" << SMSTexts::msgEnterRandomCount()
                                         << QueueFocus::edtRandomNum;
        QTest::addRow("count-over-range")
            << Text << "1"
            << "3" << true << "4" << QStringLiteral("در بازه مشخص شده به تعداد 4 عدد شماره وجود ندارد .")
            << QueueFocus::edtRandomNum;
        QTest::addRow("range-over-bound")
            << Text << "1"
            << "1000001" << false << "" << SMSTexts::msgRangeTooLarge(MaxRangeCount) << QueueFocus::edtToNum;
        QTest::addRow("whole-int64-range") << Text << "-9223372036854775808"
                                           << "9223372036854775807" << false << ""
                                           << SMSTexts::msgRangeTooLarge(MaxRangeCount) << QueueFocus::edtToNum;
        QTest::addRow("sample-over-bound")
            << Text << "1"
            << "9000000000" << true << "1000001" << SMSTexts::msgRandomCountTooLarge(MaxRangeCount)
            << QueueFocus::edtRandomNum;
    }
    void mode1Checks()
    {
        QFETCH(QString, text);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, random);
        QFETCH(QString, count);
        QFETCH(QString, message);
        QFETCH(QueueFocus, focus);
        SMSQueue q;
        FillStale(q);
        const auto r = buildQueueMode1({text, from, to, random, count, true}, q);
        QCOMPARE(r.Result, QueueBuildResult::Outcome::Refused);
        QCOMPARE(r.Message, message);
        QCOMPARE(r.Focus, focus);
        QCOMPARE(q.count(), 1);
    }

    void mode1Range()
    {
        SMSQueue q;
        auto r = buildQueueMode1({Text, QStringLiteral("100"), QStringLiteral("102"), false, {}, true}, q);
        QVERIFY(r.built());
        QCOMPARE(r.SendType, 1);
        QCOMPARE(Mobiles(q), (QStringList{"0100", "0101", "0102"}));
        QCOMPARE(q.at(2).SMS, Text);

        r = buildQueueMode1({Text, QStringLiteral("100"), QStringLiteral("102"), false, {}, false}, q);
        QCOMPARE(Mobiles(q), (QStringList{"+98100", "+98101", "+98102"}));

        // The random count box is ignored unless the random option is ticked.
        r = buildQueueMode1(
            {Text, QStringLiteral(" 9121234567 "), QStringLiteral("9121234567"), false, QStringLiteral("junk"), true},
            q);
        QCOMPARE(Mobiles(q), QStringList{"09121234567"});

        // The last numbers of the 64-bit range do not wrap around.
        r = buildQueueMode1(
            {Text, QStringLiteral("9223372036854775806"), QStringLiteral("9223372036854775807"), false, {}, true}, q);
        QCOMPARE(Mobiles(q), (QStringList{"09223372036854775806", "09223372036854775807"}));

        r = buildQueueMode1({Text, QStringLiteral("-1"), QStringLiteral("10"), false, {}, false}, q);
        QCOMPARE(q.count(), 12);
        QCOMPARE(q.at(0).Mobile, QStringLiteral("+98-1"));
        QCOMPARE(q.at(1).Mobile, QStringLiteral("+980"));
        QCOMPARE(q.at(11).Mobile, QStringLiteral("+9810"));
    }

    void mode1Random()
    {
        SMSQueue q;
        // A sample as large as the range must return all of it. The draw order is random, so the
        // numbers are sorted before comparing.
        auto r = buildQueueMode1({Text, "1", "3", true, "3", true}, q);
        QVERIFY(r.built());
        QStringList got = Mobiles(q);
        got.sort();
        QCOMPARE(got, (QStringList{"01", "02", "03"}));

        // Zero and negative counts are valid integers and are not refused: the build succeeds and
        // clears the stale row, leaving the queue empty.
        for (const char* n : {"0", "-5"}) {
            FillStale(q);
            r = buildQueueMode1({Text, "1", "3", true, n, true}, q);
            QVERIFY(r.built());
            QVERIFY(q.isEmpty());
        }

        // A sample from a range far larger than the bound on a whole range.
        r = buildQueueMode1({Text, "-9223372036854775808", "9223372036854775807", true, "1000", false}, q);
        QVERIFY(r.built());
        QCOMPARE(q.count(), 1000);
        const QStringList drawn = Mobiles(q);
        // Putting the numbers in a set drops duplicates, so a size of 1000 proves that no number
        // was drawn twice.
        QCOMPARE(QSet<QString>(drawn.begin(), drawn.end()).size(), 1000);
        QVERIFY(q.first().Mobile.startsWith(QLatin1String("+98")));

        // Scripted draws: each draw picks among the numbers not drawn yet.
        const QList<quint64> draws{4, 0, 2};
        // The lambda captures this by reference, so each call takes the next scripted value. The
        // list must hold at least as many draws as the sample size, or the index runs off its end.
        qsizetype next = 0;
        RandomBelow scripted = [&](quint64 upper) {
            const quint64 d = draws[next++];
            return qMin(d, upper);
        };
        r = buildQueueMode1({Text, "10", "14", true, "3", true}, q, scripted);
        // Trace over 10 11 12 13 14: draw 4 picks 14, which swaps with 10 at the front, leaving 11
        // 12 13 10. Draw 0 picks 11, leaving 12 13 10. Draw 2 picks 10. A different swapping
        // scheme would also be uniform but would change this order.
        QCOMPARE(Mobiles(q), (QStringList{"014", "011", "010"}));
    }

    void sampleIsUniformWithoutRepeats_data()
    {
        QTest::addColumn<quint64>("upper");
        QTest::addColumn<int>("count");
        QTest::addRow("dense") << quint64(3) << 2;    // 4 numbers, sample 2: dense shuffle
        QTest::addRow("sparse") << quint64(9) << 2;   // 10 numbers, sample 2: displaced entries only
    }
    void sampleIsUniformWithoutRepeats()
    {
        QFETCH(quint64, upper);
        QFETCH(int, count);
        QRandomGenerator gen(20111016);
        RandomBelow seeded = [&](quint64 u) { return gen.bounded(quint64(0), u + 1); };
        QHash<QList<quint64>, int> seen;
        const int trials = 90000;
        for (int t = 0; t < trials; ++t) {
            const QList<quint64> s = sampleWithoutRepeats(upper, count, seeded);
            QCOMPARE(s.size(), count);
            QVERIFY(s[0] != s[1]);
            QVERIFY(s[0] <= upper && s[1] <= upper);
            ++seen[s];
        }
        // Every ordered pair is equally likely.
        const int pairs = int((upper + 1) * upper);
        QCOMPARE(seen.size(), pairs);
        const double expected = double(trials) / pairs;
        for (int n : std::as_const(seen))
            QVERIFY2(qAbs(n - expected) < expected * 0.15, qPrintable(QString::number(n)));
    }

    void sampleLargeRange()
    {
        // The upper value is included, so this draws 50000 out of ten million numbers.
        const QList<quint64> s = sampleWithoutRepeats(9999999, 50000, systemRandom);
        const QSet<quint64> distinct(s.begin(), s.end());
        QCOMPARE(distinct.size(), 50000);
        for (quint64 v : s)
            QVERIFY(v <= 9999999);
        // All of a range, through the dense path.
        const QList<quint64> all = sampleWithoutRepeats(999, 1000, systemRandom);
        QCOMPARE(QSet<quint64>(all.begin(), all.end()).size(), 1000);
    }

    // ---- mode 2 and templates -------------------------------------------------------------
    void mode2Checks_data()
    {
        QTest::addColumn<QString>("numberField");
        QTest::addColumn<bool>("fromColumn");
        QTest::addColumn<QString>("textField");
        QTest::addColumn<QString>("templ");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QueueFocus>("focus");

        // Nothing is filled in, and the number column is reported first. After that, the second
        // field decides what is checked: the text column when true, the template when false, as
        // the next two rows show.
        QTest::addRow("no-number-column-first") << QString() << true << QString() << QString()
                                                << SMSTexts::msgChooseRecipientColumn() << QueueFocus::cbNumCol2;
        QTest::addRow("no-text-column") << "C1" << true << QString() << QString() << SMSTexts::msgChooseTextColumn()
                                        << QueueFocus::cbSMSCol;
        QTest::addRow("empty-template") << "C1" << false << QString() << QString() << SMSTexts::msgEnterText()
                                        << QueueFocus::ActiveText;
    }
    void mode2Checks()
    {
        QFETCH(QString, numberField);
        QFETCH(bool, fromColumn);
        QFETCH(QString, textField);
        QFETCH(QString, templ);
        QFETCH(QString, message);
        QFETCH(QueueFocus, focus);
        FakeTable table({Field("C1"), Field("C2")});
        SMSQueue q;
        FillStale(q);
        const auto r = buildQueueMode2({numberField, fromColumn, textField, templ, false}, &table, q);
        QCOMPARE(r.Result, QueueBuildResult::Outcome::Refused);
        QCOMPARE(r.Message, message);
        QCOMPARE(r.Focus, focus);
        QCOMPARE(q.count(), 1);

        // Without a table nothing happens at all, whatever the input.
        QCOMPARE(buildQueueMode2({numberField, fromColumn, textField, templ, false}, nullptr, q).Result,
                 QueueBuildResult::Outcome::Nothing);
    }

    void mode2TextColumn()
    {
        FakeTable table({Field("C1"), Field("C2")});
        table.addRow({" 09121111111 ", "  "}, false);       // spaces-only text is queued as is
        table.addRow({"09122222222", ""}, true);            // empty text: skipped
        table.addRow({"12345678", "short number"}, true);   // 8 characters: skipped
        table.addRow({"09123333333", " متن دوم "}, true);
        SMSQueue q;
        auto r = buildQueueMode2({"C1", true, "C2", QString(), false}, &table, q);
        QVERIFY(r.built());
        QCOMPARE(r.SendType, 2);
        QCOMPARE(q.rows(), (QList<SMSQueueRow>{{"09121111111", "  "}, {"09123333333", " متن دوم "}}));

        r = buildQueueMode2({"C1", true, "C2", QString(), true}, &table, q);
        QCOMPARE(q.rows(), (QList<SMSQueueRow>{{"09123333333", " متن دوم "}}));

        FakeTable unticked({Field("C1"), Field("C2")});
        unticked.addRow({"09121111111", "x"}, false);
        r = buildQueueMode2({"C1", true, "C2", QString(), true}, &unticked, q);
        QVERIFY(r.built());
        QVERIFY(q.isEmpty());
    }

    void templates_data()
    {
        QTest::addColumn<QList<FieldInfo>>("fields");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("templ");
        QTest::addColumn<QString>("expected");

        const QList<FieldInfo> two{Field("C1"), Field("C2", "ftFloat")};
        QTest::addRow("two-variables") << two << QStringList{"Sara", "1200"} << QStringLiteral("خانم C1 مبلغ C2 ریال")
                                       << QStringLiteral("خانم Sara مبلغ 1200 ریال");
        QTest::addRow("no-variable") << two << QStringList{"Sara", "1200"} << QStringLiteral("متن ثابت")
                                     << QStringLiteral("متن ثابت");
        QTest::addRow("inside-words-case-sensitive")
            << two << QStringList{"A", "B"} << QStringLiteral("xC1y c1 C2C2") << QStringLiteral("xAy c1 BB");
        QTest::addRow("c1-before-c10") << QList<FieldInfo>{Field("C1"), Field("C10")} << QStringList{"v1", "v10"}
                                       << QStringLiteral("C10 C1") << QStringLiteral("v10 v1");
        QTest::addRow("value-holds-later-name")
            << two << QStringList{"xC2x", "Q"} << QStringLiteral("C1") << QStringLiteral("xQx");
        QTest::addRow("value-holds-own-name-no-rescan")
            << two << QStringList{"C1C1", "2"} << QStringLiteral("C1-C1") << QStringLiteral("C1C1-C1C1");
        QTest::addRow("earlier-name-in-later-value-stays")
            << two << QStringList{"1", "C1"} << QStringLiteral("C2") << QStringLiteral("C1");
        QTest::addRow("disabled-kinds-stay") << QList<FieldInfo>{Field("C1", "ftBoolean"), Field("C2", "ftCurrency"),
                                                                 Field("C3", "ftDate"), Field("C4", "ftAutoInc")}
                                             << QStringList{"True", "12", "1404/01/01", "7"}
                                             << QStringLiteral("C1 C2 C3 C4") << QStringLiteral("C1 C2 C3 7");
    }
    void templates()
    {
        QFETCH(QList<FieldInfo>, fields);
        QFETCH(QStringList, values);
        QFETCH(QString, templ);
        QFETCH(QString, expected);
        FakeTable table(fields);
        table.addRow(values);
        const TemplateText t(templ, fields);
        QCOMPARE(t.expand([&](const QString& name) { return table.fieldAsString(0, name); }), expected);
    }

    void mode2Template()
    {
        FakeTable table({Field("C1"), Field("C2"), Field("C10")});
        table.addRow({"09121111111", "Sara", "X"});
        table.addRow({"0912222", "Ali", "Y"});   // short number: skipped
        table.addRow({"09123333333", "", "Z"});
        SMSQueue q;
        auto r = buildQueueMode2({"C1", false, QString(), QStringLiteral("سلام C2 C10"), false}, &table, q);
        QVERIFY(r.built());
        QCOMPARE(r.SendType, 2);
        QCOMPARE(q.rows(), (QList<SMSQueueRow>{{"09121111111", QStringLiteral("سلام Sara 091211111110")},
                                               {"09123333333", QStringLiteral("سلام  091233333330")}}));

        // A template that expands to nothing queues nothing for that row.
        r = buildQueueMode2({"C1", false, QString(), QStringLiteral("C2"), false}, &table, q);
        QCOMPARE(q.rows(), (QList<SMSQueueRow>{{"09121111111", "Sara"}}));
    }

    void insertFieldName()
    {
        // The position counts \r and \n as separate characters, so 3 falls between them and the
        // name splits the line break.
        QCOMPARE(::insertFieldName(QStringLiteral("ab\r\ncd"), 3, QStringLiteral("C1")), QStringLiteral("ab\rC1\ncd"));
        // A position past the end appends. QString::insert alone would pad the gap with spaces, so
        // the position has to be limited first.
        QCOMPARE(::insertFieldName(QStringLiteral("ab"), 99, QStringLiteral("C1")), QStringLiteral("abC1"));
    }

    void queuePutBackKeepsOrder()
    {
        SMSQueue q;
        for (int i = 0; i < 5; ++i)
            q.append(QString::number(i), QStringLiteral("t"));
        const auto taken = q.takeFirst(3);
        QCOMPARE(taken.size(), 3);
        QCOMPARE(Mobiles(q), (QStringList{"3", "4"}));
        // Rows put back go ahead of those still queued and keep their own order, so a batch that
        // was taken can be returned as if it had never left.
        q.putBack(taken);
        QCOMPARE(Mobiles(q), (QStringList{"0", "1", "2", "3", "4"}));
        // Asking for more rows than are queued returns what is there.
        QCOMPARE(q.takeFirst(99).size(), 5);
        QVERIFY(q.isEmpty());
    }
};

// Runs the tests with a core application and no GUI. Because the Q_OBJECT class lives in a source
// file, its generated moc file has to be included below.
QTEST_GUILESS_MAIN(TestQueueBuild)
#include "tst_queuebuild.moc"
