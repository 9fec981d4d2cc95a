#include "foundation/AppDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace {

QString& overrideDir()
{
    static QString dir;
    return dir;
}

QString withSlash(QString dir)
{
    dir = QDir::cleanPath(QDir(dir).absolutePath());
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

bool isWritableFolder(const QString& dir)
{
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        return false;
    QTemporaryFile probe(dir + QStringLiteral("/.velmora-probe-XXXXXX"));
    return probe.open();
}

} // namespace

void setAppDir(const QString& dir)
{
    overrideDir() = dir.isEmpty() ? QString() : withSlash(dir);
    if (!overrideDir().isEmpty())
        QDir().mkpath(overrideDir());
}

void initAppDirFromArguments(const QStringList& arguments)
{
    const QString env = qEnvironmentVariable("VELMORA_APPDIR");
    if (!env.isEmpty())
        setAppDir(env);
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        if (a == QLatin1String("--appdir") && i + 1 < arguments.size())
            setAppDir(arguments.at(i + 1));
        else if (a.startsWith(QLatin1String("--appdir=")))
            setAppDir(a.mid(9));
    }
}

QStringList withoutAppDirOption(const QStringList& arguments)
{
    QStringList rest;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        if (a == QLatin1String("--appdir"))
            ++i;
        else if (!a.startsWith(QLatin1String("--appdir=")))
            rest.append(a);
    }
    return rest;
}

QString AppDir()
{
    if (!overrideDir().isEmpty())
        return overrideDir();
    static const QString resolved = [] {
        const QString exeDir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
        // Development and portable installs keep their files beside the program.
        if (isWritableFolder(exeDir) && !exeDir.startsWith(QLatin1String("/usr")))
            return withSlash(exeDir);
        QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        if (data.isEmpty())
            data = QDir::homePath() + QStringLiteral("/.local/share/Velmora");
        QDir().mkpath(data);
        return withSlash(data);
    }();
    return resolved;
}
