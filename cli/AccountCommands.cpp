// Account commands: sign-in, credit, account information, news, program version.

#include "account/core/AccountFlows.h"
#include "account/core/SignIn.h"
#include "cli/CliCommands.h"
#include "foundation/Settings.h"
#include "services/Service.h"
#include "services/UtilityService.h"

namespace {

// Filled by credentials(): both fields are trimmed and non-empty, because a blank name or password
// ends there with nullopt.
struct Credentials
{
    QString user;
    QString password;
};

// The user name and password as the program sends them: with surrounding blanks removed.
std::optional<Credentials> credentials(const CliContext& ctx)
{
    const auto user = cliUserName(ctx);
    if (!user)
        return std::nullopt;
    const auto password = cliPassword(ctx);
    if (!password)
        return std::nullopt;
    if (const std::optional<SignInCheckFailure> failure = checkSignIn(*user, *password)) {
        cliErr(failure->reason);
        return std::nullopt;
    }
    return Credentials{user->trimmed(), password->trimmed()};
}

// Returned straight from the catch blocks, so the commands here share one wording and one status
// for a failed call.
int serviceFailed(const ServiceError& e)
{
    cliErr(QStringLiteral("the service could not be reached or failed: %1").arg(e.detail()));
    return ExitService;
}

// A refused account call, with what its result means where the result table gives it.
int refused(int result)
{
    const QString meaning = accountResultMeaning(result);
    cliErr(meaning.isEmpty()
               ? QStringLiteral("the service refused the request (result %1)").arg(result)
               : QStringLiteral("the service refused the request: %1 (result %2)").arg(meaning).arg(result));
    return ExitRefused;
}

// Must run after a command has taken its options, because an option still in args counts as an
// extra argument. A last "--count" with no value stays there and is reported here.
bool noExtraArgs(const CliContext& ctx)
{
    if (ctx.args.isEmpty())
        return true;
    // One arg() call with both values fills the markers in a single pass, so a "%2" typed by the
    // user is printed as it is.
    cliErr(QStringLiteral("unexpected argument for %1: %2").arg(ctx.command, ctx.args.first()));
    return false;
}

}   // namespace

namespace {

int signInReporting(CliContext& ctx, const QString& user, const QString& password, SignInOutcome* outcome)
{
    try {
        SoapTransport ut, mt;
        *outcome = signIn(*ctx.services().utilityService(&ut), *ctx.services().mainService(&mt), user, password);
        switch (outcome->step) {
        case SignInOutcome::NewerVersion:
            cliErr(QStringLiteral("%1; download it from %2")
                       .arg(outcome->reason, downloadPageUrl(Settings().OperatorSiteUrl)));
            return ExitOutdated;
        case SignInOutcome::SignedIn: return ExitOk;
        default: cliErr(outcome->reason); return ExitRefused;
        }
    } catch (const ServiceError& e) {
        return serviceFailed(e);
    }
}

}   // namespace

// The outcome is dropped: the caller gets the status, and the credit is not printed.
int cliSignInCheck(CliContext& ctx, const QString& user, const QString& password)
{
    SignInOutcome o;
    return signInReporting(ctx, user, password, &o);
}

int cmdLogin(CliContext& ctx)
{
    if (!noExtraArgs(ctx))
        return ExitUsage;
    const auto c = credentials(ctx);
    if (!c)
        return ExitInput;
    SignInOutcome o;
    if (const int status = signInReporting(ctx, c->user, c->password, &o); status != ExitOk)
        return status;
    cliOut(QStringLiteral("signed in as %1").arg(c->user));
    cliOut(QStringLiteral("credit: %1").arg(o.credit));
    if (o.lowCreditPrompt)
        cliErr(QStringLiteral("the credit is running low; charge it at %1")
                   .arg(chargePageUrl(Settings().OperatorSiteUrl)));
    return ExitOk;
}

