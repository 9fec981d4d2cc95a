#include "widgets/CapacityBar.h"
#include "widgets/NumberFormat.h"
#include "widgets/RoundGauge.h"

#include <QTest>
#include <limits>

class tst_NumberFormat final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void printfStyle_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::addRow("persian-suffix") << QStringLiteral("%.0f عدد") << 1234.0 << QStringLiteral("1234 عدد");
        QTest::addRow("rounds") << QStringLiteral("%.0f") << 2.6 << QStringLiteral("3");
        QTest::addRow("precision") << QStringLiteral("[%.2f]") << 3.14159 << QStringLiteral("[3.14]");
        QTest::addRow("width-zero") << QStringLiteral("%06.1f") << 3.14159 << QStringLiteral("0003.1");
        QTest::addRow("integer") << QStringLiteral("%d items") << 41.6 << QStringLiteral("42 items");
        QTest::addRow("percent") << QStringLiteral("%.0f%%") << 50.0 << QStringLiteral("50%");
        QTest::addRow("no-conversion") << QStringLiteral("plain") << 7.0 << QStringLiteral("plain");
        QTest::addRow("string-conversion-kept") << QStringLiteral("%s %n %.0f") << 7.0 << QStringLiteral("%s %n 7");
        QTest::addRow("dangling") << QStringLiteral("x %") << 7.0 << QStringLiteral("x %");
        QTest::addRow("two-conversions") << QStringLiteral("%.0f/%.0f") << 9.0 << QStringLiteral("9/9");
        QTest::addRow("huge-width-capped") << QStringLiteral("%99999999f") << 1.0 << QString::asprintf("%64f", 1.0);
    }

    void printfStyle()
    {
        QFETCH(QString, format);
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(formatPrintf(format, value), expected);
    }

    void picture_data()
    {
        QTest::addColumn<QString>("picture");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::addRow("gauge-144") << QStringLiteral("000.00") << 144.0 << QStringLiteral("144.00");
        QTest::addRow("gauge-small") << QStringLiteral("000.00") << 5.5 << QStringLiteral("005.50");
        QTest::addRow("gauge-zero") << QStringLiteral("000.00") << 0.0 << QStringLiteral("000.00");
        // A picture sets the least number of integer digits, so 1234 stays whole while .567 rounds
        // to .57.
        QTest::addRow("gauge-over") << QStringLiteral("000.00") << 1234.567 << QStringLiteral("1234.57");
        QTest::addRow("optional-digits") << QStringLiteral("#.##") << 0.5 << QStringLiteral(".5");
        QTest::addRow("grouping") << QStringLiteral("#,##0") << 1234567.0 << QStringLiteral("1,234,567");
        // 2.25 is exact in binary, so this is a true tie and must round away from zero;
        // half-to-even would give -2.2.
        QTest::addRow("negative") << QStringLiteral("0.0") << -2.25 << QStringLiteral("-2.3");
        QTest::addRow("negative-rounds-to-zero") << QStringLiteral("0.0") << -0.01 << QStringLiteral("0.0");
        QTest::addRow("affixes") << QStringLiteral("v=00 km") << 7.0 << QStringLiteral("v=07 km");
    }

    void picture()
    {
        QFETCH(QString, picture);
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(formatPicture(picture, value), expected);
    }

    void gauge()
    {
        RoundGauge gauge;
        gauge.setRange(0, 200);
        gauge.setValueFormat(QStringLiteral("000.00"));
        gauge.addBand(120, 170, QColor(255, 165, 0));
        gauge.addBand(200, 170, Qt::red);
        QCOMPARE(gauge.bands().size(), 2);
        QCOMPARE(gauge.bands().at(1).From, 170.0);   // given backwards, kept in order
        // 80 * 3600000 / 2000 / 1000 = 144, which lies inside the range of 0 to 200.
        gauge.setValue(80 * 3600000.0 / 2000 / 1000);
        QCOMPARE(gauge.valueText(), QStringLiteral("144.00"));
        gauge.setValue(std::numeric_limits<double>::infinity());   // a zero-length batch time
        QCOMPARE(gauge.valueText(), QStringLiteral("000.00"));
        gauge.setRange(5, 5);   // empty range refused
        QCOMPARE(gauge.maximum(), 200.0);
    }

    // A gauge whose range follows the value holds any speed on its dial, labelled in whole
    // numbers, and comes back to its own range with a smaller value.
    void gaugeRangeFollowsValue_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<QString>("secondLabel");
        QTest::addRow("within") << 144.0 << 200.0 << "20";
        QTest::addRow("at-the-top") << 200.0 << 200.0 << "20";
        QTest::addRow("just-above") << 200.01 << 400.0 << "40";
        QTest::addRow("thousands") << 2851.49 << 4000.0 << "400";
        QTest::addRow("hundreds-of-thousands") << 198000.0 << 200000.0 << "20000";
        QTest::addRow("zero-after-a-run") << 0.0 << 200.0 << "20";
    }

    void gaugeRangeFollowsValue()
    {
        QFETCH(double, value);
        QFETCH(double, maximum);
        QFETCH(QString, secondLabel);
        RoundGauge gauge;
        gauge.setRange(0, 200);
        gauge.setMajorStep(20);
        gauge.setValueFormat(QStringLiteral("000.00"));
        gauge.setRangeFollowsValue(true);
        gauge.setValue(198000);
        gauge.setValue(value);
        QCOMPARE(gauge.maximum(), maximum);
        const QStringList labels = gauge.scaleLabels();
        QCOMPARE(labels.size(), 11);
        QCOMPARE(labels.at(1), secondLabel);
        QCOMPARE(labels.last().toDouble(), maximum);
        QCOMPARE(gauge.valueText(), formatPicture(QStringLiteral("000.00"), value));
        gauge.resize(180, 180);
        QVERIFY(!gauge.grab().isNull());

        gauge.setRangeFollowsValue(false);   // a fixed dial: the needle stops at the top
        QCOMPARE(gauge.maximum(), 200.0);
    }

    void capacityBar()
    {
        CapacityBar bar;
        bar.setCapacityTextFormat(QStringLiteral("%.0f تعداد پیامکها"));
        bar.setFreeFormat(QStringLiteral("%.0f عدد"));
        bar.setLegendFormat(QStringLiteral("%.0f عدد"));
        bar.setTotalCapacity(200);
        bar.setItemValue(80);
        QCOMPARE(bar.capacityText(), QStringLiteral("200 تعداد پیامکها"));
        QCOMPARE(bar.legendText(), QStringLiteral("80 عدد"));
        QCOMPARE(bar.freeText(), QStringLiteral("120 عدد"));
        QCOMPARE(bar.fraction(), 0.4);

        bar.setItemValue(250);   // more than the total: full, nothing free
        // 250 / 200 = 1.25 is limited to 1, and 200 - 250 = -50 free is limited to 0.
        QCOMPARE(bar.fraction(), 1.0);
        QCOMPARE(bar.freeText(), QStringLiteral("0 عدد"));

        // A plain 0 / 0 would be NaN, so a zero total needs its own result.
        bar.setTotalCapacity(0);
        bar.setItemValue(0);
        QCOMPARE(bar.fraction(), 0.0);
        QCOMPARE(bar.capacityText(), QStringLiteral("0 تعداد پیامکها"));

        // grab() renders a widget that was never shown, so the paint code runs here with a zero
        // total and a mirrored layout.
        bar.resize(400, 60);
        bar.setLayoutDirection(Qt::RightToLeft);
        QVERIFY(!bar.grab().isNull());   // paints with every text in place
    }
};

QTEST_MAIN(tst_NumberFormat)
#include "tst_numberformat.moc"
