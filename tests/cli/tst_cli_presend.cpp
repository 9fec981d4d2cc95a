// velmora-cli before a send: table clean-numbers, the do-not-send list (optout) and what a send
// leaves out of it, and send --dry-run, against a real velmora-operator.

#include "tables/core/DataTable.h"
#include "tables/core/TableCore.h"
#include "tables/core/TableDocument.h"
#include "tests/cli/CliProcess.h"
#include "tests/common/OperatorProcess.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#ifndef Q_OS_WIN
#include <sys/resource.h>
#include <sys/stat.h>
#endif

namespace {

using Run = CliRun;

// cli() signs in with this account, but only the tests that need the operator to know it create
// it; cleanNumbers() works on files and does without.
const QString User = QStringLiteral("presend.user");
const QString Password = QStringLiteral("presend pass 1");

// A document with the text columns "شماره همراه" and "متن"; rows of (number, text, ticked).
void WriteDocument(const QString& path, const QList<QStringList>& rows)
{
    TableCore t;
    t.InitTable(false);
    const QString mobile = t.AddNewCol({}, QStringLiteral("شماره همراه"), ColumnKind::String, true);
    const QString text = t.AddNewCol({}, QStringLiteral("متن"), ColumnKind::String, true);
    DataTable* d = t.getDataTable();
    // Removes the last record of the new table before the caller's rows go in, so the document
    // holds just those rows and "row 2" in cleanNumbers() counts from the first of them.
    d->Last();
    d->Delete();
    for (const QStringList& row : rows) {
        const RecordId id = d->AppendRecordDirect();
        d->FieldByName(mobile)->SetStringAt(id, row.value(0));
        d->FieldByName(text)->SetStringAt(id, row.value(1));
        d->FieldByName(QStringLiteral("SelCol"))->SetBoolAt(id, row.value(2) == QLatin1String("x") ? 1 : 0);
    }
    TableDocument::Save(path, *d, *t.getSettingTable(), std::nullopt);
}

// Column values and ticks of a document, rows in order.
QPair<QStringList, QList<int>> ReadDocument(const QString& path)
{
    DataTable data, setting;
    TableDocument::Load(path, data, setting);
    QStringList values;
    QList<int> ticks;
    for (RecordId id : data.Order()) {
        values << data.FieldByName(QStringLiteral("C1"))->StringAt(id);
        ticks << data.FieldByName(QStringLiteral("SelCol"))->BoolAt(id);
    }
    return {values, ticks};
}

}   // namespace

class TestCliPreSend final : public QObject
{
    Q_OBJECT

    OperatorProcess FOp;
    // Also the program folder given with --appdir, so the do-not-send list carries over from one
    // cli() call to the next within a test.
    QTemporaryDir FDir;

    Run cli(const QStringList& args)
    {
        return finishCli(
            *startCli(User, Password, QStringList{"--server", FOp.baseUrl(), "--appdir", FDir.path()} + args));
    }

    QStringList accepted()
    {
        QStringList out;
        for (const QJsonValue& v : FOp.sent(User))
            out << v.toObject().value(QStringLiteral("mobile")).toString();
        return out;
    }

    int sendCalls()
    {
        int n = 0;
        // Counts requests by their body. The closing bracket pins the end of the element name, so
        // a longer name that starts the same is not counted, and contains() adds at most 1 for
        // each request.
        for (const QJsonValue& v : FOp.requests())
            n += v.toObject().value(QStringLiteral("body")).toString().contains(QLatin1String("SendBulkSMS>"));
        return n;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        QVERIFY2(FOp.start(), qPrintable(FOp.lastError()));
    }

    void init()
    {
        QVERIFY(FOp.reset());
        // The list outlives a run, so numbers listed by one test would otherwise be left out of
        // the next one's sends. The file may not exist yet, so the result is not checked.
        QFile::remove(FDir.filePath(QStringLiteral("DoNotSend.sqlite")));
    }

