#include "shell/MessageDlgFa.h"

#include "shell/ApplicationLook.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>

namespace {

// Created on first use and empty until a responder is set; an empty function tests as false, which
// means real dialogs.
MessageDlgResponder& responder()
{
    static MessageDlgResponder r;
    return r;
}

// Row i of the table belongs to bit 1 << i, so the rows must keep the order of MessageButton:
// mbCancel is 1 << 3 and its row is number 3.
struct ButtonInfo
{
    const char* caption;   // UTF-8
    int result;
};

// Arabic letter forms (ي, ئ) as the program has always shown them.
const ButtonInfo kButtons[12] = {
    {"بلي", mrYes},
    {"خير", mrNo},
    {"قبول", mrOk},
    {"لغو", mrCancel},
    {"صرف نظر", mrAbort},
    {"دوباره", mrRetry},
    {"چشم پوشي", mrIgnore},
    {"همه", mrAll},
    {"خير براي همه", mrNoToAll},
    {"بلي براي همه", mrYesToAll},
    {"تائيد", mrNone},
    {"تائيد", mrClose},
};

// Gives the number of a single bit: 32 gives 5. Zero or a combination such as 3 gives -1. Results
// can reach 15, so callers check against the 12 rows before indexing.
int bitIndex(int bit)
{
    for (int i = 0; i < 16; ++i)
        if (bit == (1 << i))
            return i;
    return -1;
}

}   // namespace

void setMessageDlgResponder(MessageDlgResponder r)
{
    responder() = std::move(r);
}

QString messageDlgTitle(MessageKind kind)
{
    switch (kind) {
    case mtWarning: return QStringLiteral("هشدار");
    case mtError: return QStringLiteral("خطا");
    default: return QStringLiteral("پيغام");
    }
}

QString messageDlgCaption(int buttonBit)
{
    const int i = bitIndex(buttonBit);
    if (i >= 0 && i < 12)
        return QString::fromUtf8(kButtons[i].caption);
    return QStringLiteral("تائيد");
}

int messageDlgResult(int buttonBit)
{
    const int i = bitIndex(buttonBit);
    return (i >= 0 && i < 12) ? kButtons[i].result : mrNone;
}

int messageDlgDefaultButton(int buttons)
{
    // The order is the preference, not the bit order: mbYesNoCancel (11) has no OK bit, so Yes (1)
    // is the default.
    for (int b : {int(mbOK), int(mbYes), int(mbRetry)})
        if (buttons & b)
            return b;
    return 0;
}

int messageDlgCancelButton(int buttons)
{
    // For 11 this gives Cancel (8), for mbYesNo (3) No (2). A lone OK is both default and cancel
    // button; a lone Yes gives 0.
    for (int b : {int(mbCancel), int(mbNo), int(mbOK)})
        if (buttons & b)
            return b;
    return 0;
}

namespace {

class MessageForm final : public QMessageBox
{
public:
    explicit MessageForm(QWidget* parent) : QMessageBox(parent) {}
    int FCancelResult = mrCancel;
    bool FHasCancel = false;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() == Qt::Key_Escape) {
            if (FHasCancel)
                done(FCancelResult);
            // Escape ends here in either case, so QMessageBox never applies its own rule for it.
            return;
        }
        QMessageBox::keyPressEvent(e);
    }
    void closeEvent(QCloseEvent* e) override
    {
        // The close box answers as the cancel button does; without one the box stays.
        if (FHasCancel) {
            e->accept();
            done(FCancelResult);
        } else {
            e->ignore();
        }
    }
};

}   // namespace

std::unique_ptr<QMessageBox> createMessageDlgFa(const QString& text, MessageKind kind, int buttons, QWidget* parent)
{
    auto form = std::make_unique<MessageForm>(parent ? parent : QApplication::activeWindow());
    MessageForm& dlg = *form;
    dlg.setLayoutDirection(Qt::RightToLeft);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(9);
    dlg.setFont(font);
    dlg.setWindowTitle(messageDlgTitle(kind));
    setTitleButtons(&dlg, TitleButtons::Close);
    dlg.setText(text);
    switch (kind) {
    case mtWarning: dlg.setIcon(QMessageBox::Warning); break;
    case mtError: dlg.setIcon(QMessageBox::Critical); break;
    case mtInformation: dlg.setIcon(QMessageBox::Information); break;
    case mtConfirmation: dlg.setIcon(QMessageBox::Question); break;
    default: dlg.setIcon(QMessageBox::NoIcon); break;
    }

    const int defBit = messageDlgDefaultButton(buttons);
    const int cancelBit = messageDlgCancelButton(buttons);
    QPushButton* cancelButton = nullptr;
    for (int i = 0; i < 16; ++i) {
        const int bit = 1 << i;
        if (!(buttons & bit))
            continue;
        auto* b = new QPushButton(messageDlgCaption(bit), &dlg);
        const int result = messageDlgResult(bit);
        // One role for all keeps the buttons in the order of their bits.
        dlg.addButton(b, QMessageBox::AcceptRole);
        b->disconnect();
        // Help answers without closing the dialog.
        if (bit != mbHelp)
            QObject::connect(b, &QPushButton::clicked, &dlg, [d = &dlg, result] { d->done(result); });
        if (bit == defBit)
            dlg.setDefaultButton(b);
        if (bit == cancelBit)
            cancelButton = b;
    }
    if (cancelButton) {
        dlg.FHasCancel = true;
        dlg.FCancelResult = messageDlgResult(cancelBit);
    }
    return form;
}

int MessageDlgFa(const QString& text, MessageKind kind, int buttons, QWidget* parent)
{
    if (responder())
        return responder()(text, int(kind), buttons);
    // Destroyed on every path before returning.
    const std::unique_ptr<QMessageBox> dlg = createMessageDlgFa(text, kind, buttons, parent);
    return dlg->exec();
}

int MessageDlgFa(const UserMessage& message, QWidget* parent, int buttons)
{
    return MessageDlgFa(message.text, message.kind, buttons, parent);
}

void showStandardError(const QString& text, QWidget* parent)
{
    if (responder()) {
        responder()(text, int(mtError), mbOK);
        return;
    }
    QMessageBox::critical(parent ? parent : QApplication::activeWindow(), QString::fromLatin1(ApplicationTitle), text);
}
