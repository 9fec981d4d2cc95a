// The resources built into the program open with every Qt build: Qt for Windows has no zstd, so
// nothing may be compressed with it (zlib or nothing).

#include <QDirIterator>
#include <QResource>
#include <QTest>

class TestResources final : public QObject
{
    Q_OBJECT

private slots:
    void noZstd()
    {
        Q_INIT_RESOURCE(resources);
        Q_INIT_RESOURCE(account);
        Q_INIT_RESOURCE(Regional);
        QStringList files, zstd;
        for (QDirIterator it(QStringLiteral(":/"), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
            const QString path = it.next();
            if (path.startsWith(QLatin1String(":/qt-project.org")))
                continue;   // Qt's own
            files.append(path);
            if (QResource(path).compressionAlgorithm() == QResource::ZstdCompression)
                zstd.append(path);
        }
        QVERIFY2(files.contains(QStringLiteral(":/account/shahr.tsv"))
                     && files.contains(QStringLiteral(":/regional/smsbank.tsv")),
                 qPrintable(files.join(u' ')));
        QVERIFY2(zstd.isEmpty(), qPrintable(zstd.join(u' ')));
    }
};

QTEST_GUILESS_MAIN(TestResources)
#include "tst_resources.moc"
