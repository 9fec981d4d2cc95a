#pragma once

#include <QString>

// The kinds of the program's message dialog: the title and icon a message is shown with.
enum class MessageKind : int { Warning = 0, Error = 1, Information = 2, Confirmation = 3, Custom = 4 };

// The dialog's own names for the kinds, as the windows pass them to MessageDlgFa.
inline constexpr MessageKind mtWarning = MessageKind::Warning;
inline constexpr MessageKind mtError = MessageKind::Error;
inline constexpr MessageKind mtInformation = MessageKind::Information;
inline constexpr MessageKind mtConfirmation = MessageKind::Confirmation;
inline constexpr MessageKind mtCustom = MessageKind::Custom;

// A message a core hands to a window to show (with the OK button unless the window asks).
struct UserMessage
{
    QString text;
    MessageKind kind = MessageKind::Warning;
};
