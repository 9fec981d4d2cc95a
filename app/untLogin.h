#pragma once

#include "account/core/Session.h"
#include "services/SoapTransport.h"

#include <QDialog>
#include <QString>

#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class ServiceFactory;

// The terms of use, as the registration button shows them.
QString termsText();
// The connection-error message of the sign-in window.
QString loginConnectionErrorText();

// The sign-in window, the application's main form: remembers the credentials in Data.ini
// when asked, checks the program version, signs in and hands over to the main window.
// After a successful sign-in it stays hidden; its two edits keep the credentials that the
// other windows send to the service (it is the session's credential source).
class Tfrmlogin final : public QDialog, public CredentialSource
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Tfrmlogin)

public:
    explicit Tfrmlogin(const ServiceFactory& services, QWidget* parent = nullptr);
    ~Tfrmlogin() override;

    // The edits as they stand.
    QString userName() const override;
    QString password() const override;

    // Controls, published for the windows that read the credentials and for tests.
    QLineEdit* edtUserName = nullptr;
    QLineEdit* edtPassword = nullptr;
    QLabel* Label3 = nullptr;
    QCheckBox* cbSaveParams = nullptr;
    QPushButton* cxButton1 = nullptr;   // "ورود": sign in
    QPushButton* cxButton2 = nullptr;   // "خروج": end the program
    QPushButton* cxButton3 = nullptr;   // registration, after the terms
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

    // The operator accepted a new password for userName. When that is the signed-in user, the
    // password edit takes it (every later call sends it) and a remembered password is replaced by
    // it, protected as before. Another account's change leaves both alone.
    void passwordChanged(const QString& userName, const QString& newPassword);

Q_SIGNALS:
    // The registration button, after the terms were accepted: frmRegister, modally.
    void registerRequested();
    // The forgotten-password link: frmGetUsername, modally.
    void recoveryRequested();
    // After result 1 and the credit check, before the window hides: the main window, the web
    // page window at the operator's home page and the news window follow.
    void signInSucceeded();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    void rememberBoxToggled();
    // A step on the remembered sign-in: its failure shown in the standard box, then the key file's warning.
    void rememberedStep(const std::function<void()>& step);
    void writeRemembered();
    void showKeyWarning();   // after a use of the key file that made it private

    const ServiceFactory& FServices;
    bool FSignedIn = false;
};
