#pragma once

#include "services/SoapTransport.h"

#include <QDialog>

class QLabel;
class QPushButton;
class Session;
class TfrmChangePassword;

// The account's figures and the links to the operator's control centre. Created per click,
// shown modally and freed; every showing loads the figures afresh.
class TfrmReports final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmReports)

public:
    // session: whose figures these are. changePassword: the long-lived password change window
    // that Button2 shows (absent when its creation failed).
    TfrmReports(const Session& session, TfrmChangePassword* changePassword, QWidget* parent = nullptr);
    ~TfrmReports() override;

    void FormShow();
    void Button4Click();
    void Button5Click();
    void Button3Click();
    void Button2Click();

    QLabel *lblRemCridet, *lblSendSMS, *lblRecSMS, *lblNum, *lblLastCon, *lblregDate, *lblFarSMS, *lblEngSMS,
        *lblAccType;
    QPushButton *Button1, *Button2, *Button3, *Button4, *Button5;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void openControlCentre(const QString& rtype);

    const Session& FSession;
    TfrmChangePassword* FChangePassword;
    SoapTransport FHTTPRIO;
    bool FLoaded = false;
};
