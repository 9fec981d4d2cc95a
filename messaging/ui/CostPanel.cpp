#include "messaging/ui/CostPanel.h"

#include "account/core/Session.h"
#include "foundation/Amounts.h"
#include "messaging/ui/SMSStepTexts.h"
#include "services/ServiceFactory.h"
#include "shell/MessageDlgFa.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStringList>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString unknownText()
{
    return QStringLiteral("نامعلوم");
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

QString priceText(const CostPreview& p, const AccountPrices& f)
{
    const QString farsi = QStringLiteral("فارسی ") + amountText(f.Farsi);
    const QString english = QStringLiteral("انگلیسی ") + amountText(f.English);
    if (p.WideParts > 0 && p.LatinParts == 0)
        return farsi;
    if (p.LatinParts > 0 && p.WideParts == 0)
        return english;
    return farsi + QStringLiteral(" ، ") + english;
}

}   // namespace

CostPanel::CostPanel(const Session& session, QWidget* parent)
    : QGroupBox(QStringLiteral("هزینه ارسال این صف"), parent)
    , FSession(session)
{
    setObjectName(QStringLiteral("CostPanel"));
    auto* root = new QVBoxLayout(this);
    auto* summary = new QHBoxLayout;
    btnCostDetails = new QToolButton(this);
    btnCostDetails->setObjectName(QStringLiteral("btnCostDetails"));
    btnCostDetails->setCheckable(true);
    btnCostDetails->setAutoRaise(true);
    btnCostDetails->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    lblCostSummary = new QLabel(this);
    lblCostSummary->setObjectName(QStringLiteral("lblCostSummary"));
    summary->addWidget(btnCostDetails);
    summary->addWidget(lblCostSummary, 1);
    root->addLayout(summary);

    CostDetails = new QWidget(this);
    CostDetails->setObjectName(QStringLiteral("CostDetails"));
    auto* details = new QHBoxLayout(CostDetails);
    details->setContentsMargins(0, 0, 0, 0);
    root->addWidget(CostDetails);
    // The figures two to a line, read from the right.
    auto* figures = new QWidget(CostDetails);
    auto* grid = new QGridLayout(figures);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(2);
    details->addWidget(figures);
    int placed = 0;
    auto row = [&](const char* name, const QString& caption) {
        auto* value = new QLabel(QStringLiteral("-"), figures);
        value->setObjectName(QString::fromLatin1(name));
        // A value of digits alone would otherwise follow its own left-to-right direction.
        value->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
        const int line = placed / 2, column = (placed % 2) * 3;
        grid->addWidget(new QLabel(caption, figures), line, column);
        grid->addWidget(value, line, column + 1);
        ++placed;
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

    auto* fetching = new QHBoxLayout;
    lblFetching = new QLabel(SMSStepTexts::costFetching(), this);
    lblFetching->setObjectName(QStringLiteral("lblFetching"));
    pbFetching = new QProgressBar(this);
    pbFetching->setObjectName(QStringLiteral("pbFetching"));
    pbFetching->setRange(0, 0);   // busy: how long the operator takes is not known
    pbFetching->setTextVisible(false);
    pbFetching->setMaximumWidth(160);
    btnCancelReview = new QPushButton(SMSStepTexts::costCancel(), this);
    btnCancelReview->setObjectName(QStringLiteral("btnCancelReview"));
    btnCancelReview->setToolTip(SMSStepTexts::costCancelHint());
    fetching->addWidget(lblFetching);
    fetching->addWidget(pbFetching, 1);
    fetching->addWidget(btnCancelReview);
    fetching->addStretch();
    // The panel keeps its height whether or not a review is fetching.
    for (QWidget* w : {static_cast<QWidget*>(lblFetching), static_cast<QWidget*>(pbFetching),
                       static_cast<QWidget*>(btnCancelReview)}) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
    }
    grid->setColumnMinimumWidth(2, 24);
    grid->addLayout(fetching, (placed + 1) / 2, 0, 1, 5);
    grid->setRowStretch((placed + 1) / 2 + 1, 1);
    showFetching(false);

    auto* previewBox = new QWidget(CostDetails);
    auto* previewColumn = new QVBoxLayout(previewBox);
    previewColumn->setContentsMargins(0, 0, 0, 0);
    previewColumn->setSpacing(2);
    previewColumn->addWidget(new QLabel(QStringLiteral("نخستین پیامک ها ، همان گونه که ارسال می شوند :"), previewBox));
    tblPreview = new QTableWidget(0, 3, previewBox);
    tblPreview->setObjectName(QStringLiteral("tblPreview"));
    tblPreview->setHorizontalHeaderLabels(
        {QStringLiteral("شماره گیرنده"), QStringLiteral("تعداد پیامک"), QStringLiteral("متن پیامک")});
    tblPreview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblPreview->setSelectionMode(QAbstractItemView::NoSelection);
    tblPreview->setFocusPolicy(Qt::NoFocus);
    tblPreview->setWordWrap(false);
    tblPreview->verticalHeader()->hide();
    tblPreview->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    tblPreview->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    tblPreview->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    tblPreview->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    tblPreview->horizontalHeader()->setStretchLastSection(true);
    previewColumn->addWidget(tblPreview);
    showPreview({});
    previewColumn->addStretch();
    details->addWidget(previewBox, 1);

    connect(btnCostDetails, &QToolButton::toggled, this, &CostPanel::foldDetails);
    btnCostDetails->setChecked(true);
    foldDetails(true);
    showSummary();
    connect(btnCancelReview, &QPushButton::clicked, this, &CostPanel::cancelReview);

    FDecideTimer = new QTimer(this);
    FDecideTimer->setSingleShot(true);
    connect(FDecideTimer, &QTimer::timeout, this, &CostPanel::decideWhenFree);
}

