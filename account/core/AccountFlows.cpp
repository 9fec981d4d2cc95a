#include "account/core/AccountFlows.h"

#include "account/core/AccountTexts.h"
#include "foundation/Amounts.h"
#include "services/Service.h"
#include "services/UtilityService.h"

namespace {

QString fillRequest()
{
    return QStringLiteral("لطفا اطلاعات را به صورت کامل وارد نمائید .");
}

}   // namespace

// Mob and EMail are required for both kinds, then hagigi picks the one identifier that is tested;
// the other may stay empty. One message covers all these fields, so the focus is empty.
std::optional<CheckFailure> checkRecovery(const RecoveryForm& f)
{
    if (f.Mob.trimmed().isEmpty() || f.EMail.trimmed().isEmpty())
        return CheckFailure{fillRequest(), {}};
    if (f.hagigi ? f.CodeMelli.trimmed().isEmpty() : f.CompanyReg.trimmed().isEmpty())
        return CheckFailure{fillRequest(), {}};
    return std::nullopt;
}

MessageOutcome recoveryOutcome(bool result)
{
    if (result)
        return {{QStringLiteral("نام کاربری و رمز عبور تا چند لحظه دیگر برای شما ارسال خواهد شد ."),
                 MessageKind::Information},
                true};
    return {{QStringLiteral("اطلاعات وارد شده صحیح نمیباشد ."), MessageKind::Warning}, false};
}

RecoveryFlow submitRecovery(UtilityServiceSoap& service, const RecoveryForm& f)
{
    RecoveryFlow flow;
    flow.failure = checkRecovery(f);
    if (flow.failure)
        return flow;
    const bool ok = f.hagigi
                        ? service.GetUserNamePasswordHagigi(f.Mob.trimmed(), f.CodeMelli.trimmed(), f.EMail.trimmed())
                        : service.GetUserNamePasswordHogogi(f.Mob.trimmed(), f.CompanyReg.trimmed(), f.EMail.trimmed());
    flow.outcome = recoveryOutcome(ok);
    return flow;
}

// Stops at the first blank field, so one message and one focus come back. Spaces alone count as
// blank because sendChangePassword trims all three values and does no check of its own.
std::optional<CheckFailure> checkChangePassword(const ChangePasswordForm& f)
{
    if (f.UserName.trimmed().isEmpty())
        return CheckFailure{QStringLiteral("لطفا نام کاربری خود را وارد نمائید ."), QStringLiteral("edtUserName")};
    if (f.Password.trimmed().isEmpty())
        return CheckFailure{QStringLiteral("لطفا رمز عبور خود را وارد نمائید ."), QStringLiteral("edtPassword")};
    if (f.NewPass.trimmed().isEmpty())
        return CheckFailure{QStringLiteral("لطفا رمز عبور جدید خود را وارد نمائید ."), QStringLiteral("edtNewPass")};
    return std::nullopt;
}

QString changePasswordConfirmText()
{
    return QStringLiteral(
        "بعد از تائید این پیغام و تغییر رمز عبور برنامه به صورت اتوماتیک بسته خواهد شد ف آیا مطمئن هستید ؟");
}

MessageOutcome changePasswordOutcome(bool result)
{
    if (result)
        return {
            {QStringLiteral(
                 "اطلاعات با موفقیت به سرور ارسال شد ، در صورت صحت اطلاعات وارد شده ، رمز عبور شما تغییر خواهد کرد ."),
             MessageKind::Information},
            true};
    return {{QStringLiteral("عملیات با خطا مواجه شد ."), MessageKind::Error}, false};
}

bool sendChangePassword(UtilityServiceSoap& service, const ChangePasswordForm& f)
{
    return service.ChangePassword(f.UserName.trimmed(), f.Password.trimmed(), f.NewPass.trimmed());
}

QString creditText(int credit)
{
    if (credit >= -1000)
        return amountText(double(credit));
    return errorFigureText();
}

