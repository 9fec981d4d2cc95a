#include "messaging/ui/RegionalPage.h"

#include "account/core/Session.h"
#include "foundation/Settings.h"
#include "messaging/core/SMSCounting.h"
#include "messaging/ui/CountHint.h"
#include "messaging/ui/SMSStepTexts.h"
#include "messaging/ui/SMSTextBox.h"
#include "services/ServiceFactory.h"
#include "shell/ErrorDisplay.h"
#include "shell/MessageDlgFa.h"
#include "shell/Seams.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Returns the widget under its own type, so it can be created, named and assigned in one
// expression. The names are more than labels: cxButton12Click finds the control to focus by its
// object name.
template <class W>
W* named(W* w, const char* name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

}   // namespace

RegionalRequestPage::RegionalRequestPage(const Session& session, QWidget* parent) : QWidget(parent), FSession(session)
{
    setObjectName(QStringLiteral("RegionalPage"));
    FBank = SMSBank::load();

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);   // the message step's page around it has its margins
    SMSText4 = smsTextBox(this, "SMSText4");
    // The design-time caption until the text is first edited, as on the other pages.
    lblCharNum4 = named(new QLabel(SMSStepTexts::countCaptionModeX(), this), "lblCharNum4");
    root->addWidget(SMSText4);
    auto* lengthRow = new QHBoxLayout;
    lengthRow->addWidget(lblCharNum4);
    lengthRow->addSpacing(12);
    lengthRow->addWidget(new CountHint(SMSText4, this));
    lengthRow->addStretch();
    root->addLayout(lengthRow);

    auto* numRow = new QHBoxLayout;
    numRow->addWidget(new QLabel(QStringLiteral("تعداد پیامکهایی که میخواهید در این منطقه ارسال شود :"), this));
    edtNumOfSMS = named(new QLineEdit(this), "edtNumOfSMS");
    edtNumOfSMS->setMaximumWidth(120);
    numRow->addWidget(edtNumOfSMS);
    numRow->addStretch();
    root->addLayout(numRow);

    auto* way = new QGroupBox(this);
    auto* g = new QGridLayout(way);
    rbCodePosti = named(
        new QRadioButton(QStringLiteral("بر اساس کد پستی ( لطفا 5 رقم ابتدایی کد پستی مورد نظر را وارد نمائید ) : "),
                         way),
        "rbCodePosti");
    edtCodePosti = named(new QLineEdit(way), "edtCodePosti");
    edtCodePosti->setMaxLength(12);
    edtCodePosti->setMaximumWidth(120);
    g->addWidget(rbCodePosti, 0, 0, 1, 5);
    g->addWidget(edtCodePosti, 0, 5);
    rbCity = named(
        new QRadioButton(QStringLiteral("بر اساس شهر و استان ( لطفا شهر و استان مورد نظر را وارد نمائید ) :"), way),
        "rbCity");
    g->addWidget(rbCity, 1, 0, 1, 6);
    CBOstan = named(new QComboBox(way), "CBOstan");
    CBOstan->addItems(regionalProvinces());
    CBOstan->setCurrentIndex(-1);
    cbCity = named(new QComboBox(way), "cbCity");
    cbCity->setMinimumWidth(180);
    cbSimType = named(new QComboBox(way), "cbSimType");
    cbSimType->addItems(regionalSimTypes());
    cbSimType->setCurrentIndex(0);
    g->addWidget(new QLabel(QStringLiteral("استان :"), way), 2, 0);
    g->addWidget(CBOstan, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("شهر :"), way), 2, 2);
    g->addWidget(cbCity, 2, 3);
    g->addWidget(new QLabel(QStringLiteral("نوع سیم کارت :"), way), 2, 4);
    g->addWidget(cbSimType, 2, 5);
    auto* countRow = new QHBoxLayout;
    countRow->addWidget(new QLabel(QStringLiteral("تعداد شماره های فعال در این منطقه :"), way));
    LBLSimNum = named(new QLabel(unknownSimCountText(), way), "LBLSimNum");
    LBLSimNum->setStyleSheet(QStringLiteral("color: #1a4f8b; font-weight: bold;"));
    countRow->addWidget(LBLSimNum);
    countRow->addWidget(new QLabel(QStringLiteral("عدد"), way));
    countRow->addStretch();
    g->addLayout(countRow, 3, 0, 1, 6);
    root->addWidget(way);

    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(new QLabel(QStringLiteral("تاریخ و زمان ارسال :"), this));
    edtSendDate = named(new QLineEdit(this), "edtSendDate");
    dateRow->addWidget(edtSendDate);
    root->addLayout(dateRow);

    // One row of its own, which the message step keeps in view below the scrolled page.
    auto* buttonRow = named(new QWidget(this), "RegionalSendRow");
    auto* buttons = new QHBoxLayout(buttonRow);
    buttons->setContentsMargins(0, 0, 0, 0);
    cxButton12 = named(new QPushButton(QStringLiteral("ارسال پیامک"), buttonRow), "cxButton12");
    cxButton4 = named(new QPushButton(QStringLiteral("مشاهده درخواستها"), buttonRow), "cxButton4");
    buttons->addWidget(cxButton12);
    buttons->addWidget(cxButton4);
    buttons->addStretch();
    root->addWidget(buttonRow);
    root->addStretch();

    rbCodePosti->setChecked(true);
    rbCodePostiClick();

    connect(rbCodePosti, &QRadioButton::clicked, this, &RegionalRequestPage::rbCodePostiClick);
    connect(rbCity, &QRadioButton::clicked, this, &RegionalRequestPage::rbCityClick);
    connect(CBOstan, &QComboBox::currentIndexChanged, this, &RegionalRequestPage::CBOstanChange);
    connect(cbCity, &QComboBox::currentIndexChanged, this, &RegionalRequestPage::ShowSMSCount);
    connect(cbSimType, &QComboBox::currentIndexChanged, this, &RegionalRequestPage::ShowSMSCount);
    connect(SMSText4, &QPlainTextEdit::textChanged, this, &RegionalRequestPage::updateCount);
    connect(cxButton12, &QPushButton::clicked, this, &RegionalRequestPage::cxButton12Click);
    connect(cxButton4, &QPushButton::clicked, this, &RegionalRequestPage::cxButton4Click);
}

