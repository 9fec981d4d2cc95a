#pragma once

#include "messaging/core/Regional.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class Session;

// Mode 3 of the message step: a request to the operator to send the text to the active SIM
// cards of a postal-code area or of a province and city. Nothing is queued here.
class RegionalRequestPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RegionalRequestPage)

public:
    // session: whose requests these are and the services they go to.
    explicit RegionalRequestPage(const Session& session, QWidget* parent = nullptr);
    ~RegionalRequestPage() override;

    RegionalForm form() const;
    const SMSBank& bank() const { return FBank; }

    void rbCodePostiClick();
    void rbCityClick();
    void CBOstanChange();
    void ShowSMSCount();
    void cxButton12Click();
    void cxButton4Click();
    // Reads the SIM table again (after the operator's newer table arrived), keeping the province
    // and city chosen.
    void reloadBank();

    QPlainTextEdit* SMSText4 = nullptr;
    QLabel* lblCharNum4 = nullptr;
    QLineEdit* edtNumOfSMS = nullptr;
    QRadioButton* rbCodePosti = nullptr;
    QLineEdit* edtCodePosti = nullptr;
    QRadioButton* rbCity = nullptr;
    QComboBox* CBOstan = nullptr;
    QComboBox* cbCity = nullptr;
    QComboBox* cbSimType = nullptr;
    QLabel* LBLSimNum = nullptr;
    QLineEdit* edtSendDate = nullptr;
    QPushButton* cxButton12 = nullptr;   // sends the request
    QPushButton* cxButton4 = nullptr;    // the requests page of the control centre

private:
    void updateCount();

    const Session& FSession;
    SMSBank FBank;
};
