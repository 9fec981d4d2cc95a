#include "app/untLogin.h"

#include "account/core/AccountFlows.h"
#include "account/core/RememberedSignIn.h"
#include "account/core/SignIn.h"
#include "foundation/IniFile.h"
#include "foundation/SecretProtect.h"
#include "foundation/Settings.h"
#include "services/ServiceFactory.h"
#include "shell/ErrorDisplay.h"
#include "shell/MessageDlgFa.h"
#include "shell/Seams.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

const QString kCaption = QStringLiteral("ورود به سیستم");
const QString kGroupCaption = QStringLiteral(
    "                               اطلاعات خود را جهت ورود به سیستم ، وارد نمائید");
const QString kUserLabel = QStringLiteral("نام کاربری :");
const QString kPassLabel = QStringLiteral("رمز عبور :");
const QString kForgotLink = QStringLiteral("رمز عبور خود را فراموش کرده اید");
const QString kSaveParams = QStringLiteral("ذخیره رمز عبور و نام کاربری ");
const QString kLoginButton = QStringLiteral("ورود");
const QString kExitButton = QStringLiteral("خروج");
const QString kRegisterButton = QStringLiteral("ثبت نام و دریافت رمز عبور");
const QString kTerms1 = QStringLiteral(
    "قبل از ثبت نام و استفاده از نرم افزار به این نکته توجه نمائیید که هر گونه استفاده غیر قانونی از این نرم افزار به هر نحو ممنوع بوده و مسئولیت استفاده غیر قانونی از این نرم افزار به عهده کاربر میباشد و شرکت مهندسی نرم افزار نورویک هیچ مسئولیتی در این باب ندارد .");
const QString kTerms2 = QStringLiteral(
    "1- مدت استفاده از نرم افزار از زمان ثبت نام نامحدود می باشد و هیچ گونه محدودیتی در زمان استفاده از شارژ خریداری شده وجود ندارد .");
const QString kTerms3 = QStringLiteral(
    "2- استفاده کننده متعهد می گردد در ارسال پیام ها بر اساس ضوابط و قوانین جمهوری اسلامی ایران از سیستم استفاده نماید .");
const QString kTerms4 = QStringLiteral(
    "3- تمامی مسولیت و خسارت ناشی از محتوای متن پیام های ارسالی به عهده کاربر می باشد .");
const QString kTerms5 = QStringLiteral(
    "4- مسؤليت آثار سوء ناشي از ارسال پيام\u200Cهاي کاربر براي مخاطبان و دریافت کننده گان پیامک و جبران خسارت در مقابل كليه دستگاه\u200Cهاي بازرسي و نظارتي، به عهده کاربر مي\u200Cباشد .");
const QString kTerms7 = QStringLiteral(
    "کاربر گرامی شما با کلیک بر روی دکمه \"بلی\" تماما موارد بالا را پذیرفته و به عنوان یک قرارداد فی مابین شرکت نورویک و کاربر در نظر گرفته میشود");
const QString kConnError = QStringLiteral(
    "سیستم در هنگام اتصال به سرور با خطا مواجه شد ، لطفا اینترنت خود را چک و سپس دوباره امتحان کنید");

// Disables the window's buttons while a call is under way, so clicks queued meanwhile do not
// start a second sign-in when the call returns.
class BusyButtons
{
public:
    explicit BusyButtons(const QList<QWidget*>& widgets) : FWidgets(widgets)
    {
        for (QWidget* w : FWidgets)
            w->setEnabled(false);
    }
    ~BusyButtons()
    {
        for (QWidget* w : FWidgets)
            w->setEnabled(true);
    }

private:
    QList<QWidget*> FWidgets;
};

}   // namespace

QString termsText()
{
    // The empty string puts a blank line between the numbered terms and the closing statement.
    return QStringList{kTerms1, kTerms2, kTerms3, kTerms4, kTerms5, QString(), kTerms7}.join(QStringLiteral("\r\n"));
}

QString loginConnectionErrorText()
{
    return kConnError;
}

Tfrmlogin::Tfrmlogin(const ServiceFactory& services, QWidget* parent) : QDialog(parent), FServices(services)
{
    setObjectName(QStringLiteral("frmlogin"));
    buildWindow();
    HTTPRIO.setUrl(Settings().MainServiceUrl);
}

Tfrmlogin::~Tfrmlogin() = default;

QString Tfrmlogin::userName() const
{
    return edtUserName->text();
}

QString Tfrmlogin::password() const
{
    return edtPassword->text();
}

