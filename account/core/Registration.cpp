#include "account/core/Registration.h"

#include "account/core/PersianDate.h"
#include "services/Service.h"

#include <QFile>
#include <stdexcept>

// Kept outside any namespace because Q_INIT_RESOURCE declares an external function and must expand
// at global scope. It runs before each resource read, so the files are registered even when the
// resource sits in a static library.
static void initAccountResources()
{
    Q_INIT_RESOURCE(account);
}

namespace {

QByteArray readResource(const QString& path)
{
    initAccountResources();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(("missing resource " + path).toStdString());
    return f.readAll();
}

std::optional<CheckFailure> fail(const char* message, const char* focus)
{
    return CheckFailure{QString::fromUtf8(message), QString::fromLatin1(focus)};
}

bool blank(const QString& s)
{
    return s.trimmed().isEmpty();
}

// The form's starting date counts as "not entered". All three parts must match, so changing just
// the day to 02 is enough to pass.
bool dateAtFirst(const QString& y, const QString& m, const QString& d)
{
    return y == QLatin1String("1300") && m == QLatin1String("01") && d == QLatin1String("01");
}

constexpr int MinAccountFieldLength = 10;

// Has no leading space, so each head given to duplicate must end with one.
const char* const DuplicateTail =
    "وارد شده تکراری است ، اگر قبلا مراحل ثبت نام را انجام داده اید و نام کاربری و رمز عبور خود را فراموش کرده اید لطفا از قسمت مربوطه اقدام نمائید و یا با شرکت تماس حاصل نمائید .";

QString duplicate(const char* head)
{
    return QString::fromUtf8(head) + QString::fromUtf8(DuplicateTail);
}

}   // namespace

const QStringList& registerProvinces()
{
    static const QStringList list = [] {
        QStringList out;
        // A line's position here becomes the province number, so reordering ostan.txt would attach
        // cities to the wrong provinces. Empty lines are dropped but carriage returns are not, so
        // the file needs plain line feeds.
        for (const QString& line : QString::fromUtf8(readResource(QStringLiteral(":/account/ostan.txt"))).split(u'\n'))
            if (!line.isEmpty())
                out << line;
        return out;
    }();
    return list;
}

QList<ShahrRow> parseShahrTable(const QByteArray& text)
{
    QList<ShahrRow> rows;
    const QStringList lines = QString::fromUtf8(text).split(u'\n');
    // Starts at 1 to skip the header. Blank lines, such as the one after a final line feed, are
    // ignored, and the errors report i + 1 so that they match the line numbers of a text editor.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        const QStringList parts = line.split(u'\t');
        bool ok1 = false, ok2 = false;
        if (parts.size() != 3)
            throw std::runtime_error("city table: bad line " + std::to_string(i + 1));
        // Titles are cut to 100 characters, and both numbers are checked before the row is kept.
        ShahrRow r{parts[0].toInt(&ok1), parts[1].toInt(&ok2), parts[2].left(100)};
        if (!ok1 || !ok2)
            throw std::runtime_error("city table: bad number on line " + std::to_string(i + 1));
        rows.append(r);
    }
    return rows;
}

const QList<ShahrRow>& shahrTable()
{
    static const QList<ShahrRow> table = parseShahrTable(readResource(QStringLiteral(":/account/shahr.tsv")));
    return table;
}

QStringList citiesOfProvince(int provinceIndex)
{
    QStringList out;
    if (provinceIndex < 0)
        return out;
    // List positions start at 0 and PK_Ostan at 1, so index 0 selects the rows with PK_Ostan 1. An
    // index past the last province matches no row and gives an empty list.
    for (const ShahrRow& r : shahrTable())
        if (r.PK_Ostan == provinceIndex + 1)
            out << r.Title;
    return out;
}

