#pragma once

// A file system of its own for a test's program folder, mounted on a temporary folder and
// unmounted when the object goes (mounting needs root): a small tmpfs to fill up, or an ext4
// image on a loop device to turn read-only the way a failing disk does.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

inline bool runTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

class ScratchDisk
{
public:
    ~ScratchDisk() { unmount(); }
    QString path() const { return FDir.path(); }

    bool mountTmpfs(qint64 bytes)
    {
        FMounted = runTool(QStringLiteral("mount"),
                           {"-t", "tmpfs", "-o", QStringLiteral("size=%1").arg(bytes), "tmpfs", path()});
        return FMounted;
    }
    // ext4 without a journal of its own, so that after an error it mounts again as it was.
    bool mountExt4(int megabytes)
    {
        FImage = FImageDir.filePath(QStringLiteral("disk.img"));
        QFile image(FImage);
        if (!image.open(QIODevice::WriteOnly) || !image.resize(qint64(megabytes) << 20))
            return false;
        image.close();
        return runTool(QStringLiteral("mkfs.ext4"), {"-q", "-O", "^has_journal", FImage}) && mountImage();
    }
    // What the kernel does when the disk reports an error: the file system goes read-only under
    // the open files.
    bool turnReadOnly()
    {
        QProcess p;
        p.start(QStringLiteral("findmnt"), {"-n", "-o", "SOURCE", path()});
        p.waitForFinished();
        const QString device = QFileInfo(QString::fromUtf8(p.readAllStandardOutput()).trimmed()).fileName();
        QFile trigger(QStringLiteral("/sys/fs/ext4/%1/trigger_fs_error").arg(device));
        return trigger.open(QIODevice::WriteOnly) && trigger.write("1") == 1;
    }
    // Unmounted, checked and mounted again writable, as after a restart.
    bool mountAgain()
    {
        unmount();
        runTool(QStringLiteral("e2fsck"), {"-fy", FImage});
        return mountImage();
    }
    // Fills the file system to its last byte; the filler stays until removed.
    bool fill()
    {
        QFile filler(QDir(path()).filePath(QStringLiteral("filler")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        for (const qsizetype size : {qsizetype(1) << 20, qsizetype(4096), qsizetype(1)}) {
            const QByteArray chunk(size, 'x');
            while (filler.write(chunk) == chunk.size()) {}
        }
        return filler.size() > 0;
    }
    bool unfill() { return QFile::remove(QDir(path()).filePath(QStringLiteral("filler"))); }

private:
    bool mountImage()
    {
        FMounted = runTool(QStringLiteral("mount"), {"-o", "loop,errors=remount-ro", FImage, path()});
        return FMounted;
    }
    void unmount()
    {
        if (FMounted)
            runTool(QStringLiteral("umount"), {path()});
        FMounted = false;
    }

    QTemporaryDir FDir;
    QTemporaryDir FImageDir;
    QString FImage;
    bool FMounted = false;
};