RegionalRequestPage::~RegionalRequestPage() = default;

void RegionalRequestPage::updateCount()
{
    // Counts the same smsBoxText that form hands over, so the caption speaks of the text that
    // would be submitted.
    lblCharNum4->setText(smsCountCaption(countSMS(smsBoxText(SMSText4))));
}

void RegionalRequestPage::reloadBank()
{
    FBank = SMSBank::load();
    // The city must be noted before CBOstanChange, which empties the combo box. The province needs
    // no such care, as its list does not come from FBank.
    const QString city = cbCity->currentText();
    CBOstanChange();
    const int again = cbCity->findText(city);
    // CBOstanChange has already selected index 0, so only a higher index needs setting: a city
    // found at 4 is selected again, and the signal renews the count. When the new table lacks the
    // city, findText gives -1 and the first city stays.
    if (again > 0)
        cbCity->setCurrentIndex(again);
}

void RegionalRequestPage::rbCodePostiClick()
{
    edtCodePosti->setEnabled(true);
    CBOstan->setEnabled(false);
    cbCity->setEnabled(false);
    cbSimType->setEnabled(false);
}

void RegionalRequestPage::rbCityClick()
{
    edtCodePosti->setEnabled(false);
    CBOstan->setEnabled(true);
    cbCity->setEnabled(true);
    cbSimType->setEnabled(true);
}

void RegionalRequestPage::CBOstanChange()
{
    // Clearing, filling and selecting would each emit currentIndexChanged and count against a
    // half-filled list. The signals are held back and ShowSMSCount is called once at the end.
    const QSignalBlocker block(cbCity);
    cbCity->clear();
    cbCity->addItems(FBank.citiesOf(CBOstan->currentText()));
    // A province without cities, or no province at all, leaves no city selected.
    cbCity->setCurrentIndex(cbCity->count() > 0 ? 0 : -1);
    ShowSMSCount();
}

void RegionalRequestPage::ShowSMSCount()
{
    // The SIM type goes in by its index here, while form passes it by its text, so the order of
    // regionalSimTypes matters to the count.
    LBLSimNum->setText(simCountText(FBank, CBOstan->currentText(), cbCity->currentText(), cbSimType->currentIndex()));
}

// Takes the controls as they stand, without checking them. Postal code, province and city are all
// filled in whichever way is chosen; byCodePosti tells which of them applies.
RegionalForm RegionalRequestPage::form() const
{
    RegionalForm f;
    f.SMSText = smsBoxText(SMSText4);
    f.NumOfSMS = edtNumOfSMS->text();
    f.byCodePosti = rbCodePosti->isChecked();
    f.CodePosti = edtCodePosti->text();
    f.Ostan = CBOstan->currentText();
    f.City = cbCity->currentText();
    f.SimType = cbSimType->currentText();
    f.SimNumLabel = LBLSimNum->text();
    f.SendDate = edtSendDate->text();
    return f;
}

void RegionalRequestPage::cxButton12Click()
{
    RegionalFlow flow;
    if (!runServiceCall(this, [&] {
            std::unique_ptr<UtilityServiceSoap> service = FSession.services().utilityService();
            flow = submitRegional(*service, FSession.userName(), form());
        }))
        return;
    if (flow.failure) {
        MessageDlgFa(flow.failure->message, mtWarning, mbOKOnly, this);
        if (QWidget* w = findChild<QWidget*>(flow.failure->focus))
            w->setFocus(Qt::OtherFocusReason);
        return;
    }
    MessageDlgFa(flow.outcome, this);
}

void RegionalRequestPage::cxButton4Click()
{
    int code = 0;
    if (!runServiceCall(this, [&] {
            std::unique_ptr<UtilityServiceSoap> service = FSession.services().utilityService();
            code = service->ConnectToWebsite(FSession.userName().trimmed(), FSession.password().trimmed(),
                                             Settings().ClientPassPhrase);
        }))
        return;
    const std::optional<QString> url = regionalRequestsUrl(Settings().OperatorSiteUrl, code);
    if (!url) {
        MessageDlgFa(QStringLiteral("در اتصال به سرور خطایی رخ داده است ."), mtWarning, mbOKOnly, this);
        return;
    }
    shellOpen(*url);
}
