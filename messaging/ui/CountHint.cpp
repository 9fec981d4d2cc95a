#include "messaging/ui/CountHint.h"

#include "messaging/core/SMSCounting.h"

#include <QPlainTextEdit>
#include <QTextCursor>

namespace {

// A character as the hint names it: itself, or its code where it would not be seen.
QString shownChar(const QString& text, qsizetype at)
{
    const QChar c = text.at(at);
    char32_t code = c.unicode();
    if (c.isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate())
        code = QChar::surrogateToUcs4(c, text.at(at + 1));
    const QChar::Category category = QChar::category(code);
    // A character that cannot be seen is given by its code: the zero-width non-joiner, a format
    // character, reads U+200C.
    if (QChar::isSpace(code) || category == QChar::Other_Format || category == QChar::Other_Control
        || category == QChar::Mark_NonSpacing)
        return QStringLiteral("U+%1").arg(uint(code), 4, 16, QLatin1Char('0')).toUpper();
    return QString::fromUcs4(&code, 1).toHtmlEscaped();
}

}   // namespace

CountHint::CountHint(QPlainTextEdit* box, QWidget* parent) : QLabel(parent), FBox(box)
{
    setObjectName(box->objectName() + QStringLiteral("Hint"));
    setTextFormat(Qt::RichText);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    QFont f = font();
    f.setPointSizeF(f.pointSizeF() * 0.9);
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, QColor(0x55, 0x55, 0x55));
    setPalette(p);
    connect(box, &QPlainTextEdit::textChanged, this, &CountHint::refresh);
    connect(this, &QLabel::linkActivated, this, &CountHint::highlightFirstWide);
    refresh();
}

void CountHint::refresh()
{
    const QString plain = FBox->toPlainText();
    if (plain.isEmpty()) {
        clear();
        return;
    }
    // Counted as the count label counts: a line break is CR LF.
    QString counted = plain;
    counted.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    const PartsHint hint = partsHint(counted);
    QString html = QString::number(hint.CharsLeft) + QStringLiteral(" کاراکتر دیگر تا پیامک بعدی");
    if (hint.FirstWide >= 0) {
        // The index in hint belongs to the CR LF copy and is one too high for each line break
        // before it. For "ab", a break and "س" it is 4 there but 3 in the box's text, which
        // shownChar reads.
        const qsizetype first = partsHint(plain).FirstWide;
        html += QStringLiteral(" ، قاعده 70 کاراکتری به خاطر «") + shownChar(plain, first) + QStringLiteral("»");
        // The first one is already named, so 3 wide characters read as that one and 2 more.
        if (hint.WideCount > 1)
            html += QStringLiteral(" و ") + QString::number(hint.WideCount - 1) + QStringLiteral(" کاراکتر دیگر");
        html += QStringLiteral(" <a href=\"#first\">نمایش</a>");
    }
    setText(html);
}

void CountHint::highlightFirstWide()
{
    const qsizetype first = partsHint(FBox->toPlainText()).FirstWide;
    if (first < 0)
        return;
    const QString plain = FBox->toPlainText();
    // A character outside the basic plane is a surrogate pair and takes two cursor positions;
    // selecting one would split it.
    const int length = plain.at(first).isHighSurrogate() && first + 1 < plain.size() ? 2 : 1;
    QTextCursor cursor = FBox->textCursor();
    cursor.setPosition(int(first));
    cursor.setPosition(int(first) + length, QTextCursor::KeepAnchor);
    FBox->setTextCursor(cursor);
    FBox->setFocus(Qt::OtherFocusReason);
}
