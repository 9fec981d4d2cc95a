#include "messaging/core/SendCost.h"

#include "messaging/core/SMSCounting.h"
#include "services/Service.h"
#include "services/ServiceError.h"

#include <QLocale>

#include <cmath>
#include <vector>

namespace {

struct RowCharge
{
    qint64 Parts = 0;
    bool Wide = false;
};

RowCharge chargeOf(const QString& text)
{
    return {countSMS(text).Parts, IsUnicodeText(text)};
}

double priceOf(const RowCharge& c, const AccountFigures& f)
{
    return double(c.Parts) * (c.Wide ? f.FarsiPrice : f.EnglishPrice);
}

}   // namespace

CostPreview previewCost(const SMSQueue& queue, int sendType)
{
    CostPreview preview;
    preview.Recipients = queue.count();
    // Any type other than 2 is costed as one shared text.
    preview.OneText = sendType != 2;
    // Must come before queue.first() below, which needs a row.
    if (queue.isEmpty())
        return preview;

    // Rows by parts: a dense count for the usual few parts, grown for a rare long text.
    std::vector<qint64> rowsByParts(8, 0);
    // Adds rows of equal charge at once: 500 rows of 3 parts put 500 at index 3 and add 1500 parts
    // to the wide or Latin total.
    auto add = [&](const RowCharge& c, qint64 rows) {
        if (size_t(c.Parts) >= rowsByParts.size())
            rowsByParts.resize(size_t(c.Parts) + 1, 0);
        rowsByParts[size_t(c.Parts)] += rows;
        (c.Wide ? preview.WideParts : preview.LatinParts) += c.Parts * rows;
    };
    if (preview.OneText) {
        add(chargeOf(queue.first().SMS), queue.count());
    } else {
        for (qsizetype i = 0; i < queue.count(); ++i)
            add(chargeOf(queue.at(i).SMS), 1);
    }
    // The index is the part count, so walking it upwards gives the ascending order of
    // Distribution.
    for (size_t parts = 0; parts < rowsByParts.size(); ++parts) {
        if (rowsByParts[parts] > 0)
            preview.Distribution.append({qint64(parts), rowsByParts[parts]});
    }
    preview.TotalParts = preview.WideParts + preview.LatinParts;
    return preview;
}

namespace {

// GetUserInfo's answer as prices: none for a refusal or a price that cannot be read.
std::optional<AccountPrices> pricesOf(int result, const QString& farsi, const QString& english)
{
    AccountPrices p;
    if (result != 1 || !parsePrice(farsi, &p.Farsi) || !parsePrice(english, &p.English))
        return std::nullopt;
    return p;
}

}   // namespace

AccountFigures fetchAccountFigures(ServiceSoap& service, const QString& userName, const QString& password)
{
    const QString user = userName.trimmed();
    const QString pass = password.trimmed();
    AccountFigures figures;
    figures.Credit = service.GetRemainingCredit(user, pass);
    QString line, last, registered, charged, shared, farsi, english, sent, received;
    const int result = service.GetUserInfo(user, pass, line, last, registered, charged, shared, farsi, english, sent,
                                           received);
    if (const std::optional<AccountPrices> p = pricesOf(result, farsi, english)) {
        figures.Known = true;
        figures.FarsiPrice = p->Farsi;
        figures.EnglishPrice = p->English;
    }
    return figures;
}

AccountFiguresFetch::AccountFiguresFetch(std::unique_ptr<ServiceSoap> service, const QString& userName,
                                         const QString& password, std::optional<AccountPrices> knownPrices,
                                         QObject* parent)
    : QObject(parent)
    , FService(std::move(service))
    , FPrices(knownPrices)
{
    const QString user = userName.trimmed();
    const QString pass = password.trimmed();
    FCreditCall = FService->startGetRemainingCredit(user, pass);
    connect(FCreditCall.get(), &SoapPendingCall::finished, this, &AccountFiguresFetch::creditCallDone);
    if (!FPrices) {
        FPricesCall = FService->startGetUserInfo(user, pass);
        connect(FPricesCall.get(), &SoapPendingCall::finished, this, &AccountFiguresFetch::pricesCallDone);
    }
}

AccountFiguresFetch::~AccountFiguresFetch() = default;

AccountFigures AccountFiguresFetch::figures() const
{
    AccountFigures f;
    if (!FCredit || !FPrices)
        return f;
    f.Known = true;
    f.Credit = *FCredit;
    f.FarsiPrice = FPrices->Farsi;
    f.EnglishPrice = FPrices->English;
    return f;
}

void AccountFiguresFetch::creditCallDone()
{
    try {
        const int credit = readGetRemainingCredit(*FCreditCall);
        // The operator answers a refusal (a wrong password) with a negative code, never a credit.
        if (credit >= 0)
            FCredit = credit;
    } catch (const ServiceError&) {
    }
    // The call object is inside its own signal here.
    FCreditCall.release()->deleteLater();
    Q_EMIT creditArrived();
    tellDone();
}

void AccountFiguresFetch::pricesCallDone()
{
    try {
        QString line, last, registered, charged, shared, farsi, english, sent, received;
        const int result = readGetUserInfo(*FPricesCall, line, last, registered, charged, shared, farsi, english, sent,
                                           received);
        FPrices = pricesOf(result, farsi, english);
    } catch (const ServiceError&) {
    }
    FPricesCall.release()->deleteLater();
    Q_EMIT pricesArrived();
    tellDone();
}

void AccountFiguresFetch::tellDone()
{
    if (isFinished())
        Q_EMIT finished();
}

CostCheck checkCost(const CostPreview& preview, const SMSQueue& queue, const AccountFigures& figures)
{
    CostCheck check;
    if (!figures.Known)
        return check;
    check.Known = true;
    check.TotalCost = costOf(preview, {figures.FarsiPrice, figures.EnglishPrice});
    const double credit = double(figures.Credit);
    check.CreditAfter = credit - check.TotalCost;
    check.OverCredit = check.TotalCost > credit;
    if (!check.OverCredit) {
        check.Covered = preview.Recipients;
        return check;
    }
    if (credit <= 0 || queue.isEmpty())
        return check;
    if (preview.OneText) {
        const double each = priceOf(chargeOf(queue.first().SMS), figures);
        check.Covered = each > 0 ? qMin(preview.Recipients, qint64(std::floor(credit / each))) : preview.Recipients;
        return check;
    }
    // Rows go in queue order: the credit pays for the head of the queue.
    double spent = 0;
    for (qsizetype i = 0; i < queue.count(); ++i) {
        spent += priceOf(chargeOf(queue.at(i).SMS), figures);
        if (spent > credit)
            break;
        ++check.Covered;
    }
    return check;
}

double costOf(const CostPreview& preview, const AccountPrices& prices)
{
    return double(preview.WideParts) * prices.Farsi + double(preview.LatinParts) * prices.English;
}

QString creditQuestionText(const CostCheck& check, qint64 recipients, qint64 credit)
{
    return QStringLiteral("هزینه ارسال این صف ( ") + groupedNumber(check.TotalCost)
           + QStringLiteral(" تومان ) از اعتبار شما ( ") + groupedNumber(double(credit))
           + QStringLiteral(" تومان ) بیشتر است و اعتبار شما فقط برای ارسال به ") + groupedNumber(double(check.Covered))
           + QStringLiteral(" گیرنده از ") + groupedNumber(double(recipients))
           + QStringLiteral(" گیرنده کافی است ، آیا ارسال آغاز شود ؟");
}
