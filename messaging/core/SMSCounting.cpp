#include "messaging/core/SMSCounting.h"
#include "messaging/core/SMSTexts.h"

bool IsUnicodeText(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() > 255)
            return true;
    }
    return false;
}

qint64 DivRoundUp(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    return (a % b) != 0 ? q + 1 : q;
}

SMSLength countSMS(const QString& text)
{
    SMSLength result;
    result.Chars = text.size();
    const qint64 partSize = IsUnicodeText(text) ? 70 : 160;
    qint64 parts = DivRoundUp(result.Chars, partSize);
    // For example, 320 Latin characters give 2 parts at first, then 320 + 14 = 334 needs 3.
    if (parts > 1)
        parts = DivRoundUp(result.Chars + 7 * parts, partSize);
    result.Parts = parts;
    return result;
}

QString smsCountCaption(const SMSLength& length)
{
    return SMSTexts::countCaptionChars() + QString::number(length.Chars) + SMSTexts::countCaptionParts()
           + QString::number(length.Parts) + SMSTexts::countCaptionEnd();
}

namespace {

// Must stay in step with countSMS(), or the hint and the caption would disagree.
qint64 partsOf(qint64 chars, qint64 partSize)
{
    qint64 parts = DivRoundUp(chars, partSize);
    if (parts > 1)
        parts = DivRoundUp(chars + 7 * parts, partSize);
    return parts;
}

}   // namespace

PartsHint partsHint(const QString& text)
{
    PartsHint hint;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.unicode() <= 255)
            continue;
        if (hint.FirstWide < 0)
            hint.FirstWide = i;
        ++hint.WideCount;
        // Skips the second half of a pair so it counts once in WideCount; the length still counts
        // both units.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
    }
    const qint64 partSize = hint.FirstWide >= 0 ? 70 : 160;
    const qint64 chars = text.size();
    // An empty text is treated as one part, so it shows 160 characters left, not 0.
    const qint64 parts = qMax<qint64>(1, partsOf(chars, partSize));
    // The count of parts never falls as the text grows, and one part and eight characters more
    // always start another part: search that span for the last length with as many parts.
    qint64 lo = chars, hi = chars + partSize + 8;
    // lo always fits in the current parts and hi never does. For 161 Latin characters lo ends at
    // 306 (306 + 14 = 320), leaving 145.
    while (hi - lo > 1) {
        const qint64 mid = lo + (hi - lo) / 2;
        if (partsOf(mid, partSize) <= parts)
            lo = mid;
        else
            hi = mid;
    }
    hint.CharsLeft = lo - chars;
    return hint;
}
