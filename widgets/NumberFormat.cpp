#include "widgets/NumberFormat.h"

#include <QtMath>
#include <cmath>

QString formatPrintf(const QString& format, double value)
{
    QString out;
    out.reserve(format.size() + 16);
    const qsizetype n = format.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = format.at(i);
        if (c != u'%') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < n && format.at(i + 1) == u'%') {
            out += u'%';
            i += 2;
            continue;
        }
        qsizetype j = i + 1;
        QByteArray spec("%");
        while (j < n && QStringView(u"-+ 0#").contains(format.at(j)))
            spec += char(format.at(j++).unicode());
        int width = 0;
        while (j < n && format.at(j).isDigit() && format.at(j).unicode() < 128)
            width = qMin(width * 10 + (format.at(j++).unicode() - '0'), 64);
        int precision = -1;
        if (j < n && format.at(j) == u'.') {
            ++j;
            precision = 0;
            while (j < n && format.at(j).isDigit() && format.at(j).unicode() < 128)
                precision = qMin(precision * 10 + (format.at(j++).unicode() - '0'), 30);
        }
        if (j >= n) {
            out += format.mid(i);
            break;
        }
        const char conv = format.at(j).unicode() < 128 ? char(format.at(j).unicode()) : 0;
        if (width > 0)
            spec += QByteArray::number(width);
        if (precision >= 0)
            spec += '.' + QByteArray::number(precision);
        switch (conv) {
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
            spec += conv;
            out += QString::asprintf(spec.constData(), value);
            break;
        case 'd':
        case 'i':
        case 'u': {
            spec += "lld";
            const double r = std::isfinite(value) ? std::round(value) : 0.0;
            out += QString::asprintf(spec.constData(), qint64(qBound(-9.0e18, r, 9.0e18)));
            break;
        }
        default:
            // Not a conversion we know: keep the text as it is.
            out += format.mid(i, j - i + 1);
            break;
        }
        i = j + 1;
    }
    return out;
}

QString formatPicture(const QString& picture, double value)
{
    auto isPictureChar = [](QChar c) { return c == u'0' || c == u'#' || c == u'.' || c == u','; };
    qsizetype first = 0;
    while (first < picture.size() && !isPictureChar(picture.at(first)))
        ++first;
    if (first == picture.size())
        return picture;
    qsizetype last = first;
    while (last < picture.size() && isPictureChar(picture.at(last)))
        ++last;
    const QString prefix = picture.left(first);
    const QString suffix = picture.mid(last);
    const QString body = picture.mid(first, last - first);

    const qsizetype dot = body.indexOf(u'.');
    const QString intPart = dot < 0 ? body : body.left(dot);
    const QString fracPart = dot < 0 ? QString() : body.mid(dot + 1);
    // "#,##0.0#" gives minInt 1, minFrac 1 and maxFrac 2.
    const int minInt = int(intPart.count(u'0'));
    const bool grouping = intPart.contains(u',');
    const int minFrac = int(fracPart.count(u'0'));
    const int maxFrac = minFrac + int(fracPart.count(u'#'));

    if (!std::isfinite(value))
        return prefix + QString::number(value) + suffix;

    const bool negative = value < 0;
    QString digits = QString::number(std::fabs(value), 'f', maxFrac);
    QString intDigits = digits.section(u'.', 0, 0);
    QString fracDigits = maxFrac > 0 ? digits.section(u'.', 1, 1) : QString();
    // Rounding to maxFrac is already done; only optional zeros go. With "0.0#", 1.5 arrives as
    // "1.50" and leaves as "1.5".
    while (fracDigits.size() > minFrac && fracDigits.endsWith(u'0'))
        fracDigits.chop(1);
    if (intDigits == u"0" && minInt == 0)
        intDigits.clear();
    while (intDigits.size() < minInt)
        intDigits.prepend(u'0');
    // Works from the right so that an insertion does not shift the places still to come: 1234567
    // gets commas at 4, then at 1.
    if (grouping)
        for (qsizetype k = intDigits.size() - 3; k > 0; k -= 3)
            intDigits.insert(k, u',');

    QString number = intDigits;
    if (!fracDigits.isEmpty())
        number += u'.' + fracDigits;
    // Zero in "#.##" loses both its parts above and would otherwise show nothing.
    if (number.isEmpty())
        number = QStringLiteral("0");
    bool allZero = true;
    for (QChar ch : number)
        if (ch >= u'1' && ch <= u'9')
            allZero = false;
    // -0.004 in "0.00" has rounded to "0.00" and gets no minus sign.
    if (negative && !allZero)
        number.prepend(u'-');
    return prefix + number + suffix;
}
