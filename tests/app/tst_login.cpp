// The sign-in window against a real velmora-operator: remembered credentials in Data.ini,
// the version check, every row of the result table, the credit prompt, failures.

#include "app/untLogin.h"
#include "foundation/AppDir.h"
#include "foundation/IniFile.h"
#include "foundation/SecretProtect.h"
#include "services/ServiceFactory.h"
#include "shell/MessageDlgFa.h"
#include "shell/Seams.h"
#include "tests/common/OperatorProcess.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One message dialog as the responder received it; kind and buttons stay plain integers, so checks
// cast the mt and mb constants to int.
struct Shown
{
    QString text;
    int kind;
    int buttons;
};

// Name and password stay below the edits' limit of 20 characters, even with the blanks some tests
// add, so setText doesn't cut them.
const QString kUser = QStringLiteral("login.user");
const QString kPass = QStringLiteral("login-pass-1");

}   // namespace

class TestLogin : public QObject
{
    Q_OBJECT

private:
    OperatorProcess FOp;
    std::unique_ptr<QTemporaryDir> FDir;
    QList<Shown> FShown;
    QList<int> FAnswers;   // answers to the next dialogs; OK / Yes when none left
    QStringList FOpened;
    // Counts signInSucceeded, so a signal sent twice would be noticed as well as a missing one.
    int FSignedIn = 0;
    ServiceFactory FServices;
    // The window under test. signIn works on it, so showForm has to be called first.
    std::unique_ptr<Tfrmlogin> FForm;

    QString iniPath() const { return FDir->filePath(QStringLiteral("Data.ini")); }
    QString ini(const QString& key) { return Ini::readString(iniPath(), "UserInfo", key); }
    // The value as written in the file, blanks included.
    QString rawIni(const QString& key)
    {
        // Reads the bytes directly instead of through Ini, so blanks at either end of a value are
        // seen as they are on disk.
        QFile f(iniPath());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        // Sections are ignored: the first line that begins with the key and "=" wins. For
        // "Username=  ali " the key has 8 characters, so mid(9) returns "  ali ".
        for (const QString& line : QString::fromUtf8(f.readAll()).split('\n')) {
            QString l = line;
            if (l.endsWith('\r'))
                l.chop(1);
            if (l.startsWith(key + '='))
                return l.mid(key.size() + 1);
        }
        // A missing file or key gives a null string, which compares equal to an empty value.
        return {};
    }

    Tfrmlogin& showForm()
    {
        // The new window is built before the old one is destroyed. Tests that imitate a restart
        // therefore reset FForm first. The returned reference is valid until the next showForm or
        // reset.
        FForm = std::make_unique<Tfrmlogin>(FServices);
        connect(FForm.get(), &Tfrmlogin::signInSucceeded, this, [this] { ++FSignedIn; });
        FForm->show();
        return *FForm;
    }

    // The test account's name and password remembered by a sign-in window, which is then closed.
    void rememberPassword()
    {
        Tfrmlogin& f = showForm();
        f.edtUserName->setText(kUser);
        f.edtPassword->setText(kPass);
        // The tick writes the edits to Data.ini at once, so they have to be filled in before it.
        f.cbSaveParams->click();
        FForm.reset();
    }

    // Signs in with the given edits; returns the exit code when the program was ended, else -1.
    int signIn(const QString& user, const QString& pass)
    {
        FForm->edtUserName->setText(user);
        FForm->edtPassword->setText(pass);
        // The quit handler throws, which leaves cxButton1Click at the point where the program
        // would have ended. The click handler is called directly, because an exception must not
        // pass through Qt's signal delivery.
        try {
            FForm->cxButton1Click();
        } catch (const QuitNowCalled& q) {
            return q.exitCode;
        }
        return -1;
    }