int cmdCredit(CliContext& ctx)
{
    if (!noExtraArgs(ctx))
        return ExitUsage;
    const auto c = credentials(ctx);
    if (!c)
        return ExitInput;
    try {
        SoapTransport t;
        const int credit = ctx.services().mainService(&t)->GetRemainingCredit(c->user, c->password);
        if (credit < -1000)
            return refused(credit);
        cliOut(QString::number(credit));
        return ExitOk;
    } catch (const ServiceError& e) {
        return serviceFailed(e);
    }
}

int cmdInfo(CliContext& ctx)
{
    if (!noExtraArgs(ctx))
        return ExitUsage;
    const auto c = credentials(ctx);
    if (!c)
        return ExitInput;
    try {
        SoapTransport t;
        auto service = ctx.services().mainService(&t);
        const int credit = service->GetRemainingCredit(c->user, c->password);
        // A wrong password comes back as the credit's result; the account information has only
        // "not 1" for it.
        if (credit < -1000)
            return refused(credit);
        QString line, last, registered, charged, shared, farsi, english, sent, received;
        const int result = service->GetUserInfo(c->user, c->password, line, last, registered, charged, shared, farsi,
                                                english, sent, received);
        if (result != 1) {
            cliErr(QStringLiteral("the service gave no account information (result %1)").arg(result));
            return ExitRefused;
        }
        const QList<QPair<QString, QString>> rows = {
            {QStringLiteral("credit"), QString::number(credit)},
            {QStringLiteral("line-number"), line},
            {QStringLiteral("last-connect"), last},
            {QStringLiteral("registered"), registered},
            {QStringLiteral("last-charge"), charged},
            {QStringLiteral("account-type"), shared},
            {QStringLiteral("persian-price"), farsi},
            {QStringLiteral("english-price"), english},
            {QStringLiteral("sent"), sent},
            {QStringLiteral("received"), received},
        };
        for (const auto& r : rows)
            cliOut(r.first + QStringLiteral(": ") + r.second);
        return ExitOk;
    } catch (const ServiceError& e) {
        return serviceFailed(e);
    }
}

CliHelp newsHelp()
{
    return {{"news [--count N]"}, {{"--count", "N", "how many items to ask for, 1 to 100 (default 20)"}}, {}};
}

int cmdNews(CliContext& ctx)
{
    int count = 20;
    if (const auto n = ctx.takeOption(QStringLiteral("count"))) {
        bool ok = false;
        count = n->toInt(&ok);
        if (!ok || count < 1 || count > 100) {
            cliErr(QStringLiteral("--count takes a number from 1 to 100"));
            return ExitUsage;
        }
    }
    if (!noExtraArgs(ctx))
        return ExitUsage;
    try {
        SoapTransport t;
        const ArrayOfString news = ctx.services().utilityService(&t)->GetLastNews(count);
        for (const QString& entry : news) {
            if (entry.trimmed().isEmpty())
                continue;
            // Title before the first ";", text after it; one entry a line.
            const qsizetype semi = entry.indexOf(QLatin1Char(';'));
            QString title = semi < 0 ? QString() : entry.left(semi);
            QString text = semi < 0 ? entry : entry.mid(semi + 1);
            for (QString* s : {&title, &text})
                s->replace(QLatin1String("\r\n"), QLatin1String(" "))
                    .replace(QLatin1Char('\n'), QLatin1Char(' '))
                    .replace(QLatin1Char('\r'), QLatin1Char(' '));
            cliOut(title + QLatin1Char('\t') + text);
        }
        return ExitOk;
    } catch (const ServiceError& e) {
        return serviceFailed(e);
    }
}

int cmdVersion(CliContext& ctx)
{
    if (!noExtraArgs(ctx))
        return ExitUsage;
    cliOut(QStringLiteral("client build: %1").arg(ClientBuildNumber));
    try {
        SoapTransport t;
        const int version = ctx.services().utilityService(&t)->GetActiveProgrammVersion();
        cliOut(QStringLiteral("service version: %1").arg(version));
        cliOut(version > ClientBuildNumber ? QStringLiteral("a newer version is available")
                                           : QStringLiteral("up to date"));
        return ExitOk;
    } catch (const ServiceError& e) {
        return serviceFailed(e);
    }
}
