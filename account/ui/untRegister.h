/*
 * Declares the sign-up dialog, whose two pages have separate sets of widgets and separate form
 * readers but share one register button and one service transport.
 */
#pragma once

#include "account/core/Registration.h"
#include "services/SoapTransport.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class ServiceFactory;
class QPushButton;
class QRadioButton;
class QTabWidget;
class ClickLabel;

// Registration of a new account, natural or legal person. Created once and kept for the
// run, so the entries of one showing are there the next time.
class TfrmRegister final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmRegister)

public:
    explicit TfrmRegister(const ServiceFactory& services, QWidget* parent = nullptr);
    ~TfrmRegister() override;

    // Reads the widgets at the moment of the call; nothing is cached between calls.
    HagigiForm hagigiForm() const;
    HogogiForm hogogiForm() const;

    void BClick();
    void cbHagigiOstanChange();
    void cbHogogiOstanChange();
    void Label3Click();

    // The current tab decides which of the two forms BClick sends.
    QTabWidget* cxPageControl1 = nullptr;
    QPushButton* B = nullptr;           // register
    QPushButton* cxButton2 = nullptr;   // close
    ClickLabel* Label3 = nullptr;

    // These pointers have no initial value; buildHagigiPage sets them during construction.
    QLineEdit *edtHagigiName, *edtHagigiLastName, *edtHagigiCodeMelli, *edtHagigiEMail, *edtHagigiMob,
        *edtHagigiCityCode, *edtHagigiTel, *edtHagigiFax, *edtHagigiAddress, *edtHagigiCodeposti, *edtHagigiJob,
        *edtHagigiUserName, *edtHagigiPassword;
    QComboBox *cbHagigiYear, *cbHagigiMon, *cbHagigiDay, *cbHagigiOstan, *cbHagigiCity, *edtHagigijobName;
    QRadioButton *rbHagigiMale, *rbHagigiFMale;

    // Set by buildHogogiPage in the same way.
    QLineEdit *edtHogogiName, *edtHogogiLastName, *edtHogogiEMail, *edtHogogiMob, *edtHogogiCompanyName,
        *edtHogogiWebSite, *edtHogogiCompanyWork, *edtHogogiCompanyCode, *edtHogogiAddress, *edtHogogiCodeposti,
        *edtHogogiCityCode, *edtHogogiTel, *edtHogogiFax, *edtHogogiUsername, *edtHogogiPassword;
    QComboBox *cbHogogiYear, *cbHogogiMon, *cbHogogiDay, *cbHogogiOstan, *cbHogogiCity;
    QRadioButton *rbHogogiMale, *rbHogogiFMale;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildHagigiPage();
    QWidget* buildHogogiPage();
    // Static because it works only on the two lists it is given, which lets both pages share it.
    static void fillCities(QComboBox* ostan, QComboBox* city);

    // Not owned; it must live as long as the dialog.
    const ServiceFactory& FServices;
    SoapTransport FHTTPRIO;
    // Set at the first showing, after which the size is no longer computed.
    bool FSized = false;
};
