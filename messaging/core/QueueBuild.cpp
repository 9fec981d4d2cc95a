#include "messaging/core/QueueBuild.h"
#include "messaging/core/DoNotSendList.h"
#include "messaging/core/SMSTexts.h"

#include <QRandomGenerator>

#include <limits>
#include <unordered_map>
#include <vector>

bool isRecipientFieldKind(const QString& kind)
{
    return kind == QLatin1String("ftString") || kind == QLatin1String("ftFloat") || kind == QLatin1String("ftAutoInc");
}

QList<FieldInfo> recipientFields(const QList<FieldInfo>& fields)
{
    QList<FieldInfo> result;
    for (const FieldInfo& field : fields) {
        // SelCol is left out by name, whatever its kind, so it cannot be picked as a recipient
        // column.
        if (isRecipientFieldKind(field.Kind) && field.name != QLatin1String("SelCol"))
            result.append(field);
    }
    return result;
}

QueueBuildResult QueueBuildResult::refused(const QString& message, QueueFocus focus)
{
    QueueBuildResult r;
    r.Result = Outcome::Refused;
    r.Message = message;
    r.Focus = focus;
    return r;
}

QueueBuildResult QueueBuildResult::builtWith(int sendType)
{
    // LeftOut starts at 0 here and the builders raise it while they walk the candidates, so the
    // result has to be created before the loop.
    QueueBuildResult r;
    r.Result = Outcome::Built;
    r.SendType = sendType;
    return r;
}

bool isQueueableNumber(const QString& trimmedNumber)
{
    // Characters are counted, not digits: an 8-character value fails and a 9-character one passes.
    // The caller trims first, or padding would count towards the length.
    return trimmedNumber.size() > 8;
}

// ---------------------------------------------------------------------------------------------
// Mode 0

QueueBuildResult buildQueueMode0(const Mode0Input& input, const QueueSourceTable* table, SMSQueue& queue)
{
    using R = Mode0Input::Recipients;
    if (input.Text.isEmpty())
        return QueueBuildResult::refused(SMSTexts::msgEnterText(), QueueFocus::ActiveText);

    if (input.Recipient == R::One) {
        if (input.Number.trimmed().isEmpty())
            return QueueBuildResult::refused(SMSTexts::msgEnterNumber(), QueueFocus::cbNumber1);
        queue.clear();
        QueueBuildResult built = QueueBuildResult::builtWith(1);
        if (input.Blocked && input.Blocked->blocks(input.Number))
            built.LeftOut = 1;
        else
            queue.append(input.Number, input.Text);
        return built;
    }

    if (input.NumberField.isEmpty()) {
        return QueueBuildResult::refused(SMSTexts::msgChooseNumberColumn(),
                                         input.Recipient == R::Table ? QueueFocus::cbNumCol : QueueFocus::cbNumColTick);
    }
    if (!table)
        return {};

    queue.clear();
    QueueBuildResult built = QueueBuildResult::builtWith(1);
    const bool tickedOnly = input.Recipient == R::Ticked;
    const qsizetype rows = table->rowCount();
    for (qsizetype row = 0; row < rows; ++row) {
        if (tickedOnly && !table->ticked(row))
            continue;
        const QString number = table->fieldAsString(row, input.NumberField).trimmed();
        if (!isQueueableNumber(number))
            continue;
        if (input.Blocked && input.Blocked->blocks(number))
            ++built.LeftOut;
        else
            queue.append(number, input.Text);
    }
    return built;
}

// ---------------------------------------------------------------------------------------------
// Mode 1

quint64 systemRandom(quint64 upperInclusive)
{
    QRandomGenerator* gen = QRandomGenerator::global();
    // The full range needs its own path: adding 1 below would wrap to 0 and the remainder would
    // divide by zero.
    if (upperInclusive == std::numeric_limits<quint64>::max())
        return gen->generate64();
    const quint64 range = upperInclusive + 1;
    // Values below 2^64 mod range would make the low results more likely.
    const quint64 threshold = (0 - range) % range;
    // Rejecting x below the threshold leaves a whole multiple of range. For upperInclusive 9,
    // range is 10 and 2^64 mod 10 is 6, so 0 to 5 are drawn again and each last digit is equally
    // likely.
    for (;;) {
        const quint64 x = gen->generate64();
        if (x >= threshold)
            return x % range;
    }
}

