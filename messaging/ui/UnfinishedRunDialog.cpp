#include "messaging/ui/UnfinishedRunDialog.h"

#include "account/core/PersianDate.h"
#include "messaging/ui/SendJournalTexts.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The caption brings its own trailing space, so the number follows it directly.
QLabel* countLabel(const QString& caption, qint64 n, const char* name, QWidget* parent)
{
    auto* label = new QLabel(caption + QString::number(n), parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

}   // namespace

UnfinishedRunDialog::UnfinishedRunDialog(const RunSummary& summary, const QDateTime& started, bool interrupted,
                                         QWidget* parent)
    : QDialog(parent)
    , FUncertain(summary.Uncertain)
{
    setObjectName(QStringLiteral("UnfinishedRunDialog"));
    setWindowTitle(SendJournalTexts::dialogTitle());
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);

    auto* root = new QVBoxLayout(this);
    auto* heading = new QLabel(
        interrupted ? SendJournalTexts::interruptedHeading() : SendJournalTexts::uncertainHeading(), this);
    heading->setWordWrap(true);
    root->addWidget(heading);

    if (started.isValid()) {
        const QDateTime local = started.toLocalTime();
        root->addWidget(new QLabel(SendJournalTexts::started() + PersianDateToStr(dateTimeToSerial(local))
                                       + QStringLiteral("  ") + local.toString(QStringLiteral("HH:mm")),
                                   this));
    }
    QString shown = summary.Text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    if (shown.size() > 60)
        shown = shown.left(60) + QStringLiteral("…");
    auto* textLine = new QLabel(SendJournalTexts::text() + shown, this);
    textLine->setTextFormat(Qt::PlainText);
    root->addWidget(textLine);

    lblAccepted = countLabel(SendJournalTexts::accepted(), summary.Accepted, "lblAccepted", this);
    lblUnsent = countLabel(SendJournalTexts::unsent(), summary.Unsent, "lblUnsent", this);
    lblUncertain = countLabel(SendJournalTexts::uncertain(), summary.Uncertain, "lblUncertain", this);
    root->addWidget(lblAccepted);
    root->addWidget(lblUnsent);
    root->addWidget(lblUncertain);

    auto* group = new QGroupBox(SendJournalTexts::uncertainGroup(), this);
    auto* groupLayout = new QVBoxLayout(group);
    auto* explained = new QLabel(SendJournalTexts::uncertainExplained(), group);
    explained->setWordWrap(true);
    groupLayout->addWidget(explained);
    rbResend = new QRadioButton(SendJournalTexts::resend(), group);
    rbResend->setObjectName(QStringLiteral("rbResend"));
    rbExport = new QRadioButton(SendJournalTexts::exportRows(), group);
    rbExport->setObjectName(QStringLiteral("rbExport"));
    rbDrop = new QRadioButton(SendJournalTexts::drop(), group);
    rbDrop->setObjectName(QStringLiteral("rbDrop"));
    auto* choices = new QButtonGroup(this);
    for (QRadioButton* b : {rbResend, rbExport, rbDrop}) {
        choices->addButton(b);
        groupLayout->addWidget(b);
    }
    group->setVisible(summary.Uncertain > 0);
    root->addWidget(group);

    auto* buttons = new QDialogButtonBox(this);
    btnResume = buttons->addButton(SendJournalTexts::resume(), QDialogButtonBox::AcceptRole);
    btnResume->setObjectName(QStringLiteral("btnResume"));
    btnLater = buttons->addButton(SendJournalTexts::later(), QDialogButtonBox::RejectRole);
    btnLater->setObjectName(QStringLiteral("btnLater"));
    root->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(choices, &QButtonGroup::buttonToggled, this, &UnfinishedRunDialog::updateResume);
    updateResume();
    setMinimumWidth(460);
    // The wrapped texts need more lines the narrower the dialog is: at its narrowest it is tall
    // enough for them (the window system takes a dialog's height from its unwrapped texts).
    root->activate();
    setMinimumHeight(root->totalHeightForWidth(minimumWidth()));
}

UnfinishedRunDialog::~UnfinishedRunDialog() = default;

void UnfinishedRunDialog::updateResume()
{
    btnResume->setEnabled(FUncertain == 0 || rbResend->isChecked() || rbExport->isChecked() || rbDrop->isChecked());
}

UncertainChoice UnfinishedRunDialog::choice() const
{
    // With nothing uncertain the radio buttons are hidden, so their state is not asked.
    if (FUncertain == 0)
        return UncertainChoice::Keep;
    if (rbResend->isChecked())
        return UncertainChoice::Resend;
    if (rbExport->isChecked())
        return UncertainChoice::Export;
    if (rbDrop->isChecked())
        return UncertainChoice::Drop;
    // Reached when rows are uncertain but nothing was picked, as can happen after btnLater.
    return UncertainChoice::Keep;
}