// Returns at the first failure, so the order of the tests decides which message the user sees. Fax
// is not tested and may be blank. The format of numbers and addresses is not looked at; beyond
// blank fields, the tests cover the untouched date and the two minimum lengths.
std::optional<CheckFailure> checkHagigi(const HagigiForm& f)
{
    if (blank(f.name))
        return fail("لطفا نام خود را وارد نمائید .", "edtHagigiName");
    if (blank(f.LastName))
        return fail("لطفا نام خانوادگی خود را وارد نمائید .", "edtHagigiLastName");
    if (dateAtFirst(f.Year, f.Mon, f.Day))
        return fail("لطفا تاریخ تولد خود را وارد نمائید .", "cbHagigiYear");
    if (blank(f.CodeMelli))
        return fail("لطفا کد ملی خود را وارد نمائید .", "edtHagigiCodeMelli");
    if (blank(f.EMail))
        return fail("لطفا ایمیل خود را وارد نمائید .", "edtHagigiEMail");
    if (blank(f.Mob))
        return fail("لطفا شماره همراه خود را وارد نمائید .", "edtHagigiMob");
    if (blank(f.CityCode))
        return fail("لطفا کد شهر خود را وارد نمائید .", "edtHagigiCityCode");
    if (blank(f.Tel))
        return fail("لطفا تلفن خود را وارد نمائید .", "edtHagigiTel");
    if (blank(f.Ostan))
        return fail("لطفا استان خود را وارد نمائید .", "cbHagigiOstan");
    if (blank(f.City))
        return fail("لطفا شهر خود را وارد نمائید .", "cbHagigiCity");
    if (blank(f.Address))
        return fail("لطفا آدرس خود را وارد نمائید .", "edtHagigiAddress");
    if (blank(f.Codeposti))
        return fail("لطفا کد پستی خود را وارد نمائید .", "edtHagigiCodeposti");
    if (blank(f.Job))
        return fail("لطفا شغل خود را وارد نمائید .", "edtHagigiJob");
    if (blank(f.JobName))
        return fail("لطفا نام واحد صنفی که در آن مشغول به کار هستید را وارد نمائید .", "edtHagigijobName");
    if (blank(f.UserName))
        return fail("لطفا نام کاربری مورد نظر خود را وارد نمائید .", "edtHagigiUserName");
    if (blank(f.Password))
        return fail("لطفا رمز عبور مورد نظر خود را وارد نمائید .", "edtHagigiPassword");
    // Length is measured after trimming, as the trimmed value is what gets sent: nine letters with
    // a space on each side are still too short. These tests come last, so blank fields are
    // reported before short ones.
    if (f.UserName.trimmed().size() < MinAccountFieldLength)
        return fail("نام کاربری مورد نظر کوتاه میباشد .", "edtHagigiUserName");
    if (f.Password.trimmed().size() < MinAccountFieldLength)
        return fail("رمز عبور مورد نظر کوتاه میباشد .", "edtHagigiPassword");
    return std::nullopt;
}

// Follows the same first-failure order as checkHagigi, but here Fax is required and WebSite is the
// text field left untested. The company name, registration number and field of work take the place
// of the personal code and job.
std::optional<CheckFailure> checkHogogi(const HogogiForm& f)
{
    if (blank(f.name))
        return fail("لطفا نام خود را وارد نمائید .", "edtHogogiName");
    if (blank(f.LastName))
        return fail("لطفا نام خانوادگی خود را وارد نمائید .", "edtHogogiLastName");
    if (dateAtFirst(f.Year, f.Mon, f.Day))
        return fail("لطفا تاریخ تولد خود را وارد نمائید .", "cbHogogiYear");
    if (blank(f.EMail))
        return fail("لطفا ایمیل خود را وارد نمائید .", "edtHogogiEMail");
    if (blank(f.Mob))
        return fail("لطفا شماره همراه خود را وارد نمائید .", "edtHogogiMob");
    if (blank(f.CityCode))
        return fail("لطفا کد شهر خود را وارد نمائید .", "edtHogogiCityCode");
    if (blank(f.Tel))
        return fail("لطفا شماره تلفن شرکت خود را وارد نمائید .", "edtHogogiTel");
    if (blank(f.Fax))
        return fail("لطفا شماره فکس شرکت خود را وارد نمائید .", "edtHogogiFax");
    if (blank(f.Ostan))
        return fail("لطفا استان خود را وارد نمائید .", "cbHogogiOstan");
    if (blank(f.City))
        return fail("لطفا شهر خود را وارد نمائید .", "cbHogogiCity");
    if (blank(f.Address))
        return fail("لطفا آدرس خود را وارد نمائید .", "edtHogogiAddress");
    if (blank(f.Codeposti))
        return fail("لطفا کد پستی خود را وارد نمائید .", "edtHogogiCodeposti");
    if (blank(f.CompanyName))
        return fail("لطفا نام شرکت خود را وارد نمائید .", "edtHogogiCompanyName");
    if (blank(f.CompanyCode))
        return fail("لطفا شماره ثبت شرکت خود را وارد نمائید .", "edtHogogiCompanyCode");
    if (blank(f.CompanyWork))
        return fail("لطفا زمینه فعالیت شرکت خود را وارد نمائید .", "edtHogogiCompanyWork");
    if (blank(f.Username))
        return fail("لطفا نام کاربری مورد نظر خود را وارد نمائید .", "edtHogogiUsername");
    if (blank(f.Password))
        return fail("لطفا رمز عبور مورد نظر خود را وارد نمائید .", "edtHogogiPassword");
    if (f.Username.trimmed().size() < MinAccountFieldLength)
        return fail("نام کاربری مورد نظر کوتاه میباشد .", "edtHogogiUsername");
    if (f.Password.trimmed().size() < MinAccountFieldLength)
        return fail("رمز عبور مورد نظر کوتاه میباشد .", "edtHogogiPassword");
    return std::nullopt;
}

std::optional<QString> birthDateToBDate(const QString& year, const QString& mon, const QString& day)
{
    try {
        // PersianStrToDate validates the joined text and serialToDate turns its serial into a
        // Gregorian date. "1300", "01", "02" gives serial 7752 and so "1921/3/22". 1371/12/30
        // gives nothing, since 1371 is not a leap year by PersianIsLeapYear.
        const QDate d = serialToDate(PersianStrToDate(year + u'/' + mon + u'/' + day));
        return QStringLiteral("%1/%2/%3").arg(d.year()).arg(d.month()).arg(d.day());
    } catch (const DateConvertError&) {
        return std::nullopt;
    }
}

