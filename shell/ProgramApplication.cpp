#include "shell/ProgramApplication.h"

#include "foundation/Error.h"
#include "shell/MessageDlgFa.h"
#include "shell/Seams.h"
#include "shell/ShellTexts.h"

ProgramApplication::ProgramApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

ProgramApplication::~ProgramApplication() = default;

QString unexpectedErrorText(const std::exception* error)
{
    QString reason;
    if (const auto* own = dynamic_cast<const VelmoraError*>(error))
        reason = own->text().isEmpty() ? own->detail() : own->text();
    else if (error)
        reason = QString::fromUtf8(error->what());
    return reason.isEmpty() ? ShellTexts::unexpectedError() : ShellTexts::unexpectedError() + QStringLiteral("\n\n") + reason;
}

bool ProgramApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const QuitNowCalled&) {
        throw;   // a test's stand-in for ending the program
    } catch (const std::exception& e) {
        MessageDlgFa(unexpectedErrorText(&e), mtError, mbOKOnly);
    } catch (...) {
        MessageDlgFa(unexpectedErrorText(nullptr), mtError, mbOKOnly);
    }
    return true;
}