void Tfrmlogin::buildWindow()
{
    setWindowTitle(kCaption);
    setLayoutDirection(Qt::RightToLeft);
    // No close, minimise or maximise box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    GroupBox1 = new QGroupBox(kGroupCaption, this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* grid = new QGridLayout(GroupBox1);
    grid->setContentsMargins(16, 20, 16, 12);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);

    edtUserName = new QLineEdit(GroupBox1);
    edtUserName->setObjectName(QStringLiteral("edtUserName"));
    edtUserName->setMaxLength(20);
    edtPassword = new QLineEdit(GroupBox1);
    edtPassword->setObjectName(QStringLiteral("edtPassword"));
    edtPassword->setMaxLength(20);
    edtPassword->setEchoMode(QLineEdit::Password);
    edtPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));   // "*"
    edtPassword->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);

    grid->addWidget(new QLabel(kUserLabel, GroupBox1), 0, 0);
    grid->addWidget(edtUserName, 0, 1);
    grid->addWidget(new QLabel(kPassLabel, GroupBox1), 1, 0);
    grid->addWidget(edtPassword, 1, 1);

    Label3 = new QLabel(kForgotLink, GroupBox1);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
    Label3->setCursor(Qt::PointingHandCursor);
    Label3->installEventFilter(this);
    grid->addWidget(Label3, 2, 1);

    cbSaveParams = new QCheckBox(kSaveParams, GroupBox1);
    cbSaveParams->setObjectName(QStringLiteral("cbSaveParams"));
    cbSaveParams->setChecked(true);   // ticked in the design; FormShow sets it from Data.ini
    grid->addWidget(cbSaveParams, 3, 1);
    grid->setColumnStretch(1, 1);

    cxButton1 = new QPushButton(kLoginButton, this);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    cxButton1->setDefault(true);
    cxButton1->setAutoDefault(true);
    cxButton2 = new QPushButton(kExitButton, this);
    cxButton2->setObjectName(QStringLiteral("cxButton2"));
    cxButton2->setAutoDefault(false);
    cxButton3 = new QPushButton(kRegisterButton, this);
    cxButton3->setObjectName(QStringLiteral("cxButton3"));
    cxButton3->setAutoDefault(false);
    cxButton3->setMinimumWidth(cxButton3->fontMetrics().horizontalAdvance(kRegisterButton) + 24);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setPlainText(
        QStringList{kTerms1, kTerms2, kTerms3, kTerms4, kTerms5, QString(), kTerms7}.join(QLatin1Char('\n')));
    Memo1->setReadOnly(true);
    Memo1->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cxButton1);
    buttons->addWidget(cxButton2);
    buttons->addStretch(1);
    buttons->addWidget(cxButton3);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(12, 12, 12, 12);
    root->addWidget(GroupBox1);
    root->addLayout(buttons);

    connect(cbSaveParams, &QCheckBox::toggled, this, &Tfrmlogin::rememberBoxToggled);
    connect(cxButton1, &QPushButton::clicked, this, &Tfrmlogin::cxButton1Click);
    connect(cxButton2, &QPushButton::clicked, this, &Tfrmlogin::cxButton2Click);
    connect(cxButton3, &QPushButton::clicked, this, &Tfrmlogin::cxButton3Click);

    setFixedSize(QSize(460, 260).expandedTo(sizeHint()));
    edtUserName->setFocus();
}

void Tfrmlogin::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example on restoring a minimised
    // window. Loading again then would overwrite what the user has typed.
    if (event->spontaneous())
        return;
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        // Centres the window in the area left free by panels. With an area of 1920 x 1040 at the
        // origin and a window of 460 x 260, the centres are (959, 519) and (229, 129), so it moves
        // to (730, 390).
        move(area.center() - rect().center());
    }
    FormShow();
    edtUserName->setFocus();
}

void Tfrmlogin::FormShow()
{
    try {
        const bool saved = rememberedSignInWanted();
        if (cbSaveParams->isChecked() != saved) {
            // Setting the box runs the remember handler, as a click would.
            {
                const QSignalBlocker block(cbSaveParams);
                cbSaveParams->setChecked(saved);
            }
            cbSaveParamsClick();
        }
        if (!cbSaveParams->isChecked())
            return;
        const RememberedSignIn remembered = readRememberedSignIn();
        edtUserName->setText(remembered.UserName);
        edtPassword->setText(remembered.Password);
        protectRememberedPassword(remembered);
    } catch (const std::exception& e) {
        showError(e, this, ErrorBox::Standard);
    }
    showKeyWarning();
}

