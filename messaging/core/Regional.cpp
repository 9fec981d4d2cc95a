#include "messaging/core/Regional.h"

#include "foundation/AppDir.h"
#include "services/UtilityService.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <stdexcept>

// Stays outside the anonymous namespace because Q_INIT_RESOURCE declares an external function and
// does not work from inside a namespace.
static void initRegionalResources()
{
    Q_INIT_RESOURCE(Regional);
}

namespace {

QByteArray readResource(const QString& path)
{
    initRegionalResources();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(("missing resource " + path).toStdString());
    return f.readAll();
}

// An empty cell means the count is unknown and gives nullopt, which is not the same as 0. Text
// that is not a number, or a negative value, throws with the 1-based line number.
std::optional<qint64> parseCount(const QString& s, int line)
{
    const QString t = s.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    if (!ok || v < 0)
        throw std::runtime_error("SIM bank: bad count on line " + std::to_string(line));
    return v;
}

// A data file larger than this is not a SIM table.
constexpr qint64 MaxBankFileSize = 16 * 1024 * 1024;

}   // namespace

SMSBank SMSBank::parse(const QByteArray& text)
{
    SMSBank bank;
    // fromUtf8 replaces malformed bytes instead of failing, so bad encoding goes unnoticed here;
    // parseComplete tests for it separately.
    const QStringList lines = QString::fromUtf8(text).split(u'\n');
    bool header = true;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(u'\r'))
            line.chop(1);
        // Blank and # lines may stand anywhere, even before the header, and still count in the
        // line numbers of error messages.
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList parts = line.split(u'\t');
        if (header) {
            // Only the first column's name and the number of columns are checked, so the order of
            // the other four is taken on trust.
            if (parts.value(0) != QLatin1String("Ostan") || parts.size() != 5)
                throw std::runtime_error("SIM bank: missing header");
            header = false;
            continue;
        }
        if (parts.size() != 5)
            throw std::runtime_error("SIM bank: bad line " + std::to_string(i + 1));
        SMSBankRow r;
        r.Ostan = parts[0].left(300);
        r.City = parts[1].left(300);
        r.Daemi = parseCount(parts[2], int(i + 1));
        r.Etebari = parseCount(parts[3], int(i + 1));
        r.All = parseCount(parts[4], int(i + 1));
        bank.FRows.append(r);
    }
    // Still true when no line but blanks and comments was found. A header with no rows passes here
    // and gives an empty bank.
    if (header)
        throw std::runtime_error("SIM bank: empty file");
    return bank;
}

// The strict form of parse: it also demands valid UTF-8, at least one row, a closing row count,
// known provinces and consistent sums. load uses plain parse, so an override file is not held to
// these rules.
SMSBank SMSBank::parseComplete(const QByteArray& text)
{
    if (text.size() > MaxBankFileSize)
        throw std::runtime_error("SIM bank: file too large");
    // Stateless makes a character cut off at the end of the data an error instead of something
    // kept for a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding happens on conversion to QString, so hasError has to be asked after this line.
    const QString decoded = utf8.decode(text);
    if (utf8.hasError())
        throw std::runtime_error("SIM bank: not UTF-8 text");
    const SMSBank bank = parse(text);
    if (bank.FRows.isEmpty())
        throw std::runtime_error("SIM bank: no rows");
    // The closing line is what reveals a truncated file: "# rows: 2" must come last and match two
    // parsed rows. parse itself skips it as a comment.
    const QString last = decoded.trimmed().section(u'\n', -1).trimmed();
    static const QRegularExpression end(QStringLiteral("^# rows: (\\d+)$"));
    const QRegularExpressionMatch m = end.match(last);
    if (!m.hasMatch())
        throw std::runtime_error("SIM bank: the table ends early (no \"# rows\" line)");
    // An announced count too large for 64 bits reads as 0 and fails as well, since there is at
    // least one row by now.
    if (m.captured(1).toLongLong() != bank.FRows.size())
        throw std::runtime_error("SIM bank: " + std::to_string(bank.FRows.size()) + " rows where "
                                 + m.captured(1).toStdString() + " were announced");
    const QStringList& provinces = regionalProvinces();
    for (qsizetype i = 0; i < bank.FRows.size(); ++i) {
        const SMSBankRow& r = bank.FRows[i];
        if (!provinces.contains(r.Ostan) || r.City.trimmed().isEmpty())
            throw std::runtime_error("SIM bank: unknown province or empty city in row " + std::to_string(i + 1));
        // The sum is checked only when all three counts are known: 3, 4 and 7 pass, 3, 4 and 8
        // throw, and 3, empty and 8 pass.
        if (r.Daemi && r.Etebari && r.All && *r.All != *r.Daemi + *r.Etebari)
            throw std::runtime_error("SIM bank: All is not Daemi + Etebari in row " + std::to_string(i + 1));
    }
    return bank;
}