QStringList UserInfoTexts::all() const
{
    return {lblSendSMS, lblRecSMS, lblNum, lblLastCon, lblregDate, lblFarSMS, lblEngSMS, lblAccType};
}

UserInfoTexts userInfoLabels(int result, const QString& InternetLineNumber, const QString& LastConnect,
                             const QString& RegisterDate, const QString& Shared, const QString& FarsiSMSPrice,
                             const QString& EnglishSMSPrice, const QString& SendedSMSCount,
                             const QString& RecivedSMSCount)
{
    if (result != 1) {
        const QString e = errorFigureText();
        return {e, e, e, e, e, e, e, e};
    }
    const QString count = QStringLiteral(" عدد");
    return {SendedSMSCount + count, RecivedSMSCount + count,   InternetLineNumber,          LastConnect,
            RegisterDate,           amountText(FarsiSMSPrice), amountText(EnglishSMSPrice), Shared};
}

QString loadCreditText(ServiceSoap& service, const QString& userName, const QString& password)
{
    return creditText(service.GetRemainingCredit(userName.trimmed(), password.trimmed()));
}

UserInfoTexts loadUserInfoTexts(ServiceSoap& service, const QString& userName, const QString& password)
{
    QString line, last, reg, charge, shared, farsi, english, sent, received;
    const int r = service.GetUserInfo(userName.trimmed(), password.trimmed(), line, last, reg, charge, shared, farsi,
                                      english, sent, received);
    return userInfoLabels(r, line, last, reg, shared, farsi, english, sent, received);
}

std::optional<QString> controlCentreUrl(const QString& siteUrl, int code, const QString& rtype)
{
    if (code <= 1000)
        return std::nullopt;
    // siteUrl is joined as it stands, so it must already end with a slash. 1001 is the lowest code
    // that gets here.
    return siteUrl + QStringLiteral("ESCtrlCenter.aspx?RCode=") + QString::number(code) + QStringLiteral("&RType=")
           + rtype;
}

std::optional<QString> connectControlCentre(UtilityServiceSoap& service, const QString& userName,
                                            const QString& password, const QString& passPhrase, const QString& siteUrl,
                                            const QString& rtype)
{
    const int code = service.ConnectToWebsite(userName.trimmed(), password.trimmed(), passPhrase);
    return controlCentreUrl(siteUrl, code, rtype);
}

QString chargePageUrl(const QString& siteUrl)
{
    return siteUrl + QStringLiteral("echarge.aspx");
}

NewsEntry parseNewsEntry(const QString& entry)
{
    // Splits at the first semicolon, so later ones stay in the text: "a;b;c" gives title "a" and
    // text "b;c". Without a semicolon the title is empty and the whole entry is text.
    const qsizetype semi = entry.indexOf(u';');
    if (semi < 0)
        return {QString(), entry};
    return {entry.left(semi), entry.mid(semi + 1)};
}

QList<NewsItem> buildNewsItems(const ArrayOfString& news)
{
    QList<NewsItem> items;
    for (qsizetype i = 0; i < news.size(); ++i) {
        if (news[i].trimmed().isEmpty())
            continue;
        // The index counts skipped blank entries too, so it can differ from the row in the list:
        // "A;x", "", "B;y" give two items with entry 0 and 2.
        items.append({parseNewsEntry(news[i]).title, int(i)});
    }
    return items;
}

MessageOutcome feedbackOutcome(bool result)
{
    if (result)
        return {{QStringLiteral("با تشکر از ارسال نظرات خود به ما ، عملیات با موفقیت انجام شد ."),
                 MessageKind::Information},
                true};
    return {{QStringLiteral("عملیات با خطا مواجه شد لطفا دوباره تلاش کنید ."), MessageKind::Error}, false};
}

bool sendFeedback(UtilityServiceSoap& service, const QString& userName, const QString& text)
{
    return service.SaveUsersOpinions(userName.trimmed(), text);
}
