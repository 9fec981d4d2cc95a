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
