#include "tables/ui/untSelCol.h"

#include "shell/ApplicationLook.h"
#include "tables/core/TableTexts.h"
#include "tables/ui/untTable.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
SelColResponder& Responder()
{
    static SelColResponder responder;
    return responder;
}
}   // namespace

void setSelColResponder(SelColResponder responder)
{
    Responder() = std::move(responder);
}

TfrmSelCol::TfrmSelCol(QWidget* parent)
    : QDialog(parent)
    , lblText(new QLabel(TxtSelColLabel, this))
    , ColList(new QListWidget(this))
    , btnOk(new QPushButton(TxtOk, this))
    , btnCancel(new QPushButton(TxtCancel, this))
{
    setWindowTitle(TxtSelColCaption);
    setTitleButtons(this, TitleButtons::Close);
    setLayoutDirection(Qt::RightToLeft);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(12);
    setFont(f);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblText);
    layout->addWidget(ColList, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    btnOk->setDefault(true);
    resize(360, 320);
    connect(btnOk, &QPushButton::clicked, this, &TfrmSelCol::okClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Entry i of ColList and entry i of ColName describe the same column. Both are cleared and filled
// together, in the setting dataset's record order.
void TfrmSelCol::fillFrom(TframeTable* table)
{
    ColList->clear();
    ColName.clear();
    if (!table)
        return;
    DataTable* setting = table->getSettingTable();
    DataField* name = setting->FieldByName(QStringLiteral("FieldName"));
    DataField* title = setting->FieldByName(QStringLiteral("FieldTitle"));
    for (RecordId id : setting->Order()) {
        // Skipped before either list grows, so the positions still match after the tick column.
        if (name->StringAt(id) == QLatin1String(TickFieldName))
            continue;
        auto* item = new QListWidgetItem(title->StringAt(id), ColList);
        // Without ItemIsSelectable a row can be ticked but not highlighted, so the check mark is
        // the only sign of choice.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
        ColName << name->StringAt(id);
    }
}

void TfrmSelCol::okClick()
{
    SelectedColList.clear();
    for (int i = 0; i < ColList->count(); ++i)
        if (ColList->item(i)->checkState() == Qt::Checked)
            SelectedColList << ColName.value(i);
    // OK with nothing ticked counts as Cancel, so an accepted dialog has at least one column.
    if (SelectedColList.isEmpty())
        reject();
    else
        accept();
}

int ChooseColumns(TframeTable* table, QStringList& list, const QString& prompt)
{
    TfrmSelCol dialog(table ? table->window() : nullptr);
    if (!prompt.isEmpty())
        dialog.lblText->setText(prompt);
    dialog.fillFrom(table);
    if (Responder()) {
        Responder()(dialog);
        // A responder that pressed no button leaves the result at 0, which is treated as a cancel.
        if (dialog.result() == 0)
            dialog.reject();
    } else {
        dialog.exec();
    }
    const int result = dialog.result() == QDialog::Accepted ? 1 : 2;
    // Names already in the caller's list are kept, and a cancel leaves the list untouched.
    if (result == 1)
        list << dialog.SelectedColList;
    return result;
}