CostPanel::~CostPanel() = default;

void CostPanel::review(std::shared_ptr<const SMSQueue> queue, int sendType, qint64 leftOut, Decision decided)
{
    dropFetch();
    FDecideTimer->stop();
    FCredit.reset();
    ++FReviewNo;
    FQueue = std::move(queue);
    FSendType = sendType;
    FLeftOut = leftOut;
    FDecided = std::move(decided);
    Q_EMIT stepRequested(2);
    // On a small screen the step scrolls: the figures are what the user waits for now, their
    // summary line first.
    QTimer::singleShot(0, this, [this] {
        for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
            if (auto* area = qobject_cast<QScrollArea*>(w))
                area->ensureWidgetVisible(lblCostSummary, 0, 0);
        }
    });
    FPreview = previewCost(*FQueue, FSendType);
    showPreview(previewRows(*FQueue, FSendType));

    const QString user = FSession.userName().trimmed();
    if (FPricesUser != user)
        FPrices.reset();
    try {
        FFetch = std::make_unique<AccountFiguresFetch>(FSession.services().mainService(), user, FSession.password(),
                                                       FPrices);
        connect(FFetch.get(), &AccountFiguresFetch::creditArrived, this, &CostPanel::figureArrived);
        connect(FFetch.get(), &AccountFiguresFetch::pricesArrived, this, &CostPanel::figureArrived);
    } catch (const std::exception&) {
        // Without the figures the send goes on as it always did: the engine reports a failed call.
        FFetch.reset();
    }
    showFetching(FFetch && !FFetch->isFinished());
    figureArrived();
}

void CostPanel::figureArrived()
{
    if (!FDecided)
        return;
    if (FFetch && !FFetch->isFinished()) {
        lblFetching->setText(FFetch->pricesDone() ? SMSStepTexts::costFetchingCredit() : SMSStepTexts::costFetching());
        showLabels(FFetch->credit(), !FFetch->creditDone(), FFetch->prices(), !FFetch->pricesDone());
        return;
    }
    if (FFetch && FFetch->prices()) {
        FPrices = FFetch->prices();
        FPricesUser = FSession.userName().trimmed();
    }
    FCredit = FFetch ? FFetch->credit() : std::nullopt;
    dropFetch();
    showLabels(FCredit, false, FPrices, false);
    showFetching(false);
    // Decided from the event loop: not from inside the reply's signal, and only once every other
    // question the user has open is answered.
    FDecideTimer->start(0);
}

void CostPanel::decideWhenFree()
{
    if (!FDecided)
        return;
    if (QApplication::activeModalWidget()) {
        FDecideTimer->start(100);
        return;
    }
    AccountFigures figures;
    if (FPrices && FCredit) {
        figures.Known = true;
        figures.Credit = *FCredit;
        figures.FarsiPrice = FPrices->Farsi;
        figures.EnglishPrice = FPrices->English;
    }
    const CostCheck check = checkCost(FPreview, *FQueue, figures);
    if (!check.Known || !check.OverCredit) {
        endReview(true);
        return;
    }
    const quint64 asked = FReviewNo;
    const bool yes = MessageDlgFa(creditQuestionText(check, FPreview.Recipients, figures.Credit), mtWarning, mbYesNo,
                                  this)
                     == mrYes;
    if (asked != FReviewNo || !FDecided)
        return;
    if (!yes)
        Q_EMIT stepRequested(1);
    endReview(yes);
}

