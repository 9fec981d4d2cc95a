#pragma once

#include "foundation/UserMessage.h"

#include <QList>
#include <QString>
#include <optional>

class ServiceSoap;
class UtilityServiceSoap;

// What a sign-in came to: the messages to show in order (Persian, with their message kinds), an
// English reason for the command line, and what follows the messages.
struct SignInOutcome
{
    enum Step {
        SignedIn,       // result 1: go on to the main window
        Stay,           // refused: the sign-in window stays as it was
        EndProgram,     // refused with invalid data: the program ends after the messages
        NewerVersion,   // a newer program is out: tell, open the download page, end
    };
    Step step = Stay;
    int result = 0;           // UserLogIn's result (0 for NewerVersion)
    int serviceVersion = 0;   // GetActiveProgrammVersion's answer
    int credit = 0;           // GetRemainingCredit's answer, read only after result 1
    QList<UserMessage> messages;
    QString reason;   // empty for SignedIn
    // The low-credit question, when signed in with a credit below LowCreditLimit.
    std::optional<QString> lowCreditPrompt;
};

// The sign-in's checks on the input, in their order: the user name, then the password, each
// with surrounding blanks removed. The first failing one, or nothing.
struct SignInCheckFailure
{
    UserMessage message;   // a warning
    QString focus;         // the window's edit at fault: "edtUserName" or "edtPassword"
    QString reason;        // in English, for the command line
};
std::optional<SignInCheckFailure> checkSignIn(const QString& userName, const QString& password);

// The result table of UserLogIn: messages, reason and step for one result and description.
SignInOutcome signInResult(int result, const QString& description);
// What a refusal in that table means, in English for the command line ("wrong user name or
// password" for -4000); the other account calls (GetRemainingCredit) answer a wrong password or
// bad data with the same codes. Empty for a result the table does not give.
QString accountResultMeaning(int result);

// The whole sign-in: the program version first (a newer one ends here, no sign-in call), then
// UserLogIn and, after result 1, the remaining credit. user and password are sent as given
// (callers trim). ServiceError passes.
SignInOutcome signIn(UtilityServiceSoap& utility, ServiceSoap& main, const QString& user, const QString& password);

// True when the service's program version is newer than this build.
bool isNewerProgramVersion(int serviceVersion);
// The low-credit question for a credit below LowCreditLimit, else nothing.
std::optional<QString> lowCreditPrompt(int credit);
// The page a newer program is downloaded from (the charge page is chargePageUrl).
QString downloadPageUrl(const QString& siteUrl);
