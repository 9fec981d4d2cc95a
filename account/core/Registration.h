#pragma once

#include "foundation/UserMessage.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class ServiceSoap;

// The first failing check of a form: its message (a warning with OK) and the objectName of
// the control that takes the focus (empty when no focus moves).
struct CheckFailure
{
    QString message;
    QString focus;
};

// One row of the city table vtShahr.
struct ShahrRow
{
    int ID = 0;
    int PK_Ostan = 0;
    QString Title;
};

// The 30 provinces of the registration window, in list order (province number = index + 1).
const QStringList& registerProvinces();
// The 340 rows of vtShahr, in table order.
const QList<ShahrRow>& shahrTable();
// Parses the city table's text form (header line, then ID, PK_Ostan, Title separated by tabs).
// Raises std::runtime_error on a malformed line.
QList<ShahrRow> parseShahrTable(const QByteArray& text);
// The titles of a province (its list position, -1 for none), in table order.
QStringList citiesOfProvince(int provinceIndex);

// The entries of the natural-person page, as the controls hold them (not trimmed).
struct HagigiForm
{
    QString name, LastName;
    QString Year = QStringLiteral("1300"), Mon = QStringLiteral("01"), Day = QStringLiteral("01");
    QString CodeMelli, EMail, Mob, CityCode, Tel, Fax;
    bool Male = true;
    QString Ostan, City, Address, Codeposti, Job, JobName, UserName, Password;
};

// The entries of the legal-person page.
struct HogogiForm
{
    QString name, LastName;
    QString Year = QStringLiteral("1300"), Mon = QStringLiteral("01"), Day = QStringLiteral("01");
    QString EMail, Mob;
    bool Male = true;
    QString CompanyName, WebSite, CompanyWork, CompanyCode;
    QString Ostan, City, Address, Codeposti, CityCode, Tel, Fax, Username, Password;
};

std::optional<CheckFailure> checkHagigi(const HagigiForm& f);
std::optional<CheckFailure> checkHogogi(const HogogiForm& f);

// The Persian birth date year/month/day as the Gregorian "Y/M/D" without leading zeros, or
// nothing when the date does not exist.
std::optional<QString> birthDateToBDate(const QString& year, const QString& mon, const QString& day);

// What the window does with a registration result.
struct RegisterOutcome
{
    bool show = false;   // show message
    UserMessage message;
    bool closeOk = false;   // close the window with the OK modal result
};
RegisterOutcome registerResultOutcome(int result, bool legal, const QString& activationNumber);
QString activationMessage(int code, const QString& activationNumber);

// A whole submit after the window has read its controls: the checks, the birth date, the
// call and the outcome. A failed check or date comes back as failure (no call made); a
// failed call raises ServiceError.
struct RegisterFlow
{
    std::optional<CheckFailure> failure;
    RegisterOutcome outcome;
    int result = 0;
};
RegisterFlow submitHagigi(ServiceSoap& service, const HagigiForm& f, const QString& activationNumber);
RegisterFlow submitHogogi(ServiceSoap& service, const HogogiForm& f, const QString& activationNumber);
