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

}   // namespace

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

namespace {

bool isUnder(const QString& path, const QString& root, Qt::CaseSensitivity cs)
{
    if (root.isEmpty())
        return false;
    const QString r = QDir::cleanPath(QDir::fromNativeSeparators(root));
    return path.compare(r, cs) == 0 || path.startsWith(r + QLatin1Char('/'), cs);
}

// A program installed for everyone, whose folder is no place for one user's files even when
// this user may write there (root, an administrator).
bool isInstalledCopy(const QString& exe)
{
#ifdef Q_OS_WIN
    for (const char* root : {"ProgramFiles", "ProgramFiles(x86)", "ProgramW6432"})
        if (isUnder(exe, qEnvironmentVariable(root), Qt::CaseInsensitive))
            return true;
    return false;
#else
    return isUnder(exe, QStringLiteral("/usr"), Qt::CaseSensitive);
#endif
}

// The user's own data folder, one for every Velmora program whatever its application name:
// ~/.local/share/Velmora, and on Windows Velmora in the user's (roaming) application data.
QString userDataFolder()
{
#ifdef Q_OS_WIN
    QString data = qEnvironmentVariable("APPDATA");
    if (data.isEmpty())
        data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    data = QDir::fromNativeSeparators(data);
#else
    QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
#endif
    return data.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/share/Velmora")
                          : data + QStringLiteral("/Velmora");
}

}   // namespace

QString defaultAppDir(const QString& exeDir)
{
    // Development and portable installs keep their files beside the program; an installed one
    // cannot.
    const QString exe = QDir::cleanPath(QDir::fromNativeSeparators(exeDir));
    if (!isInstalledCopy(exe) && isWritableFolder(exe))
        return withSlash(exe);
    const QString data = userDataFolder();
    QDir().mkpath(data);
    return withSlash(data);
}

QString AppDir()
{
    if (!overrideDir().isEmpty())
        return overrideDir();
    static const QString resolved = defaultAppDir(QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                                               : QString());
    return resolved;
}
