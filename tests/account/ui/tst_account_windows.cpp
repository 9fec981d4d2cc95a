#include "account/core/Session.h"
#include "account/ui/AccountUi.h"
#include "account/ui/untChangePassword.h"
#include "account/ui/untGetUsername.h"
#include "account/ui/untNews.h"
#include "account/ui/untNewsDet.h"
#include "account/ui/untNorvik.h"
#include "account/ui/untRegister.h"
#include "account/ui/untReports.h"
#include "foundation/AppDir.h"
#include "services/Service.h"
#include "services/ServiceFactory.h"
#include "shell/ApplicationLook.h"
#include "shell/MessageDlgFa.h"
#include "shell/Seams.h"
#include "tests/common/FixedCredentials.h"
#include "tests/common/OperatorProcess.h"

#include "widgets/SmoothList.h"
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// One message box as the responder saw it; kind and buttons hold the mt and mb constants as plain
// ints.
struct Shown
{
    QString text;
    int kind;
    int buttons;
};

// Appends the check digit to nine digits, weighting them 10 down to 2 from the left. For 001035082
// the sum is 8 + 18 + 25 + 24 + 4 = 79, the remainder modulo 11 is 2, and the digit is 11 - 2 = 9.
// Remainders 0 and 1 are used as they are, since 11 - r would give two digits.
QString codeMelli(const QString& nine)
{
    int sum = 0;
    for (int i = 0; i < 9; ++i)
        sum += nine.at(i).digitValue() * (10 - i);
    const int r = sum % 11;
    return nine + QString::number(r < 2 ? r : 11 - r);
}

// Saves a picture of the window when VELMORA_SCREENSHOTS names a folder.
void snap(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("VELMORA_SCREENSHOTS");
    // Leaving here also spares ordinary runs the wait below.
    if (dir.isEmpty())
        return;
    // Saving an image does not create missing folders, so the folder must exist first.
    QDir().mkpath(dir);
    QTest::qWait(50);   // let item views lay out their rows
    w->grab().save(dir + u'/' + name + QStringLiteral(".png"));
}

// Fills the natural-person page so that it passes the form's checks. The tag must be a single
// digit: it completes the nine digits codeMelli reads, and it makes the code, e-mail, mobile and
// user name differ between tests. Reusing a tag on the same operator data leads to the duplicate
// answer that registerNewAccount provokes on purpose.
void fillHagigi(TfrmRegister& r, const QString& tag)
{
    r.edtHagigiName->setText(QStringLiteral("علی"));
    r.edtHagigiLastName->setText(QStringLiteral("رضایی"));
    r.cbHagigiYear->setCurrentText(QStringLiteral("1360"));
    r.edtHagigiCodeMelli->setText(codeMelli(QStringLiteral("00103508") + tag));
    r.edtHagigiEMail->setText(QStringLiteral("ali%1@example.com").arg(tag));
    r.edtHagigiMob->setText(QStringLiteral("0912000000") + tag);
    r.edtHagigiCityCode->setText(QStringLiteral("021"));
    r.edtHagigiTel->setText(QStringLiteral("88000000"));
    // Choosing a province also fills the city list and selects a city, as provinceFillsCities
    // checks, so no city is set here.
    r.cbHagigiOstan->setCurrentIndex(6);   // تهران
    r.edtHagigiAddress->setText(QStringLiteral("خیابان آزادی"));
    r.edtHagigiCodeposti->setText(QStringLiteral("1234567890"));
    r.edtHagigiJob->setText(QStringLiteral("فروشنده"));
    r.edtHagigijobName->setEditText(QStringLiteral("فروشگاه"));
    r.edtHagigiUserName->setText(QStringLiteral("newuser000") + tag);
    r.edtHagigiPassword->setText(QStringLiteral("secret12345"));
}

}   // namespace

class TestAccountWindows final : public QObject
{
    Q_OBJECT

