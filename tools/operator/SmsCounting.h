#pragma once

#include <QDate>
#include <QString>

// The operator charges a message by its parts: 70 characters a part when any character is
// outside Latin-1, else 160; a long message gives up 7 characters a part.
bool IsUnicodeSms(const QString& text);
int SmsParts(const QString& text);

// The Iranian national code check digit.
bool IsValidCodeMelli(const QString& code);

// "yyyy/MM/dd" in the Solar Hijri calendar.
QString PersianDateText(const QDate& date);
