#pragma once

#include "account/core/AccountFlows.h"
#include "services/SoapTransport.h"

#include <QDialog>

class QLineEdit;
class ServiceFactory;
class QPushButton;
class QRadioButton;

// Password recovery: the operator sends the user name and password to the registered mobile.
class TfrmGetUsername final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmGetUsername)

public:
    explicit TfrmGetUsername(const ServiceFactory& services, QWidget* parent = nullptr);
    ~TfrmGetUsername() override;

    RecoveryForm form() const;
    void rbHagigiClick();
    void cxButton1Click();

    QRadioButton* rbHagigi = nullptr;
    QRadioButton* rbHogogi = nullptr;
    QLineEdit* edtMob = nullptr;
    QLineEdit* edtEMail = nullptr;
    QLineEdit* edtCodeMelli = nullptr;
    QLineEdit* edtCompanyReg = nullptr;
    QPushButton* cxButton1 = nullptr;   // send the request
    QPushButton* cxButton2 = nullptr;   // close

private:
    const ServiceFactory& FServices;
    SoapTransport FHTTPRIO;
};
