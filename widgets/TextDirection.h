#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringView>
#include <Qt>

class QPlainTextEdit;

// Texts in a right-to-left window that read in their own direction: an English message from left
// to right, a Persian one from right to left, and a telephone number in a Persian sentence in the
// order it was written. Only what is shown changes: stored and sent texts stay as they are.

// The direction of a text's first strong character (a letter written left to right, or one of a
// right-to-left script), skipping what isolates hold; `neutral` when there is none (empty, digits,
// signs only).
Qt::LayoutDirection textDirectionOf(QStringView text, Qt::LayoutDirection neutral = Qt::RightToLeft);

// Left for a left-to-right text, right for a right-to-left one, whatever the window's direction.
Qt::Alignment textAlignmentOf(QStringView text);

// The text as one isolate that takes its direction from its first strong character (FSI … PDI):
// shown inside a label, a list or a table cell of either direction, its words and its final stop
// stand where they were written. For previews of message texts.
QString isolatedText(const QString& text);

// A text box whose text reads in the direction of its first strong character, and aligns to that
// side; set again as the text changes. Empty or without letters it is right to left. Words that
// `ignored` matches do not count (a template's column names in a Persian text).
void followTextDirection(QPlainTextEdit* box, const QRegularExpression& ignored = QRegularExpression());

// Runs of digits joined by "-", "/" or "." ("021-00000000", "1390/10/12") each wrapped in
// LRI … PDI, so that a right-to-left line keeps them in the order they were written.
QString numbersInOrder(const QString& text);
