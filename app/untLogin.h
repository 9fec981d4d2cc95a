#pragma once

#include "services/SoapTransport.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// What the sign-in does with the result of UserLogIn: the messages to show, in order, and
// what follows them. Free of windows so it can be checked on its own.
struct TLoginResultAction
{
    enum Outcome { SignedIn, Stay, EndProgram };
    struct Message
    {
        QString text;
        int kind;
    };
    Outcome outcome = Stay;
    QList<Message> messages;
};
TLoginResultAction LoginResultAction(int result, const QString& description);

// True when the service's program version is newer than this build.
bool IsNewerProgramVersion(int serviceVersion);
// The low-credit question for a credit below LowCreditLimit, else nothing.
std::optional<QString> LowCreditPrompt(int credit);
// The terms of use, as the registration button shows them.
QString TermsText();
// The connection-error message of the sign-in window.
QString LoginConnectionErrorText();

// The sign-in window, the application's main form: remembers the credentials in Data.ini
// when asked, checks the program version, signs in and hands over to the main window.
// After a successful sign-in it stays hidden; its two edits keep the credentials that the
// other windows send to the service.
class Tfrmlogin final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Tfrmlogin)

public:
    // What the sign-in reaches beyond itself. Unset hooks do nothing.
    struct Hooks
    {
        std::function<void()> ShowRegister;      // frmRegister, modally
        std::function<void()> ShowGetUsername;   // frmGetUsername, modally
        // After result 1 and the credit check: create and show the main window, the web page
        // window at the operator's home page and the news window.
        std::function<void()> SignedIn;
    };
    static Hooks& hooks();

    explicit Tfrmlogin(QWidget* parent = nullptr);
    ~Tfrmlogin() override;

    // Controls, published for the windows that read the credentials and for tests.
    QLineEdit* edtUserName = nullptr;
    QLineEdit* edtPassword = nullptr;
    QLabel* Label3 = nullptr;
    QCheckBox* cbSaveParams = nullptr;
    QPushButton* cxButton1 = nullptr;
    QPushButton* cxButton2 = nullptr;
    QPushButton* cxButton3 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    SoapTransport HTTPRIO;

    // The handlers.
    void FormShow();
    void cbSaveParamsClick();   // raises IniWriteError / SecretProtectError
    void cxButton1Click();
    void cxButton2Click();
    void cxButton3Click();
    void Label3Click();

    bool signedIn() const { return FSignedIn; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildWindow();
    void RememberBoxToggled();
    void WriteRemembered();

    bool FSignedIn = false;
};

// The one sign-in window of the run (nullptr before it is created).
Tfrmlogin* frmlogin();