    void cleanNumbers()
    {
        const QString doc = FDir.filePath(QStringLiteral("clean.VDC"));
        // The first and third numbers are rewritten (changed: 2), the fourth already has the 09
        // form (already right: 1) and Sara cannot be a number. Two rows start ticked to show what
        // happens to old ticks.
        WriteDocument(doc, {{"۰۹۱۲ ۱۲۳ ۴۵۶۷", "", "x"}, {"Sara", ""}, {"+989350001111", ""}, {"09121111111", "", "x"}});
        const QString out = FDir.filePath(QStringLiteral("cleaned.VDC"));
        Run r = cli({"table", "clean-numbers", doc, "شماره همراه", "--out", out});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.contains(QStringLiteral("changed: 2\nalready right: 1\nnot a mobile number (ticked): 1\n")),
                 qPrintable(r.out + r.err));
        QVERIFY(r.out.contains(QStringLiteral("row 2: not a mobile number: Sara")));
        const auto [values, ticks] = ReadDocument(out);
        QCOMPARE(values, (QStringList{"09121234567", "Sara", "09350001111", "09121111111"}));
        // Ticks are replaced, not added to: the two set beforehand are gone and only Sara's row
        // has one, so the ticked rows are exactly those to correct.
        QCOMPARE(ticks, (QList<int>{0, 1, 0, 0}));
        QCOMPARE(ReadDocument(doc).first.first(), QStringLiteral("۰۹۱۲ ۱۲۳ ۴۵۶۷"));   // --out leaves the source

        r = cli({"table", "clean-numbers", doc, "C1"});   // in place, by field name
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(ReadDocument(doc).first, values);

        r = cli({"table", "clean-numbers", doc, "no such column"});
        QCOMPARE(r.exitCode, 1);
    }

    // The list through the command line, then a send that leaves its numbers out and says so.
    void optOutAndSend()
    {
        Run r = cli({"optout", "add", "+98 912 000 0002", "۰۹۱۲۰۰۰۰۰۰۴", "09120000009"});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.contains(QStringLiteral("added: 3")), qPrintable(r.out + r.err));
        r = cli({"optout", "add", "hello"});
        QCOMPARE(r.exitCode, 1);
        QVERIFY(r.out.contains(QStringLiteral("not a mobile number: 1")));

        const QString file = FDir.filePath(QStringLiteral("stop.txt"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The second line is the number added above as +98 912 000 0002, so it counts as already
        // listed although it is spelled differently, and the import still succeeds.
        f.write("09120000006\r\n0912 000 0002\r\n");
        f.close();
        r = cli({"optout", "import", file});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.contains(QStringLiteral("added: 1\nalready listed: 1\n")));

        r = cli({"optout", "remove", "09120000009"});
        QCOMPARE(r.exitCode, 0);
        r = cli({"optout", "remove", "09120000009"});
        QCOMPARE(r.exitCode, 1);
        r = cli({"optout", "list"});
        QCOMPARE(r.out, QStringLiteral("09120000002\n09120000004\n09120000006\n"));
        // Persian digits work in the search too: ۰۴ finds 04, which of the three numbers only
        // 09120000004 contains.
        r = cli({"optout", "list", "--search", "۰۴"});
        QCOMPARE(r.out, QStringLiteral("09120000004\n"));

        QVERIFY(FOp.setAccount(User, Password, 1000000));
        // Six numbers, of which 2, 4 and 6 are on the list. They come off the total as well, so
        // the summary says 3 of 3 and not 3 of 6.
        r = cli({"send", "range", "9120000001", "9120000006", "--text", "hi"});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.contains(QStringLiteral("left out (do-not-send list): 3")), qPrintable(r.out + r.err));
        QVERIFY(r.out.contains(QStringLiteral("sent 3 of 3")));
        QCOMPARE(accepted(), (QStringList{"09120000001", "09120000003", "09120000005"}));

        const QString doc = FDir.filePath(QStringLiteral("rows.VDC"));
        WriteDocument(doc, {{"+989120000004", "a"}, {"09120000007", "b"}});
        r = cli({"send", "rows", doc, "شماره همراه", "متن"});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.contains(QStringLiteral("left out (do-not-send list): 1")));
        QCOMPARE(accepted().mid(3), QStringList{"09120000007"});
    }

    // A pipe or a FIFO can be read only once: the list is imported from its one reading, and a
    // FIFO whose writer is gone does not hold the import up.
    void optOutImportFromAPipe_data()
    {
        QTest::addColumn<bool>("fifo");
        QTest::addRow("/dev/stdin") << false;
        QTest::addRow("fifo") << true;
    }
    void optOutImportFromAPipe()
    {
        QFETCH(bool, fifo);
#ifdef Q_OS_WIN
        QSKIP("Windows has neither /dev/stdin nor named pipes in the file system");
#else
        const QByteArray numbers = "09121111111;09122222222\n09123333333\n";
        QProcess writer;
        QProcess p;
        p.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        QString path = QStringLiteral("/dev/stdin");
        if (fifo) {
            path = FDir.filePath(QStringLiteral("numbers.fifo"));
            QFile::remove(path);
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            writer.start(QStringLiteral("/bin/sh"),
                         {QStringLiteral("-c"), QStringLiteral("printf '%s' \"$1\" > \"$0\""), path,
                          QString::fromLatin1(numbers)});
            p.setStandardInputFile(QProcess::nullDevice());
        }
        p.start(QStringLiteral(VELMORA_BIN_DIR "/velmora-cli"), {"--appdir", FDir.path(), "optout", "import", path});
        if (!fifo) {
            p.write(numbers);
            p.closeWriteChannel();
        }
        const Run r = finishCli(p, 15000);
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.contains(QStringLiteral("added: 3\n")), qPrintable(r.out + r.err));
        if (fifo)
            QVERIFY(writer.waitForFinished(10000));
