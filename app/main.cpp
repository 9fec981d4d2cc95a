// The program entry: the windows that live for the whole run, then the sign-in window.

#include "app/ProgramWindows.h"
#include "foundation/AppDir.h"
#include "foundation/Settings.h"
#include "shell/ApplicationLook.h"
#include "shell/ProgramApplication.h"
#include "shell/Translations.h"

#include <cstdio>
#include <cstring>

namespace {

// --version and --help answer before any window exists, so they work without a display.
bool answeredFromCommandLine(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("velmora %s (client build %d)\n", VELMORA_VERSION, ClientBuildNumber);
            return true;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("usage: velmora [--appdir DIR] [FILE.VDC ...]\n"
                        "       velmora --version | --help\n\n"
                        "Opens every .VDC document named after signing in. --appdir DIR (or $VELMORA_APPDIR)\n"
                        "keeps the program's files in DIR. Settings: /etc/velmora/Settings.ini beneath the\n"
                        "Settings.ini of the program folder.\n");
            return true;
        }
    }
    return false;
}

}   // namespace

int main(int argc, char* argv[])
{
    if (answeredFromCommandLine(argc, argv))
        return 0;
    prepareEmbeddedBrowser();
    ProgramApplication app(argc, argv);
    initAppDirFromArguments(QCoreApplication::arguments());
    setupApplicationLook(app);
    installQtTranslations(app);
    // The sign-in window hides itself on success; the main window decides when the run ends.
    QApplication::setQuitOnLastWindowClosed(false);

    ProgramWindows windows(QCoreApplication::arguments().mid(1));
    windows.show();
    return app.exec();
}
