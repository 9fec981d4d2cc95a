#pragma once

#include "foundation/Error.h"

#include <QDate>
#include <QString>
#include <QtGlobal>
#include <functional>

// Dates are date-time serials: days since 30 December 1899, the fraction being the time of
// day. They are shown and read in the Solar Hijri calendar as "yyyy/MM/dd".

class DateConvertError : public VelmoraError
{
public:
    using VelmoraError::VelmoraError;
};

// The broken-down form, in the order of the platform's system-time record.
struct PersianSystemTime
{
    quint16 wYear = 0;
    quint16 wMonth = 0;
    quint16 wDayOfWeek = 0;
    quint16 wDay = 0;
    quint16 wHour = 0;
    quint16 wMinute = 0;
    quint16 wSecond = 0;
    quint16 wMilliseconds = 0;
};

// Time of day in milliseconds and the Persian day number (1 Farvardin of year 1 is day 1).
struct PersianTimeStamp
{
    qint32 Time = 0;
    qint32 Date = 0;
};

inline constexpr qint32 PersianSerialOffset = 466699;
inline constexpr const char* PersianShortDateFormat = "yyyy/MM/dd";
inline constexpr char PersianDateSeparator = '/';

bool PersianIsLeapYear(quint16 year);
bool PersianTryEncodeDate(quint16 year, quint16 month, quint16 day, double& date);
// Raises DateConvertError on an invalid date or time.
double persianEncodeDateTime(const PersianSystemTime& st);
PersianTimeStamp persianDateTimeToTimeStamp(const PersianSystemTime& st);
// Raises DateConvertError for a serial before 1/1/1.
void PersianDecodeDate(double date, quint16& year, quint16& month, quint16& day);
PersianSystemTime persianDecodeDateTime(double date);
QString PersianDateToStr(double date);
quint16 PersianCurrentYear();
bool PersianTryStrToDate(const QString& s, double& date);
double PersianStrToDate(const QString& s);

// Conversions between serials and Qt's Gregorian values.
double dateTimeToSerial(const QDateTime& dt);
double dateToSerial(const QDate& d);
QDate serialToDate(double serial);
double nowSerial();

// Tests fix "now" (a serial); an empty function restores the clock.
void setPersianNowForTest(std::function<double()> now);