#endif
    }

    // A file too large for the memory left gives the message table convert gives, not an abort.
    void optOutImportOutOfMemory()
    {
#ifdef Q_OS_WIN
        QSKIP("the address space of a child process is limited only on Unix");
#else
        const QString path = FDir.filePath(QStringLiteral("huge.csv"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QByteArray block;
        for (int i = 0; i < 1000000; ++i)
            block += "0912" + QByteArray::number(1000000 + i) + '\n';
        f.write(block);
        f.close();
        QProcess p;
        p.setStandardInputFile(QProcess::nullDevice());
        // 200 MB of address space: the program starts in half of it, the file's million rows need more.
        p.setChildProcessModifier([] {
            const rlimit limit{200u << 20, 200u << 20};
            ::setrlimit(RLIMIT_AS, &limit);
        });
        p.start(QStringLiteral(VELMORA_BIN_DIR "/velmora-cli"), {"--appdir", FDir.path(), "optout", "import", path});
        const Run r = finishCli(p);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("not enough memory for this file")), qPrintable(r.err));
#endif
    }

    // The same figures as the queue step, and not one call to send.
    void dryRun()
    {
        QVERIFY(FOp.setAccountFields(
            {{"user", User}, {"password", Password}, {"credit", 1000}, {"farsi_price", 120}, {"english_price", 100}}));
        const QString doc = FDir.filePath(QStringLiteral("dry.VDC"));
        WriteDocument(doc, {{"09120000001", "سلام"},
                            {"09120000002", QString(71, QChar(0x0628))},
                            {"09120000003", "hello"},
                            {"09120000004", "hi"}});
        Run r = cli({"send", "rows", doc, "شماره همراه", "متن", "--dry-run"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QStringLiteral("recipients: 4\n"
                                       "parts per message: 1 part: 3 rows, 2 parts: 1 row\n"
                                       "total parts: 5\n"
                                       "price per part: 120 (Persian), 100 (English)\n"
                                       "total cost: 560\n"
                                       "credit: 1,000\n"
                                       "credit after: 440\n"
                                       "nothing sent (--dry-run)\n"));

        r = cli({"send", "range", "9120000001", "9120000010", "--text", "سلام", "--dry-run"});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.contains(QStringLiteral("recipients: 10\nparts per message: 1\ntotal parts: 10\n"
                                               "price per part: 120 (Persian)\ntotal cost: 1,200\n"
                                               "credit: 1,000\ncredit after: -200\n"
                                               "the credit covers 8 of 10 messages\n")),
                 qPrintable(r.out + r.err));
        QCOMPARE(sendCalls(), 0);
    }
};

QTEST_GUILESS_MAIN(TestCliPreSend)
#include "tst_cli_presend.moc"
