#include "app/core/AppDir.h"
#include "app/shell/ApplicationLook.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    InitAppDirFromArguments(QCoreApplication::arguments());
    SetupApplicationLook(app);
    QLabel placeholder(QString::fromLatin1(ApplicationTitle));
    placeholder.show();
    return app.exec();
}
