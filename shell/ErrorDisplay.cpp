#include "shell/ErrorDisplay.h"

#include "foundation/Error.h"
#include "shell/MessageDlgFa.h"
#include "shell/Seams.h"

QString errorText(const std::exception* error)
{
    if (const auto* own = dynamic_cast<const VelmoraError*>(error))
        return own->userText();
    return error ? QString::fromUtf8(error->what()) : QString();
}

void showError(const QString& text, QWidget* parent, ErrorBox box)
{
    if (box == ErrorBox::Standard)
        showStandardError(text, parent);
    else
        MessageDlgFa(text, mtError, mbOKOnly, parent);
}

void showError(const std::exception& error, QWidget* parent, ErrorBox box)
{
    showError(errorText(&error), parent, box);
}

bool runServiceCall(QWidget* parent, const std::function<void()>& call, const QString& failureText)
{
    try {
        call();
        return true;
    } catch (const QuitNowCalled&) {
        throw;   // a test's stand-in for ending the program
    } catch (...) {
        showError(failureText, parent);
        return false;
    }
}