    // The texts alone, in the order shown, so that a whole sequence of dialogs can be compared at
    // once.
    QStringList shownTexts() const
    {
        QStringList t;
        for (const Shown& s : FShown)
            t << s.text;
        return t;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(FOp.start({"--demo"}), qPrintable(FOp.lastError()));
        // A queued answer is returned as it is, even if the dialog has no such button. Otherwise
        // any dialog with a Yes button gets Yes, and the rest get OK.
        setMessageDlgResponder([this](const QString& text, int kind, int buttons) {
            FShown.append({text, kind, buttons});
            if (!FAnswers.isEmpty())
                return FAnswers.takeFirst();
            return (buttons & mbYes) ? int(mrYes) : int(mrOk);
        });
        setShellOpenHandler([this](const QString& url) {
            FOpened << url;
            return true;
        });
        // Ending the process would end the test run too; throwing also keeps the code after the
        // quit from running, as in the program.
        setQuitNowHandler([](int code) { throw QuitNowCalled{code}; });
    }

    void init()
    {
        FDir = std::make_unique<QTemporaryDir>();
        QVERIFY(FDir->isValid());
        // Both paths are set before a window is built, since showing it already reads and writes
        // Data.ini and may need the key.
        setAppDir(FDir->path());
        setSecretKeyFile(FDir->filePath("secret.key"));
        FShown.clear();
        FAnswers.clear();
        FOpened.clear();
        FSignedIn = 0;
        // Tests set operator switches such as a forced result or a newer version and don't undo
        // them; this reset is what keeps them out of the next test.
        QVERIFY(FOp.reset());
        // A credit of 5000 is above the limit of the low-credit question, so tests that don't ask
        // for that dialog don't get it.
        QVERIFY(FOp.setAccount(kUser, kPass, 5000));
    }

    // Runs after a failed test too, and destroys the window before init replaces the folder it
    // works in.
    void cleanup() { FForm.reset(); }

    void firstStart()
    {
        Tfrmlogin& f = showForm();
        QVERIFY(!f.cbSaveParams->isChecked());
        QVERIFY(f.edtUserName->text().isEmpty());
        QVERIFY(f.edtPassword->text().isEmpty());
        // Showing the window for the first time writes the keys, although nothing was typed or
        // ticked.
        QVERIFY(Ini::hasKey(iniPath(), "UserInfo", "Username"));
        QCOMPARE(ini("Username"), QString());
        QCOMPARE(ini("Password"), QString());
        QCOMPARE(ini("SaveParams"), QStringLiteral("0"));
        QVERIFY(FShown.isEmpty());
    }