QList<quint64> sampleWithoutRepeats(quint64 upperInclusive, qsizetype count, const RandomBelow& random)
{
    QList<quint64> result;
    if (count <= 0)
        return result;
    // Without this precondition the offsets would run out and upperInclusive - i would wrap below
    // zero. It is written as count - 1 because upperInclusive + 1 can itself overflow.
    Q_ASSERT(quint64(count) - 1 <= upperInclusive);
    // An empty random falls back to systemRandom. The conditional makes a temporary function
    // object, which this reference keeps alive until the end of the call.
    const RandomBelow& draw = random ? random : RandomBelow(systemRandom);
    result.reserve(count);

    // A Fisher-Yates shuffle stopped after count steps: step i draws uniformly among the offsets
    // not drawn yet (positions i..upper of the virtual array). The array is kept in a dense vector
    // when the range is small next to the sample, else only its displaced entries in a hash.
    if (upperInclusive < quint64(count) * 2) {
        // The branch condition limits this vector to two slots per requested number.
        std::vector<quint64> shuffled(size_t(upperInclusive) + 1);
        for (size_t i = 0; i < shuffled.size(); ++i)
            shuffled[i] = i;
        for (qsizetype i = 0; i < count; ++i) {
            const quint64 j = quint64(i) + draw(upperInclusive - quint64(i));
            std::swap(shuffled[size_t(i)], shuffled[size_t(j)]);
            result.append(shuffled[size_t(i)]);
        }
        return result;
    }

    std::unordered_map<quint64, quint64> displaced;
    displaced.reserve(size_t(count));
    for (qsizetype i = 0; i < count; ++i) {
        const quint64 pos = quint64(i);
        const quint64 j = pos + draw(upperInclusive - pos);
        // A position without an entry still holds its own index, so only moved values take up
        // memory.
        auto at = [&](quint64 k) {
            const auto it = displaced.find(k);
            return it == displaced.end() ? k : it->second;
        };
        // Read before position j is overwritten. With upperInclusive 9 and draws 4 then 3, step 0
        // picks 4 and stores 0 at position 4; step 1 lands on position 4 again and picks that 0,
        // so nothing repeats.
        const quint64 picked = at(j);
        if (j != pos)
            displaced[j] = at(pos);
        // Later steps look only at positions above pos, so its entry is dead and the map never
        // outgrows count.
        displaced.erase(pos);
        result.append(picked);
    }
    return result;
}

QueueBuildResult buildQueueMode1(const Mode1Input& input, SMSQueue& queue, const RandomBelow& random)
{
    if (input.Text.isEmpty())
        return QueueBuildResult::refused(SMSTexts::msgEnterText(), QueueFocus::ActiveText);

    bool ok = false;
    const qint64 from = input.fromNum.trimmed().toLongLong(&ok, 10);
    if (!ok)
        return QueueBuildResult::refused(SMSTexts::msgEnterRangeStart(), QueueFocus::edtFromNum);
    const qint64 to = input.toNum.trimmed().toLongLong(&ok, 10);
    if (!ok)
        return QueueBuildResult::refused(SMSTexts::msgEnterRangeEnd(), QueueFocus::edtToNum);
    if (from > to)
        return QueueBuildResult::refused(SMSTexts::msgRangeReversed(), QueueFocus::edtFromNum);

    // To − From, exact in unsigned arithmetic even across the whole 64-bit range.
    const quint64 span = quint64(to) - quint64(from);
    qint64 count = 0;
    if (input.Random) {
        const int n = input.RandomNum.trimmed().toInt(&ok, 10);
        if (!ok)
            return QueueBuildResult::refused(SMSTexts::msgEnterRandomCount(), QueueFocus::edtRandomNum);
        if (n > 0 && quint64(n) - 1 > span) {
            return QueueBuildResult::refused(SMSTexts::msgRandomCountPrefix() + input.RandomNum
                                                 + SMSTexts::msgRandomCountSuffix(),
                                             QueueFocus::edtRandomNum);
        }
        if (n > MaxRangeCount) {
            return QueueBuildResult::refused(SMSTexts::msgRandomCountTooLarge(MaxRangeCount), QueueFocus::edtRandomNum);
        }
        count = qMax(n, 0);
    } else {
        if (span >= quint64(MaxRangeCount))
            return QueueBuildResult::refused(SMSTexts::msgRangeTooLarge(MaxRangeCount), QueueFocus::edtToNum);
        count = qint64(span) + 1;
    }

    const QString prefix = input.NotSendNotValidNums ? QStringLiteral("0") : QStringLiteral("+98");
    auto candidate = [&](quint64 offset) {
        // Offsets are added in unsigned arithmetic and read back as two's complement.
        const qint64 k = qint64(quint64(from) + offset);
        if (k < 0)
            return prefix + QString::number(k);
        // One allocation per number: ranges run to a million rows.
        char16_t digits[20];
        qsizetype n = 0;
        for (quint64 v = quint64(k); v != 0 || n == 0; v /= 10)
            digits[n++] = char16_t(u'0' + v % 10);
        QString s(prefix.size() + n, Qt::Uninitialized);
        QChar* out = s.data();
        for (const QChar c : prefix)
            *out++ = c;
        while (n > 0)
            *out++ = QChar(digits[--n]);
        return s;
    };

    queue.clear();
    QueueBuildResult built = QueueBuildResult::builtWith(1);
    auto take = [&](quint64 offset) {
        QString number = candidate(offset);
        if (input.Blocked && input.Blocked->blocks(number))
            ++built.LeftOut;
        else
            queue.append(number, input.Text);
    };
    if (input.Random) {
        for (const quint64 offset : sampleWithoutRepeats(span, count, random))
            take(offset);
    } else {
        for (quint64 offset = 0; offset <= span; ++offset)
            take(offset);
    }
    return built;
}

