#include "shell/ProgramApplication.h"

#include "shell/ErrorDisplay.h"
#include "shell/Seams.h"
#include "shell/ShellTexts.h"

#include <QThread>

ProgramApplication::ProgramApplication(int& argc, char** argv) : QApplication(argc, argv) {}

ProgramApplication::~ProgramApplication() = default;

QString unexpectedErrorText(const std::exception* error)
{
    const QString reason = errorText(error);
    return reason.isEmpty() ? ShellTexts::unexpectedError()
                            : ShellTexts::unexpectedError() + QStringLiteral("\n\n") + reason;
}

bool ProgramApplication::notify(QObject* receiver, QEvent* event)
{
    QString text;
    try {
        return QApplication::notify(receiver, event);
    } catch (const QuitNowCalled&) {
        throw;   // a test's stand-in for ending the program
    } catch (const std::exception& e) {
        text = unexpectedErrorText(&e);
    } catch (...) {
        text = unexpectedErrorText(nullptr);
    }
    // Events of the sender threads end here too; their message is shown by the window thread.
    if (QThread::currentThread() == thread())
        showError(text);
    else
        QMetaObject::invokeMethod(
            this, [text] { showError(text); }, Qt::QueuedConnection);
    return true;
}
