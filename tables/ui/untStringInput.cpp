#include "tables/ui/untStringInput.h"

#include "shell/ApplicationLook.h"
#include "tables/core/TableTexts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
StringInputResponder& Responder()
{
    static StringInputResponder responder;
    return responder;
}
}   // namespace

void setStringInputResponder(StringInputResponder responder)
{
    Responder() = std::move(responder);
}

TfrmStringInput::TfrmStringInput(QWidget* parent)
    : QDialog(parent)
    , lblText(new QLabel(TxtInputLabel, this))
    , edtText(new QLineEdit(this))
    , btnOk(new QPushButton(TxtOk, this))
    , btnCancel(new QPushButton(TxtCancel, this))
{
    setWindowTitle(TxtInputCaption);
    setTitleButtons(this, TitleButtons::Close);
    setLayoutDirection(Qt::RightToLeft);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(12);
    setFont(f);
    edtText->setLayoutDirection(Qt::RightToLeft);
    edtText->setMinimumWidth(320);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblText);
    layout->addWidget(edtText);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    btnOk->setDefault(true);
    btnOk->setAutoDefault(true);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);   // Escape rejects too
}

QString InputString(const QString& prompt, const QString& defaultText, QWidget* parent)
{
    TfrmStringInput dialog(parent);
    // An empty prompt keeps the label text set by the constructor.
    if (!prompt.isEmpty())
        dialog.lblText->setText(prompt);
    if (!defaultText.isEmpty())
        dialog.edtText->setText(defaultText);
    // The responder's return value stands in for exec(), so it must return QDialog::Accepted for
    // its text to count.
    const int result = Responder() ? Responder()(dialog) : dialog.exec();
    // Accepting an empty box returns an empty string, so callers can tell it from a cancel.
    return result == QDialog::Accepted ? dialog.edtText->text() : QStringLiteral("-1");
}
