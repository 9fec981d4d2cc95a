#include "widgets/TextDirection.h"

#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTextOption>

namespace {

constexpr char16_t LRI = 0x2066;
constexpr char16_t FSI = 0x2068;
constexpr char16_t PDI = 0x2069;

void applyDirection(QPlainTextEdit* box, const QRegularExpression& ignored)
{
    QString text = box->document()->toRawText();
    if (!ignored.pattern().isEmpty())
        text.replace(ignored, QStringLiteral(" "));
    const Qt::LayoutDirection dir = textDirectionOf(text);
    QTextOption option = box->document()->defaultTextOption();
    const Qt::Alignment align = Qt::AlignAbsolute | (dir == Qt::LeftToRight ? Qt::AlignLeft : Qt::AlignRight);
    if (option.textDirection() == dir && option.alignment() == align)
        return;
    option.setTextDirection(dir);
    option.setAlignment(align);
    box->document()->setDefaultTextOption(option);
}

}   // namespace

Qt::LayoutDirection textDirectionOf(QStringView text, Qt::LayoutDirection neutral)
{
    int isolates = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        switch (QChar::direction(c)) {
        case QChar::DirLRI:
        case QChar::DirRLI:
        case QChar::DirFSI: ++isolates; break;
        case QChar::DirPDI:
            if (isolates > 0)
                --isolates;
            break;
        case QChar::DirL:
            if (isolates == 0)
                return Qt::LeftToRight;
            break;
        case QChar::DirR:
        case QChar::DirAL:
            if (isolates == 0)
                return Qt::RightToLeft;
            break;
        default: break;
        }
    }
    return neutral;
}

Qt::Alignment textAlignmentOf(QStringView text)
{
    return Qt::AlignAbsolute | (textDirectionOf(text) == Qt::LeftToRight ? Qt::AlignLeft : Qt::AlignRight);
}

QString isolatedText(const QString& text)
{
    return QChar(FSI) + text + QChar(PDI);
}

void followTextDirection(QPlainTextEdit* box, const QRegularExpression& ignored)
{
    applyDirection(box, ignored);
    QObject::connect(box, &QPlainTextEdit::textChanged, box, [box, ignored] { applyDirection(box, ignored); });
}

QString numbersInOrder(const QString& text)
{
    // Digits of the three scripts.
    static const QString digits = QStringLiteral("[0-9\\x{06F0}-\\x{06F9}\\x{0660}-\\x{0669}]+");
    static const QRegularExpression number(QStringLiteral("(") + digits + QStringLiteral("(?:[-/.]") + digits
                                           + QStringLiteral(")+)"));
    QString out = text;
    out.replace(number, QString(QChar(LRI)) + QStringLiteral("\\1") + QChar(PDI));
    return out;
}
