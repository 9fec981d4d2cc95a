// velmora-cli table convert through the spreadsheet formats and back, Persian text intact.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestCliConvert final : public QObject
{
    Q_OBJECT

    QTemporaryDir FDir;

    // Both names are taken inside FDir, and the extension of the output picks the format written.
    // Returns -1 when the program does not start or finish in time, which differs from the 0 and 1
    // the tests expect.
    int convert(const QString& in, const QString& out)
    {
        QProcess p;
        p.setStandardInputFile(QProcess::nullDevice());
        p.start(QStringLiteral(VELMORA_BIN_DIR "/velmora-cli"),
                {QStringLiteral("table"), QStringLiteral("convert"), FDir.filePath(in), FDir.filePath(out)});
        if (!p.waitForFinished(30000))
            return -1;
        return p.exitCode();
    }

private slots:
    void roundTrip_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addRow("xlsx") << "xlsx";
        QTest::addRow("xls") << "xls";
    }
    void roundTrip()
    {
        QFETCH(QString, format);
        // The leading zero of the phone numbers would be lost if a workbook cell held them as
        // numbers, so this checks cell types as well as Persian text.
        const QByteArray csv = QStringLiteral("نام,موبایل\nعلی,09121111111\nیاسمن,09122222222\n").toUtf8();
        QFile f(FDir.filePath(QStringLiteral("a.csv")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(csv);
        f.close();
        // The xls row finds a.VDC, b.VDC and b.csv left by the xlsx row, so convert has to accept
        // a target that exists.
        QCOMPARE(convert(QStringLiteral("a.csv"), QStringLiteral("a.VDC")), 0);
        QCOMPARE(convert(QStringLiteral("a.VDC"), QStringLiteral("a.") + format), 0);
        // Goes to a second document rather than a.VDC, so the final CSV can only come from what
        // the workbook kept.
        QCOMPARE(convert(QStringLiteral("a.") + format, QStringLiteral("b.VDC")), 0);
        QCOMPARE(convert(QStringLiteral("b.VDC"), QStringLiteral("b.csv")), 0);
        QFile back(FDir.filePath(QStringLiteral("b.csv")));
        QVERIFY(back.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(back.readAll()).remove(QLatin1Char('\r')), QString::fromUtf8(csv));
    }

    // Any format it reads to any format it writes, without a document in between.
    void straight_data()
    {
        QTest::addColumn<QStringList>("chain");
        QTest::addRow("csv-xlsx-csv") << QStringList{"s.csv", "s.xlsx", "t.csv"};
        QTest::addRow("csv-xls-csv") << QStringList{"s.csv", "s.xls", "t.csv"};
        QTest::addRow("csv-VDC-VDC-csv") << QStringList{"s.csv", "s.VDC", "u.VDC", "t.csv"};
    }
    void straight()
    {
        QFETCH(QStringList, chain);
        // The last row has no number: the empty cell must come back as an empty field after its
        // comma.
        const QByteArray csv = QStringLiteral("نام,موبایل\nعلی,09121111111\nیاسمن,\n").toUtf8();
        QFile f(FDir.filePath(chain.first()));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(csv);
        f.close();
        for (qsizetype i = 1; i < chain.size(); ++i)
            QCOMPARE(convert(chain[i - 1], chain[i]), 0);
        QFile back(FDir.filePath(chain.last()));
        QVERIFY(back.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(back.readAll()).remove(QLatin1Char('\r')), QString::fromUtf8(csv));
    }

    void workbookToOtherFormats()
    {
        const QString ods = QFINDTESTDATA("../tables/core/data/persian.ods");
        QVERIFY(!ods.isEmpty());
        QVERIFY(QFile::copy(ods, FDir.filePath(QStringLiteral("w.ods"))));
        QCOMPARE(convert(QStringLiteral("w.ods"), QStringLiteral("w.json")), 0);
        QFile json(FDir.filePath(QStringLiteral("w.json")));
        QVERIFY(json.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(json.readAll()).contains(QStringLiteral("علی رضایی")));
        // Workbooks are read, not written, as OpenDocument.
        QCOMPARE(convert(QStringLiteral("w.json"), QStringLiteral("w2.ods")), 1);
        QCOMPARE(convert(QStringLiteral("w.ods"), QStringLiteral("w2.ods")), 1);
    }

    void unknownFormat()
    {
        QFile f(FDir.filePath(QStringLiteral("x.csv")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("a\n1\n");
        f.close();
        QCOMPARE(convert(QStringLiteral("x.csv"), QStringLiteral("x.pdf")), 1);
        QCOMPARE(convert(QStringLiteral("missing.xlsx"), QStringLiteral("m.VDC")), 1);
    }

    // An output that names a folder is refused: no hidden ".vdc" in it, nothing beside it.
    void outputNamesAFolder_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::addRow("document-to-folder/") << "f.VDC"
                                             << "folder/";
        QTest::addRow("document-to-existing-folder") << "f.VDC"
                                                     << "folder";
        QTest::addRow("csv-to-folder/") << "f.csv"
                                        << "folder/";
        QTest::addRow("xlsx-to-folder/") << "f.xlsx"
                                         << "folder/";
    }
    void outputNamesAFolder()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QFile f(FDir.filePath(QStringLiteral("f.csv")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("a,b\n09121111111,x\n");
        f.close();
        if (in != QLatin1String("f.csv"))
            QCOMPARE(convert(QStringLiteral("f.csv"), in), 0);
        QDir folder(FDir.filePath(QStringLiteral("folder")));
        QVERIFY(folder.mkpath(QStringLiteral(".")));
        QCOMPARE(convert(in, out), 1);
        QCOMPARE(folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        QVERIFY(!QFile::exists(FDir.filePath(QStringLiteral("folder.vdc"))));
    }

    // A file that is not a document says so in words a user can act on, with exit status 1.
    void notADocument_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("says");
        QTest::addRow("csv") << "list.csv" << QByteArray("a;b\n1;2\n") << "is a csv file, not a table document";
        QTest::addRow("text-named-vdc") << "list.VDC" << QByteArray("hello") << "not a table document";
        QTest::addRow("damaged-zip") << "bad.VDC" << QByteArray("PK\x03\x04\x14\x00damaged")
                                     << "cannot read the document";
    }
    void notADocument()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, says);
        QFile f(FDir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        QProcess p;
        p.setStandardInputFile(QProcess::nullDevice());
        p.start(QStringLiteral(VELMORA_BIN_DIR "/velmora-cli"),
                {QStringLiteral("table"), QStringLiteral("info"), f.fileName()});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 1);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(err.contains(says), qPrintable(err));
        QVERIFY(!err.contains(QStringLiteral("Not a zip archive"))
                || err.contains(QStringLiteral("not a ZIP archive")));
    }
};

QTEST_GUILESS_MAIN(TestCliConvert)
#include "tst_cli_convert.moc"