void CostPanel::cancelReview()
{
    if (!FDecided)
        return;
    FDecideTimer->stop();
    dropFetch();
    FCredit.reset();
    showLabels(FCredit, false, FPrices, false);
    showFetching(false);
    Q_EMIT stepRequested(1);
    endReview(false);
}

void CostPanel::endReview(bool send)
{
    const Decision decided = std::move(FDecided);
    FDecided = nullptr;
    FQueue.reset();
    FCredit.reset();
    decided(send);
}

void CostPanel::dropFetch()
{
    if (!FFetch)
        return;
    disconnect(FFetch.get(), nullptr, this, nullptr);
    // Perhaps inside one of its own signals: its calls are abandoned from the event loop.
    FFetch.release()->deleteLater();
}

void CostPanel::showFetching(bool on)
{
    lblFetching->setVisible(on);
    pbFetching->setVisible(on);
    btnCancelReview->setVisible(on);
}

void CostPanel::foldDetails(bool open)
{
    CostDetails->setVisible(open);
    btnCostDetails->setArrowType(open ? Qt::DownArrow : Qt::LeftArrow);
    btnCostDetails->setText(open ? QStringLiteral("بستن جزئیات") : QStringLiteral("جزئیات"));
    // The area that holds the panel takes its new height.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(w)) {
            area->updateGeometry();
            break;
        }
    }
}

void CostPanel::showPreview(const QList<PreviewRow>& rows)
{
    tblPreview->setRowCount(int(rows.size()));
    // Room for its rows (one at the least) without a scroll bar.
    tblPreview->setFixedHeight(tblPreview->horizontalHeader()->sizeHint().height()
                               + int(std::max<qsizetype>(rows.size(), 1))
                                     * tblPreview->verticalHeader()->defaultSectionSize()
                               + 2 * tblPreview->frameWidth());
    for (int i = 0; i < rows.size(); ++i) {
        const PreviewRow& r = rows[i];
        auto* mobile = new QTableWidgetItem(r.Mobile);
        auto* parts = new QTableWidgetItem(QString::number(r.Parts));
        // One line a message; the whole text, line breaks and all, in its tip.
        QString line = r.SMS;
        line.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
        auto* text = new QTableWidgetItem(line);
        text->setToolTip(r.SMS);
        text->setData(Qt::UserRole, r.SMS);
        tblPreview->setItem(i, 0, mobile);
        tblPreview->setItem(i, 1, parts);
        tblPreview->setItem(i, 2, text);
    }
}

void CostPanel::showLabels(const std::optional<qint64>& credit, bool creditAwaited,
                           const std::optional<AccountPrices>& prices, bool pricesAwaited)
{
    const CostPreview& preview = FPreview;
    auto figure = [](bool awaited, bool known, const QString& text) {
        return known ? text : awaited ? SMSStepTexts::costFigureAwaited() : unknownText();
    };
    const double cost = prices ? costOf(preview, *prices) : 0.0;
    const bool bothKnown = credit && prices;
    lblRecipients->setText(groupedNumber(double(preview.Recipients)));
    lblParts->setText(distributionText(preview));
    lblTotalParts->setText(groupedNumber(double(preview.TotalParts)));
    lblPartPrice->setText(figure(pricesAwaited, bool(prices), prices ? priceText(preview, *prices) : QString()));
    lblTotalCost->setText(figure(pricesAwaited, bool(prices), amountText(cost)));
    lblCredit->setText(figure(creditAwaited, bool(credit), credit ? amountText(double(*credit)) : QString()));
    const double after = credit ? double(*credit) - cost : 0.0;
    lblCreditAfter->setText(figure(creditAwaited || pricesAwaited, bothKnown, amountText(after)));
    lblLeftOut->setText(groupedNumber(double(FLeftOut)));
    // A credit that does not cover the queue reads in red.
    lblCreditAfter->setStyleSheet(bothKnown && after < 0 ? QStringLiteral("color: #c00000;") : QString());
    showSummary();
}

void CostPanel::showSummary()
{
    lblCostSummary->setText(QStringLiteral("تعداد گیرندگان : ") + lblRecipients->text()
                            + QStringLiteral("   ،   هزینه کل ارسال : ") + lblTotalCost->text()
                            + QStringLiteral("   ،   اعتبار پس از ارسال : ") + lblCreditAfter->text());
    lblCostSummary->setStyleSheet(lblCreditAfter->styleSheet());
}
