// The one way amounts are written: the account report, the cost panel and the credit question
// all go through these.
#include "foundation/Amounts.h"

#include <QtTest>

class TestAmounts final : public QObject
{
    Q_OBJECT

private slots:
    void amounts_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::addRow("zero") << 0.0 << "0 تومان";
        QTest::addRow("below-a-thousand") << 950.0 << "950 تومان";
        QTest::addRow("thousands") << 7500.0 << "7,500 تومان";
        QTest::addRow("millions") << 1234567.0 << "1,234,567 تومان";
        QTest::addRow("beyond-32-bits") << 9876543210.0 << "9,876,543,210 تومان";
        QTest::addRow("fraction") << 1500.25 << "1,500.25 تومان";
        QTest::addRow("one-decimal") << 12.5 << "12.5 تومان";
        QTest::addRow("rounded-to-cents") << 0.004 << "0 تومان";
        QTest::addRow("negative") << -1000.0 << "-1,000 تومان";
    }

    void amounts()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(amountText(value), text);
    }

    // Prices come from the service as texts: a number in any of the digits is written as any
    // amount; anything else is kept as the service wrote it.
    void serviceTexts_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("text");
        QTest::addRow("plain") << "1200"
                               << "1,200 تومان";
        QTest::addRow("persian-digits") << "۱۲۰۰"
                                        << "1,200 تومان";
        QTest::addRow("already-grouped") << "1,200"
                                         << "1,200 تومان";
        QTest::addRow("decimal") << " 12.5 "
                                 << "12.5 تومان";
        QTest::addRow("not-a-number") << "نامشخص"
                                      << "نامشخص تومان";
        QTest::addRow("empty") << ""
                               << " تومان";
    }

    void serviceTexts()
    {
        QFETCH(QString, given);
        QFETCH(QString, text);
        QCOMPARE(amountText(given), text);
    }
};

QTEST_GUILESS_MAIN(TestAmounts)
#include "tst_amounts.moc"
