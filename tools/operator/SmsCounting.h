#pragma once

#include <QDate>
#include <QString>

// The operator charges a message by its parts: 70 characters a part when any character is
// outside Latin-1, else 160; a long message gives up 7 characters a part (counted here apart from
// the client's SMSCounting on purpose: the stand-in plays another party, so a fault in the
// client's counting is not mirrored here and hidden).
bool IsUnicodeSms(const QString& text);
int SmsParts(const QString& text);

// The Iranian national code check digit (the operator's own check, apart from the client's).
bool IsValidCodeMelli(const QString& code);

// "yyyy/MM/dd" in the Solar Hijri calendar (the operator's own arithmetic, apart from the client's
// PersianDate).
QString PersianDateText(const QDate& date);
