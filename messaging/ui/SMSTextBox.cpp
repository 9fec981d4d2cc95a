#include "messaging/ui/SMSTextBox.h"

#include "widgets/PlainText.h"
#include "widgets/TextDirection.h"

#include <QPlainTextEdit>
#include <QRegularExpression>

QPlainTextEdit* smsTextBox(QWidget* parent, const char* name)
{
    auto* box = new QPlainTextEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setMinimumHeight(90);
    // A message holds no tab characters: Tab and Shift+Tab move on to the next control.
    box->setTabChangesFocus(true);
    // Persian from the right, an English message from the left: as its first letter says. The
    // columns the program names (C1, C12) stand for a row's values: "C2 عزیز" is Persian.
    static const QRegularExpression columnNames(QStringLiteral("\\bC\\d+\\b"));
    followTextDirection(box, columnNames);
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
