// Replays the SOAP reply corpus through the entry point the fuzzer uses.

#include "tests/services/fuzz/SoapFuzzTargets.h"

#include <QDir>
#include <QFile>
#include <QTest>

class TestSoapFuzzCorpus final : public QObject
{
    Q_OBJECT

private slots:
    void replay_data()
    {
        QTest::addColumn<QString>("path");
        // The path is built from a compile-time source directory, so the working directory does
        // not matter, and sorting by name keeps the row order stable.
        const QDir dir(QStringLiteral(VELMORA_SOURCE_DIR "/tests/services/fuzz/corpus/soapreply"));
        const QStringList names = dir.entryList(QDir::Files, QDir::Name);
        // A missing directory also gives an empty list; this check stops the replay from passing
        // over nothing.
        QVERIFY(!names.isEmpty());
        for (const QString& name : names)
            QTest::addRow("%s", qPrintable(name)) << dir.filePath(name);
    }
    void replay()
    {
        QFETCH(QString, path);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // A broken invariant aborts the whole process instead of returning, so the last row
        // started names the offending file.
        QCOMPARE(FuzzSoapReply(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())), 0);
    }
};

QTEST_GUILESS_MAIN(TestSoapFuzzCorpus)
#include "tst_soapfuzzcorpus.moc"
