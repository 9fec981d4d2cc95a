/*
 * Works out what a queue will cost, shows the figures in a group box and settles whether the send
 * goes on. review drives it: it asks for the queue step, counts the parts with previewCost, reads
 * prices and credit from the service, weighs them in checkCost and hands the results to
 * showFigures. The helpers ahead of the class turn those results into Farsi text, with a word for
 * "unknown" where a figure could not be had. Between calls the panel keeps nothing of a queue but
 * what its labels show.
 */
#include "messaging/ui/CostPanel.h"

#include "account/core/Session.h"
#include "services/ServiceFactory.h"
#include "shell/MessageDlgFa.h"

#include <QFormLayout>
#include <QLabel>
#include <QStringList>

namespace {

const QString Toman = QStringLiteral(" تومان");

QString unknownText()
{
    return QStringLiteral("نامعلوم");
}

QString money(double value)
{
    return groupedNumber(value) + Toman;
}

// "1 پیامک : 9,812 ردیف ، 2 پیامک : 188 ردیف", or the one count when every row has it.
QString distributionText(const CostPreview& p)
{
    if (p.Distribution.isEmpty())
        return QStringLiteral("0");
    // With a single entry every row takes the same number of parts, so the row count would add
    // nothing: one entry (2, 500) reads just 2.
    if (p.Distribution.size() == 1)
        return groupedNumber(double(p.Distribution.front().first));
    QStringList parts;
    for (const auto& [count, rows] : p.Distribution)
        parts << groupedNumber(double(count)) + QStringLiteral(" پیامک : ") + groupedNumber(double(rows))
                     + QStringLiteral(" ردیف");
    return parts.join(QStringLiteral(" ، "));
}

QString priceText(const CostPreview& p, const AccountFigures& f)
{
    if (!f.Known)
        return unknownText();
    const QString farsi = QStringLiteral("فارسی ") + money(f.FarsiPrice);
    const QString english = QStringLiteral("انگلیسی ") + money(f.EnglishPrice);
    // One price is enough when the parts are all of one kind: WideParts 3 with LatinParts 0 gives
    // the Farsi price alone. 3 and 2 fall through to both prices, and so do 0 and 0.
    if (p.WideParts > 0 && p.LatinParts == 0)
        return farsi;
    if (p.LatinParts > 0 && p.WideParts == 0)
        return english;
    return farsi + QStringLiteral(" ، ") + english;
}

} // namespace

CostPanel::CostPanel(const Session& session, QWidget* parent)
    : QGroupBox(QStringLiteral("هزینه ارسال این صف"), parent)
    , FSession(session)
{
    setObjectName(QStringLiteral("CostPanel"));
    auto* form = new QFormLayout(this);
    form->setLabelAlignment(Qt::AlignRight);
    // Every value starts as "-" until showFigures fills it. AlignAbsolute matters in a
    // right-to-left layout, where Qt would otherwise mirror AlignRight to the left.
    auto row = [&](const char* name, const QString& caption) {
        auto* value = new QLabel(QStringLiteral("-"), this);
        value->setObjectName(QString::fromLatin1(name));
        // A value of digits alone would otherwise follow its own left-to-right direction.
        value->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
        form->addRow(caption, value);
        return value;
    };
    lblRecipients = row("lblRecipients", QStringLiteral("تعداد گیرندگان :"));
    lblParts = row("lblParts", QStringLiteral("تعداد پیامک هر گیرنده :"));
    lblTotalParts = row("lblTotalParts", QStringLiteral("تعداد کل پیامک ها :"));
    lblPartPrice = row("lblPartPrice", QStringLiteral("هزینه هر پیامک :"));
    lblTotalCost = row("lblTotalCost", QStringLiteral("هزینه کل ارسال :"));
    lblCredit = row("lblCredit", QStringLiteral("اعتبار فعلی :"));
    lblCreditAfter = row("lblCreditAfter", QStringLiteral("اعتبار پس از ارسال :"));
    lblLeftOut = row("lblLeftOut", QStringLiteral("شماره های کنار گذاشته ( فهرست عدم ارسال ) :"));
}

// A std::exception from making the service or from the call ends here, so review gets empty
// figures and needs no handler of its own.
AccountFigures CostPanel::readFigures()
{
    // Without the figures the send goes on as it always did: the engine reports a failed call.
    try {
        std::unique_ptr<ServiceSoap> service = FSession.services().mainService();
        return fetchAccountFigures(*service, FSession.userName(), FSession.password());
    } catch (const std::exception&) {
        return {};
    }
}

void CostPanel::showFigures(const CostPreview& preview, const AccountFigures& figures, const CostCheck& check,
                            qint64 leftOut)
{
    lblRecipients->setText(groupedNumber(double(preview.Recipients)));
    lblParts->setText(distributionText(preview));
    lblTotalParts->setText(groupedNumber(double(preview.TotalParts)));
    lblPartPrice->setText(priceText(preview, figures));
    // The cost and the credit after the send hang on check.Known, the credit on figures.Known, so
    // each shows as unknown on its own account.
    lblTotalCost->setText(check.Known ? money(check.TotalCost) : unknownText());
    lblCredit->setText(figures.Known ? money(double(figures.Credit)) : unknownText());
    lblCreditAfter->setText(check.Known ? money(check.CreditAfter) : unknownText());
    lblLeftOut->setText(groupedNumber(double(leftOut)));
    // A credit that does not cover the queue reads in red.
    lblCreditAfter->setStyleSheet(check.Known && check.OverCredit ? QStringLiteral("color: #c00000;") : QString());
}

bool CostPanel::review(const SMSQueue& queue, int sendType, qint64 leftOut)
{
    Q_EMIT stepRequested(2);
    const CostPreview preview = previewCost(queue, sendType);
    const AccountFigures figures = readFigures();
    const CostCheck check = checkCost(preview, queue, figures);
    showFigures(preview, figures, check, leftOut);
    // An unknown cost does not hold the send back; the question is asked just for a known cost
    // above the credit.
    if (!check.Known || !check.OverCredit)
        return true;
    if (MessageDlgFa(creditQuestionText(check, preview.Recipients, figures.Credit), mtWarning, mbYesNo, this) == mrYes)
        return true;
    // Any answer but mrYes counts as No: the user goes back to the message step and the caller
    // must not send.
    Q_EMIT stepRequested(1);
    return false;
}
