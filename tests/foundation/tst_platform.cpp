// What differs between Linux and Windows, behind foundation's seams.

#include "foundation/Console.h"
#include "foundation/PlatformFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

class TestPlatform final : public QObject
{
    Q_OBJECT

    QTemporaryDir FDir;

private slots:
    void syncToDisk()
    {
        QFile f(FDir.filePath(QStringLiteral("synced")));
        QVERIFY(!::syncToDisk(f));   // not open
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("written through");
        QVERIFY(::syncToDisk(f));
        f.close();
        QCOMPARE(QFileInfo(f.fileName()).size(), qint64(15));
    }

    // A file only its owner may use is fit to hold a password on every system; Windows' C
    // runtime, which shows the owner's bits for everyone, made every file look readable by others.
    void filePrivacy()
    {
        const QString mine = FDir.filePath(QStringLiteral("mine"));
        QFile f(mine);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QVERIFY(QFile::setPermissions(mine, QFile::ReadOwner | QFile::WriteOwner));
        QCOMPARE(::filePrivacy(mine), FilePrivacy::Private);
        QCOMPARE(::filePrivacy(FDir.filePath(QStringLiteral("none"))), FilePrivacy::Missing);
        QCOMPARE(::filePrivacy(FDir.path()), FilePrivacy::NotAFile);
#ifndef Q_OS_WIN
        QVERIFY(QFile::setPermissions(mine, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
        QCOMPARE(::filePrivacy(mine), FilePrivacy::OpenToOthers);
#endif
    }

    // A stop request while one is alive is kept, not obeyed; an inner one neither clears it nor
    // takes the handling away when it goes.
    void stopRequests()
    {
#ifdef Q_OS_WIN
        QSKIP("console events are not raised from inside the process");
#endif
        {
            StopRequests outer;
            QVERIFY(!StopRequests::requested());
            {
                StopRequests inner;
                std::raise(SIGINT);
            }
            QVERIFY(StopRequests::requested());
            std::raise(SIGTERM);   // still handled after the inner one is gone
            QVERIFY(StopRequests::requested());
        }
        StopRequests again;
        QVERIFY(!StopRequests::requested());
    }
};

QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_platform.moc"
