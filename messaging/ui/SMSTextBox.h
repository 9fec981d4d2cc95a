#pragma once

#include <QString>

class QPlainTextEdit;
class QWidget;

// The message text box of each of the four modes: the text reads in the direction of its first
// letter, column names not counted (Persian right to left, also "C2 عزیز ..."; English left to
// right), and right to left while it has no letter.
QPlainTextEdit* smsTextBox(QWidget* parent, const char* name);
// A text box's text with its line breaks as the pair CR LF: counted, saved and sent so.
QString smsBoxText(const QPlainTextEdit* box);
void setSMSBoxText(QPlainTextEdit* box, QString text);
