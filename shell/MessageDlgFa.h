#pragma once

#include "foundation/UserMessage.h"

#include <QString>
#include <functional>
#include <memory>

class QMessageBox;
class QWidget;

// Button set: bit n set means the button is present.
enum MessageButton : int {
    mbYes = 1 << 0,
    mbNo = 1 << 1,
    mbOK = 1 << 2,
    mbCancel = 1 << 3,
    mbAbort = 1 << 4,
    mbRetry = 1 << 5,
    mbIgnore = 1 << 6,
    mbAll = 1 << 7,
    mbNoToAll = 1 << 8,
    mbYesToAll = 1 << 9,
    mbHelp = 1 << 10,
    mbClose = 1 << 11
};
inline constexpr int mbOKOnly = mbOK;                           // 4
inline constexpr int mbYesNo = mbYes | mbNo;                    // 3
inline constexpr int mbYesNoCancel = mbYes | mbNo | mbCancel;   // 11

// Modal results.
enum ModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10,
    mrClose = 11
};

// The program's one message box: right to left, Persian title and captions. Blocks until the
// user answers and returns the pressed button's result.
int MessageDlgFa(const QString& text, MessageKind kind, int buttons, QWidget* parent = nullptr);
// A core's message, with the OK button unless buttons say otherwise.
int MessageDlgFa(const UserMessage& message, QWidget* parent = nullptr, int buttons = mbOKOnly);

// The dialog MessageDlgFa shows, built but not shown (tests look at it).
std::unique_ptr<QMessageBox> createMessageDlgFa(const QString& text, MessageKind kind, int buttons,
                                                QWidget* parent = nullptr);

// Tests install a responder that sees every call (the kind as its number) and answers in place
// of a user.
using MessageDlgResponder = std::function<int(const QString& text, int kind, int buttons)>;
void setMessageDlgResponder(MessageDlgResponder responder);

// Pieces of the dialog, exposed so tests can check them without showing it.
QString messageDlgTitle(MessageKind kind);
QString messageDlgCaption(int buttonBit);
int messageDlgResult(int buttonBit);
int messageDlgDefaultButton(int buttons);   // a single button bit, or 0
int messageDlgCancelButton(int buttons);    // a single button bit, or 0

// Shows the platform's standard error box with the error's own text (window creation errors,
// "Unable to write to ...").
void showStandardError(const QString& text, QWidget* parent = nullptr);
