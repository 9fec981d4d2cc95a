#pragma once

#include <QString>

class QPlainTextEdit;
class QWidget;

// The message text box of each of the four modes: Persian paragraphs laid out right to left
// even when a line starts with a Latin word or a field name.
QPlainTextEdit* smsTextBox(QWidget* parent, const char* name);
// A text box's text with its line breaks as the pair CR LF: counted, saved and sent so.
QString smsBoxText(const QPlainTextEdit* box);
void setSMSBoxText(QPlainTextEdit* box, QString text);
