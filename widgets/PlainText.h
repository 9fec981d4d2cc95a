#pragma once

#include <QString>

class QPlainTextEdit;

// A text box's text exactly as typed, lines joined by "\n". QPlainTextEdit::toPlainText() turns
// every no-break space into a plain space; free text (a message, a comment) keeps it.
QString typedText(const QPlainTextEdit* box);