void Tfrmlogin::rememberBoxToggled()
{
    rememberedStep([this] { cbSaveParamsClick(); });
}

void Tfrmlogin::rememberedStep(const std::function<void()>& step)
{
    try {
        step();
    } catch (const std::exception& e) {
        showError(e, this, ErrorBox::Standard);
    }
    showKeyWarning();
}

void Tfrmlogin::showKeyWarning()
{
    const QString warning = takeSecretKeyWarning();
    if (!warning.isEmpty())
        MessageDlgFa(warning, mtWarning, mbOKOnly, this);
}

void Tfrmlogin::cbSaveParamsClick()
{
    setSignInRemembered(cbSaveParams->isChecked(), edtUserName->text(), edtPassword->text());
}

void Tfrmlogin::writeRemembered()
{
    writeRememberedSignIn(edtUserName->text(), edtPassword->text());
}

void Tfrmlogin::passwordChanged(const QString& userName, const QString& newPassword)
{
    if (userName.trimmed() != edtUserName->text().trimmed())
        return;
    edtPassword->setText(newPassword);
    if (cbSaveParams->isChecked())
        rememberedStep([this] { writeRemembered(); });
}

void Tfrmlogin::cxButton1Click()
{
    if (const std::optional<SignInCheckFailure> failure = checkSignIn(edtUserName->text(), edtPassword->text())) {
        MessageDlgFa(failure->message, this);
        if (QWidget* w = findChild<QWidget*>(failure->focus))
            w->setFocus();
        return;
    }
    const QString userName = edtUserName->text().trimmed();
    const QString password = edtPassword->text().trimmed();

    // Service failures, and a Data.ini write at the end of a successful sign-in.
    runServiceCall(
        this,
        [&] {
            SignInOutcome outcome;
            {
                const BusyButtons busy({cxButton1, cxButton2, cxButton3, cbSaveParams});
                outcome = signIn(*FServices.utilityService(), *FServices.mainService(&HTTPRIO), userName, password);
                if (outcome.step == SignInOutcome::NewerVersion) {
                    MessageDlgFa(outcome.messages.first(), this);
                    shellOpen(downloadPageUrl(Settings().OperatorSiteUrl));
                    quitNow(0);
                }
                if (outcome.lowCreditPrompt
                    && MessageDlgFa(*outcome.lowCreditPrompt, mtInformation, mbYesNo, this) == mrYes)
                    shellOpen(chargePageUrl(Settings().OperatorSiteUrl));
            }
            for (const auto& m : outcome.messages)
                MessageDlgFa(m, this);
            if (outcome.step == SignInOutcome::EndProgram)
                quitNow(0);
            if (outcome.step != SignInOutcome::SignedIn)
                return;

            FSignedIn = true;
            Q_EMIT signInSucceeded();
            hide();
            if (cbSaveParams->isChecked()) {
                try {
                    writeRemembered();
                } catch (const SecretProtectError& e) {
                    // Signed in; only remembering the password failed, and the user can act on why.
                    showError(e, this);
                }
                showKeyWarning();
            }
        },
        kConnError);
}

void Tfrmlogin::cxButton2Click()
{
    quitNow(0);
}

void Tfrmlogin::cxButton3Click()
{
    // Any answer but yes leaves the sign-in window as it was. The registration window is opened by
    // whoever is connected to the signal.
    if (MessageDlgFa(termsText(), mtWarning, mbYesNo, this) == mrYes)
        Q_EMIT registerRequested();
}

void Tfrmlogin::Label3Click()
{
    Q_EMIT recoveryRequested();
}

bool Tfrmlogin::eventFilter(QObject* watched, QEvent* event)
{
    // The event type is tested before the cast, because only a mouse event may be read as
    // QMouseEvent. Returning true ends the handling of the click; everything else goes on to
    // QDialog.
    if (watched == Label3 && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        Label3Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void Tfrmlogin::reject()
{
    // Escape does not close the sign-in window; the exit button ends the program.
}

void Tfrmlogin::closeEvent(QCloseEvent* event)
{
    // The window has no close box; closing it otherwise (the window manager) ends the program
    // as the exit button does, unless the user has signed in and it is only hidden.
    event->ignore();
    // A request that reaches the window while it is hidden, or after sign-in, does nothing more
    // than be ignored.
    if (!FSignedIn && isVisible())
        quitNow(0);
}
