#pragma once

#include <QString>
#include <functional>
#include <memory>

class QFileDialog;
class QWidget;

// Every effect that leaves the program goes through one function here, so tests see it.

// File open and save dialogs. A responder returns the path a user would pick, or an empty
// string for cancel. filter uses Qt's form: "Table (*.VDC);;All (*)".
QString getOpenFileNameFa(QWidget* parent, const QString& caption, const QString& dir, const QString& filter);
// Who asks before a save replaces an existing file: the dialog itself, or its caller with a
// question of its own (then the dialog asks nothing, so the user is asked once).
enum class OverwriteQuestion { Dialog, Caller };
// selectedFilter, when given, is the filter shown first and comes back as the one chosen.
QString getSaveFileNameFa(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                          const QString& defaultSuffix = {}, QString* selectedFilter = nullptr,
                          OverwriteQuestion overwrite = OverwriteQuestion::Dialog);
enum class FileDialogKind { Open, Save };
// The dialog the two functions above show, built but not shown (tests look at it): Qt's own
// dialog, so that it is Persian and right to left whatever the desktop's language.
std::unique_ptr<QFileDialog> createFileDialogFa(QWidget* parent, FileDialogKind kind, const QString& caption,
                                                const QString& dir, const QString& filter,
                                                const QString& defaultSuffix = {},
                                                OverwriteQuestion overwrite = OverwriteQuestion::Dialog);
using FileDialogResponder = std::function<QString(FileDialogKind kind, const QString& caption, const QString& filter)>;
void setFileDialogResponder(FileDialogResponder responder);
// Which filter a scripted save dialog ends on, given the one shown first; without a chooser the
// first one stays.
using FileFilterChooser = std::function<QString(const QString& filters, const QString& shownFirst)>;
void setFileFilterChooser(FileFilterChooser chooser);

// The shell's "Open" of a web address (the default browser). When no browser opens it, the user
// is told so with the address to open by hand, and false is returned. A test handler stands for
// the platform's open: its false is such a failure.
bool shellOpen(const QString& url);
using ShellOpenHandler = std::function<bool(const QString& url)>;
void setShellOpenHandler(ShellOpenHandler handler);

// Ends the program at once: no windows are closed and nothing is asked.
[[noreturn]] void quitNow(int exitCode = 0);
// A test handler must not return normally: it throws QuitNowCalled (or its own exception).
using QuitNowHandler = std::function<void(int exitCode)>;
void setQuitNowHandler(QuitNowHandler handler);
struct QuitNowCalled
{
    int exitCode = 0;
};
