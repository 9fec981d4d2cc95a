#pragma once

#include "account/core/Registration.h"
#include "foundation/UserMessage.h"
#include "services/ArrayOfString.h"

#include <QList>
#include <QString>
#include <optional>

class ServiceSoap;
class UtilityServiceSoap;

// A message a handler shows after a call (OK button) and whether the window then closes with
// the OK result (or, for a password change, the program ends).
struct MessageOutcome
{
    UserMessage message;
    bool done = false;
};

// Password recovery.
struct RecoveryForm
{
    bool hagigi = true;
    QString Mob, EMail, CodeMelli, CompanyReg;
};
std::optional<CheckFailure> checkRecovery(const RecoveryForm& f);
MessageOutcome recoveryOutcome(bool result);
struct RecoveryFlow
{
    std::optional<CheckFailure> failure;
    MessageOutcome outcome;
};
// Checks, then calls the operation of the chosen kind with trimmed values. ServiceError passes.
RecoveryFlow submitRecovery(UtilityServiceSoap& service, const RecoveryForm& f);

// Password change.
struct ChangePasswordForm
{
    QString UserName, Password, NewPass;
};
std::optional<CheckFailure> checkChangePassword(const ChangePasswordForm& f);
QString changePasswordConfirmText();
// done: the change was sent and the program ends once the message is closed.
MessageOutcome changePasswordOutcome(bool result);
bool sendChangePassword(UtilityServiceSoap& service, const ChangePasswordForm& f);

// Account report.
QString creditText(int credit);
struct UserInfoTexts
{
    QString lblSendSMS, lblRecSMS, lblNum, lblLastCon, lblregDate, lblFarSMS, lblEngSMS, lblAccType;
    QStringList all() const;
};
UserInfoTexts userInfoLabels(int result, const QString& InternetLineNumber, const QString& LastConnect,
                             const QString& RegisterDate, const QString& Shared, const QString& FarsiSMSPrice,
                             const QString& EnglishSMSPrice, const QString& SendedSMSCount,
                             const QString& RecivedSMSCount);
// The report's two loading calls; user name and password are trimmed here.
QString loadCreditText(ServiceSoap& service, const QString& userName, const QString& password);
UserInfoTexts loadUserInfoTexts(ServiceSoap& service, const QString& userName, const QString& password);

// The operator's control centre: the address for an admission code, or nothing when the
// code is 1000 or less. rtype is "SMSList" or "Post".
std::optional<QString> controlCentreUrl(const QString& siteUrl, int code, const QString& rtype);
// Asks ConnectToWebsite for a code (trimmed credentials) and builds the address.
std::optional<QString> connectControlCentre(UtilityServiceSoap& service, const QString& userName,
                                            const QString& password, const QString& passPhrase, const QString& siteUrl,
                                            const QString& rtype);
QString chargePageUrl(const QString& siteUrl);

// News: "title;text" entries.
inline constexpr int NumberOfNews = 20;
struct NewsEntry
{
    QString title;
    QString text;
};
NewsEntry parseNewsEntry(const QString& entry);
// One list item: its caption and the index of the entry it was made from.
struct NewsItem
{
    QString caption;
    int entry = -1;
};
QList<NewsItem> buildNewsItems(const ArrayOfString& news);

// Feedback from the about window.
MessageOutcome feedbackOutcome(bool result);
bool sendFeedback(UtilityServiceSoap& service, const QString& userName, const QString& text);