SMSBank SMSBank::bundled()
{
    return parse(readResource(QStringLiteral(":/regional/smsbank.tsv")));
}

// A missing override file leads to the bundled table without a warning. warning may be null and is
// written only when the override fails, so the caller should pass it in empty. Errors in the
// bundled table are not caught.
SMSBank SMSBank::load(QString* warning)
{
    QFile f(AppDir() + overrideFileName());
    if (f.exists()) {
        try {
            if (!f.open(QIODevice::ReadOnly))
                throw std::runtime_error(f.errorString().toStdString());
            // Checked before readAll so that an oversized file is not pulled into memory.
            if (f.size() > MaxBankFileSize)
                throw std::runtime_error("SIM bank: file too large");
            return parse(f.readAll());
        } catch (const std::exception& e) {
            // A damaged update must not take the page down: fall back to the bundled table.
            if (warning)
                *warning = QString::fromStdString(e.what());
        }
    }
    return bundled();
}

QStringList SMSBank::citiesOf(const QString& ostan) const
{
    QStringList out;
    for (const SMSBankRow& r : FRows)
        if (r.Ostan == ostan)
            out << r.City;
    return out;
}

// Returns the first exact match or null. The pointer refers into this bank's rows, so the bank
// must outlive it.
const SMSBankRow* SMSBank::find(const QString& ostan, const QString& city) const
{
    for (const SMSBankRow& r : FRows)
        if (r.Ostan == ostan && r.City == city)
            return &r;
    return nullptr;
}

const QStringList& regionalProvinces()
{
    // Built on the first call and then shared. If the resource cannot be read the exception leaves
    // the list uninitialised, and the next call tries again.
    static const QStringList list = [] {
        QStringList out;
        // Names are split at line feeds and not trimmed, so the resource must hold them exactly as
        // the bank spells them.
        for (const QString& line : QString::fromUtf8(readResource(QStringLiteral(":/regional/ostan.txt"))).split(u'\n'))
            if (!line.isEmpty())
                out << line;
        return out;
    }();
    return list;
}

QStringList regionalSimTypes()
{
    // The order matters: positions 0, 1 and 2 correspond to the simKind values simCountText maps
    // to Daemi, Etebari and All.
    return {QStringLiteral("دائمی"), QStringLiteral("اعتباری"), QStringLiteral("همه")};
}

QString unknownSimCountText()
{
    return QStringLiteral("-------------");
}

QString simCountText(const SMSBank& bank, const QString& ostan, const QString& city, int simKind)
{
    const SMSBankRow* r = bank.find(ostan, city);
    if (!r)
        return unknownSimCountText();
    // Any simKind other than 0 or 1 selects All. A missing row and an unknown count give the same
    // dashes.
    const std::optional<qint64>& v = simKind == 0 ? r->Daemi : simKind == 1 ? r->Etebari : r->All;
    return v ? QString::number(*v) : unknownSimCountText();
}

