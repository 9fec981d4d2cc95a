#pragma once

#include "account/core/AccountFlows.h"

#include <QDialog>

class QLineEdit;
class ServiceFactory;
class QPushButton;

// Changes the account's password. A change the operator accepted closes the window and is
// announced with passwordChanged; the program's wiring then ends the program (after the
// unsaved-tables question) so the user signs in again with the new one.
class TfrmChangePassword final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmChangePassword)

public:
    explicit TfrmChangePassword(const ServiceFactory& services, QWidget* parent = nullptr);
    ~TfrmChangePassword() override;

    ChangePasswordForm form() const;
    void cxButton1Click();

    QLineEdit* edtUserName = nullptr;
    QLineEdit* edtPassword = nullptr;
    QLineEdit* edtNewPass = nullptr;
    QPushButton* cxButton1 = nullptr;   // send the change
    QPushButton* cxButton2 = nullptr;   // close

Q_SIGNALS:
    // The user name and new password as sent (trimmed).
    void passwordChanged(const QString& userName, const QString& newPassword);

private:
    const ServiceFactory& FServices;
};
