#include "account/ui/untNewsDet.h"

#include "account/ui/AccountUi.h"
#include "shell/MessageDlgFa.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

TfrmNewsDet::TfrmNewsDet(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmNewsDet"));
    makeFixedCloseOnly(this);
    setWindowTitle(QStringLiteral("اخبار و اطلاعیه ها"));

    auto* root = new QVBoxLayout(this);
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("newsPanel"));
    panel->setStyleSheet(
        QStringLiteral("#newsPanel { border: 1px solid #9bb3cc; border-radius: 6px; background: #f4f8fc; }"));
    auto* pv = new QVBoxLayout(panel);
    auto* title = new QLabel(QStringLiteral("اطلاعیه و اخبار"), panel);
    title->setAlignment(Qt::AlignHCenter);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    pv->addWidget(title);
    Label4 = new QLabel(panel);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setWordWrap(true);
    Label4->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignTop);
    Label4->setTextFormat(Qt::PlainText);
    Label4->setFixedSize(420, 220);
    pv->addWidget(Label4);
    root->addWidget(panel);

    Button1 = new QPushButton(QStringLiteral("خروج"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    root->addWidget(Button1, 0, Qt::AlignLeft);
    connect(Button1, &QPushButton::clicked, this, [this] { done(mrCancel); });
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

TfrmNewsDet::~TfrmNewsDet() = default;
