#include "account/core/PersianDate.h"

#include <QTest>

class TestPersianDate final : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        setPersianNowForTest([] { return dateToSerial(QDate(2026, 12, 15)); });
    }   // 1405/09/24
    void cleanup() { setPersianNowForTest({}); }

    // In the second form 1391 gives 1429 * 31 = 44299, remainder 11 modulo 128, so it is leap;
    // 1390 gives remainder 108 and is common. The loop variable is int because a quint16 could
    // never reach 65536 and end the last loop.
    void leapYears()
    {
        QList<int> leaps;
        for (int y = 1370; y <= 1416; ++y)
            if (PersianIsLeapYear(quint16(y)))
                leaps << y;
        // 1370 to 1375 and 1399 to 1404 are five-year gaps, which a plain every-fourth-year rule
        // would miss.
        QCOMPARE(leaps, (QList<int>{1370, 1375, 1379, 1383, 1387, 1391, 1395, 1399, 1404, 1408, 1412, 1416}));
        int count = 0;
        for (int y = 1; y <= 1300; ++y)
            count += PersianIsLeapYear(quint16(y));
        QCOMPARE(count, 315);
        // The second form of the rule agrees everywhere.
        for (int y = 1; y < 65536; ++y)
            QCOMPARE(PersianIsLeapYear(quint16(y)), ((y + 38) * 31) % 128 < 31);
    }

    void knownDays_data()
    {
        QTest::addColumn<QString>("persian");
        QTest::addColumn<QDate>("gregorian");
        QTest::addRow("serial-0") << "1278/10/09" << QDate(1899, 12, 30);
        QTest::addRow("1391-new-year") << "1391/01/01" << QDate(2012, 3, 20);
        QTest::addRow("1360-new-year") << "1360/01/01" << QDate(1981, 3, 21);
        QTest::addRow("leap-day-1391") << "1391/12/30" << QDate(2013, 3, 20);
        QTest::addRow("1403-last-day") << "1403/12/29" << QDate(2025, 3, 19);
        QTest::addRow("1404-new-year") << "1404/01/01" << QDate(2025, 3, 20);
    }
    void knownDays()
    {
        QFETCH(QString, persian);
        QFETCH(QDate, gregorian);
        const double serial = PersianStrToDate(persian);
        QCOMPARE(serialToDate(serial), gregorian);
        QCOMPARE(PersianDateToStr(dateToSerial(gregorian)), persian);
        QCOMPARE(PersianDateToStr(dateToSerial(gregorian) + 0.75), persian);   // time of day ignored
    }

    void strToDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");   // empty: rejected
        QTest::addRow("seventh-month-31") << "1390/07/31"
                                          << "";
        QTest::addRow("sixth-month-31") << "1390/06/31"
                                        << "1390/06/31";
        QTest::addRow("leap-esfand-30") << "1391/12/30"
                                        << "1391/12/30";
        QTest::addRow("common-esfand-30") << "1390/12/30"
                                          << "";
        QTest::addRow("no-leading-zeros") << "1390/5/1"
                                          << "1390/05/01";
        QTest::addRow("two-parts-current-year") << "05/01"
                                                << "1405/05/01";
        QTest::addRow("two-digit-year") << "90/05/01"
                                        << "1490/05/01";
        QTest::addRow("year-too-long") << "13900/01/01"
                                       << "";
        QTest::addRow("day-too-long") << "1390/01/00001"
                                      << "";
        QTest::addRow("three-digit-month") << "1390/001/01"
                                           << "1390/01/01";
        QTest::addRow("month-zero") << "1390/00/01"
                                    << "";
        QTest::addRow("month-13") << "1390/13/01"
                                  << "";
        QTest::addRow("dashes") << "1390-05-01"
                                << "";
        QTest::addRow("leading-separator") << "/05/01"
                                           << "";
        QTest::addRow("trailing-separator") << "1390/"
                                            << "";
        QTest::addRow("empty-middle") << "1390//01"
                                      << "";
        QTest::addRow("leading-blank") << " 1390/05/01"
                                       << "";
        QTest::addRow("trailing-separator-two-parts") << "1390/05/"
                                                      << "";
        QTest::addRow("persian-digits") << QString::fromUtf8("۱۳۹۰/۰۵/۰۱") << "";
        QTest::addRow("sign") << "+1390/05/01"
                              << "";
        QTest::addRow("empty") << ""
                               << "";
        QTest::addRow("year-zero") << "0000/01/01"
                                   << "";
    }
    void strToDate()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        double serial = -12345;
        const bool ok = PersianTryStrToDate(text, serial);
        QCOMPARE(ok, !expected.isEmpty());
        if (ok)
            QCOMPARE(PersianDateToStr(serial), expected);
        else
            QVERIFY_THROWS_EXCEPTION(DateConvertError, PersianStrToDate(text));
    }

    void encodeDecodeIdentity()
    {
        // Every day from 1/1/1 to 1500/12/29 encodes to the next serial and decodes back.
        double previous = 0;
        bool first = true;
        for (int y = 1; y <= 1500; ++y) {
            for (int m = 1; m <= 12; ++m) {
                const int days = m <= 6 ? 31 : (m <= 11 ? 30 : (PersianIsLeapYear(quint16(y)) ? 30 : 29));
                for (int d = 1; d <= days; ++d) {
                    double serial = 0;
                    if (!PersianTryEncodeDate(quint16(y), quint16(m), quint16(d), serial))
                        QFAIL(qPrintable(QStringLiteral("rejected %1/%2/%3").arg(y).arg(m).arg(d)));
                    if (!first && serial != previous + 1)
                        QFAIL(qPrintable(QStringLiteral("gap before %1/%2/%3").arg(y).arg(m).arg(d)));
                    quint16 yy, mm, dd;
                    PersianDecodeDate(serial, yy, mm, dd);
                    if (yy != y || mm != m || dd != d)
                        QFAIL(qPrintable(QStringLiteral("%1/%2/%3 decoded as %4/%5/%6")
                                             .arg(y)
                                             .arg(m)
                                             .arg(d)
                                             .arg(yy)
                                             .arg(mm)
                                             .arg(dd)));
                    previous = serial;
                    first = false;
                }
            }
        }
        QCOMPARE(PersianDateToStr(previous), QStringLiteral("1500/12/29"));
    }

    void timeOfDayAndWeekday()
    {
        // 1391/01/01 was a Tuesday: day of week counts from Saturday = 0 under (day + 5) mod 7.
        const PersianSystemTime st = persianDecodeDateTime(40988.5);
        QCOMPARE(st.wHour, quint16(12));
        QCOMPARE(st.wMinute, quint16(0));
        // Adding PersianSerialOffset turns a serial into a day number that is 1 on 0001/01/01.
        QCOMPARE(st.wDayOfWeek, quint16((40988 + PersianSerialOffset + 5) % 7));
        PersianSystemTime bad;
        bad.wYear = 1390;
        bad.wMonth = 1;
        bad.wDay = 1;
        bad.wHour = 24;
        QVERIFY_THROWS_EXCEPTION(DateConvertError, persianEncodeDateTime(bad));
    }

    // Serial -PersianSerialOffset is day number 0, the day before the calendar starts, and must be
    // refused; one more is the first valid day.
    void beforeYearOne()
    {
        QVERIFY_THROWS_EXCEPTION(DateConvertError, PersianDateToStr(-double(PersianSerialOffset)));
        QCOMPARE(PersianDateToStr(-double(PersianSerialOffset) + 1), QStringLiteral("0001/01/01"));
    }

    void currentYear() { QCOMPARE(int(PersianCurrentYear()), 1405); }
};

QTEST_GUILESS_MAIN(TestPersianDate)
#include "tst_persiandate.moc"
