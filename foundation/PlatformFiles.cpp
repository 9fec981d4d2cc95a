#include "foundation/PlatformFiles.h"

#include <QFile>
#include <QFileDevice>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <windows.h>
#include <io.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifndef Q_OS_WIN
// The process's file-creation mask, without changing it (Linux reports it in /proc).
mode_t CreationMask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(mask);
            }
        }
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}
#endif

}   // namespace

bool syncToDisk(QFileDevice& file)
{
    if (!file.isOpen() || !file.flush() || file.handle() < 0)
        return false;
#ifdef Q_OS_WIN
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(file.handle()));
    return handle != INVALID_HANDLE_VALUE && ::FlushFileBuffers(handle) != 0;
#else
    return ::fsync(file.handle()) == 0;
#endif
}

std::filesystem::path fsPath(const QString& path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

QByteArray libraryPath(const QString& path)
{
#ifdef Q_OS_WIN
    return path.toUtf8();
#else
    return QFile::encodeName(path);
#endif
}

bool giveAccessOf(QFileDevice& file, const QString& replaced)
{
#ifdef Q_OS_WIN
    Q_UNUSED(file);
    Q_UNUSED(replaced);
    return true;
#else
    struct stat old
    {
    };
    const mode_t mode = ::stat(QFile::encodeName(replaced).constData(), &old) == 0 ? old.st_mode & 07777
                                                                                   : 0666 & ~CreationMask();
    return file.handle() >= 0 && ::fchmod(file.handle(), mode) == 0;
#endif
}

FilePrivacy filePrivacy(const QString& path)
{
#ifdef Q_OS_WIN
    const QFileInfo info(path);
    if (!info.exists())
        return FilePrivacy::Missing;
    return info.isFile() ? FilePrivacy::Private : FilePrivacy::NotAFile;
#else
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return FilePrivacy::Missing;
    if (!S_ISREG(st.st_mode))
        return FilePrivacy::NotAFile;
    if (st.st_uid != ::geteuid())
        return FilePrivacy::NotOwned;
    if (st.st_mode & (S_IRWXG | S_IRWXO))
        return FilePrivacy::OpenToOthers;
    return FilePrivacy::Private;
#endif
}

bool runningAsSuperUser()
{
#ifdef Q_OS_WIN
    return false;
#else
    return ::geteuid() == 0;
#endif
}
