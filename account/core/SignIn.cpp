#include "account/core/SignIn.h"

#include "foundation/Settings.h"
#include "foundation/UserMessage.h"
#include "services/Service.h"
#include "services/UtilityService.h"

namespace {

const QString kNoUser = QStringLiteral("لطفا نام کاربری خود را وارد نمائید .");
const QString kNoPass = QStringLiteral("لطفا رمز عبور خود را وارد نمائید .");
const QString kInactive = QStringLiteral("کاربر گرامی در حال حاضر حساب شما غیر فعال میباشد .");
const QString kWrongCreds = QStringLiteral("نام کاربری یا رمز عبور وارد شده اشتباه است .");
const QString kBadData = QStringLiteral("اطلاعات وارد شده صحیح نمیباشد .");
const QString kOpError = QStringLiteral(
    "در اجرای عملیات خطایی رخ داده است ، لطفا اتصال اینترنت خود را چک کنید و دوباره تلاش نمائید .");
const QString kNewVersion = QStringLiteral(
    "نسخه جدیدی از نرم افزار ارائه شده است ، لطفا آن را دانلود و از آن استفاده کنید .");
const QString kLowCredit = QStringLiteral(
    "کاربر گرامی موجودی شارژ شما در حال اتمام است آیا میخواهید موجودی خود را افزایش دهید ؟");
const QString kRemaining = QStringLiteral("موجودی باقیمانده شما : ");
const QString kToman = QStringLiteral(" تومان");

}   // namespace

std::optional<SignInCheckFailure> checkSignIn(const QString& userName, const QString& password)
{
    if (userName.trimmed().isEmpty())
        return SignInCheckFailure{
            {kNoUser, MessageKind::Warning}, QStringLiteral("edtUserName"), QStringLiteral("no user name")};
    if (password.trimmed().isEmpty())
        return SignInCheckFailure{
            {kNoPass, MessageKind::Warning}, QStringLiteral("edtPassword"), QStringLiteral("the password is empty")};
    return std::nullopt;
}

SignInOutcome signInResult(int result, const QString& description)
{
    SignInOutcome o;
    o.result = result;
    switch (result) {
    case 1: o.step = SignInOutcome::SignedIn; break;
    case 0:
        o.messages.append({kInactive, mtWarning});
        if (!description.trimmed().isEmpty())
            o.messages.append({description, mtInformation});
        o.reason = description.trimmed().isEmpty() ? QStringLiteral("the account is inactive")
                                                   : QStringLiteral("the account is inactive: %1").arg(description);
        break;
    case -4000:
        o.messages.append({kWrongCreds, mtWarning});
        o.reason = accountResultMeaning(result);
        break;
    case -3000:
    case -2000:
        o.messages.append({kBadData, mtWarning});
        o.step = SignInOutcome::EndProgram;
        o.reason = QStringLiteral("%1 (result %2)").arg(accountResultMeaning(result)).arg(result);
        break;
    case -1000:
        o.messages.append({kOpError, mtWarning});
        o.reason = QStringLiteral("the service could not complete the sign-in; try again");
        break;
    default:
        // Any other result is refused without a word in the window.
        o.reason = QStringLiteral("sign-in refused (result %1)").arg(result);
        break;
    }
    return o;
}

QString accountResultMeaning(int result)
{
    switch (result) {
    case 0: return QStringLiteral("the account is inactive");
    case -4000: return QStringLiteral("wrong user name or password");
    case -3000:
    case -2000: return QStringLiteral("the service rejected the data sent");
    case -1000: return QStringLiteral("the service could not complete the operation; try again");
    default: return {};
    }
}

SignInOutcome signIn(UtilityServiceSoap& utility, ServiceSoap& main, const QString& user, const QString& password)
{
    const int version = utility.GetActiveProgrammVersion();
    if (isNewerProgramVersion(version)) {
        // The result stays 0 here, the same number an inactive account gives, so tell the two
        // apart by step.
        SignInOutcome o;
        o.step = SignInOutcome::NewerVersion;
        o.serviceVersion = version;
        o.messages.append({kNewVersion, mtInformation});
        o.reason = QStringLiteral("a newer program version (%1) is out").arg(version);
        return o;
    }
    QString description;
    // signInResult takes description by const reference, so it reads what UserLogIn left there
    // whichever argument is evaluated first; a by-value parameter could be copied before the call.
    SignInOutcome o = signInResult(main.UserLogIn(user, password, description), description);
    o.serviceVersion = version;
    if (o.step == SignInOutcome::SignedIn) {
        o.credit = main.GetRemainingCredit(user, password);
        o.lowCreditPrompt = lowCreditPrompt(o.credit);
    }
    return o;
}

bool isNewerProgramVersion(int serviceVersion)
{
    return serviceVersion > ClientBuildNumber;
}

std::optional<QString> lowCreditPrompt(int credit)
{
    // A credit equal to the limit asks nothing; one below it does.
    if (credit >= LowCreditLimit)
        return std::nullopt;
    return kLowCredit + QStringLiteral("\n\r") + kRemaining + QString::number(credit) + kToman;
}

QString downloadPageUrl(const QString& siteUrl)
{
    // No slash is added, so siteUrl has to end with one.
    return siteUrl + QStringLiteral("Download.aspx");
}
