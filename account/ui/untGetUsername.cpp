#include "account/ui/untGetUsername.h"

#include "account/ui/AccountUi.h"
#include "foundation/Settings.h"
#include "services/ServiceFactory.h"
#include "shell/ErrorDisplay.h"
#include "shell/MessageDlgFa.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TfrmGetUsername::TfrmGetUsername(const ServiceFactory& services, QWidget* parent) : QDialog(parent), FServices(services)
{
    setObjectName(QStringLiteral("frmGetUsername"));
    makeFixedNoButtons(this);
    setWindowTitle(QStringLiteral("بازیابی رمز عبور"));

    auto* root = new QVBoxLayout(this);
    auto* frame = new QGroupBox(QStringLiteral("لطفا اطلاعات زیر را به دقت وارد نمائید"), this);
    frame->setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
    root->addWidget(frame);
    auto* form = new QFormLayout(frame);

    auto* kinds = new QHBoxLayout;
    rbHagigi = new QRadioButton(QStringLiteral("شخص حقیقی"), frame);
    rbHagigi->setObjectName(QStringLiteral("rbHagigi"));
    rbHogogi = new QRadioButton(QStringLiteral("شخص حقوقی"), frame);
    rbHogogi->setObjectName(QStringLiteral("rbHogogi"));
    rbHagigi->setChecked(true);
    kinds->addWidget(rbHagigi);
    kinds->addWidget(rbHogogi);
    kinds->addStretch();
    form->addRow(kinds);

    edtMob = newEdit(frame, "edtMob", 12);
    edtEMail = newEdit(frame, "edtEMail", 40);
    edtCodeMelli = newEdit(frame, "edtCodeMelli", 12);
    edtCompanyReg = newEdit(frame, "edtCompanyReg", 20);
    edtCompanyReg->setEnabled(false);
    for (QLineEdit* e : {edtMob, edtEMail, edtCodeMelli, edtCompanyReg})
        e->setMinimumWidth(200);
    form->addRow(QStringLiteral("شماره همراه :"), edtMob);
    form->addRow(QStringLiteral("آدرس ایمیل :"), edtEMail);
    form->addRow(QStringLiteral("کد ملی :"), edtCodeMelli);
    form->addRow(QStringLiteral("شماره ثبت شرکت :"), edtCompanyReg);

    auto* buttons = new QHBoxLayout;
    cxButton1 = new QPushButton(QStringLiteral("دریافت رمز عبور"), this);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    cxButton2 = new QPushButton(QStringLiteral("خروج"), this);
    cxButton2->setObjectName(QStringLiteral("cxButton2"));
    buttons->addWidget(cxButton1);
    buttons->addWidget(cxButton2);
    buttons->addStretch();
    root->addLayout(buttons);

    connect(rbHagigi, &QRadioButton::clicked, this, &TfrmGetUsername::rbHagigiClick);
    connect(rbHogogi, &QRadioButton::clicked, this, &TfrmGetUsername::rbHagigiClick);
    connect(cxButton1, &QPushButton::clicked, this, &TfrmGetUsername::cxButton1Click);
    connect(cxButton2, &QPushButton::clicked, this, [this] { done(mrCancel); });
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

TfrmGetUsername::~TfrmGetUsername() = default;

void TfrmGetUsername::rbHagigiClick()
{
    // Exactly one of the two edits is enabled. Text typed into the other before switching isn't
    // erased, and form() still returns it along with the choice.
    edtCodeMelli->setEnabled(rbHagigi->isChecked());
    edtCompanyReg->setEnabled(!rbHagigi->isChecked());
}

RecoveryForm TfrmGetUsername::form() const
{
    return {rbHagigi->isChecked(), edtMob->text(), edtEMail->text(), edtCodeMelli->text(), edtCompanyReg->text()};
}

void TfrmGetUsername::cxButton1Click()
{
    RecoveryFlow flow;
    if (!runServiceCall(this, [&] {
            std::unique_ptr<UtilityServiceSoap> service = FServices.utilityService(&FHTTPRIO);
            flow = submitRecovery(*service, form());
        }))
        return;
    if (flow.failure) {
        showCheckFailure(this, *flow.failure);
        return;
    }
    MessageDlgFa(flow.outcome.message, this);
    if (flow.outcome.done)
        done(mrOk);
}
