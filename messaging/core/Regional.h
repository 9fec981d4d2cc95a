#pragma once

#include "foundation/UserMessage.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class UtilityServiceSoap;

// Regional send requests: the operator sends a text to the active SIM cards of a postal-code
// area or of a province and city, after approval.

// One row of vtSMSBank. A count the data file leaves empty is unknown.
struct SMSBankRow
{
    QString Ostan;
    QString City;
    std::optional<qint64> Daemi, Etebari, All;
};

// The table of active SIM cards by province and city.
class SMSBank
{
public:
    // The file the operator ships to replace the bundled table.
    static QString overrideFileName() { return QStringLiteral("SMSBank.tsv"); }

    // AppDir() + overrideFileName() when it exists and reads cleanly, else the bundled table.
    static SMSBank load(QString* warning = nullptr);
    static SMSBank bundled();
    // Tab-separated text: lines starting with "#" are comments, the first other line is the
    // header "Ostan City Daemi Etebari All". Raises std::runtime_error on a malformed line.
    static SMSBank parse(const QByteArray& text);
    // parse() and the checks a table from the network must pass before it replaces a good copy:
    // UTF-8 text within the size limit, every province one of the page's, All = Daemi + Etebari
    // where all three are known, and a last line "# rows: N" that counts the rows (a table cut
    // short lacks it). Raises std::runtime_error naming the first fault.
    static SMSBank parseComplete(const QByteArray& text);

    const QList<SMSBankRow>& rows() const { return FRows; }
    // The City of every row of the province, in table order (the whole-province row first).
    QStringList citiesOf(const QString& ostan) const;
    // The row of this province and city, if any.
    const SMSBankRow* find(const QString& ostan, const QString& city) const;

private:
    QList<SMSBankRow> FRows;
};

// The 31 provinces of the page, spelled as the table spells them.
const QStringList& regionalProvinces();
// The SIM kinds of cbSimType: permanent, prepaid, all.
QStringList regionalSimTypes();
// "-------------": no count known.
QString unknownSimCountText();
// The count label's text for a province, city and SIM kind (0, 1, 2).
QString simCountText(const SMSBank& bank, const QString& ostan, const QString& city, int simKind);

// What the page holds when its send button is pressed.
struct RegionalForm
{
    QString SMSText;
    QString NumOfSMS;
    bool byCodePosti = true;
    QString CodePosti;
    QString Ostan, City, SimType;
    QString SimNumLabel;
    QString SendDate;
};

struct RegionalFailure
{
    QString message;
    QString focus;   // objectName of the control at fault
};

// The checks in order; on success *count holds the wanted number.
std::optional<RegionalFailure> checkRegional(const RegionalForm& f, int* count);
QString composeRegionalCity(const QString& ostan, const QString& city);
QString composeRegionalOstan(const QString& simType, const QString& sendDate);

UserMessage regionalResultOutcome(bool result);

// Checks, then files the request. ServiceError passes to the caller.
struct RegionalFlow
{
    std::optional<RegionalFailure> failure;
    UserMessage outcome;
};
RegionalFlow submitRegional(UtilityServiceSoap& service, const QString& userName, const RegionalForm& f);

// The control-centre page of regional requests for an admission code, or nothing for 1000 or less.
std::optional<QString> regionalRequestsUrl(const QString& siteUrl, int code);
