#pragma once

// The kinds of the program's message dialog. Cores name the kind of a message they hand to a
// window; the window shows it with MessageDlgFa.
enum MessageKind : int { mtWarning = 0, mtError = 1, mtInformation = 2, mtConfirmation = 3, mtCustom = 4 };