// Returns the first failure in form order, or nullopt when the form passes. count may be null and
// is written only on success.
std::optional<RegionalFailure> checkRegional(const RegionalForm& f, int* count)
{
    if (f.SMSText.isEmpty())
        return RegionalFailure{QStringLiteral("لطفا متن پیامک خود را وارد نمائید ."), QStringLiteral("SMSText4")};
    bool ok = false;
    const int wanted = f.NumOfSMS.trimmed().toInt(&ok);
    if (!ok)
        return RegionalFailure{QStringLiteral("لطفا تعداد ارسال پیامک را در منطقه مورد نظر ، مشخص کنید ."),
                               QStringLiteral("edtNumOfSMS")};
    if (f.byCodePosti) {
        if (f.CodePosti.trimmed().isEmpty())
            return RegionalFailure{QStringLiteral("لطفا 5 رقم ابتدایی کد پستی مورد نظر خود را وارد نمائید ."),
                                   QStringLiteral("edtCodePosti")};
    } else {
        if (f.Ostan.trimmed().isEmpty())
            return RegionalFailure{QStringLiteral("لطفا استان مورد نظر را انتخاب کنید"), QStringLiteral("CBOstan")};
        if (f.SimType.trimmed().isEmpty())
            return RegionalFailure{QStringLiteral("لطفا نوع سیم کارت را انتخاب کنید"), QStringLiteral("cbSimType")};
        bool known = false;
        // The available count is read back from the label's text, so the dashes of
        // unknownSimCountText are not a number and are refused. With 1200 in the label, 1200
        // passes and 1500 does not.
        const qint64 available = f.SimNumLabel.trimmed().toLongLong(&known);
        if (!known || available < wanted)
            return RegionalFailure{QStringLiteral("تعداد پیامک های ارسالی از تعداد پیامکهای موجود در منطقه بیشتر است"),
                                   QStringLiteral("edtNumOfSMS")};
    }
    if (count)
        *count = wanted;
    return std::nullopt;
}

QString composeRegionalCity(const QString& ostan, const QString& city)
{
    return QStringLiteral("استان : ") + ostan + QStringLiteral(";شهر : ") + city;
}

QString composeRegionalOstan(const QString& simType, const QString& sendDate)
{
    // Carries the SIM type and the date; the province travels in composeRegionalCity's text.
    return QStringLiteral("نوع سیم کارت : ") + simType + QStringLiteral(";زمان : ") + sendDate;
}

UserMessage regionalResultOutcome(bool result)
{
    if (result)
        return {
            QStringLiteral(
                "کاربر گرامی درخواست شما با موفقیت ثبت شد و پس از تائید مخابرات ، حداکثر طی یک روز کاری ارسال خواهد شد ."),
            MessageKind::Information};
    return {QStringLiteral("در انجام عملیات خطایی رخ داده است ، لطفا دوباره تلاش کنید ."), MessageKind::Warning};
}

RegionalFlow submitRegional(UtilityServiceSoap& service, const QString& userName, const RegionalForm& f)
{
    RegionalFlow flow;
    int count = 0;
    flow.failure = checkRegional(f, &count);
    // On a failure the service is not called and outcome keeps its default.
    if (flow.failure)
        return flow;
    // The postal code and the composed province texts are all sent, whichever branch of the form
    // was checked.
    const bool ok = service.SendSMSCodePosti(userName.trimmed(), count, f.SMSText, f.CodePosti,
                                             composeRegionalCity(f.Ostan, f.City),
                                             composeRegionalOstan(f.SimType, f.SendDate));
    flow.outcome = regionalResultOutcome(ok);
    return flow;
}

std::optional<QString> regionalRequestsUrl(const QString& siteUrl, int code)
{
    if (code <= 1000)
        return std::nullopt;
    return siteUrl + QStringLiteral("ESCtrlCenter.aspx?RCode=") + QString::number(code) + QStringLiteral("&RType=Post");
}
