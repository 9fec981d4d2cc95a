#include "account/ui/untReports.h"

#include "account/core/AccountFlows.h"
#include "account/core/AccountTexts.h"
#include "account/core/Session.h"
#include "account/ui/AccountUi.h"
#include "account/ui/untChangePassword.h"
#include "foundation/Amounts.h"
#include "foundation/Settings.h"
#include "services/ServiceFactory.h"
#include "shell/ErrorDisplay.h"
#include "shell/MessageDlgFa.h"
#include "shell/Seams.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// The text may be left out, in which case the label stays blank until FormShow fills it.
QLabel* valueLabel(QWidget* parent, const char* name, const QString& text = {})
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setStyleSheet(QStringLiteral("color: #1a4f8b; font-weight: bold;"));
    return l;
}

QPushButton* button(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

}   // namespace

TfrmReports::TfrmReports(const Session& session, TfrmChangePassword* changePassword, QWidget* parent)
    : QDialog(parent)
    , FSession(session)
    , FChangePassword(changePassword)
{
    setObjectName(QStringLiteral("frmReports"));
    makeFixedNoButtons(this);
    setWindowTitle(QStringLiteral("گزارشات"));

    auto* root = new QVBoxLayout(this);
    auto* frame = new QGroupBox(this);
    root->addWidget(frame);
    auto* g = new QGridLayout(frame);

    lblRemCridet = valueLabel(frame, "lblRemCridet", amountText(0.0));
    lblSendSMS = valueLabel(frame, "lblSendSMS");
    lblRecSMS = valueLabel(frame, "lblRecSMS");
    lblNum = valueLabel(frame, "lblNum");
    lblLastCon = valueLabel(frame, "lblLastCon");
    lblregDate = valueLabel(frame, "lblregDate");
    lblFarSMS = valueLabel(frame, "lblFarSMS");
    lblEngSMS = valueLabel(frame, "lblEngSMS");
    lblAccType = valueLabel(frame, "lblAccType");
    Button4 = button(frame, "Button4", QStringLiteral("افزایش اعتبار از طریق اینترنت"));
    Button5 = button(frame, "Button5", QStringLiteral("مشاهده لیست پیامکهای ارسالی و دریافتی"));
    Button3 = button(frame, "Button3", QStringLiteral("مشاهده وضعیت درخواست های ارسال بر اساس کد پستی و شهر"));

    auto cap = [frame](const QString& t) { return new QLabel(t, frame); };
    // Columns from the right: caption, value, caption, value, buttons.
    g->addWidget(cap(QStringLiteral("اعتبار پیام کوتاه شما :")), 0, 0);
    g->addWidget(lblRemCridet, 0, 1, 1, 3);
    g->addWidget(Button4, 0, 4);
    g->addWidget(cap(QStringLiteral("تعداد پیامکهای ارسال :")), 1, 0);
    g->addWidget(lblSendSMS, 1, 1, 1, 3);
    g->addWidget(Button5, 1, 4);
    g->addWidget(cap(QStringLiteral("تعداد پیامکهای دریافتی :")), 2, 0);
    g->addWidget(lblRecSMS, 2, 1, 1, 3);
    g->addWidget(cap(QStringLiteral("شماره اینترنتی شما :")), 3, 0);
    g->addWidget(lblNum, 3, 1);
    g->addWidget(cap(QStringLiteral("تاریخ آخرین اتصال :")), 3, 2);
    g->addWidget(lblLastCon, 3, 3);
    g->addWidget(cap(QStringLiteral("تاریخ ثبت نام :")), 4, 0);
    g->addWidget(lblregDate, 4, 1);
    g->addWidget(cap(QStringLiteral("هزینه ارسال پیامک فارسی :")), 5, 0);
    g->addWidget(lblFarSMS, 5, 1);
    g->addWidget(cap(QStringLiteral("هزینه ارسال پیامک انگلیسی :")), 5, 2);
    g->addWidget(lblEngSMS, 5, 3);
    g->addWidget(cap(QStringLiteral("نوع حساب کاربری شما :")), 6, 0);
    g->addWidget(lblAccType, 6, 1, 1, 3);
    g->addWidget(Button3, 7, 0, 1, 5);
    g->setColumnMinimumWidth(1, 120);
    g->setColumnMinimumWidth(3, 120);

    auto* bottom = new QHBoxLayout;
    Button1 = button(this, "Button1", QStringLiteral("خروج"));
    Button2 = button(this, "Button2", QStringLiteral("تغییر رمز عبور سیستم"));
    bottom->addWidget(Button1);
    bottom->addStretch();
    bottom->addWidget(Button2);
    root->addLayout(bottom);

    connect(Button1, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(Button2, &QPushButton::clicked, this, &TfrmReports::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TfrmReports::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TfrmReports::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &TfrmReports::Button5Click);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

TfrmReports::~TfrmReports() = default;

void TfrmReports::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A window can receive further show events, for instance when it is restored after being
    // minimised; the flag keeps those from loading again. It is set before the call so that a show
    // event arriving during the load does not start a second one.
    if (!FLoaded) {
        FLoaded = true;
        FormShow();
    }
}

void TfrmReports::FormShow()
{
    const QString user = FSession.userName();
    const QString pass = FSession.password();
    runServiceCall(this, [&] {
        std::unique_ptr<ServiceSoap> service = FSession.services().mainService(&FHTTPRIO);
        lblRemCridet->setText(loadCreditText(*service, user, pass));
        const UserInfoTexts t = loadUserInfoTexts(*service, user, pass);
        lblSendSMS->setText(t.lblSendSMS);
        lblRecSMS->setText(t.lblRecSMS);
        lblNum->setText(t.lblNum);
        lblLastCon->setText(t.lblLastCon);
        lblregDate->setText(t.lblregDate);
        lblFarSMS->setText(t.lblFarSMS);
        lblEngSMS->setText(t.lblEngSMS);
        lblAccType->setText(t.lblAccType);
    });
}

void TfrmReports::Button4Click()
{
    shellOpen(chargePageUrl(Settings().OperatorSiteUrl));
}

void TfrmReports::openControlCentre(const QString& rtype)
{
    std::optional<QString> url;
    if (!runServiceCall(this, [&] {
            std::unique_ptr<UtilityServiceSoap> service = FSession.services().utilityService();
            url = connectControlCentre(*service, FSession.userName(), FSession.password(), Settings().ClientPassPhrase,
                                       Settings().OperatorSiteUrl, rtype);
        }))
        return;
    if (!url) {
        MessageDlgFa(websiteConnectFailedText(), mtWarning, mbOKOnly, this);
        return;
    }
    shellOpen(*url);
}

void TfrmReports::Button5Click()
{
    openControlCentre(QStringLiteral("SMSList"));
}

void TfrmReports::Button3Click()
{
    openControlCentre(QStringLiteral("Post"));
}

void TfrmReports::Button2Click()
{
    // The pointer may be null, and then the button does nothing. The window belongs to someone
    // else and is only run here, not deleted.
    if (FChangePassword)
        FChangePassword->exec();
}
