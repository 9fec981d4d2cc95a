#include "foundation/AppDir.h"
#include "foundation/PlatformFiles.h"
#include "messaging/core/SMSTexts.h"
#include "messaging/core/SentLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using Counts = QList<qint64>;

class tst_SentLog final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rule takes the first ten counts of a newest-first list and turns them round, so the
    // chart runs from oldest to newest: {30, 20, 10} becomes {10, 20, 30}.
    void chartStartRule_data()
    {
        QTest::addColumn<Counts>("query");
        QTest::addColumn<Counts>("expected");
        QTest::addRow("empty") << Counts{} << Counts{};
        QTest::addRow("one") << Counts{5} << Counts{5};
        QTest::addRow("three") << Counts{30, 20, 10} << Counts{10, 20, 30};
        Counts ten, tenReversed;
        for (int i = 1; i <= 10; ++i) {
            ten << i;
            tenReversed.prepend(i);
        }
        QTest::addRow("ten") << ten << tenReversed;
        // The eleventh value stands last, so it is the oldest and must go before the reversal.
        // Reversing first and then cutting would give 11..2 instead of 10..1.
        Counts eleven = ten;
        eleven << 11;
        QTest::addRow("eleven-drops-the-last") << eleven << tenReversed;
    }

    void chartStartRule()
    {
        QFETCH(Counts, query);
        QFETCH(Counts, expected);
        QCOMPARE(chartStartValues(query), expected);
    }

    void missingFileIsCreatedAndRowsComeNewestFirst_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<Counts>("chart");
        // Row i (1-based, in writing order) logs i * 100; the view lists the newest first.
        QTest::addRow("three") << 3 << Counts{100, 200, 300};
        Counts last10;   // view rows 10..1 are written rows 16..25
        for (int i = 16; i <= 25; ++i)
            last10 << i * 100;
        QTest::addRow("twenty-five") << 25 << last10;
    }

    void missingFileIsCreatedAndRowsComeNewestFirst()
    {
        QFETCH(int, rows);
        QFETCH(Counts, chart);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Has to come before defaultPath(), which builds the path from this folder.
        setAppDir(dir.path());
        const QString path = SentLog::defaultPath();
        QCOMPARE(path, dir.filePath(QStringLiteral("SMSDB.sqlite")));
        QVERIFY(!QFile::exists(path));
        {
            // The inner scope destroys the first log before the second opens, so the counts read
            // later come from the file and not from a live object.
            SentLog log;
            log.open();
            QVERIFY(log.isOpen());
            QVERIFY(QFile::exists(path));
            QCOMPARE(log.chartStartValues(), Counts{});
            for (int i = 1; i <= rows; ++i)
                log.append(i * 100);
        }
        // A second opening finds what the first wrote.
        SentLog log;
        log.open(path);
        QCOMPARE(log.rowCount(), qint64(rows));
        // With 25 rows the newest count is 2500 and the oldest 100, so both ends of the order are
        // pinned.
        QCOMPARE(log.queryCounts().first(), qint64(rows * 100));
        QCOMPARE(log.queryCounts().last(), qint64(100));
        QCOMPARE(log.chartStartValues(), chart);
        setAppDir({});
    }

    void zeroCountAndTimeStamp()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("SMSDB.sqlite"));
        SentLog log;
        log.open(path);
        // A count of zero is logged as a row of its own, not skipped.
        log.append(0);
        log.append(250000);
        QCOMPARE(log.queryCounts(), (Counts{250000, 0}));
        log.close();

        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        {
            // The query lives in its own scope because it must be gone before its connection is
            // closed and removed.
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("SELECT SendedAt FROM \"SMSSended\"")));
            QVERIFY(q.next());
            const QDateTime at = QDateTime::fromString(q.value(0).toString(), Qt::ISODateWithMs);
            QVERIFY2(at.isValid(), qPrintable(q.value(0).toString()));
            // secsTo() compares instants, so the two sides may differ in time zone; less than an
            // hour either way passes.
            QVERIFY(qAbs(at.secsTo(QDateTime::currentDateTimeUtc())) < 3600);
        }
        db.close();
        // Dropping the last handle first matters: Qt warns about a connection still in use if
        // removeDatabase() runs while one exists.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
    }

    // The seeded file has the table but no view, and its rows have no SendedAt. Opening must still
    // make them readable: IDs 1 and 2 list newest first as 8, 7, and the chart turns that into 7,
    // 8.
    void existingFileWithoutViewGetsIt()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("SMSDB.sqlite"));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("seed"));
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE \"SMSSended\" (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                                          "SMSCount INTEGER, SendedAt TEXT)")));
            QVERIFY(q.exec(QStringLiteral("INSERT INTO \"SMSSended\" (SMSCount) VALUES (7), (8)")));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("seed"));
        SentLog log;
        log.open(path);
        QCOMPARE(log.chartStartValues(), (Counts{7, 8}));
    }

    void unusableLocations()
    {
        QTemporaryDir dir;
        // The program folder is a plain file: nothing can be created below it.
        const QString notAFolder = dir.filePath(QStringLiteral("plain"));
        {
            QFile f(notAFolder);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // One object serves both failures, which also shows that a failed open leaves the log
        // closed and that it can be tried again.
        SentLog log;
        QVERIFY_THROWS_EXCEPTION(SentLogError, log.open(notAFolder + QStringLiteral("/SMSDB.sqlite")));
        QVERIFY(!log.isOpen());
        QVERIFY_THROWS_EXCEPTION(SentLogError, log.append(1));
        QVERIFY_THROWS_EXCEPTION(SentLogError, log.chartStartValues());

        // Not a database at all.
        const QString garbage = dir.filePath(QStringLiteral("garbage.sqlite"));
        {
            QFile f(garbage);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(4096, 'x'));
        }
        // SQLite does not read a file's header when it merely opens it, so the error has to come
        // from open() going on to use the database. The catch is written out because the message
        // is checked too.
        try {
            log.open(garbage);
            QFAIL("a damaged file opened");
        } catch (const SentLogError& e) {
            QVERIFY(!e.text().isEmpty());
        }
        QVERIFY(!log.isOpen());
    }

    // A log that cannot be read stops every send with a message in Persian naming the file; once
    // the file is put right the next send writes its row, without a restart.
    void unreadableLogNamesItsFile_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::addRow("damaged file") << false;
        QTest::addRow("folder in its place") << true;
    }
    void unreadableLogNamesItsFile()
    {
        QFETCH(bool, folder);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("SMSDB.sqlite"));
        if (folder) {
            QVERIFY(QDir().mkdir(path));
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(4096, 'x'));
        }
        const QString said = SMSTexts::msgSentLogFailed(QDir::toNativeSeparators(path));
        SentLog log;
        try {
            log.open(path);
            QFAIL("an unreadable log opened");
        } catch (const SentLogError& e) {
            QCOMPARE(e.text(), said);
            QVERIFY(!e.detail().isEmpty() && e.detail() != e.text());
        }
        try {
            log.append(5);
            QFAIL("a send was logged in an unreadable log");
        } catch (const SentLogError& e) {
            QCOMPARE(e.text(), said);
        }
        QVERIFY(folder ? QDir().rmdir(path) : QFile::remove(path));
        log.append(5);
        QCOMPARE(log.queryCounts(), Counts{5});
    }

    void unwritableFolderAndReadOnlyFile()
    {
        if (runningAsSuperUser())
            QSKIP("file permissions do not bind the superuser");
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("ro"));
        QVERIFY(QDir().mkdir(folder));
        SentLog log;
#ifndef Q_OS_WIN
        // Windows keeps no write bit on a folder (its read-only attribute does not stop new files).
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        QVERIFY_THROWS_EXCEPTION(SentLogError, log.open(folder + QStringLiteral("/SMSDB.sqlite")));
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
#endif

        // A read-only log opens for the chart but refuses the write.
        const QString path = folder + QStringLiteral("/SMSDB.sqlite");
        log.open(path);
        log.append(3);
        log.close();
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner));
        if (QFile probe(path); probe.open(QIODevice::ReadWrite))
            QSKIP("a read-only file stays writable here (Wine run by the superuser)");
        log.open(path);
        QCOMPARE(log.chartStartValues(), Counts{3});
        QVERIFY_THROWS_EXCEPTION(SentLogError, log.append(4));
    }
};

QTEST_GUILESS_MAIN(tst_SentLog)
#include "tst_sentlog.moc"
