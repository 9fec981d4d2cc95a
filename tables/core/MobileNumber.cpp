#include "tables/core/MobileNumber.h"

#include <QChar>

namespace {

// Blanks include the invisible direction and joining marks that come along when a number is
// copied out of right-to-left text.
bool isBlank(char16_t u)
{
    if ((u >= 0x200B && u <= 0x200F) || (u >= 0x202A && u <= 0x202E) || (u >= 0x2060 && u <= 0x2069) || u == 0xFEFF)
        return true;
    return QChar::isSpace(char32_t(u));
}

bool isDashDotOrParenthesis(char16_t u)
{
    switch (u) {
    case u'-':
    case 0x2010:
    case 0x2011:
    case 0x2012:
    case 0x2013:
    case 0x2014:
    case 0x2015:
    case 0x2212:
    case 0xFE63:
    case 0xFF0D:
    case u'.':
    case 0x066B:
    case 0x06D4:
    case u'(':
    case u')':
    case 0xFF08:
    case 0xFF09: return true;
    default: return false;
    }
}

int digitValue(char16_t u)
{
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= 0x06F0 && u <= 0x06F9)   // Persian
        return u - 0x06F0;
    if (u >= 0x0660 && u <= 0x0669)   // Arabic-Indic
        return u - 0x0660;
    return -1;
}

bool startsWith(const char16_t* digits, int n, const char16_t* prefix)
{
    // The prefix ends at its terminating zero. Testing i against n first keeps the loop off buffer
    // slots that were not filled.
    for (int i = 0; prefix[i]; ++i) {
        if (i >= n || digits[i] != prefix[i])
            return false;
    }
    return true;
}

}   // namespace

MobileCleanKind cleanMobileNumber(QStringView value, char16_t (&out)[MobileLength])
{
    // The longest form that can still be a mobile number is 0098 and ten digits.
    constexpr int MaxDigits = 14;
    // Only the first n slots are ever set, so the code below looks at n before it reads a digit.
    char16_t digits[MaxDigits];
    int n = 0;
    bool plus = false;
    bool seen = false;
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        if (isBlank(u))
            continue;
        // A value of punctuation alone, such as "-", counts as seen, so it ends as NotMobile and
        // not as Empty.
        seen = true;
        const int d = digitValue(u);
        if (d >= 0) {
            // A fifteenth digit is refused here, before it could be written past the buffer.
            if (n == MaxDigits)
                return MobileCleanKind::NotMobile;
            // Digits of the three scripts are stored as ASCII, so the prefix tests and the result
            // need just one form. A plus is accepted once and before the first digit; "(+98"
            // passes because a parenthesis leaves n at 0.
            digits[n++] = char16_t(u'0' + d);
        } else if (u == u'+' && n == 0 && !plus) {
            plus = true;
        } else if (!isDashDotOrParenthesis(u)) {
            return MobileCleanKind::NotMobile;
        }
    }
    if (!seen)
        return MobileCleanKind::Empty;

    const char16_t* p = digits;
    // The code is cut by total length, not by prefix alone: the ten digits 9812345678 keep their
    // 98 and become 09812345678, while the twelve of 989123456789 lose it. After a plus, just the
    // twelve-digit form counts.
    if (plus) {
        if (n != 12 || !startsWith(p, n, u"98"))
            return MobileCleanKind::NotMobile;
        p += 2;
        n = 10;
    } else if (n == 14 && startsWith(p, n, u"0098")) {
        p += 4;
        n = 10;
    } else if (n == 12 && startsWith(p, n, u"98")) {
        p += 2;
        n = 10;
    }

    // Example: "+98 912-345 6789" gives 989123456789, then p points at 9123456789 and the leading
    // 0 is put back: 09123456789.
    if (n == 10 && p[0] == u'9') {
        out[0] = u'0';
        for (int i = 0; i < 10; ++i)
            out[i + 1] = p[i];
    } else if (n == 11 && p[0] == u'0' && p[1] == u'9') {
        for (int i = 0; i < 11; ++i)
            out[i] = p[i];
    } else {
        return MobileCleanKind::NotMobile;
    }
    // The comparison is with the raw input, so a right number in Persian digits or with a stray
    // blank is Changed.
    return value == QStringView(out, MobileLength) ? MobileCleanKind::AlreadyRight : MobileCleanKind::Changed;
}

MobileClean cleanMobileNumber(QStringView value)
{
    char16_t out[MobileLength];
    MobileClean result;
    result.Kind = cleanMobileNumber(value, out);
    if (result.Kind == MobileCleanKind::AlreadyRight || result.Kind == MobileCleanKind::Changed)
        result.Number = QString(reinterpret_cast<const QChar*>(out), MobileLength);
    else
        result.Number = value.toString();
    return result;
}

std::optional<qint64> mobileKey(QStringView value)
{
    char16_t out[MobileLength];
    const MobileCleanKind kind = cleanMobileNumber(value, out);
    if (kind != MobileCleanKind::AlreadyRight && kind != MobileCleanKind::Changed)
        return std::nullopt;
    // Starting at 1 skips the leading 0: 09123456789 gives 9123456789, which is too big for 32
    // bits.
    qint64 key = 0;
    for (int i = 1; i < MobileLength; ++i)
        key = key * 10 + (out[i] - u'0');
    return key;
}

// Expects a key made by mobileKey. Such a key starts with 9 and has ten digits, so no zero padding
// is needed.
QString mobileFromKey(qint64 key)
{
    return QStringLiteral("0") + QString::number(key);
}
