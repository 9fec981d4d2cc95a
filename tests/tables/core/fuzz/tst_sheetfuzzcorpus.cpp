// Replays the spreadsheet fuzz corpus through the same entry points the fuzzers use.

#include "tests/tables/core/fuzz/SheetFuzzTargets.h"

#include <QDir>
#include <QFile>
#include <QTest>

// Each corpus file becomes one data row, named by folder and file, and replay() sends its bytes to
// the target that the folder stands for.
class TestSheetFuzzCorpus final : public QObject
{
    Q_OBJECT

private slots:
    void replay_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("path");
        const QString root = QStringLiteral(VELMORA_SOURCE_DIR "/tests/tables/core/fuzz/corpus");
        int files = 0;
        for (const QString& target : {QStringLiteral("xlsx"), QStringLiteral("csv"), QStringLiteral("xls")}) {
            const QDir dir(root + QLatin1Char('/') + target);
            for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
                QTest::addRow("%s/%s", qPrintable(target), qPrintable(name)) << target << dir.filePath(name);
                ++files;
            }
        }
        // A missing folder simply lists no files, so the total over the folders is checked to
        // prove that there is something to replay.
        QVERIFY(files > 0);
    }
    void replay()
    {
        QFETCH(QString, target);
        QFETCH(QString, path);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
        // The targets return 0 whether a file is read or refused; a broken rule aborts the whole
        // test program instead of failing one row.
        if (target == QLatin1String("xlsx"))
            QCOMPARE(FuzzSheetXlsx(data, std::size_t(bytes.size())), 0);
        else if (target == QLatin1String("xls"))
            QCOMPARE(FuzzSheetXls(data, std::size_t(bytes.size())), 0);
        else
            QCOMPARE(FuzzSheetCsv(data, std::size_t(bytes.size())), 0);
    }
};

QTEST_GUILESS_MAIN(TestSheetFuzzCorpus)
#include "tst_sheetfuzzcorpus.moc"
