#include "account/ui/untNews.h"
#include "account/ui/untRegister.h"
#include "account/ui/untReports.h"
#include "app/ProgramWindows.h"
#include "app/untLogin.h"
#include "app/untMain.h"
#include "foundation/AppDir.h"
#include "messaging/core/Regional.h"
#include "messaging/core/SMSBankDownload.h"
#include "messaging/ui/RegionalPage.h"
#include "shell/ApplicationLook.h"
#include "shell/MessageDlgFa.h"
#include "shell/Seams.h"
#include "tests/common/OperatorProcess.h"
#include "widgets/SmoothList.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Saves a picture of the widget when VELMORA_SCREENSHOTS names a folder; without it the call costs
// nothing, so the scenario can call it at every step.
void snap(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("VELMORA_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    // Runs the event loop briefly so that pending layout and painting are done before the grab.
    QTest::qWait(50);
    w->grab().save(dir + u'/' + name + QStringLiteral(".png"));
}

}   // namespace

// A new customer: registers, activates, signs in, reads the report and the news, files a
// regional request.
class TestJourney final : public QObject
{
    Q_OBJECT

    OperatorProcess FOp;
    // Serves as the program's folder, so the SIM table written during the test lands here and goes
    // away with the test object.
    QTemporaryDir FDir;
    // Dialog texts in the order shown, never cleared; last() needs at least one dialog before it.
    QStringList FShown;

private slots:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        setAppDir(FDir.path());
        setupApplicationLook(*qApp);
        QVERIFY2(FOp.start(), qPrintable(FOp.lastError()));
        // Answers without opening a dialog, which would otherwise block the direct calls below. A
        // dialog with just an OK button gets OK, all others get Yes.
        setMessageDlgResponder([this](const QString& text, int, int buttons) {
            FShown << text;
            return buttons == mbOKOnly ? int(mrOk) : int(mrYes);
        });
        setShellOpenHandler([](const QString&) { return true; });
    }

    void newCustomer()
    {
        ProgramWindows windows({});
        TfrmRegister r(windows.services());
        r.show();
        r.edtHagigiName->setText(QStringLiteral("سارا"));
        r.edtHagigiLastName->setText(QStringLiteral("کریمی"));
        r.cbHagigiYear->setCurrentText(QStringLiteral("1365"));
        r.cbHagigiMon->setCurrentText(QStringLiteral("04"));
        r.cbHagigiDay->setCurrentText(QStringLiteral("12"));
        r.edtHagigiCodeMelli->setText(QStringLiteral("0010350829"));
        r.edtHagigiEMail->setText(QStringLiteral("sara@example.com"));
        r.edtHagigiMob->setText(QStringLiteral("09123334455"));
        r.edtHagigiCityCode->setText(QStringLiteral("031"));
        r.edtHagigiTel->setText(QStringLiteral("32220000"));
        r.cbHagigiOstan->setCurrentIndex(3);
        r.cbHagigiCity->setCurrentText(QStringLiteral("اصفهان"));
        r.edtHagigiAddress->setText(QStringLiteral("خیابان چهارباغ"));
        r.edtHagigiCodeposti->setText(QStringLiteral("8145678901"));
        r.edtHagigiJob->setText(QStringLiteral("طراح"));
        r.edtHagigijobName->setEditText(QStringLiteral("استودیو نقش"));
        r.edtHagigiUserName->setText(QStringLiteral("sarakarimi1"));
        r.edtHagigiPassword->setText(QStringLiteral("golestan1365"));
        r.rbHagigiFMale->setChecked(true);
        snap(&r, QStringLiteral("journey-1-register"));
        r.BClick();
        QCOMPARE(r.result(), int(mrOk));
        const auto m = QRegularExpression(QStringLiteral("\\n\\r(\\d+)\\n\\r")).match(FShown.last());
        QVERIFY2(m.hasMatch(), qPrintable(FShown.last()));

        // The customer texts the code from the registered mobile.
        const QJsonObject activation{{"mobile", "09123334455"}, {"code", m.captured(1).toInt()}};
        int status = 0;
        FOp.admin(QStringLiteral("/admin/activate"), &activation, &status);
        QCOMPARE(status, 200);
        QVERIFY(FOp.setAccountFields({{"user", "sarakarimi1"}, {"credit", 40000}}));
        QVERIFY(FOp.addNews(QStringLiteral("خوش آمدید"), QStringLiteral("حساب کاربری شما فعال شد.")));

        // The program's own wiring: the sign-in window hands over to the main window and the news.
        Tfrmlogin& login = windows.login();
        windows.show();
        login.edtUserName->setText(QStringLiteral("sarakarimi1"));
        login.edtPassword->setText(QStringLiteral("golestan1365"));
        snap(&login, QStringLiteral("journey-2-sign-in"));
        login.cxButton1Click();
        QVERIFY2(windows.mainWindow(), qPrintable(FShown.join(u'|')));
        QVERIFY(!login.isVisible());
        QVERIFY(windows.news()->isVisible());
        QCOMPARE(windows.news()->AdvSmoothListBox->itemCaption(0), QStringLiteral("خوش آمدید"));
        snap(windows.news(), QStringLiteral("journey-3-news"));

        TfrmReports report(windows.session(), nullptr);
        report.show();
        QCOMPARE(report.lblRemCridet->text(), QStringLiteral("40,000 تومان"));
        snap(&report, QStringLiteral("journey-4-report"));

        RegionalRequestPage page(windows.session());
        page.show();
        page.SMSText4->setPlainText(QStringLiteral("افتتاح شعبه جدید استودیو نقش در اصفهان"));
        page.edtNumOfSMS->setText(QStringLiteral("500"));
        page.edtCodePosti->setText(QStringLiteral("81456"));
        page.edtSendDate->setText(QStringLiteral("1390/08/01 ساعت 10"));
        page.cxButton12Click();
        QCOMPARE(
            FShown.last(),
            QStringLiteral(
                "کاربر گرامی درخواست شما با موفقیت ثبت شد و پس از تائید مخابرات ، حداکثر طی یک روز کاری ارسال خواهد شد ."));
        QCOMPARE(FOp.table(QStringLiteral("regional")).size(), 1);
        snap(&page, QStringLiteral("journey-5-regional"));

        // After the sign-in the operator's SIM table arrived in the background, and the main window's
        // regional page took it: a city of any province can be chosen and has its count.
        SMSBankDownload* table = windows.simTableDownload();
        QVERIFY(table);
        if (table->outcome() == SMSBankDownload::Outcome::Running)
            QVERIFY(QSignalSpy(table, &SMSBankDownload::finished).wait(20000));
        QCOMPARE(table->outcome(), SMSBankDownload::Outcome::Updated);
        QVERIFY(QFile::exists(AppDir() + SMSBank::overrideFileName()));
        auto* ownPage = windows.mainWindow()->FSMSStep()->findChild<RegionalRequestPage*>();
        QVERIFY(ownPage);
        ownPage->rbCity->click();
        ownPage->CBOstan->setCurrentText(QStringLiteral("اصفهان"));
        ownPage->cbCity->setCurrentText(QStringLiteral("کاشان"));
        bool counted = false;
        const qint64 count = ownPage->LBLSimNum->text().toLongLong(&counted);
        QVERIFY2(counted && count > 0, qPrintable(ownPage->LBLSimNum->text()));
        ownPage->SMSText4->setPlainText(QStringLiteral("افتتاح شعبه جدید در کاشان"));
        ownPage->edtNumOfSMS->setText(QString::number(count));
        ownPage->cxButton12Click();
        QCOMPARE(
            FShown.last(),
            QStringLiteral(
                "کاربر گرامی درخواست شما با موفقیت ثبت شد و پس از تائید مخابرات ، حداکثر طی یک روز کاری ارسال خواهد شد ."));
        QCOMPARE(FOp.table(QStringLiteral("regional")).size(), 2);
    }
};

int main(int argc, char* argv[])
{
    // The program's wiring opens the web page window after the sign-in.
    prepareEmbeddedBrowser();
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox");
    QApplication app(argc, argv);
    // Built after QApplication, since initTestCase passes qApp to setupApplicationLook.
    TestJourney t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_journey.moc"
