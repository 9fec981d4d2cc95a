// The program entry: the windows that live for the whole run, then the sign-in window.

#include "app/ProgramWindows.h"
#include "foundation/AppDir.h"
#include "shell/ApplicationLook.h"
#include "shell/Translations.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    prepareEmbeddedBrowser();
    QApplication app(argc, argv);
    initAppDirFromArguments(QCoreApplication::arguments());
    setupApplicationLook(app);
    installQtTranslations(app);
    // The sign-in window hides itself on success; the main window decides when the run ends.
    QApplication::setQuitOnLastWindowClosed(false);

    ProgramWindows windows(QCoreApplication::arguments().mid(1));
    windows.show();
    return app.exec();
}
