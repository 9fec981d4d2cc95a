#include "messaging/core/SMSCounting.h"

#include <QTest>

class TestSMSCounting final : public QObject
{
    Q_OBJECT

private slots:
    void parts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("chars");
        QTest::addColumn<qint64>("parts");

        const QString persian = QStringLiteral("س");
        auto latin = [](int n) { return QString(n, QLatin1Char('a')); };
        auto fa = [&](int n) { return persian.repeated(n); };

        QTest::addRow("empty") << QString() << qint64(0) << qint64(0);
        for (const auto& [n, p] :
             {std::pair{1, 1}, {160, 1}, {161, 2}, {306, 2}, {307, 3}, {459, 3}, {460, 4}, {3520, 23}})
            QTest::addRow("latin-%d", n) << latin(n) << qint64(n) << qint64(p);
        for (const auto& [n, p] :
             {std::pair{1, 1}, {70, 1}, {71, 2}, {126, 2}, {127, 3}, {189, 3}, {190, 4}, {694, 11}})
            QTest::addRow("persian-%d", n) << fa(n) << qint64(n) << qint64(p);
        QTest::addRow("crlf-counts-two") << QStringLiteral("ab\r\ncd") << qint64(6) << qint64(1);
        QTest::addRow("e-acute-keeps-160") << latin(159) + QChar(0xE9) << qint64(160) << qint64(1);
        QTest::addRow("euro-switches-to-70") << latin(159) + QChar(0x20AC) << qint64(160) << qint64(3);
        QTest::addRow("one-persian-in-long-latin") << latin(300) + persian << qint64(301) << qint64(5);
        QTest::addRow("spaces-only") << QStringLiteral("   ") << qint64(3) << qint64(1);
    }
    void parts()
    {
        QFETCH(QString, text);
        QFETCH(qint64, chars);
        QFETCH(qint64, parts);
        const SMSLength length = countSMS(text);
        QCOMPARE(length.Chars, chars);
        QCOMPARE(length.Parts, parts);
    }

    void helpers()
    {
        QCOMPARE(IsUnicodeText(QString()), false);
        // U+00FF is the last character that keeps the long limit; U+0100 is the first that loses
        // it.
        QCOMPARE(IsUnicodeText(QStringLiteral("\u00ff")), false);
        QCOMPARE(IsUnicodeText(QStringLiteral("abc\u0100")), true);
        QCOMPARE(DivRoundUp(0, 70), qint64(0));
        QCOMPARE(DivRoundUp(140, 70), qint64(2));
        QCOMPARE(DivRoundUp(141, 70), qint64(3));
    }

    // The hint beside the label: characters left before another part, and the first character
    // that put the text under the 70-character rule.
    void hint_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("left");
        QTest::addColumn<qsizetype>("firstWide");
        QTest::addColumn<qint64>("wideCount");
        const QString fa = QStringLiteral("س");
        const QString a = QStringLiteral("a");
        QTest::addRow("latin-1") << a << qint64(159) << qsizetype(-1) << qint64(0);
        QTest::addRow("latin-160") << a.repeated(160) << qint64(0) << qsizetype(-1) << qint64(0);
        QTest::addRow("latin-161") << a.repeated(161) << qint64(145) << qsizetype(-1) << qint64(0);
        QTest::addRow("latin-306") << a.repeated(306) << qint64(0) << qsizetype(-1) << qint64(0);
        QTest::addRow("persian-70") << fa.repeated(70) << qint64(0) << qsizetype(0) << qint64(70);
        QTest::addRow("persian-71") << fa.repeated(71) << qint64(55) << qsizetype(0) << qint64(71);
        QTest::addRow("crlf-counts-two") << fa.repeated(67) + QStringLiteral("\r\n") << qint64(1) << qsizetype(0)
                                         << qint64(67);
        QTest::addRow("one-euro-in-latin")
            << a.repeated(40) + QChar(0x20AC) + a.repeated(9) << qint64(20) << qsizetype(40) << qint64(1);
        QTest::addRow("emoji-counts-once")
            << a + QStringLiteral("\U0001F600") << qint64(67) << qsizetype(1) << qint64(1);
        QTest::addRow("e-acute-keeps-160") << QStringLiteral("caf\u00e9") << qint64(156) << qsizetype(-1) << qint64(0);
    }
    void hint()
    {
        QFETCH(QString, text);
        QFETCH(qint64, left);
        QFETCH(qsizetype, firstWide);
        QFETCH(qint64, wideCount);
        const PartsHint h = partsHint(text);
        QCOMPARE(h.CharsLeft, left);
        QCOMPARE(h.FirstWide, firstWide);
        QCOMPARE(h.WideCount, wideCount);
        // Taking the characters left keeps the parts; one more starts another.
        const qint64 parts = qMax<qint64>(1, countSMS(text).Parts);
        const QChar fill = firstWide >= 0 ? QChar(0x0633) : QLatin1Char('a');
        QCOMPARE(countSMS(text + QString(left, fill)).Parts, parts);
        QCOMPARE(countSMS(text + QString(left + 1, fill)).Parts, parts + 1);
    }

    void caption()
    {
        // The run-time caption writes "کاراکترها" without the space of the design-time one.
        QCOMPARE(smsCountCaption(countSMS(QStringLiteral("سلام"))),
                 QStringLiteral("تعداد کاراکترها 4 و تعداد پیامک ها 1 عدد"));
    }
};

QTEST_GUILESS_MAIN(TestSMSCounting)
#include "tst_smscounting.moc"