// ---------------------------------------------------------------------------------------------
// Mode 2 and templates

TemplateText::TemplateText(const QString& templateText, const QList<FieldInfo>& fields) : FTemplate(templateText)
{
    for (const FieldInfo& field : fields) {
        // An empty name would match between every two characters.
        if (isRecipientFieldKind(field.Kind) && !field.name.isEmpty())
            FNames.append(field.name);
    }
}

QString TemplateText::expand(const std::function<QString(const QString&)>& value) const
{
    // Works on a copy, so one TemplateText serves all rows of a build.
    QString text = FTemplate;
    for (const QString& name : FNames) {
        // Reading a value is the costly part; a name that is absent changes nothing.
        if (text.contains(name, Qt::CaseSensitive))
            text.replace(name, value(name), Qt::CaseSensitive);
    }
    return text;
}

QueueBuildResult buildQueueMode2(const Mode2Input& input, const QueueSourceTable* table, SMSQueue& queue)
{
    if (!table)
        return {};
    if (input.NumberField.isEmpty())
        return QueueBuildResult::refused(SMSTexts::msgChooseRecipientColumn(), QueueFocus::cbNumCol2);
    if (input.TextFromColumn) {
        if (input.TextField.isEmpty())
            return QueueBuildResult::refused(SMSTexts::msgChooseTextColumn(), QueueFocus::cbSMSCol);
    } else if (input.Template.isEmpty()) {
        return QueueBuildResult::refused(SMSTexts::msgEnterText(), QueueFocus::ActiveText);
    }

    queue.clear();
    QueueBuildResult built = QueueBuildResult::builtWith(2);
    const TemplateText templ(input.Template, input.TextFromColumn ? QList<FieldInfo>{} : table->fields());
    const qsizetype rows = table->rowCount();
    for (qsizetype row = 0; row < rows; ++row) {
        if (input.TickedOnly && !table->ticked(row))
            continue;
        const QString number = table->fieldAsString(row, input.NumberField).trimmed();
        if (!isQueueableNumber(number))
            continue;
        const QString text = input.TextFromColumn
                                 ? table->fieldAsString(row, input.TextField)
                                 : templ.expand([&](const QString& name) { return table->fieldAsString(row, name); });
        if (text.isEmpty())
            continue;
        if (input.Blocked && input.Blocked->blocks(number))
            ++built.LeftOut;
        else
            queue.append(number, text);
    }
    return built;
}

QString insertFieldName(const QString& text, qsizetype caret, const QString& fieldName)
{
    // A caret outside the text is moved to the nearer end: caret 99 in a 3-character text inserts
    // at 3.
    caret = qBound<qsizetype>(0, caret, text.size());
    return text.left(caret) + fieldName + text.mid(caret);
}
