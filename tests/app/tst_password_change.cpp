// Changing the password from a signed-in program against a real velmora-operator: the unsaved
// tables are asked about before the program ends, the new password is in force at once and is
// the remembered one at the next start.

#include "account/ui/untChangePassword.h"
#include "app/ProgramWindows.h"
#include "app/untLogin.h"
#include "app/untMain.h"
#include "foundation/AppDir.h"
#include "foundation/IniFile.h"
#include "foundation/SecretProtect.h"
#include "services/ServiceFactory.h"
#include "shell/ApplicationLook.h"
#include "shell/MessageDlgFa.h"
#include "shell/Seams.h"
#include "tables/core/DataTable.h"
#include "tables/core/TableCore.h"
#include "tables/ui/untDataStep.h"
#include "tests/common/OperatorProcess.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kUser = QStringLiteral("change.user");
const QString kOldPass = QStringLiteral("old-pass-1");
const QString kNewPass = QStringLiteral("new-pass-2");
const QString kUnsavedQuestion = QStringLiteral(
    "تغییرات شما هنوز ذخیره نشده اند ، آیا میخواهید تغییرات را ذخیره کنید ؟");
const QString kSent = QStringLiteral(
    "اطلاعات با موفقیت به سرور ارسال شد ، در صورت صحت اطلاعات وارد شده ، رمز عبور شما تغییر خواهد کرد .");

}   // namespace

class TestPasswordChange final : public QObject
{
    Q_OBJECT

    OperatorProcess FOp;
    QTemporaryDir FDir;
    ServiceFactory FServices;
    QStringList FShown;
    QList<int> FAnswers;   // the next answers; OK / Yes when none are left

    QString rememberedPassword() const
    {
        const QString stored = Ini::readString(AppDir() + QStringLiteral("Data.ini"), QStringLiteral("UserInfo"),
                                               QStringLiteral("Password"));
        return unprotectSecret(stored).value_or(QStringLiteral("<not protected: %1>").arg(stored));
    }

    // A start of the program: the remembered user signs in with what the sign-in window shows.
    static void signIn(ProgramWindows& windows)
    {
        windows.show();
        windows.login().cxButton1Click();
    }

    static void changePassword(ProgramWindows& windows, const QString& user, const QString& oldPass)
    {
        TfrmChangePassword& w = *windows.changePassword();
        w.show();
        w.edtUserName->setText(user);
        w.edtPassword->setText(oldPass);
        w.edtNewPass->setText(QStringLiteral(" ") + kNewPass);   // sent trimmed
        w.cxButton1Click();
        QVERIFY(!w.isVisible());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        setAppDir(FDir.path());
        setSecretKeyFile(FDir.filePath(QStringLiteral("secret.key")));
        setupApplicationLook(*qApp);
        QVERIFY2(FOp.start(), qPrintable(FOp.lastError()));
        setMessageDlgResponder([this](const QString& text, int, int buttons) {
            FShown << text;
            if (!FAnswers.isEmpty())
                return FAnswers.takeFirst();
            return (buttons & mbYes) ? int(mrYes) : int(mrOk);
        });
        setShellOpenHandler([](const QString&) { return true; });
        setQuitNowHandler([](int code) { throw QuitNowCalled{code}; });
    }
    void init()
    {
        FShown.clear();
        FAnswers.clear();
        QVERIFY(FOp.reset());
        QVERIFY(FOp.setAccount(kUser, kOldPass, 5000));
        QVERIFY(FOp.setAccount(QStringLiteral("other.user"), kOldPass, 5000));
        // The user signed in once before with "remember" ticked.
        Tfrmlogin remember(FServices);
        remember.show();
        remember.edtUserName->setText(kUser);
        remember.edtPassword->setText(kOldPass);
        if (!remember.cbSaveParams->isChecked())
            remember.cbSaveParams->click();
        else
            remember.cbSaveParamsClick();
        QCOMPARE(rememberedPassword(), kOldPass);
    }

    // Cancel at the unsaved-tables question keeps the program running with the new password in
    // force; the next start signs in with the remembered new one; No there ends the program.
    void unsavedTablesAskedAndNewPasswordRemembered()
    {
        {
            ProgramWindows windows({});
            signIn(windows);
            QVERIFY2(windows.mainWindow(), qPrintable(FShown.join(u'|')));
            TfrmMain& main = *windows.mainWindow();
            QSignalSpy closed(&main, &TfrmMain::formClosed);
            // A value typed into the start-up table, not saved.
            auto* dataStep = qobject_cast<TfrmDataStep*>(main.FDataStep());
            QVERIFY(dataStep && dataStep->activeTableCore());
            DataTable* data = dataStep->activeTableCore()->getDataTable();
            data->Edit();
            data->Field(1)->SetAsString(QStringLiteral("سارا"));
            data->Post();
            QVERIFY(!dataStep->activeTableCore()->DataSaved());

            FShown.clear();
            FAnswers = {mrYes, mrOk, mrCancel};   // the confirmation, the sent message, the question
            changePassword(windows, kUser, kOldPass);
            QTRY_COMPARE(FShown.size(), 3);
            QCOMPARE(FShown[1], kSent);
            QCOMPARE(FShown[2], kUnsavedQuestion);
            QVERIFY(closed.isEmpty());
            QVERIFY(main.isVisible());
            QCOMPARE(windows.login().edtPassword->text(), kNewPass);
            QCOMPARE(windows.session().password(), kNewPass);
            QCOMPARE(rememberedPassword(), kNewPass);
            QVERIFY(!dataStep->activeTableCore()->DataSaved());   // the value is still there

            // Closing now asks again; No ends the program.
            FShown.clear();
            FAnswers = {mrNo};
            QVERIFY(main.close());
            QCOMPARE(FShown, QStringList{kUnsavedQuestion});
            QCOMPARE(closed.size(), 1);
        }
        // The next start: the remembered new password signs in.
        FShown.clear();
        ProgramWindows again({});
        again.show();
        QCOMPARE(again.login().edtPassword->text(), kNewPass);
        again.login().cxButton1Click();
        QVERIFY2(again.mainWindow(), qPrintable(FShown.join(u'|')));
    }

    // Without unsaved tables the program ends at once; changing another account's password leaves
    // the signed-in user's password and the remembered one alone.
    void anotherAccountsPassword()
    {
        ProgramWindows windows({});
        signIn(windows);
        QVERIFY(windows.mainWindow());
        QSignalSpy closed(windows.mainWindow(), &TfrmMain::formClosed);
        FShown.clear();
        changePassword(windows, QStringLiteral("other.user"), kOldPass);
        QTRY_COMPARE(closed.size(), 1);
        QCOMPARE(FShown.size(), 2);   // the confirmation and the sent message; nothing unsaved
        QCOMPARE(windows.login().edtPassword->text(), kOldPass);
        QCOMPARE(rememberedPassword(), kOldPass);
    }
};

int main(int argc, char* argv[])
{
    // The program's wiring opens the web page window after the sign-in.
    prepareEmbeddedBrowser();
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox");
    QApplication app(argc, argv);
    TestPasswordChange t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_password_change.moc"
