#include "shell/ApplicationLook.h"

#include <QApplication>
#include <QFont>
#include <QIcon>

#include <unistd.h>

void setupApplicationLook(QApplication& app)
{
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setApplicationDisplayName(QString::fromLatin1(ApplicationTitle));
    QApplication::setLayoutDirection(Qt::RightToLeft);
    // The installed menu entry and icon (packaging/): task bars match windows to the entry.
    QApplication::setDesktopFileName(QStringLiteral("example.velmora.Velmora"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("velmora")));
    // Tahoma where installed; otherwise faces that carry Persian glyphs and read alike.
    QFont::insertSubstitutions(QStringLiteral("Tahoma"),
                               {QStringLiteral("Noto Sans Arabic"), QStringLiteral("Noto Naskh Arabic"),
                                QStringLiteral("Nazli"), QStringLiteral("Titr"), QStringLiteral("DejaVu Sans")});
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(9);
    app.setFont(font);
}

void prepareEmbeddedBrowser()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}
