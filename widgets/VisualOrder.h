#pragma once

#include <QString>

// Some of the program's texts keep their words in the order in which they stand on screen from
// left to right: they were written for a left-to-right layout ("پیامک ارسال نحوه" reads, from
// the right, "نحوه ارسال پیامک"). Shown as plain text in a right-to-left window, such a text
// reads back to front. This gives the stored text marked so that its words stand from left to
// right in any layout, each word still written right to left; the marks are invisible.
QString visualOrderText(const QString& storedText);
