#pragma once

#include "messaging/core/SMSQueue.h"

#include <QList>
#include <QString>

#include <functional>

class NumberBlockList;

// Turning the message step's input into rows of the send queue (modes 0, 1 and 2). Every
// builder checks its input in a fixed order and stops at the first failing check with the
// message to show and the control to focus, before the queue is touched.

// One column of a table's schema, in schema order.
struct FieldInfo
{
    QString name;    // FieldName, e.g. "C1"
    QString Title;   // FieldTitle, shown in the column lists
    QString Kind;    // "ftString", "ftBoolean", "ftFloat", "ftCurrency", "ftDate", "ftAutoInc"
};

// Read-only view of the active table that the builders read, rows in record order.
class QueueSourceTable
{
public:
    virtual ~QueueSourceTable() = default;
    virtual qsizetype rowCount() const = 0;
    // The field's value in its text form (empty for an empty field). Raises the data layer's
    // error when the field does not exist; the build then stops with the rows read so far.
    virtual QString fieldAsString(qsizetype row, const QString& fieldName) const = 0;
    // The tick column's value; an empty tick counts as not ticked.
    virtual bool ticked(qsizetype row) const = 0;
    virtual QList<FieldInfo> fields() const = 0;
};

// Kinds offered in the column lists and usable as template variables: text, number, formula.
bool isRecipientFieldKind(const QString& kind);
// The columns offered in the column lists, in schema order.
QList<FieldInfo> recipientFields(const QList<FieldInfo>& fields);

// The control a failed check moves the focus to.
enum class QueueFocus {
    None,
    ActiveText,   // the text box of the current mode
    cbNumber1,
    cbNumCol,
    cbNumColTick,
    edtFromNum,
    edtToNum,
    edtRandomNum,
    cbNumCol2,
    cbSMSCol,
};

struct QueueBuildResult
{
    enum class Outcome {
        Built,     // the queue holds the new rows: hand over with SendType
        Refused,   // a check failed: show Message, focus Focus; the queue is untouched
        Nothing,   // no table to read: nothing happens
    };
    Outcome Result = Outcome::Nothing;
    QString Message;
    QueueFocus Focus = QueueFocus::None;
    int SendType = 0;
    qint64 LeftOut = 0;   // numbers left out because the do-not-send list names them

    bool built() const { return Result == Outcome::Built; }
    static QueueBuildResult refused(const QString& message, QueueFocus focus);
    static QueueBuildResult builtWith(int sendType);
};

// A number read from a table qualifies when, trimmed, it is longer than 8 characters.
bool isQueueableNumber(const QString& trimmedNumber);

struct Mode0Input
{
    enum class Recipients { One, Table, Ticked };
    QString Text;                               // the text box SMSText1
    Recipients Recipient = Recipients::One;     // rbSendSMSOne / rbSendSMSFromTable / rbSendSMSFromTableTick
    QString Number;                             // cbNumber1 as typed
    QString NumberField;                        // field chosen in cbNumCol or cbNumColTick; empty: no choice
    const NumberBlockList* Blocked = nullptr;   // the do-not-send list; none: every number goes
};
QueueBuildResult buildQueueMode0(const Mode0Input& input, const QueueSourceTable* table, SMSQueue& queue);

// Uniform random integer in [0, upperInclusive]; injectable so tests can script the draws.
using RandomBelow = std::function<quint64(quint64 upperInclusive)>;
quint64 systemRandom(quint64 upperInclusive);

struct Mode1Input
{
    QString Text;                      // SMSText2
    QString fromNum;                   // edtFromNum
    QString toNum;                     // edtToNum
    bool Random = false;               // cbRandom
    QString RandomNum;                 // edtRandomNum
    bool NotSendNotValidNums = true;   // cbNotSendNotValidNums: "0" prefix when ticked, "+98" when not
    // The do-not-send list, asked about each number as it is drawn (a range is never listed
    // whole); a random sample then holds fewer numbers than asked for.
    const NumberBlockList* Blocked = nullptr;
};
// The most numbers one range (or one random sample) may queue.
inline constexpr qint64 MaxRangeCount = 1000000;
QueueBuildResult buildQueueMode1(const Mode1Input& input, SMSQueue& queue, const RandomBelow& random = {});

// Draws count distinct offsets from [0, upperInclusive], each draw uniform among the offsets not
// yet drawn, in draw order; needs memory for count offsets only, not for the whole range.
QList<quint64> sampleWithoutRepeats(quint64 upperInclusive, qsizetype count, const RandomBelow& random);

struct Mode2Input
{
    QString NumberField;           // field chosen in cbNumCol2; empty: no choice
    bool TextFromColumn = false;   // rbSMSTable (else rbStaticSMS: the template)
    QString TextField;             // field chosen in cbSMSCol; empty: no choice
    QString Template;              // SMSText3
    bool TickedOnly = false;       // cbTickSend
    const NumberBlockList* Blocked = nullptr;
};
QueueBuildResult buildQueueMode2(const Mode2Input& input, const QueueSourceTable* table, SMSQueue& queue);

// A template whose variables are field names written bare. Each eligible column, in schema order,
// replaces every occurrence of its name in the text the previous columns produced, left to right
// and without rescanning what it inserted.
class TemplateText final
{
public:
    TemplateText(const QString& templateText, const QList<FieldInfo>& fields);
    // value(fieldName) gives the row's value of that field as a string.
    QString expand(const std::function<QString(const QString&)>& value) const;

private:
    QString FTemplate;
    QStringList FNames;
};

// Inserting a variable at the caret (moColList): returns the new text; the caret goes to its end.
QString insertFieldName(const QString& text, qsizetype caret, const QString& fieldName);
