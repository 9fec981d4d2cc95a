#include "tools/operator/SmsCounting.h"

#include <QDate>

bool IsUnicodeSms(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() > 255)
            return true;
    return false;
}

int SmsParts(const QString& text)
{
    const int length = int(text.size());
    const int partSize = IsUnicodeSms(text) ? 70 : 160;
    auto divRoundUp = [](int a, int b) { return (a + b - 1) / b; };
    int n = divRoundUp(length, partSize);
    // Longer texts lose 7 characters a part: 306 Latin characters give 320 / 160 = 2 parts, 307
    // give 3.
    if (n > 1)
        n = divRoundUp(length + 7 * n, partSize);
    return n;
}

bool IsValidCodeMelli(const QString& code)
{
    if (code.size() != 10)
        return false;
    int digits[10];
    for (int i = 0; i < 10; ++i) {
        if (!code.at(i).isDigit())
            return false;
        digits[i] = code.at(i).digitValue();
    }
    bool allSame = true;
    for (int i = 1; i < 10; ++i)
        allSame = allSame && digits[i] == digits[0];
    // Repeated digits can pass the checksum: ten ones sum to 54, remainder 10, control digit 1.
    if (allSame)
        return false;
    // Weights run from 10 down to 2; 123456789 sums to 210, remainder 1, so the last digit must be
    // 1.
    int sum = 0;
    for (int i = 0; i < 9; ++i)
        sum += digits[i] * (10 - i);
    const int r = sum % 11;
    return r < 2 ? digits[9] == r : digits[9] == 11 - r;
}

QString PersianDateText(const QDate& date)
{
    // The usual Gregorian to Solar Hijri arithmetic (33-year cycles), for dates after 1600.
    static const int gdm[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const int gy = date.year() - 1600, gm = date.month(), gd = date.day();
    int jy = 979;
    const int gy2 = gm > 2 ? gy + 1 : gy;
    long days = 365L * gy + (gy2 + 3) / 4 - (gy2 + 99) / 100 + (gy2 + 399) / 400 - 80 + gd + gdm[gm - 1];
    jy += 33 * int(days / 12053);
    days %= 12053;
    jy += 4 * int(days / 1461);
    days %= 1461;
    if (days > 365) {
        jy += int((days - 1) / 365);
        days = (days - 1) % 365;
    }
    const int jm = days < 186 ? 1 + int(days / 31) : 7 + int((days - 186) / 30);
    const int jd = 1 + int(days < 186 ? days % 31 : (days - 186) % 30);
    return QStringLiteral("%1/%2/%3")
        .arg(jy, 4, 10, QLatin1Char('0'))
        .arg(jm, 2, 10, QLatin1Char('0'))
        .arg(jd, 2, 10, QLatin1Char('0'));
}