    void windowSettings()
    {
        Tfrmlogin& f = showForm();
        QCOMPARE(f.windowTitle(), QStringLiteral("ورود به سیستم"));
        QCOMPARE(f.edtUserName->maxLength(), 20);
        QCOMPARE(f.edtPassword->maxLength(), 20);
        QCOMPARE(f.edtPassword->echoMode(), QLineEdit::Password);
        QCOMPARE(f.edtPassword->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, f.edtPassword),
                 int('*'));
        QVERIFY(f.cxButton1->isDefault());
        QVERIFY(!(f.windowFlags() & Qt::WindowCloseButtonHint));
        QCOMPARE(f.cbSaveParams->text(), QStringLiteral("ذخیره رمز عبور و نام کاربری "));
        QVERIFY(f.Memo1->isHidden());
        QCOMPARE(f.layoutDirection(), Qt::RightToLeft);
    }

    // Follows the remembered credentials through a whole cycle: ticking stores them, a new window
    // loads them, unticking blanks both values.
    void tickAndUntick()
    {
        Tfrmlogin& f = showForm();
        f.edtUserName->setText(QStringLiteral("  ali "));
        f.edtPassword->setText(QStringLiteral("secret pass"));
        f.cbSaveParams->click();
        QCOMPARE(ini("SaveParams"), QStringLiteral("1"));
        QCOMPARE(rawIni("Username"), QStringLiteral("  ali "));
        const QString stored = ini("Password");
        // The name is stored as typed, but the password in protected form. It must not contain the
        // plain text and must unprotect to exactly what was typed.
        QCOMPARE(classifySecret(stored), SecretForm::Protected);
        QVERIFY(!stored.contains(QStringLiteral("secret")));
        // A failed unprotect becomes an empty string, so it fails the comparison instead of
        // reading an empty optional.
        QCOMPARE(unprotectSecret(stored).value_or(QString()), QStringLiteral("secret pass"));

        // A new start fills the edits from the file.
        FForm.reset();
        Tfrmlogin& again = showForm();
        QVERIFY(again.cbSaveParams->isChecked());
        QCOMPARE(again.edtUserName->text().trimmed(), QStringLiteral("ali"));
        QCOMPARE(again.edtPassword->text(), QStringLiteral("secret pass"));

        again.cbSaveParams->click();
        QCOMPARE(ini("SaveParams"), QStringLiteral("0"));
        QCOMPARE(ini("Username"), QString());
        QCOMPARE(ini("Password"), QString());
    }

    // A password stored in plain form is still accepted, and showing the window is enough to
    // rewrite it protected; no click or sign-in is needed.
    void plainStoredPassword()
    {
        Ini::writeString(iniPath(), "UserInfo", "Username", kUser);
        Ini::writeString(iniPath(), "UserInfo", "Password", QStringLiteral("old-plain-pass"));
        Ini::writeBool(iniPath(), "UserInfo", "SaveParams", true);
        Tfrmlogin& f = showForm();
        QCOMPARE(f.edtPassword->text(), QStringLiteral("old-plain-pass"));
        QCOMPARE(classifySecret(ini("Password")), SecretForm::Protected);
        QCOMPARE(unprotectSecret(ini("Password")).value_or(QString()), QStringLiteral("old-plain-pass"));
    }

    void passwordOfAnotherUser()
    {
        Ini::writeString(iniPath(), "UserInfo", "Username", kUser);
        // The marker makes the value count as protected, but the rest can't be unprotected. The
        // user name is still filled in, and the password is left empty instead of showing the
        // stored text.
        Ini::writeString(iniPath(), "UserInfo", "Password", QString::fromLatin1(ProtectedSecretMarker) + "AAAAbroken");
        Ini::writeBool(iniPath(), "UserInfo", "SaveParams", true);
        Tfrmlogin& f = showForm();
        QCOMPARE(f.edtUserName->text(), kUser);
        QVERIFY(f.edtPassword->text().isEmpty());
    }

    void missingInput_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("pass");
        QTest::addColumn<QString>("message");
        QTest::addRow("empty-user") << ""
                                    << "x"
                                    << "لطفا نام کاربری خود را وارد نمائید .";
        QTest::addRow("blank-user") << "   "
                                    << "x"
                                    << "لطفا نام کاربری خود را وارد نمائید .";
        QTest::addRow("blank-password") << "u"
                                        << "  "
                                        << "لطفا رمز عبور خود را وارد نمائید .";
    }

    void missingInput()
    {
        QFETCH(QString, user);
        QFETCH(QString, pass);
        QFETCH(QString, message);
        showForm();
        QCOMPARE(signIn(user, pass), -1);
        QCOMPARE(FShown.size(), 1);
        QCOMPARE(FShown.first().text, message);
        QCOMPARE(FShown.first().kind, int(mtWarning));
        QCOMPARE(FShown.first().buttons, int(mbOKOnly));
        // The input is checked before the first call, so not even the version request reaches the
        // operator.
        QVERIFY(FOp.requests().isEmpty());
    }

    void results_data()
    {
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("signedIn");
        const QString inactive = QStringLiteral("کاربر گرامی در حال حاضر حساب شما غیر فعال میباشد .");
        QTest::addRow("1") << "1"
                           << "" << QStringList{} << -1 << true;
        QTest::addRow("0-empty") << "0"
                                 << "" << QStringList{inactive} << -1 << false;
        QTest::addRow("0-blank") << "0"
                                 << "   " << QStringList{inactive} << -1 << false;
        QTest::addRow("0-text") << "0"
                                << " حساب مسدود است " << QStringList{inactive, " حساب مسدود است "} << -1 << false;
        QTest::addRow("-4000") << "-4000"
                               << "" << QStringList{"نام کاربری یا رمز عبور وارد شده اشتباه است ."} << -1 << false;
        QTest::addRow("-3000") << "-3000"
                               << "" << QStringList{"اطلاعات وارد شده صحیح نمیباشد ."} << 0 << false;
        QTest::addRow("-2000") << "-2000"
                               << "" << QStringList{"اطلاعات وارد شده صحیح نمیباشد ."} << 0 << false;
        QTest::addRow("-1000")
            << "-1000"
            << ""
            << QStringList{"در اجرای عملیات خطایی رخ داده است ، لطفا اتصال اینترنت خود را چک کنید و دوباره تلاش نمائید ."}
            << -1 << false;
        QTest::addRow("other") << "7"
                               << "text" << QStringList{} << -1 << false;
    }

    void results()
    {
        QFETCH(QString, result);
        QFETCH(QString, description);
        QFETCH(QStringList, messages);
        QFETCH(int, exitCode);
        QFETCH(bool, signedIn);
        // Forces the result code and the Description of UserLogIn, so the rows don't depend on the
        // account's real state.
        FOp.setSwitches({{"force_result", QJsonObject{{"UserLogIn", result}}},
                         {"force_inout", QJsonObject{{"UserLogIn", QJsonObject{{"Description", description}}}}}});
        Tfrmlogin& f = showForm();
        QCOMPARE(signIn(QStringLiteral("  ") + kUser + QStringLiteral(" "), kPass), exitCode);
        QCOMPARE(shownTexts(), messages);
        QCOMPARE(FSignedIn, signedIn ? 1 : 0);
        // After a quit the handler was left by an exception, so visibility is checked just for the
        // rows where the program goes on.
        if (exitCode < 0)
            QCOMPARE(f.isVisible(), !signedIn);
        if (messages.size() == 2)
            QCOMPARE(FShown.at(1).kind, int(mtInformation));
        // The service saw the trimmed user name.
        const QJsonArray requests = FOp.requests();
        // The version check is the first request, so the sign-in call is at index 1.
        QVERIFY(requests.size() >= 2);
        QVERIFY(requests.at(1).toObject().value("body").toString().contains("<UserName>" + kUser + "</UserName>"));
    }

    // The limit lies at 20111016: an equal number passes, and 20111017, one higher, ends the
    // program.
    void versionCheck_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("ends");
        QTest::addRow("older") << 20100101 << false;
        QTest::addRow("equal") << 20111016 << false;
        QTest::addRow("newer") << 20111017 << true;
    }

    void versionCheck()
    {
        QFETCH(int, version);
        QFETCH(bool, ends);
        FOp.setSwitches({{"version", version}});
        showForm();
        const int code = signIn(kUser, kPass);
        if (ends) {
            QCOMPARE(code, 0);
            QCOMPARE(shownTexts(),
                     QStringList{"نسخه جدیدی از نرم افزار ارائه شده است ، لطفا آن را دانلود و از آن استفاده کنید ."});
            QCOMPARE(FShown.first().kind, int(mtInformation));
            QCOMPARE(FOpened, QStringList{FOp.settings().OperatorSiteUrl + "Download.aspx"});
            QCOMPARE(FOp.requests().size(), 1);   // no sign-in call
            QCOMPARE(FSignedIn, 0);
        } else {
            QCOMPARE(code, -1);
            QCOMPARE(FSignedIn, 1);
        }
    }

    // The question is asked below 1000, so 999 and 1000 stand on both sides of the limit. The 0 in
    // the last row is a filler, as no dialog may appear there.
    void lowCredit_data()
    {
        QTest::addColumn<int>("credit");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addRow("999-yes") << 999 << int(mrYes) << true;
        QTest::addRow("999-no") << 999 << int(mrNo) << true;
        QTest::addRow("0-yes") << 0 << int(mrYes) << true;
        QTest::addRow("1000") << 1000 << 0 << false;
    }

    void lowCredit()
    {
        QFETCH(int, credit);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QVERIFY(FOp.setAccount(kUser, kPass, credit));
        FAnswers = {answer};
        showForm();
        QCOMPARE(signIn(kUser, kPass), -1);
        QCOMPARE(FSignedIn, 1);
        if (!asked) {
            QVERIFY(FShown.isEmpty());
            QVERIFY(FOpened.isEmpty());
            return;
        }
        QCOMPARE(FShown.size(), 1);
        QCOMPARE(
            FShown.first().text,
            QStringLiteral(
                "کاربر گرامی موجودی شارژ شما در حال اتمام است آیا میخواهید موجودی خود را افزایش دهید ؟\n\rموجودی باقیمانده شما : %1 تومان")
                .arg(credit));
        QCOMPARE(FShown.first().kind, int(mtInformation));
        QCOMPARE(FShown.first().buttons, int(mbYesNo));
        QCOMPARE(FOpened,
                 answer == mrYes ? QStringList{FOp.settings().OperatorSiteUrl + "echarge.aspx"} : QStringList{});
    }

    // Credentials are saved twice: by the tick, and again after a successful sign-in with what the
    // edits hold then.
    void rememberedAfterSignIn()
    {
        Tfrmlogin& f = showForm();
        f.edtUserName->setText(QStringLiteral(" ") + kUser);
        f.cbSaveParams->click();   // remembers before sign-in, with the edits as they are
        QCOMPARE(rawIni("Username"), QStringLiteral(" ") + kUser);
        // The password edit was still empty at the tick, so an empty value is stored and not a
        // protected empty string.
        QCOMPARE(ini("Password"), QString());
        QCOMPARE(signIn(QStringLiteral(" ") + kUser, kPass + QStringLiteral(" ")), -1);
        QCOMPARE(FSignedIn, 1);
        // The blanks don't stop the sign-in, yet they are kept in the file, since the edits are
        // saved as typed.
        QCOMPARE(rawIni("Username"), QStringLiteral(" ") + kUser);
        QCOMPARE(unprotectSecret(ini("Password")).value_or(QString()), kPass + QStringLiteral(" "));
    }

    // The rows break the sign-in at different calls: without an operation name the fault hits the
    // first call, the version check, and the others name UserLogIn or GetRemainingCredit. Each
    // switch works once, which lets the retry at the end succeed.
    void serviceFailure_data()
    {
        QTest::addColumn<QJsonObject>("switches");
        QTest::addRow("fault-version") << QJsonObject{{"fault_next", 1}};
        QTest::addRow("fault-login") << QJsonObject{{"fault_next", 1}, {"fault_op", "UserLogIn"}};
        QTest::addRow("drop-credit") << QJsonObject{{"drop_next", 1}, {"drop_op", "GetRemainingCredit"}};
        QTest::addRow("unreadable") << QJsonObject{{"garbage_next", 1}, {"garbage_op", "UserLogIn"}};
    }

    void serviceFailure()
    {
        QFETCH(QJsonObject, switches);
        FOp.setSwitches(switches);
        Tfrmlogin& f = showForm();
        f.cbSaveParams->click();
        const QByteArray before = [&] {
            QFile file(iniPath());
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        QCOMPARE(signIn(kUser, kPass), -1);
        QCOMPARE(shownTexts(),
                 QStringList{
                     "سیستم در هنگام اتصال به سرور با خطا مواجه شد ، لطفا اینترنت خود را چک و سپس دوباره امتحان کنید"});
        QCOMPARE(FShown.first().kind, int(mtError));
        QCOMPARE(FSignedIn, 0);
        QVERIFY(f.isVisible());
        QVERIFY(f.cxButton1->isEnabled());
        QFile file(iniPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        // The user may try again.
        FShown.clear();
        QCOMPARE(signIn(kUser, kPass), -1);
        QCOMPARE(FSignedIn, 1);
    }

    void unwritableDataIni()
    {
        // A folder in the place of Data.ini cannot be written, whoever runs the test.
        QVERIFY(QDir(FDir->path()).mkdir("Data.ini"));
        // Showing the window writes Data.ini, so the error appears before anything is clicked. The
        // tick writes again and gives the same message a second time.
        Tfrmlogin& f = showForm();
        const QString error = QStringLiteral("Unable to write to ") + dataIniPath();
        QCOMPARE(shownTexts(), QStringList{error});
        QCOMPARE(FShown.first().kind, int(mtError));
        FShown.clear();
        f.cbSaveParams->click();
        QCOMPARE(shownTexts(), QStringList{error});
        QVERIFY(f.isVisible());
    }

    void unwritableAtEndOfSignIn()
    {
        Tfrmlogin& f = showForm();
        f.cbSaveParams->click();
        QVERIFY(QFile::remove(iniPath()));
        QVERIFY(QDir(FDir->path()).mkdir("Data.ini"));
        QCOMPARE(signIn(kUser, kPass), -1);
        QCOMPARE(FSignedIn, 1);
        QVERIFY(!f.isVisible());
        QCOMPARE(shownTexts(),
                 QStringList{
                     "سیستم در هنگام اتصال به سرور با خطا مواجه شد ، لطفا اینترنت خود را چک و سپس دوباره امتحان کنید"});
    }

    // A damaged key file under a remembered password: the password is asked for again, the
    // sign-in goes on without any message, and the new key seals it for the next start.
    void damagedKeyFile()
    {
        if (!secretsUseKeyFile())
            QSKIP("sealing uses no key file here");
        rememberPassword();
        const QString key = FDir->filePath("secret.key");
        QVERIFY(QFile::remove(key));
        QVERIFY(QDir(FDir->path()).mkdir("secret.key"));
        FShown.clear();
        Tfrmlogin& f = showForm();
        QVERIFY(shownTexts().isEmpty());
        QCOMPARE(f.edtPassword->text(), QString());
        QCOMPARE(signIn(kUser, kPass), -1);
        QCOMPARE(FSignedIn, 1);
        QVERIFY(shownTexts().isEmpty());
        QVERIFY(QFileInfo(key).isFile());
        QCOMPARE(unprotectSecret(ini("Password")).value_or(QString()), kPass);
    }

    void keyFileReadableByOthers()
    {
        if (!secretsUseKeyFile())
            QSKIP("sealing uses no key file here");
        rememberPassword();
        const QString key = FDir->filePath("secret.key");
        QVERIFY(QFile::setPermissions(key, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
        FShown.clear();
        Tfrmlogin& f = showForm();
        QCOMPARE(f.edtPassword->text(), kPass);
        QCOMPARE(FShown.size(), 1);
        QCOMPARE(FShown.first().kind, int(mtWarning));
        QVERIFY(FShown.first().text.contains(key));
        QCOMPARE(QFileInfo(key).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    }

    void exitAndTerms()
    {
        Tfrmlogin& f = showForm();
        int registered = 0;
        connect(&f, &Tfrmlogin::registerRequested, this, [&] { ++registered; });
        FAnswers = {mrNo};
        f.cxButton3->click();
        QCOMPARE(registered, 0);
        QCOMPARE(FShown.size(), 1);
        QCOMPARE(FShown.first().kind, int(mtWarning));
        QCOMPARE(FShown.first().buttons, int(mbYesNo));
        QVERIFY(FShown.first().text.contains(QStringLiteral("پيام\u200Cهاي")));
        QVERIFY(FShown.first().text.endsWith(QStringLiteral(
            "دکمه \"بلی\" تماما موارد بالا را پذیرفته و به عنوان یک قرارداد فی مابین شرکت نورویک و کاربر در نظر گرفته میشود")));
        QCOMPARE(FShown.first().text.split("\r\n").size(), 7);
        FAnswers = {mrYes};
        f.cxButton3->click();
        QCOMPARE(registered, 1);

        int recovery = 0;
        connect(&f, &Tfrmlogin::recoveryRequested, this, [&] { ++recovery; });
        QTest::mouseClick(f.Label3, Qt::LeftButton);
        QCOMPARE(recovery, 1);

        bool ended = false;
        try {
            f.cxButton2Click();
        } catch (const QuitNowCalled& q) {
            ended = q.exitCode == 0;
        }
        QVERIFY(ended);
    }
};

// Creates the application object before the test object, so members such as FServices are built
// with it in place.
QTEST_MAIN(TestLogin)
#include "tst_login.moc"
