#include "widgets/Charts.h"

#include <QImage>
#include <QSet>
#include <QTest>

Q_DECLARE_METATYPE(QList<qint64>)

namespace {

QImage Render(QWidget& w)
{
    QImage image(w.size(), QImage::Format_RGB32);
    w.render(&image);
    return image;
}

// Close to the colour, allowing for antialiasing and a translucent fill over white.
bool Near(QColor a, QColor b, int tolerance = 40)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

}   // namespace

class TestCharts : public QObject
{
    Q_OBJECT

private slots:
    // Different whole numbers from 0 to at least the highest, two to four of them, at any count.
    void axisLabels_data()
    {
        QTest::addColumn<qint64>("highest");
        QTest::addColumn<QStringList>("labels");
        QTest::addRow("none") << qint64(0) << QStringList{"0", "1"};
        QTest::addRow("one") << qint64(1) << QStringList{"0", "1"};
        QTest::addRow("three") << qint64(3) << QStringList{"0", "2", "4"};
        QTest::addRow("seven") << qint64(7) << QStringList{"0", "5", "10"};
        QTest::addRow("hundred") << qint64(100) << QStringList{"0", "50", "100"};
        QTest::addRow("queue") << qint64(5000) << QStringList{"0", "5000"};
        QTest::addRow("odd-thousands") << qint64(5001) << QStringList{"0", "5000", "10000"};
        QTest::addRow("millions") << qint64(1234567) << QStringList{"0", "1000000", "2000000"};
        QTest::addRow("beyond-32-bits") << qint64(9'876'543'210) << QStringList{"0", "5000000000", "10000000000"};
    }

    void axisLabels()
    {
        QFETCH(qint64, highest);
        QFETCH(QStringList, labels);
        QCOMPARE(ValueAxisScale::forHighest(highest).labels(), labels);
    }

    void axisLabelsAreWholeAndDistinct()
    {
        for (qint64 highest = 0; highest < 3000; highest += 7) {
            const QStringList labels = ValueAxisScale::forHighest(highest).labels();
            QVERIFY(labels.size() >= 2 && labels.size() <= 4);
            QCOMPARE(QSet<QString>(labels.begin(), labels.end()).size(), labels.size());
            QVERIFY(labels.last().toLongLong() >= highest);
        }
    }

    // The newest value is on the right even in a right-to-left window, and the axis follows the
    // highest value appended.
    void areaGrowsToTheRight()
    {
        QWidget parent;
        parent.setLayoutDirection(Qt::RightToLeft);
        AreaChart chart(&parent);
        chart.setLayoutDirection(Qt::LeftToRight);
        chart.resize(300, 120);
        const QColor fill(0x2e, 0x86, 0xde);
        chart.setColors(fill, fill);
        chart.appendValue(0);
        chart.appendValue(0);
        chart.appendValue(40);
        QCOMPARE(chart.values(), (QList<qint64>{0, 0, 40}));
        QCOMPARE(chart.valueAxisLabels(), (QStringList{"0", "20", "40"}));
        const QImage image = Render(chart);
        QVERIFY(Near(image.pixelColor(290, 30), fill));        // high at the right
        QVERIFY(Near(image.pixelColor(120, 30), Qt::white));   // nothing up at the left
        chart.appendValue(700);
        QCOMPARE(chart.valueAxisLabels(), (QStringList{"0", "500", "1000"}));
        chart.setValues({});
        QCOMPARE(chart.valueAxisLabels(), (QStringList{"0", "1"}));
    }

    // Slices clockwise from twelve o'clock, in their order; the legend on the leading side.
    void pieSlicesAndLegend()
    {
        PieChart pie;
        pie.setLayoutDirection(Qt::RightToLeft);
        pie.resize(400, 240);
        const QColor red(0xd0, 0x36, 0x36), green(0x2e, 0x9d, 0x4f), grey(0x6b, 0x6b, 0x6b);
        pie.setSlices({{QStringLiteral("ارسال نشده : 3"), 3, red},
                       {QStringLiteral("رسیده : 1"), 1, green},
                       {QStringLiteral("پیدا نشد : 0"), 0, grey}});
        QVERIFY(pie.legendRect().left() > pie.pieRect().right());
        const QImage image = Render(pie);
        const QPoint c = pie.pieRect().center();
        const int r = pie.pieRect().width() / 4;
        QVERIFY(Near(image.pixelColor(c + QPoint(r, -r)), red, 10));   // upper right: the first slice
        QVERIFY(Near(image.pixelColor(c + QPoint(r, r)), red, 10));
        QVERIFY(Near(image.pixelColor(c + QPoint(-r, r)), red, 10));
        QVERIFY(Near(image.pixelColor(c + QPoint(-r, -r)), green, 10));   // the last quarter
        pie.setLayoutDirection(Qt::LeftToRight);
        QVERIFY(pie.legendRect().right() < pie.pieRect().left());
    }

    void pieOfNothing()
    {
        PieChart pie;
        pie.resize(300, 200);
        pie.setSlices({{QStringLiteral("a : 0"), 0, Qt::red}});
        const QImage image = Render(pie);
        QVERIFY(Near(image.pixelColor(pie.pieRect().center()), Qt::white, 10));
    }
};

QTEST_MAIN(TestCharts)
#include "tst_charts.moc"