    OperatorProcess FOp;
    FixedCredentials fCredentials;
    ServiceFactory FServices;
    // Members are initialised in declaration order, so the session must stay below the credentials
    // and the factory it is built from.
    Session FSession{fCredentials, FServices};
    QTemporaryDir FDir;
    QList<Shown> FShown;
    QList<QString> FOpened;
    // The answer given to boxes that offer a choice; init sets it back to mrOk.
    int FAnswer = mrOk;

private slots:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        setAppDir(FDir.path());
        setupApplicationLook(*qApp);
        QVERIFY2(FOp.start(), qPrintable(FOp.lastError()));
        QVERIFY(FOp.setAccount(QStringLiteral("winuser001"), QStringLiteral("pass123456"), 7500));
        setMessageDlgResponder([this](const QString& text, int kind, int buttons) {
            FShown.append({text, kind, buttons});
            // A box with only an OK button can return nothing else, so FAnswer applies just to
            // real questions such as the yes/no box of the password change.
            return buttons == mbOKOnly ? int(mrOk) : FAnswer;
        });
        // Records the address and reports success, so the windows go on as if a browser had
        // opened.
        setShellOpenHandler([this](const QString& url) {
            FOpened.append(url);
            return true;
        });
        // Throwing keeps the test process alive and also stops the calling handler at the point
        // where the program would have ended.
        setQuitNowHandler([](int code) { throw QuitNowCalled{code}; });
        // The account above was created without blanks; these extra ones check that the sign-in
        // still finds it, since reportWindow expects its credit of 7500.
        fCredentials = FixedCredentials(QStringLiteral(" winuser001 "), QStringLiteral("pass123456 "));
    }
    // The operator is reset along with the records, so request counts start at zero and switches
    // set by one test do not reach the next. The credentials are not touched here; a test that
    // changes them has to put them back.
    void init()
    {
        FShown.clear();
        FOpened.clear();
        FAnswer = mrOk;
        QVERIFY(FOp.reset());
    }

    void registerLayout()
    {
        TfrmRegister r(FServices);
        r.show();
        QCOMPARE(r.windowTitle(), QStringLiteral("ثبت نام در سیستم"));
        QCOMPARE(r.cxPageControl1->currentIndex(), 0);
        QCOMPARE(r.cbHagigiYear->count(), 91);
        QCOMPARE(r.cbHagigiYear->currentText(), QStringLiteral("1300"));
        QCOMPARE(r.cbHagigiDay->count(), 31);
        QCOMPARE(r.cbHagigiOstan->count(), 30);
        // No province is chosen at first, which is why the city list below it is empty.
        QCOMPARE(r.cbHagigiOstan->currentIndex(), -1);
        QCOMPARE(r.cbHagigiCity->count(), 0);
        QCOMPARE(r.edtHagigiAddress->maxLength(), 80);
        QCOMPARE(r.cbHagigiCity->lineEdit()->maxLength(), 25);
        QCOMPARE(r.cbHogogiCity->lineEdit()->maxLength(), 30);
        QCOMPARE(r.edtHagigiPassword->echoMode(), QLineEdit::Password);
        QVERIFY(r.rbHagigiMale->isChecked());
        QVERIFY(!(r.windowFlags() & Qt::WindowCloseButtonHint));
        snap(&r, QStringLiteral("register-natural"));
        r.cxPageControl1->setCurrentIndex(1);
        snap(&r, QStringLiteral("register-legal"));
    }

    void provinceFillsCities()
    {
        TfrmRegister r(FServices);
        r.cbHagigiOstan->setCurrentIndex(6);   // تهران
        QCOMPARE(r.cbHagigiCity->count(), 13);
        QCOMPARE(r.cbHagigiCity->currentText(), QStringLiteral("اسلامشهر"));
        r.cbHogogiOstan->setCurrentIndex(17);   // قم
        QCOMPARE(r.cbHogogiCity->count(), 1);
        // A typed province that matches no item empties the city list.
        r.cbHagigiOstan->setEditText(QStringLiteral("استان ناشناس"));
        // The typed text stays in the box although no item is selected, so an unlisted province
        // can still be entered.
        QCOMPARE(r.cbHagigiOstan->currentIndex(), -1);
        QCOMPARE(r.cbHagigiOstan->currentText(), QStringLiteral("استان ناشناس"));
        QCOMPARE(r.cbHagigiCity->count(), 0);
        QCOMPARE(r.cbHagigiCity->currentText(), QString());
        // Typing an item's exact name selects it.
        r.cbHagigiOstan->setEditText(QStringLiteral("قم"));
        QCOMPARE(r.cbHagigiCity->count(), 1);

        // Each key typed into the province clears the city, also one the user typed by hand.
        QLineEdit* ostan = r.cbHagigiOstan->lineEdit();
        // Puts the cursor behind the text without selecting it, so the keys append to the province
        // instead of replacing it.
        ostan->end(false);
        for (const char* key : {"م", "ی", "ن"}) {
            // A city is typed again before every key. Only the first key leaves a listed province;
            // the next two go from one unknown name to another, so clearing only when the selected
            // index changes would not be enough.
            r.cbHagigiCity->setEditText(QStringLiteral("شهر دستی"));
            // The letter is passed as the event's text because the char form of keyClick cannot
            // carry a Persian letter.
            QTest::sendKeyEvent(QTest::Click, ostan, Qt::Key_unknown, QString::fromUtf8(key), Qt::NoModifier);
            QCOMPARE(r.cbHagigiCity->currentText(), QString());
            QCOMPARE(r.cbHagigiCity->count(), 0);
        }
        QCOMPARE(r.cbHagigiOstan->currentText(), QStringLiteral("قممین"));
        // Three deletions take the text back to the listed name, which must select the item again
        // and bring its city back.
        QTest::keyClick(ostan, Qt::Key_Backspace);
        QTest::keyClick(ostan, Qt::Key_Backspace);
        QTest::keyClick(ostan, Qt::Key_Backspace);
        QCOMPARE(r.cbHagigiOstan->currentIndex(), 17);
        QCOMPARE(r.cbHagigiCity->currentText(), QStringLiteral("قم"));
    }

    // The telephone line under the window is a setting of its own, beside the site address.
    void registerPhoneLine()
    {
        const AppSettings saved = Settings();
        AppSettings s = saved;
        s.OperatorContactText = QStringLiteral("نشانی : اصفهان\nشماره تماس : 031-1111");
        s.OperatorPhoneText = QStringLiteral("تلفن پشتیبانی : 021-2222");
        setSettings(s);
        TfrmRegister r(FServices);
        TfrmNorvik about(FSession);
        setSettings(saved);
        // Shown with the numbers kept in the order they were written (isolated left to right);
        // the settings themselves unchanged.
        QCOMPARE(r.Label3->text(), QStringLiteral("تلفن پشتیبانی : \u2066021-2222\u2069\n") + s.OperatorSiteText);
        QCOMPARE(about.Label6->text(), QStringLiteral("نشانی : اصفهان\nشماره تماس : \u2066031-1111\u2069"));
        QCOMPARE(s.OperatorPhoneText, QStringLiteral("تلفن پشتیبانی : 021-2222"));
    }

    void registerChecksFocus()
    {
        TfrmRegister r(FServices);
        r.show();
        fillHagigi(r, QStringLiteral("1"));
        // Blanks alone must count as an empty field.
        r.edtHagigiTel->setText(QStringLiteral("   "));
        r.BClick();
        QCOMPARE(FShown.size(), 1);
        QCOMPARE(FShown[0].text, QStringLiteral("لطفا تلفن خود را وارد نمائید ."));
        QCOMPARE(FShown[0].kind, int(mtWarning));
        QCOMPARE(FShown[0].buttons, mbOKOnly);
        QCOMPARE(r.focusWidget(), r.edtHagigiTel);
        // The legal page checks only its own fields, whatever the natural page holds.
        r.cxPageControl1->setCurrentIndex(1);
        r.BClick();
        QCOMPARE(FShown.last().text, QStringLiteral("لطفا نام خود را وارد نمائید ."));
        QCOMPARE(r.focusWidget(), r.edtHogogiName);
        // Both refusals happen inside the window, before anything is sent to the operator.
        QCOMPARE(FOp.requests().size(), 0);
    }

    void registerNewAccount()
    {
        TfrmRegister r(FServices);
        r.show();
        fillHagigi(r, QStringLiteral("5"));
        r.BClick();
        QCOMPARE(FShown.size(), 1);
        QCOMPARE(FShown[0].kind, int(mtInformation));
        // The success message has to tell the user which number the activation code goes to.
        QVERIFY(FShown[0].text.contains(Settings().ActivationNumber));
        QCOMPARE(r.result(), int(mrOk));
        const QJsonObject account = FOp.account(QStringLiteral("newuser0005"));
        QCOMPARE(account.value(QStringLiteral("mobile")).toString(), QStringLiteral("09120000005"));

        // Same entries again: a duplicate mobile; the window keeps its entries.
        r.setResult(0);
        r.BClick();
        QCOMPARE(FShown.last().kind, int(mtError));
        QVERIFY(FShown.last().text.startsWith(QStringLiteral("شماره موبایل وارد شده تکراری است")));
        // Still the 0 set before the second click; without that reset the mrOk of the first
        // registration would remain and hide a wrong acceptance.
        QCOMPARE(r.result(), 0);
        QCOMPARE(r.edtHagigiName->text(), QStringLiteral("علی"));
    }

    // An answer of 1 to the natural-person registration counts neither as success nor as a
    // reported error: no box appears, and the window stays open with result 0.
    void registerResultOneNatural()
    {
        TfrmRegister r(FServices);
        r.show();
        fillHagigi(r, QStringLiteral("6"));
        FOp.setSwitches({{"force_result", QJsonObject{{"HagigiRegisterNewUser", 1}}}});
        r.BClick();
        QCOMPARE(FShown.size(), 0);
        QVERIFY(r.isVisible());
        QCOMPARE(r.result(), 0);
    }

    void registerConnectionError()
    {
        TfrmRegister r(FServices);
        r.show();
        fillHagigi(r, QStringLiteral("8"));
        FOp.setSwitches({{"drop_next", 1}});
        r.BClick();
        QCOMPARE(FShown.size(), 1);
        QCOMPARE(FShown[0].kind, int(mtError));
        QCOMPARE(
            FShown[0].text,
            QStringLiteral(
                "سیستم در هنگام اتصال به سرور با خطا مواجه شد ، لطفا اینترنت خود را چک و سپس دوباره امتحان کنید و"));
        QVERIFY(r.isVisible());
    }

    // A new customer registers, texts the activation code, signs in, reads the report and the news.
    void userJourney()
    {
        TfrmRegister r(FServices);
        r.show();
        fillHagigi(r, QStringLiteral("9"));
        r.cbHagigiOstan->setCurrentIndex(3);   // اصفهان
        r.cbHagigiCity->setCurrentText(QStringLiteral("کاشان"));
        snap(&r, QStringLiteral("journey-1-register"));
        r.BClick();
        QCOMPARE(r.result(), int(mrOk));
        const QRegularExpression code(QStringLiteral("\\n\\r(\\d+)\\n\\r"));
        const auto m = code.match(FShown.last().text);
        QVERIFY2(m.hasMatch(), qPrintable(FShown.last().text));
        const QJsonObject activation{{"mobile", "09120000009"}, {"code", m.captured(1).toInt()}};
        int status = 0;
        FOp.admin(QStringLiteral("/admin/activate"), &activation, &status);
        QCOMPARE(status, 200);

        auto service = GetServiceSoap(false, Settings().MainServiceUrl);
        QString description;
        QCOMPARE(service->UserLogIn(QStringLiteral("newuser0009"), QStringLiteral("secret12345"), description), 1);
        QVERIFY(FOp.setAccountFields({{"user", "newuser0009"}, {"credit", 25000}}));

        fCredentials = FixedCredentials(QStringLiteral("newuser0009"), QStringLiteral("secret12345"));
        {
            TfrmReports report(FSession, nullptr);
            report.show();
            QCOMPARE(report.lblRemCridet->text(), QStringLiteral("25,000 تومان"));
            snap(&report, QStringLiteral("journey-2-report"));
        }
        QVERIFY(FOp.addNews(QStringLiteral("خوش آمدید"), QStringLiteral("حساب شما فعال شد.")));
        TfrmNewsDet detail;
        TfrmNews news(FServices, &detail);
        news.show();
        QCOMPARE(news.AdvSmoothListBox->itemCaption(0), QStringLiteral("خوش آمدید"));
        snap(&news, QStringLiteral("journey-3-news"));
        fCredentials = FixedCredentials(QStringLiteral(" winuser001 "), QStringLiteral("pass123456 "));
    }

    void recoveryWindow()
    {
        TfrmGetUsername w(FServices);
        w.show();
        QVERIFY(w.edtCodeMelli->isEnabled());
        QVERIFY(!w.edtCompanyReg->isEnabled());
        w.edtCodeMelli->setText(QStringLiteral("0010350829"));
        // Switching the kind of customer only enables one field and disables the other; what was
        // typed stays for switching back.
        w.rbHogogi->click();
        QVERIFY(!w.edtCodeMelli->isEnabled());
        QVERIFY(w.edtCompanyReg->isEnabled());
        QCOMPARE(w.edtCodeMelli->text(), QStringLiteral("0010350829"));
        snap(&w, QStringLiteral("recovery"));
        w.edtMob->setText(QStringLiteral("0912"));
        w.edtCompanyReg->setText(QStringLiteral("777"));
        w.cxButton1Click();   // e-mail empty
        QCOMPARE(FShown.last().text, QStringLiteral("لطفا اطلاعات را به صورت کامل وارد نمائید ."));
        QCOMPARE(FOp.requests().size(), 0);
        w.edtEMail->setText(QStringLiteral("x@y.z"));
        // With every needed field filled the message changes from incomplete to incorrect, and the
        // window stays open for another try.
        w.cxButton1Click();
        QCOMPARE(FShown.last().text, QStringLiteral("اطلاعات وارد شده صحیح نمیباشد ."));
        QVERIFY(w.isVisible());
    }

    void changePasswordWindow()
    {
        QVERIFY(FOp.setAccount(QStringLiteral("chguser0001"), QStringLiteral("pass123456"), 100));
        TfrmChangePassword w(FServices);
        w.show();
        snap(&w, QStringLiteral("change-password"));
        w.edtUserName->setText(QStringLiteral("chguser0001"));
        w.edtPassword->setText(QStringLiteral("pass123456"));
        w.edtNewPass->setText(QStringLiteral("n"));
        FAnswer = mrNo;
        w.cxButton1Click();
        QCOMPARE(FShown.size(), 1);
        QCOMPARE(FShown[0].buttons, mbYesNo);
        QCOMPARE(FOp.requests().size(), 0);

        // A refused change keeps the program running.
        FAnswer = mrYes;
        w.edtPassword->setText(QStringLiteral("wrongpass1"));
        w.cxButton1Click();
        QCOMPARE(FShown.last().text, QStringLiteral("عملیات با خطا مواجه شد ."));

        // A sent change closes the window and names the account and its new password (trimmed) for
        // the program to end with.
        w.edtPassword->setText(QStringLiteral("pass123456"));
        w.edtNewPass->setText(QStringLiteral(" n "));
        QSignalSpy changed(&w, &TfrmChangePassword::passwordChanged);
        w.cxButton1Click();
        QCOMPARE(FShown.last().kind, int(mtInformation));
        QCOMPARE(w.result(), int(mrOk));
        QVERIFY(!w.isVisible());
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed[0], (QVariantList{QStringLiteral("chguser0001"), QStringLiteral("n")}));
    }

    void reportWindow()
    {
        TfrmChangePassword change(FServices);
        TfrmReports w(FSession, &change);
        w.show();
        QCOMPARE(w.lblRemCridet->text(), QStringLiteral("7,500 تومان"));
        QVERIFY(w.lblSendSMS->text().endsWith(QStringLiteral(" عدد")));
        QCOMPARE(w.lblNum->text(), QStringLiteral("30007227"));
        snap(&w, QStringLiteral("report"));

        w.Button4Click();
        QCOMPARE(FOpened.last(), Settings().OperatorSiteUrl + QStringLiteral("echarge.aspx"));
        w.Button5Click();
        QVERIFY(FOpened.last().startsWith(Settings().OperatorSiteUrl + QStringLiteral("ESCtrlCenter.aspx?RCode=")));
        QVERIFY(FOpened.last().endsWith(QStringLiteral("&RType=SMSList")));
        FOp.setSwitches({{"force_result", QJsonObject{{"ConnectToWebsite", 1000}}}});
        const int opened = FOpened.size();
        w.Button3Click();
        QCOMPARE(FOpened.size(), opened);
        QCOMPARE(FShown.last().text, QStringLiteral("در اتصال به سرور خطایی رخ داده است ."));
    }

    // Amounts in the report read as in the cost panel: digits grouped, the one unit, before
    // loading too.
    void reportWritesAmountsGrouped()
    {
        QVERIFY(FOp.setAccountFields(
            {{"user", "winuser001"}, {"credit", 1234567}, {"farsi_price", 1200}, {"english_price", 95}}));
        {
            TfrmReports before(FSession, nullptr);
            QCOMPARE(before.lblRemCridet->text(), QStringLiteral("0 تومان"));
            TfrmReports w(FSession, nullptr);
            w.show();
            QCOMPARE(w.lblRemCridet->text(), QStringLiteral("1,234,567 تومان"));
            QCOMPARE(w.lblFarSMS->text(), QStringLiteral("1,200 تومان"));
            QCOMPARE(w.lblEngSMS->text(), QStringLiteral("95 تومان"));
        }
        QVERIFY(FOp.setAccountFields({{"user", "winuser001"}, {"credit", 7500}}));
    }

    void reportLoadStopsAtFailure()
    {
        FOp.setSwitches({{"fault_next", 1}, {"fault_op", "GetUserInfo"}});
        TfrmReports w(FSession, nullptr);
        w.show();
        QCOMPARE(w.lblRemCridet->text(), QStringLiteral("7,500 تومان"));
        QCOMPARE(w.lblNum->text(), QString());
        QCOMPARE(FShown.size(), 1);
        QCOMPARE(FShown[0].kind, int(mtError));
    }

    void newsWindow()
    {
        QVERIFY(FOp.addNews(QStringLiteral("اول"), QStringLiteral("متن اول")));
        // An entry travels as title and text joined by a semicolon. The extra semicolon inside
        // this text checks that the entry is split only at the first one, so the detail window
        // must show both halves.
        QVERIFY(FOp.addNews(QStringLiteral("دوم"), QStringLiteral("خط یک;خط دو")));
        TfrmNewsDet detail;
        TfrmNews news(FServices, &detail);
        news.show();
        QCOMPARE(news.windowTitle(), QStringLiteral("نورویک"));
        // A lower bound, since news added by earlier tests may still be listed; the next check
        // shows that the newest entry comes first.
        QVERIFY(news.AdvSmoothListBox->count() >= 2);
        QCOMPARE(news.AdvSmoothListBox->itemCaption(0), QStringLiteral("دوم"));
        snap(&news, QStringLiteral("news"));

        QString shownText;
        // The item click opens the detail window modally and does not return until it closes. The
        // timer is therefore armed beforehand: it fires inside the modal event loop, reads the
        // text while the window is open and presses its button. Armed after the click, it would
        // never run and the test would hang.
        QTimer::singleShot(0, &detail, [&] {
            shownText = detail.Label4->text();
            snap(&detail, QStringLiteral("news-detail"));
            detail.Button1->click();
        });
        news.AdvSmoothListBoxItemClick(0);
        QCOMPARE(shownText, QStringLiteral("خط یک;خط دو"));
        QCOMPARE(detail.result(), int(mrCancel));

        // Entry shapes: a blank entry makes no item, and the item after it keeps its own entry.
        news.hide();
        // Entry 0 has both parts, entry 1 is blank and gives no item, entry 2 has no separator, so
        // its title is empty and all of it is text, and entry 3 has an empty title before its
        // separator.
        const QJsonArray shapes{QStringLiteral("الف;یک"), QStringLiteral("   "), QStringLiteral("بدون جداکننده"),
                                QStringLiteral(";از اول")};
        FOp.setSwitches({{"force_items", QJsonObject{{"GetLastNews", shapes}}}});
        // Showing the window again fetches the news anew, which is how the forced entries get into
        // the list.
        news.show();
        QCOMPARE(news.AdvSmoothListBox->count(), 3);
        QCOMPARE(news.AdvSmoothListBox->itemCaption(1), QString());
        // Item positions and entry positions part after the blank one: item 1 stands for entry 2
        // and item 2 for entry 3. Using the item index directly would open the wrong text.
        QCOMPARE(news.itemEntries(), QList<int>({0, 2, 3}));
        QTimer::singleShot(0, &detail, [&] {
            shownText = detail.Label4->text();
            detail.Button1->click();
        });
        news.AdvSmoothListBoxItemClick(1);
        QCOMPARE(shownText, QStringLiteral("بدون جداکننده"));
        QTimer::singleShot(0, &detail, [&] {
            shownText = detail.Label4->text();
            detail.Button1->click();
        });
        news.AdvSmoothListBoxItemClick(2);
        QCOMPARE(shownText, QStringLiteral("از اول"));
        FOp.reset();

        // A failed fetch leaves the list empty.
        news.hide();
        FOp.setSwitches({{"fault_next", 1}});
        news.show();
        // The three items from the previous showing must be gone too, not just left without
        // additions.
        QCOMPARE(news.AdvSmoothListBox->count(), 0);
        QCOMPARE(FShown.last().kind, int(mtError));
    }

    void aboutWithoutVideo()
    {
        QFile::remove(TfrmNorvik::videoPath());
        TfrmNorvik w(FSession);
        w.show();
        QVERIFY(!w.isPlaying());
        QVERIFY(w.Memo1->isVisible());
        QVERIFY(w.Button2->isVisible());
        snap(&w, QStringLiteral("about"));

        w.Memo1->setPlainText(QStringLiteral("نرم افزار خوبی است"));
        w.Button2Click();
        QCOMPARE(FShown.last().kind, int(mtInformation));
        QCOMPARE(w.Memo1->toPlainText(), QStringLiteral("نرم افزار خوبی است"));
        w.Memo1->clear();
        w.Button2Click();   // an empty comment is sent too
        // One row for the filled comment and one for the empty one.
        QCOMPARE(FOp.table(QStringLiteral("opinions")).size(), 2);
        FOp.setSwitches({{"force_result", QJsonObject{{"SaveUsersOpinions", "false"}}}});
        w.Button2Click();
        QCOMPARE(FShown.last().kind, int(mtError));
    }

    // The file exists but holds no video, so the window first tries to play it. The failure may
    // arrive later through the event loop, hence the check that keeps processing events for up to
    // 20 seconds instead of a single look.
    void aboutWithUnplayableVideo()
    {
        QFile f(TfrmNorvik::videoPath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
        // Closing writes out the buffered bytes before the window looks at the file.
        f.close();
        TfrmNorvik w(FSession);
        w.show();
        // Whether the player refuses at once or later, the feedback box comes.
        QTRY_VERIFY_WITH_TIMEOUT(w.Memo1->isVisible(), 20000);
        QVERIFY(w.Button2->isVisible());
        QFile::remove(TfrmNorvik::videoPath());
    }
};

// The windows need a full QApplication, which this macro creates before initTestCase uses qApp.
QTEST_MAIN(TestAccountWindows)
#include "tst_account_windows.moc"
