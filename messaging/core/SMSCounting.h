#pragma once

#include <QString>

// Characters and SMS parts of a message text, as shown under every text box of the message step.

// True when any UTF-16 code unit of the text is above 255 (the text then travels as UCS-2).
bool IsUnicodeText(const QString& text);

// a ÷ b rounded up, for non-negative a and positive b (0 gives 0).
qint64 DivRoundUp(qint64 a, qint64 b);

struct SMSLength
{
    qint64 Chars = 0;   // UTF-16 code units, a line break counting 2
    qint64 Parts = 0;
};

// The parts rule: 160 characters a part (70 for Unicode texts); a text of several parts loses
// 7 characters a part to the concatenation header, counted once with the first estimate.
SMSLength countSMS(const QString& text);

// The count label's run-time text.
QString smsCountCaption(const SMSLength& length);

// The hint beside a count label: how many more characters the text can take before another part
// begins (with the part size it has now), and which characters put it under the 70-character rule.
struct PartsHint
{
    qint64 CharsLeft = 0;
    qsizetype FirstWide = -1;   // index of the first character above 255; -1 when there is none
    qint64 WideCount = 0;       // characters above 255 (a surrogate pair counts once)
};
PartsHint partsHint(const QString& text);
