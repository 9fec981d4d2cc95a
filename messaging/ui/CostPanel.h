#pragma once

#include "messaging/core/QueuePreview.h"
#include "messaging/core/SendCost.h"

#include <QGroupBox>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTimer;
class QToolButton;
class Session;

// The queue step's panel of what a handed-over queue will cost, filled before its first call:
// recipients, parts per message, total parts, the price of a part, the total cost, the credit and
// the credit after the send, and the numbers the do-not-send list left out. When the cost is above
// the credit it asks whether to send at all.
class CostPanel final : public QGroupBox
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CostPanel)

public:
    // Called once per review: true when the queue is to be sent.
    using Decision = std::function<void(bool send)>;

    // session: whose prices and credit are read (GetUserInfo, GetRemainingCredit).
    explicit CostPanel(const Session& session, QWidget* parent = nullptr);
    ~CostPanel() override;

    // Shows the queue step with what the queue itself tells at once, and the account's figures as
    // they come: the credit and the prices are asked for together while the window answers, the
    // prices only once per session. With both in (or failed: the send then goes on as it always
    // did), asks whether to send when the cost is above the credit, once no other question is
    // open; No, and the cancel button while fetching, show the message step again and decide
    // false. A review started while one is under way replaces it: the replaced one decides nothing.
    void review(std::shared_ptr<const SMSQueue> queue, int sendType, qint64 leftOut, Decision decided);
    bool isReviewing() const { return bool(FDecided); }
    // The cancel button: the review ends with the message step shown, deciding false.
    void cancelReview();

    // The summary line, always shown, and the button that folds the figures and the preview
    // away under it (where the screen is short).
    QLabel* lblCostSummary = nullptr;
    QToolButton* btnCostDetails = nullptr;
    QWidget* CostDetails = nullptr;
    // The first messages as they will go out: number, parts, text.
    QTableWidget* tblPreview = nullptr;

    QLabel* lblRecipients = nullptr;
    QLabel* lblParts = nullptr;
    QLabel* lblTotalParts = nullptr;
    QLabel* lblPartPrice = nullptr;
    QLabel* lblTotalCost = nullptr;
    QLabel* lblCredit = nullptr;
    QLabel* lblCreditAfter = nullptr;
    QLabel* lblLeftOut = nullptr;
    // While the figures are fetched: what is awaited, a busy bar and the cancel button.
    QLabel* lblFetching = nullptr;
    QProgressBar* pbFetching = nullptr;
    QPushButton* btnCancelReview = nullptr;

Q_SIGNALS:
    // The main window shows this step: 1 the message step, 2 the queue step.
    void stepRequested(int step);

private:
    void figureArrived();
    // The labels from what is known; a figure still awaited reads as such.
    void showLabels(const std::optional<qint64>& credit, bool creditAwaited, const std::optional<AccountPrices>& prices,
                    bool pricesAwaited);
    void dropFetch();
    void decideWhenFree();
    void endReview(bool send);
    void showFetching(bool on);
    void showPreview(const QList<PreviewRow>& rows);
    void foldDetails(bool open);
    void showSummary();

    const Session& FSession;
    // The review under way.
    std::shared_ptr<const SMSQueue> FQueue;
    int FSendType = 1;
    qint64 FLeftOut = 0;
    CostPreview FPreview;
    Decision FDecided;
    quint64 FReviewNo = 0;   // tells a review from the one that replaced it
    std::unique_ptr<AccountFiguresFetch> FFetch;
    std::optional<qint64> FCredit;   // as read by this review
    QTimer* FDecideTimer = nullptr;
    // The prices of one part do not change within a session: read once.
    std::optional<AccountPrices> FPrices;
    QString FPricesUser;
};
