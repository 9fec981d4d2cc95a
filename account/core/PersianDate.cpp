#include "account/core/PersianDate.h"

#include <QDateTime>
#include <cmath>

namespace {

std::function<double()>& nowHook()
{
    static std::function<double()> h;
    return h;
}

const QDate kSerialEpoch(1899, 12, 30);

// The leap rule repeats every 128 years, 31 of them leap.
constexpr int kCycleYears = 128;
constexpr qint64 kCycleDays = 128 * 365 + 31;

int leapYearsBefore(int year)   // leap years among 1 .. year-1
{
    int count = 0;
    int from = 1;
    if (year > 1300) {
        count = 315;
        from = 1301;
    }
    for (int y = from; y < year; ++y)
        count += PersianIsLeapYear(quint16(y)) ? 1 : 0;
    return count;
}

bool validDate(int y, int m, int d)
{
    if (y == 0 || m == 0 || d == 0)
        return false;
    if (m > 12 || d > 31)
        return false;
    // Months 1 to 6 have 31 days, 7 to 11 have 30, and month 12 has 30 in leap years alone.
    if (m >= 7 && d > 30)
        return false;
    if (m == 12 && d == 30 && !PersianIsLeapYear(quint16(y)))
        return false;
    return true;
}

bool isDigits(const QString& s)
{
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

}   // namespace

bool PersianIsLeapYear(quint16 year)
{
    // 31 of the 128 possible remainders pass, which gives 31 leap years per cycle. For 1399 the
    // remainder is 3, a leap year; for 1400 it is 34, not one.
    return ((31 * qint64(year) + 1178) % 128) <= 30;
}

PersianTimeStamp persianDateTimeToTimeStamp(const PersianSystemTime& st)
{
    if (!validDate(st.wYear, st.wMonth, st.wDay) || st.wHour > 23 || st.wMinute > 59 || st.wSecond > 59
        || st.wMilliseconds > 999)
        throw DateConvertError(QStringLiteral("Invalid date or time"));
    const int y = st.wYear, m = st.wMonth, d = st.wDay;
    // Counts every earlier month as 31 days, then takes back one day for each 30-day month already
    // passed. Month 8 day 1 gives 31 * 7 + 1 - 1 = 217, which is 186 + 30 + 1.
    qint64 dayNumber = leapYearsBefore(y) + 365LL * (y - 1) + 31LL * (m - 1) + d;
    if (m >= 8)
        dayNumber -= (m - 7);
    PersianTimeStamp ts;
    ts.Date = qint32(dayNumber);
    ts.Time = st.wHour * 3600000 + st.wMinute * 60000 + st.wSecond * 1000 + st.wMilliseconds;
    return ts;
}

double persianEncodeDateTime(const PersianSystemTime& st)
{
    const PersianTimeStamp ts = persianDateTimeToTimeStamp(st);
    const double whole = double(ts.Date - PersianSerialOffset);
    const double frac = double(ts.Time) / 86400000.0;
    // The fraction is a time of day counted away from zero, so day -1 at 06:00 is -1.25, not
    // -0.75. Decoding relies on this by truncating.
    return whole < 0 ? whole - frac : whole + frac;
}

bool PersianTryEncodeDate(quint16 year, quint16 month, quint16 day, double& date)
{
    if (!validDate(year, month, day))
        return false;
    PersianSystemTime st;
    st.wYear = year;
    st.wMonth = month;
    st.wDay = day;
    date = persianEncodeDateTime(st);
    return true;
}

PersianSystemTime persianDecodeDateTime(double date)
{
    const double whole = std::trunc(date);
    const qint64 dayNumber = qint64(std::llround(whole)) + PersianSerialOffset;
    if (dayNumber <= 0)
        throw DateConvertError(QStringLiteral("Invalid date"));
    qint64 ms = std::llround(std::fabs(date - whole) * 86400000.0);
    // Rounding may reach a full day, which would decode as hour 24.
    if (ms > 86399999)
        ms = 86399999;

    // Whole 128-year cycles first: the rule is periodic, so this equals walking year by year.
    qint64 d = dayNumber;
    qint64 year = 1;
    if (d > kCycleDays) {
        // d - 1 keeps the last day of a cycle inside that cycle instead of opening the next one.
        const qint64 cycles = (d - 1) / kCycleDays;
        d -= cycles * kCycleDays;
        year += cycles * kCycleYears;
    }
    while (d > 365) {
        d -= PersianIsLeapYear(quint16(year)) ? 366 : 365;
        ++year;
    }
    PersianSystemTime st;
    // Day 366 of a leap year passes the loop above and leaves 0 with the year already advanced, so
    // it is 30 of month 12 in the year before.
    if (d == 0) {
        st.wYear = quint16(year - 1);
        st.wMonth = 12;
        st.wDay = 30;
    } else if (d <= 186) {
        st.wYear = quint16(year);
        st.wMonth = quint16((d - 1) / 31 + 1);
        st.wDay = quint16((d - 1) % 31 + 1);
    } else {
        st.wYear = quint16(year);
        st.wMonth = quint16((d - 187) / 30 + 7);
        st.wDay = quint16((d - 187) % 30 + 1);
    }
    // 0 is Saturday: serial 0, 30 December 1899, has day number 466699, and 466704 divides by 7.
    st.wDayOfWeek = quint16((dayNumber + 5) % 7);
    st.wHour = quint16(ms / 3600000);
    st.wMinute = quint16(ms / 60000 % 60);
    st.wSecond = quint16(ms / 1000 % 60);
    st.wMilliseconds = quint16(ms % 1000);
    return st;
}

void PersianDecodeDate(double date, quint16& year, quint16& month, quint16& day)
{
    const PersianSystemTime st = persianDecodeDateTime(date);
    year = st.wYear;
    month = st.wMonth;
    day = st.wDay;
}

QString PersianDateToStr(double date)
{
    quint16 y, m, d;
    PersianDecodeDate(date, y, m, d);
    return QStringLiteral("%1/%2/%3")
        .arg(y, 4, 10, QLatin1Char('0'))
        .arg(m, 2, 10, QLatin1Char('0'))
        .arg(d, 2, 10, QLatin1Char('0'));
}

quint16 PersianCurrentYear()
{
    return persianDecodeDateTime(nowSerial()).wYear;
}

bool PersianTryStrToDate(const QString& s, double& date)
{
    const QChar sep = QLatin1Char(PersianDateSeparator);
    const int first = s.indexOf(sep);
    if (first <= 0 || first == s.size() - 1)
        return false;
    const QString part1 = s.left(first);
    const QString rest = s.mid(first + 1);
    const int second = rest.indexOf(sep);
    if (second == 0)
        return false;
    QString part2, part3;
    if (second > 0) {
        part2 = rest.left(second);
        part3 = rest.mid(second + 1);
    } else {
        part2 = rest;
    }
    // An empty third part also passes isDigits and selects the month and day form with the current
    // year.
    const bool hasThird = !part3.isEmpty();
    for (const QString* p : {&part1, static_cast<const QString*>(&part2), static_cast<const QString*>(&part3)}) {
        if (!isDigits(*p) || p->size() > 4)
            return false;
    }
    // "yyyy/MM/dd": three parts are year, month, day; two are month and day.
    int year, month, day;
    if (hasThird) {
        year = part1.toInt();
        month = part2.toInt();
        day = part3.toInt();
        // A year of one or two digits takes the current century: "75" read in 1399 becomes 1375.
        if (part1.size() < 3)
            year += (PersianCurrentYear() / 100) * 100;
    } else {
        year = PersianCurrentYear();
        month = part1.toInt();
        day = part2.toInt();
    }
    if (year < 0 || year > 0xFFFF || month > 0xFFFF || day > 0xFFFF)
        return false;
    return PersianTryEncodeDate(quint16(year), quint16(month), quint16(day), date);
}

double PersianStrToDate(const QString& s)
{
    double d = 0;
    if (!PersianTryStrToDate(s, d))
        throw DateConvertError(QStringLiteral("'%1' is not a valid date").arg(s));
    return d;
}

double dateToSerial(const QDate& d)
{
    return double(kSerialEpoch.daysTo(d));
}

double dateTimeToSerial(const QDateTime& dt)
{
    const double whole = dateToSerial(dt.date());
    const double frac = double(dt.time().msecsSinceStartOfDay()) / 86400000.0;
    return whole < 0 ? whole - frac : whole + frac;
}

QDate serialToDate(double serial)
{
    return kSerialEpoch.addDays(qint64(std::trunc(serial)));
}

double nowSerial()
{
    if (nowHook())
        return nowHook()();
    return dateTimeToSerial(QDateTime::currentDateTime());
}

void setPersianNowForTest(std::function<double()> now)
{
    nowHook() = std::move(now);
}