QString activationMessage(int code, const QString& activationNumber)
{
    const QString breakLfCr = QStringLiteral("\n\r");
    return QStringLiteral("کاربر گرامی ثبت نام شما انجام شد ، لطفا برای فعال سازی حساب کاربری خود کد ") + breakLfCr
           + QString::number(code) + breakLfCr + QStringLiteral(" را با شماره موبایل وارد شده در بخش قبل ، به شماره ")
           + activationNumber + QStringLiteral(" ارسال کنید ، با تشکر .");
}

RegisterOutcome registerResultOutcome(int result, bool legal, const QString& activationNumber)
{
    RegisterOutcome o;
    auto error = [&o](const QString& text) {
        o.show = true;
        o.message = {text, MessageKind::Error};
    };
    switch (result) {
    case 1:
        if (legal) {
            o.show = true;
            o.message = {
                QStringLiteral("ثبت نام با موفقیت انجام شد ، میتوانید با نام کاربری و رمز عبور خود وارد سیستم شوید ."),
                MessageKind::Information};
            o.closeOk = true;
        }
        return o;
    case 2: error(duplicate("شماره موبایل ")); return o;
    case 3: error(duplicate("آدرس ایمیل  ")); return o;
    case 4: error(legal ? duplicate("شماره ثبت شرکت   ") : duplicate("کد ملی   ")); return o;
    case 5: error(duplicate("نام کاربری  ")); return o;
    case 10: error(QStringLiteral("اطلاعات به صورت نادرست وارد شده است .")); return o;
    case -1: error(QStringLiteral("در انجام عملیات خطای رخ داده است ، لطفا دوباره تلاش کنید .")); return o;
    default: break;
    }
    if (result >= 10000) {
        o.show = true;
        o.message = {activationMessage(result, activationNumber), MessageKind::Information};
        o.closeOk = true;
    }
    return o;
}

namespace {

// Builds a fresh flow, so result stays 0 and outcome keeps its defaults, just as after a failed
// field check.
RegisterFlow dateFailure(const char* focus)
{
    RegisterFlow flow;
    flow.failure = CheckFailure{QStringLiteral("تاریخ تولد وارد شده صحیح نمیباشد ."), QString::fromLatin1(focus)};
    return flow;
}

}   // namespace

RegisterFlow submitHagigi(ServiceSoap& service, const HagigiForm& f, const QString& activationNumber)
{
    RegisterFlow flow;
    flow.failure = checkHagigi(f);
    if (flow.failure)
        return flow;
    // The field checks do not prove that the date exists, so this must succeed before bdate is
    // dereferenced in the call.
    const std::optional<QString> bdate = birthDateToBDate(f.Year, f.Mon, f.Day);
    if (!bdate)
        return dateFailure("cbHagigiYear");
    // Arguments go by position and nearly all are strings, so a swapped pair would compile and
    // register wrong data. The birth date is sent in its Gregorian form, and Male becomes 1 or 0.
    flow.result = service.HagigiRegisterNewUser(
        f.name.trimmed(), f.LastName.trimmed(), *bdate, f.CodeMelli.trimmed(), f.EMail.trimmed(), f.Mob.trimmed(),
        f.CityCode.trimmed(), f.Tel.trimmed(), f.Fax.trimmed(), f.Male ? 1 : 0, f.Ostan.trimmed(), f.City.trimmed(),
        f.Address.trimmed(), f.Codeposti.trimmed(), f.Job.trimmed(), f.JobName.trimmed(), f.UserName.trimmed(),
        f.Password.trimmed());
    flow.outcome = registerResultOutcome(flow.result, false, activationNumber);
    return flow;
}

RegisterFlow submitHogogi(ServiceSoap& service, const HogogiForm& f, const QString& activationNumber)
{
    RegisterFlow flow;
    flow.failure = checkHogogi(f);
    if (flow.failure)
        return flow;
    const std::optional<QString> bdate = birthDateToBDate(f.Year, f.Mon, f.Day);
    if (!bdate)
        return dateFailure("cbHogogiYear");
    // The argument order differs from the natural-person call: the company fields come right after
    // the gender, and the phone numbers and address follow them. Do not copy the order from one
    // call to the other.
    flow.result = service.HogogiRegisterNewUser(
        f.name.trimmed(), f.LastName.trimmed(), *bdate, f.EMail.trimmed(), f.Mob.trimmed(), f.Male ? 1 : 0,
        f.CompanyName.trimmed(), f.CompanyWork.trimmed(), f.CompanyCode.trimmed(), f.WebSite.trimmed(),
        f.CityCode.trimmed(), f.Tel.trimmed(), f.Fax.trimmed(), f.Ostan.trimmed(), f.City.trimmed(),
        f.Address.trimmed(), f.Codeposti.trimmed(), f.Username.trimmed(), f.Password.trimmed());
    // Passing true selects the legal-person readings of results 1 and 4.
    flow.outcome = registerResultOutcome(flow.result, true, activationNumber);
    return flow;
}
