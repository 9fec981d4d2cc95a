#include "messaging/ui/SMSTextBox.h"

#include "widgets/PlainText.h"

#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextOption>

QPlainTextEdit* smsTextBox(QWidget* parent, const char* name)
{
    auto* box = new QPlainTextEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setMinimumHeight(90);
    // A message holds no tab characters: Tab and Shift+Tab move on to the next control.
    box->setTabChangesFocus(true);
    QTextOption option = box->document()->defaultTextOption();
    option.setTextDirection(Qt::RightToLeft);
    option.setAlignment(Qt::AlignRight);
    box->document()->setDefaultTextOption(option);
    return box;
}

QString smsBoxText(const QPlainTextEdit* box)
{
    QString text = typedText(box);
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

void setSMSBoxText(QPlainTextEdit* box, QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    box->setPlainText(text);
}
