#include "account/ui/untChangePassword.h"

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
#include <QVBoxLayout>

TfrmChangePassword::TfrmChangePassword(const ServiceFactory& services, QWidget* parent)
    : QDialog(parent)
    , FServices(services)
{
    setObjectName(QStringLiteral("frmChangePassword"));
    makeFixedNoButtons(this);
    setWindowTitle(QStringLiteral("تغییر رمز عبور"));

    auto* root = new QVBoxLayout(this);
    auto* frame = new QGroupBox(QStringLiteral("اطلاعات خود را وارد نمائید"), this);
    // AlignAbsolute keeps the title at the right edge; without it the right-to-left window would
    // mirror AlignRight to the left.
    frame->setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
    root->addWidget(frame);
    auto* form = new QFormLayout(frame);
    edtUserName = newEdit(frame, "edtUserName", 20);
    edtPassword = newEdit(frame, "edtPassword", 20, true);
    edtNewPass = newEdit(frame, "edtNewPass", 20, true);
    for (QLineEdit* e : {edtUserName, edtPassword, edtNewPass})
        e->setMinimumWidth(180);
    form->addRow(QStringLiteral("نام کاربری :"), edtUserName);
    form->addRow(QStringLiteral("رمز عبور :"), edtPassword);
    form->addRow(QStringLiteral("رمز عبور جدید :"), edtNewPass);

    auto* buttons = new QHBoxLayout;
    cxButton1 = new QPushButton(QStringLiteral("ثبت"), this);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    // Enter in one of the edits presses this button.
    cxButton1->setDefault(true);
    cxButton2 = new QPushButton(QStringLiteral("خروج"), this);
    cxButton2->setObjectName(QStringLiteral("cxButton2"));
    buttons->addWidget(cxButton1);
    buttons->addWidget(cxButton2);
    buttons->addStretch();
    root->addLayout(buttons);

    connect(cxButton1, &QPushButton::clicked, this, &TfrmChangePassword::cxButton1Click);
    connect(cxButton2, &QPushButton::clicked, this, [this] { done(mrCancel); });
    // Holds the window at the size its layout asks for, so the user can't resize it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

TfrmChangePassword::~TfrmChangePassword() = default;

ChangePasswordForm TfrmChangePassword::form() const
{
    return {edtUserName->text(), edtPassword->text(), edtNewPass->text()};
}

void TfrmChangePassword::cxButton1Click()
{
    const ChangePasswordForm f = form();
    if (const std::optional<CheckFailure> failure = checkChangePassword(f)) {
        showCheckFailure(this, *failure);
        return;
    }
    if (MessageDlgFa(changePasswordConfirmText(), mtInformation, mbYesNo, this) == mrNo)
        return;
    bool sent = false;
    if (!runServiceCall(this, [&] {
            std::unique_ptr<UtilityServiceSoap> service = FServices.utilityService();
            sent = sendChangePassword(*service, f);
        }))
        return;
    const MessageOutcome outcome = changePasswordOutcome(sent);
    MessageDlgFa(outcome.message, this);
    if (!outcome.done)
        return;
    done(mrOk);
    Q_EMIT passwordChanged(f.UserName.trimmed(), f.NewPass.trimmed());
}
