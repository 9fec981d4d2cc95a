#pragma once

#include "foundation/Amounts.h"
#include "messaging/core/SMSQueue.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

class ServiceSoap;
class SoapPendingCall;

// What a queue will cost, worked out before its first call: its parts by the counting rule of the
// count labels (SMSCounting.h), charged as the operator charges: every part at the Persian price
// when its text has any character above 255, else at the English price.

struct CostPreview
{
    qint64 Recipients = 0;
    bool OneText = true;   // SendType 1: every row goes with the first row's text
    // Rows by their number of parts, ascending: {1, 9812}, {2, 188}.
    QList<std::pair<qint64, qint64>> Distribution;
    qint64 TotalParts = 0;
    qint64 WideParts = 0;    // parts charged at the Persian price
    qint64 LatinParts = 0;   // parts charged at the English price
};
CostPreview previewCost(const SMSQueue& queue, int sendType);

// The account's prices of one part and its credit (tomans), as the operator reports them.
struct AccountFigures
{
    bool Known = false;   // false: the service did not give them
    double FarsiPrice = 0;
    double EnglishPrice = 0;
    qint64 Credit = 0;
};
// GetRemainingCredit, then GetUserInfo (FarsiSMSPrice, EnglishSMSPrice), with trimmed credentials.
// A failed call raises the service's error; a refusal or an unreadable price gives Known false.
AccountFigures fetchAccountFigures(ServiceSoap& service, const QString& userName, const QString& password);

// The price of one part, at the Persian and at the English rate.
struct AccountPrices
{
    double Farsi = 0;
    double English = 0;
};

// The same figures read without waiting, for a window that answers meanwhile: GetRemainingCredit and
// GetUserInfo go out at once (with trimmed credentials), each figure is told as it comes, and
// finished() follows the last. Prices given at the start (read earlier in the session) are not
// asked again. A call that fails or is refused leaves its figure unknown. Deleting the fetch
// abandons the calls under way (from inside one of its signals: deleteLater).
class AccountFiguresFetch final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountFiguresFetch)

public:
    // service: the proxy the calls go through, kept until the fetch goes.
    AccountFiguresFetch(std::unique_ptr<ServiceSoap> service, const QString& userName, const QString& password,
                        std::optional<AccountPrices> knownPrices = std::nullopt, QObject* parent = nullptr);
    ~AccountFiguresFetch() override;

    bool creditDone() const { return !FCreditCall; }
    bool pricesDone() const { return !FPricesCall; }
    bool isFinished() const { return creditDone() && pricesDone(); }
    // Once done: the figure, or none when its call failed or was refused.
    std::optional<qint64> credit() const { return FCredit; }
    std::optional<AccountPrices> prices() const { return FPrices; }
    // Known when both figures are.
    AccountFigures figures() const;

Q_SIGNALS:
    void creditArrived();
    void pricesArrived();
    void finished();

private:
    void creditCallDone();
    void pricesCallDone();
    void tellDone();

    std::unique_ptr<ServiceSoap> FService;
    std::unique_ptr<SoapPendingCall> FCreditCall;
    std::unique_ptr<SoapPendingCall> FPricesCall;
    std::optional<qint64> FCredit;
    std::optional<AccountPrices> FPrices;
};

struct CostCheck
{
    bool Known = false;
    double TotalCost = 0;
    double CreditAfter = 0;
    bool OverCredit = false;
    // The rows, from the head of the queue, whose messages the credit pays for.
    qint64 Covered = 0;
};
CostCheck checkCost(const CostPreview& preview, const SMSQueue& queue, const AccountFigures& figures);
// What the preview's parts cost at these prices.
double costOf(const CostPreview& preview, const AccountPrices& prices);

// The question asked before a run whose cost is above the credit.
QString creditQuestionText(const CostCheck& check, qint64 recipients, qint64 credit);
