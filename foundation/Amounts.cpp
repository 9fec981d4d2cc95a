#include "foundation/Amounts.h"

#include <QLocale>

#include <cmath>

QString groupedNumber(double value)
{
    const double rounded = std::round(value * 100) / 100;
    const bool whole = rounded == std::floor(rounded);
    QLocale locale = QLocale::c();
    locale.setNumberOptions(QLocale::DefaultNumberOptions);   // C locale groups by "," with this
    QString text = locale.toString(rounded, 'f', whole ? 0 : 2);
    if (!whole && text.endsWith(QLatin1Char('0')))
        text.chop(1);
    return text;
}

QString amountText(double value)
{
    return groupedNumber(value) + AmountUnit;
}

bool parsePrice(const QString& text, double* price)
{
    QString ascii;
    ascii.reserve(text.size());
    for (const QChar c : text.trimmed()) {
        const char16_t u = c.unicode();
        if (u >= 0x06F0 && u <= 0x06F9)
            ascii.append(QChar(u'0' + (u - 0x06F0)));
        else if (u >= 0x0660 && u <= 0x0669)
            ascii.append(QChar(u'0' + (u - 0x0660)));
        else if (u == 0x066B)   // Arabic decimal separator
            ascii.append(QLatin1Char('.'));
        else if (u != u',' && u != 0x066C)   // thousands separators
            ascii.append(c);
    }
    bool ok = false;
    const double value = QLocale::c().toDouble(ascii, &ok);
    if (!ok || !std::isfinite(value) || value < 0)
        return false;
    *price = value;
    return true;
}

QString amountText(const QString& serviceText)
{
    double value = 0;
    if (parsePrice(serviceText, &value))
        return amountText(value);
    return serviceText + AmountUnit;
}
