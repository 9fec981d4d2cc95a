#pragma once

#include "messaging/core/SendCost.h"

#include <QGroupBox>

class QLabel;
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
    // session: whose prices and credit are read (GetUserInfo, GetRemainingCredit).
    explicit CostPanel(const Session& session, QWidget* parent = nullptr);

    // Shows the queue step with the figures of the queue; when the cost is above the credit asks
    // the user, and on No shows the message step again. True when the queue is to be sent.
    bool review(const SMSQueue& queue, int sendType, qint64 leftOut);
    // Fills the labels (review does this; the figures may come from elsewhere).
    void showFigures(const CostPreview& preview, const AccountFigures& figures, const CostCheck& check, qint64 leftOut);

    QLabel* lblRecipients = nullptr;
    QLabel* lblParts = nullptr;
    QLabel* lblTotalParts = nullptr;
    QLabel* lblPartPrice = nullptr;
    QLabel* lblTotalCost = nullptr;
    QLabel* lblCredit = nullptr;
    QLabel* lblCreditAfter = nullptr;
    QLabel* lblLeftOut = nullptr;

Q_SIGNALS:
    // The main window shows this step: 1 the message step, 2 the queue step.
    void stepRequested(int step);

private:
    AccountFigures readFigures();

    const Session& FSession;
};
