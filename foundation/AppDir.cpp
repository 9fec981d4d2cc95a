/*
 * Works out the folder that holds the program's files. An override stored by setAppDir() wins;
 * without one, AppDir() uses the folder that defaultAppDir() derives from the executable's place,
 * computed once per run. Either way the path is absolute and ends in a slash, so a file name can
 * be appended directly.
 */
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
    // Made absolute now, so a later change of the working directory does not move the folder.
    dir = QDir::cleanPath(QDir(dir).absolutePath());
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

bool isWritableFolder(const QString& dir)
{
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        return false;
    // Creating a file is the real test, as it also fails on a read-only mount; the probe is
    // deleted when it goes out of scope.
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
    // Runs after the environment was read, so the command line wins, and the last --appdir given
    // wins over earlier ones.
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

QString defaultAppDir(const QString& exeDir)
{
    // Development and portable installs keep their files beside the program; a packaged one
    // cannot (and root could, which would put one user's files in /usr/bin).
    const QString exe = QDir::cleanPath(exeDir);
    const bool packaged = exe == QLatin1String("/usr") || exe.startsWith(QLatin1String("/usr/"));
    if (!packaged && isWritableFolder(exe))
        return withSlash(exe);
    // One folder for every Velmora program, whatever its application name.
    QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    data = data.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/share/Velmora") : data + QStringLiteral("/Velmora");
    QDir().mkpath(data);
    return withSlash(data);
}

QString AppDir()
{
    // Checked on each call, ahead of the cached folder, so an override can still be set or cleared
    // later.
    if (!overrideDir().isEmpty())
        return overrideDir();
    static const QString resolved =
        defaultAppDir(QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString());
    return resolved;
}
