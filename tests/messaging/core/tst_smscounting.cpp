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
        for (const auto& [n, p] : {std::pair{1, 1}, {160, 1}, {161, 2}, {306, 2}, {307, 3}, {459, 3}, {460, 4},
                                   {3520, 23}})
            QTest::addRow("latin-%d", n) << latin(n) << qint64(n) << qint64(p);
        for (const auto& [n, p] : {std::pair{1, 1}, {70, 1}, {71, 2}, {126, 2}, {127, 3}, {189, 3}, {190, 4},
                                   {694, 11}})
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
        QCOMPARE(IsUnicodeText(QStringLiteral("\u00ff")), false);
        QCOMPARE(IsUnicodeText(QStringLiteral("abc\u0100")), true);
        QCOMPARE(DivRoundUp(0, 70), qint64(0));
        QCOMPARE(DivRoundUp(140, 70), qint64(2));
        QCOMPARE(DivRoundUp(141, 70), qint64(3));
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
