#include "tables/core/TableTypes.h"

#include <QLocale>
#include <array>
#include <cmath>

namespace {
constexpr std::array<const char*, 6> KindNames = {"ftString",   "ftBoolean", "ftFloat",
                                                  "ftCurrency", "ftDate",    "ftAutoInc"};
}

QString columnKindName(ColumnKind kind)
{
    return QString::fromLatin1(KindNames[std::size_t(kind)]);
}

// Matching is exact, including case. Lets a caller test a name without the exception
// columnKindFromName throws.
bool isColumnKindName(const QString& name)
{
    for (const char* n : KindNames)
        if (name == QLatin1String(n))
            return true;
    return false;
}

ColumnKind columnKindFromName(const QString& name)
{
    for (std::size_t i = 0; i < KindNames.size(); ++i)
        if (name == QLatin1String(KindNames[i]))
            return ColumnKind(i);
    throw DatabaseError(QStringLiteral("Unknown column kind \"%1\"").arg(name));
}

DataFieldType fieldTypeOfKind(ColumnKind kind)
{
    switch (kind) {
    case ColumnKind::String:
    // Dates are kept as text, with a field size of their own.
    case ColumnKind::Date: return DataFieldType::String;
    case ColumnKind::Boolean: return DataFieldType::Boolean;
    case ColumnKind::Float: return DataFieldType::Float;
    case ColumnKind::Currency: return DataFieldType::Currency;
    case ColumnKind::AutoInc: return DataFieldType::AutoInc;
    }
    return DataFieldType::String;
}

int fieldSizeOfKind(ColumnKind kind)
{
    if (kind == ColumnKind::String)
        return StringFieldSize;
    if (kind == ColumnKind::Date)
        return DateFieldSize;
    return 0;
}

int fieldTypeCode(DataFieldType type)
{
    switch (type) {
    case DataFieldType::String: return 1;
    case DataFieldType::Boolean: return 5;
    case DataFieldType::Float: return 6;
    case DataFieldType::Currency: return 7;
    case DataFieldType::AutoInc: return 14;
    }
    return 1;
}

DataFieldType fieldTypeFromCode(int code)
{
    switch (code) {
    case 1: return DataFieldType::String;
    case 5: return DataFieldType::Boolean;
    case 6: return DataFieldType::Float;
    case 7: return DataFieldType::Currency;
    case 14: return DataFieldType::AutoInc;
    // The wide text code 24 of TableFile also ends here, so a reader must handle it before
    // calling.
    default: throw DatabaseError(QStringLiteral("Unsupported field type code %1").arg(code));
    }
}

void ProgressReporter::setMax(int max)
{
    FMax = max;
    // No real percentage is -1, so the next setPosition always reaches the sink.
    FPercent = -1;
    if (FSink)
        FSink->setMax(max);
}

void ProgressReporter::setPosition(int position)
{
    if (!FSink)
        return;
    // Widened because 30 million times 100 overflows an int.
    const int percent = FMax > 0 ? int(qint64(position) * 100 / FMax) : 0;
    if (percent == FPercent) {
        // Every 256th call without a new percentage still gives the sink a sign of life.
        if ((++FCalls & 255) == 0)
            FSink->keepAlive();
        return;
    }
    FPercent = percent;
    ++FRepaints;
    FSink->setPosition(position);
}

void ProgressReporter::reset()
{
    FPercent = -1;
    if (FSink) {
        ++FRepaints;
        FSink->setPosition(0);
    }
}

QString gridNumberText(double value, bool currency)
{
    if (currency)
        value = std::round(value);
    // Below 1e15 the text needs at most 15 digits, four commas and a sign, which fits the buffer.
    // NaN fails the test and goes to QLocale.
    if (std::abs(value) < 1e15 && value == std::floor(value)) {
        // Whole numbers (most of a list's numbers) without QLocale: a filter list formats a
        // million of them.
        char16_t buf[32];
        int at = 32;
        std::uint64_t n = std::uint64_t(std::abs(value));
        int digits = 0;
        do {
            // Digits are written from the end backwards, with a comma after each three: 1234567
            // becomes 1,234,567.
            if (digits > 0 && digits % 3 == 0)
                buf[--at] = u',';
            buf[--at] = char16_t(u'0' + n % 10);
            n /= 10;
            ++digits;
        } while (n > 0);
        if (value < 0)
            buf[--at] = u'-';
        return QString(reinterpret_cast<const QChar*>(buf + at), 32 - at);
    }
    QLocale locale = QLocale::c();
    // The C locale leaves out group separators by default; this brings them back.
    locale.setNumberOptions(QLocale::DefaultNumberOptions);
    QString text = locale.toString(value, 'f', 6);
    // 1234.5 comes as 1,234.500000 and ends as 1,234.5. The decimal point stops the loop before it
    // reaches zeros of the whole part.
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}
