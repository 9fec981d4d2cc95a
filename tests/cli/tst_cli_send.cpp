// velmora-cli send against a real velmora-operator: what the operator accepted and what the
// unsent file holds must add up to the queue, in order, with nothing twice.

#include "messaging/core/SentLog.h"
#include "tables/core/DataTable.h"
#include "tables/core/TableCore.h"
#include "tables/core/TableDocument.h"
#include "tests/cli/CliProcess.h"
#include "tests/common/OperatorProcess.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

namespace {

using Run = CliRun;

const QString User = QStringLiteral("send.user");
const QString Password = QStringLiteral("send pass 1");

QStringList rangeNumbers(int from, int to)
{
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << QStringLiteral("0%1").arg(9120000000LL + i);
    return out;
}

}   // namespace

class TestCliSend final : public QObject
{
    Q_OBJECT

    OperatorProcess FOp;
    QTemporaryDir FDir;
    qint64 FAfterId = 0;   // the operator keeps its record; each test reads what came after

    void markSent()
    {
        const QJsonArray all = FOp.sent(User);
        FAfterId = all.isEmpty() ? 0 : all.last().toObject().value(QStringLiteral("id")).toInteger();
    }

    // velmora-cli against the test's operator, with the test's folder as its program folder
    // (the send journal and the sent-message log).
    std::unique_ptr<QProcess> startCli(const QStringList& args)
    {
        return ::startCli(User, Password, QStringList{"--server", FOp.baseUrl(), "--appdir", FDir.path()} + args);
    }
    static Run finish(QProcess& p) { return finishCli(p); }
    Run cli(const QStringList& args) { return finish(*startCli(args)); }

    QStringList accepted()
    {
        QStringList out;
        for (const QJsonValue& v : FOp.sent(User, FAfterId))
            out << v.toObject().value(QStringLiteral("mobile")).toString();
        return out;
    }

    QStringList unsentCsvNumbers(const QString& path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {QStringLiteral("<missing>")};
        QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QStringList out;
        for (int i = 1; i < lines.size(); ++i)
            out << lines[i].section(QLatin1Char(';'), 0, 0);
        return out;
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
        QVERIFY(FOp.setAccount(User, Password, 1000000));
        markSent();
    }

    void rangeAllSent_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addRow("1-in-flight") << QStringList{};
        QTest::addRow("4-in-flight") << QStringList{"--in-flight", "4"};
    }
    void rangeAllSent()
    {
        QFETCH(QStringList, options);
        QFile::remove(FDir.filePath(QStringLiteral("SMSDB.sqlite")));
        const Run r = cli(QStringList{"send", "range", "9120000001", "9120000200", "--text", "Velmora test message"}
                          + options);
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.contains(QStringLiteral("sent 200 of 200")), qPrintable(r.out + r.err));
        QStringList took = accepted();
        if (!options.isEmpty())
            took.sort();   // calls under way at once reach the operator in any order
        QCOMPARE(took, rangeNumbers(1, 200));
        QVERIFY(!r.out.contains(Password) && !r.err.contains(Password));
        // stderr is no terminal here: progress comes as lines.
        if (options.isEmpty())
            QVERIFY2(r.err.contains(QStringLiteral("progress 80 of 200 (40%)")), qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("progress 200 of 200 (100%)")), qPrintable(r.err));
        // The run wrote its row to the log the chart shows.
        SentLog log;
        log.open(FDir.filePath(QStringLiteral("SMSDB.sqlite")));
        QCOMPARE(log.queryCounts(), QList<qint64>{200});
    }

    // Without --appdir the command line keeps its journal and log where the window does when
    // $VELMORA_APPDIR names the folder.
    void programFolderFromTheEnvironment()
    {
        QTemporaryDir dir;
        QProcessEnvironment appDir;
        appDir.insert(QStringLiteral("VELMORA_APPDIR"), dir.path());
        const Run r = finish(*::startCli(
            User, Password,
            {"--server", FOp.baseUrl(), "send", "range", "9120000001", "9120000003", "--text", "Velmora"}, appDir));
        QCOMPARE(r.exitCode, 0);
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("SendJournal.sqlite"))));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("SMSDB.sqlite"))));
    }

    void inFlightOutOfRange_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addRow("send 9") << QStringList{"send",   "range", "9120000001",  "9120000002",
                                               "--text", "x",     "--in-flight", "9"};
        QTest::addRow("send 0") << QStringList{"send",   "range", "9120000001",  "9120000002",
                                               "--text", "x",     "--in-flight", "0"};
        QTest::addRow("resume four") << QStringList{"resume", "1", "--in-flight", "four"};
    }
    void inFlightOutOfRange()
    {
        QFETCH(QStringList, args);
        const Run r = cli(args);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("--in-flight takes a number from 1 to 8")), qPrintable(r.err));
        QVERIFY(accepted().isEmpty());
    }

    // The operator takes the first batch, but its answer comes after the receive time-out. The
    // batch is uncertain: counted apart, written to its own file, left out of the unsent file,
    // and sent again only on resume with --resend-uncertain.
    void answerAfterTheTimeOut()
    {
        QVERIFY(!FOp.setSwitches({{"latency_ms", 1500}, {"latency_op", "SendBulkSMS"}}).isEmpty());
        const QString unsent = FDir.filePath(QStringLiteral("timeout-unsent.csv"));
        const QString uncertain = FDir.filePath(QStringLiteral("timeout-uncertain.csv"));
        Run r = cli({"--timeout", "1000", "send", "range", "9120000001", "9120000200", "--text", "late", "--unsent",
                     unsent, "--uncertain", uncertain});
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.out.contains(QStringLiteral("sent 0 of 200")), qPrintable(r.out));
        QVERIFY2(r.out.contains(QStringLiteral("uncertain: 80")), qPrintable(r.out));
        QCOMPARE(accepted(), rangeNumbers(1, 80));   // the operator did take them
        QCOMPARE(unsentCsvNumbers(uncertain), rangeNumbers(1, 80));
        QCOMPARE(unsentCsvNumbers(unsent), rangeNumbers(81, 200));
        const auto m =
            QRegularExpression(QStringLiteral("^run (\\d+)$"), QRegularExpression::MultilineOption).match(r.out);
        QVERIFY2(m.hasMatch(), qPrintable(r.out));
        const QString run = m.captured(1);

        FOp.reset();
        r = cli({"resume", run});
        QCOMPARE(r.exitCode, 7);                      // the uncertain rows are still waiting for the user's word
        QCOMPARE(accepted(), rangeNumbers(1, 200));   // every number once
        r = cli({"runs"});
        QCOMPARE(r.exitCode, 0);
        const QString line = r.out.split(QLatin1Char('\n'))
                                 .filter(QRegularExpression(QStringLiteral("^") + run + QStringLiteral(" ")))
                                 .value(0);
        QVERIFY2(line.simplified().contains(QStringLiteral("stopped 200 120 0 80 0 late")), qPrintable(r.out));

        r = cli({"resume", run, "--resend-uncertain"});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.contains(QStringLiteral("sent 200 of 200")), qPrintable(r.out));
        // Sent twice: exactly the batch that was reported uncertain, on the user's word.
        QCOMPARE(accepted(), rangeNumbers(1, 200) + rangeNumbers(1, 80));
        r = cli({"runs"});
        QVERIFY(r.out.split(QLatin1Char('\n'))
                    .filter(QRegularExpression(QStringLiteral("^") + run + QStringLiteral(" ")))
                    .value(0)
                    .contains(QStringLiteral("finished")));
    }

    // SIGTERM and SIGHUP stop a send as Ctrl+C does: after the call under way, with the summary
    // and the rows never handed over written to the unsent file.
    void stopSignals_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addRow("SIGTERM") << int(SIGTERM);
#ifdef SIGHUP
        QTest::addRow("SIGHUP") << int(SIGHUP);
#endif
        QTest::addRow("SIGINT") << int(SIGINT);
    }
    void stopSignals()
    {
        QFETCH(int, signal);
#ifdef Q_OS_WIN
        Q_UNUSED(signal)
        QSKIP("a Windows console program is asked to stop by console events, raised only from its own console");
#else
        QVERIFY(!FOp.setSwitches({{"latency_ms", 300}, {"latency_op", "SendBulkSMS"}}).isEmpty());
        const QString unsent = FDir.filePath(QStringLiteral("signal-unsent.csv"));
        QFile::remove(unsent);
        auto p = startCli({"send", "range", "9120000001", "9120000400", "--text", "stop", "--unsent", unsent});
        QTRY_VERIFY_WITH_TIMEOUT(!accepted().isEmpty(), 20000);
        ::kill(pid_t(p->processId()), signal);
        const Run r = finish(*p);
        QCOMPARE(r.exitCode, 6);
        const QStringList took = accepted();
        QCOMPARE(took.size() % 80, 0);   // whole batches: the call under way was let finish
        QVERIFY2(r.out.contains(QStringLiteral("sent %1 of 400").arg(took.size())), qPrintable(r.out));
        QCOMPARE(took + unsentCsvNumbers(unsent), rangeNumbers(1, 400));
#endif
    }

    // A stop during the sign-in before the first batch: the call under way ends, nothing is sent,
    // and the process ends as a stopped send does instead of being killed.
    void stopDuringSignIn_data()
    {
        stopSignals_data();
    }
    void stopDuringSignIn()
    {
        QFETCH(int, signal);
#ifdef Q_OS_WIN
        Q_UNUSED(signal)
        QSKIP("a Windows console program is asked to stop by console events, raised only from its own console");
#else
        QVERIFY(!FOp.setSwitches({{"latency_ms", 1500}, {"latency_op", "UserLogIn"}}).isEmpty());
        auto p = startCli({"send", "range", "9120000001", "9120000100", "--text", "stop"});
        auto signingIn = [this] {
            for (const QJsonValue& v : FOp.requests())
                if (v.toObject().value(QStringLiteral("body")).toString().contains(QLatin1String("UserLogIn>")))
                    return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(signingIn(), 20000);
        ::kill(pid_t(p->processId()), signal);
        const Run r = finish(*p);
        QCOMPARE(r.exitCode, 6);
        QVERIFY2(r.err.contains(QStringLiteral("stopped during the sign-in: nothing was sent")), qPrintable(r.err));
        QVERIFY(accepted().isEmpty());
#endif
    }

    // --text-file: UTF-8 with or without its mark and UTF-16 with one are sent as written; bytes
    // that are no such text, and characters no request can carry (NUL and the other control
    // characters), are refused at their line and column before anything goes out.
    void textFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("sent");      // the text the operator receives, or null
        QTest::addColumn<QString>("refused");   // where the refusal points, or null
        const QString persian = QStringLiteral("سلام\nدنیا 😀");
        auto utf16 = [](const QString& text, bool little) {
            QByteArray b = little ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
            for (const QChar c : text) {
                const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
                b.append(little ? lo : hi).append(little ? hi : lo);
            }
            return b;
        };
        QTest::addRow("utf-8") << persian.toUtf8() << persian << QString();
        QTest::addRow("utf-8-bom") << "\xEF\xBB\xBF" + persian.toUtf8() << persian << QString();
        QTest::addRow("utf-16le-bom") << utf16(persian, true) << persian << QString();
        QTest::addRow("utf-16be-bom") << utf16(persian, false) << persian << QString();
        QTest::addRow("invalid-utf-8") << QByteArray("ab\ncd\xFF") << QString()
                                       << "not valid UTF-8 at line 2, column 3";
        QTest::addRow("windows-1256") << QByteArray("\xD3\xE1\xC7\xE3") << QString()
                                      << "not valid UTF-8 at line 1, column 1";
        QTest::addRow("cut-utf-8") << QByteArray("\xD8") << QString() << "not valid UTF-8 at line 1, column 1";
        QTest::addRow("nul") << QByteArray("ab\0c", 4) << QString()
                             << "a NUL character, which no message can carry, at line 1, column 3";
        QTest::addRow("control-character")
            << QByteArray("a\tb\r\nc\x01") << QString()
            << "the control character U+0001, which no message can carry, at line 2, column 2";
        QTest::addRow("utf-16-without-bom")
            << utf16(QStringLiteral("hi"), true).mid(2) << QString()
            << "a NUL character, which no message can carry, at line 1, column 2 (a UTF-16 file";
        QTest::addRow("utf-16-lone-surrogate")
            << QByteArray("\xFF\xFE"
                          "a\0\n\0\x00\xD8"
                          "b\0",
                          10)
            << QString() << "not valid UTF-16 (a lone high surrogate) at line 2, column 1";
        QTest::addRow("utf-16-odd-length")
            << QByteArray("\xFF\xFE"
                          "a\0b",
                          5)
            << QString() << "not valid UTF-16 (the file ends in half a character) at line 1, column 2";
    }
    void textFile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, sent);
        QFETCH(QString, refused);
        const QString path = FDir.filePath(QStringLiteral("text.txt"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        const Run r = cli({"send", "range", "9120000001", "9120000001", "--text-file", path});
        if (!refused.isNull()) {
            QCOMPARE(r.exitCode, 1);
            QVERIFY2(r.err.contains(path + QStringLiteral(": ") + refused), qPrintable(r.err));
            QVERIFY(FOp.sent(User, FAfterId).isEmpty());
            return;
        }
        QCOMPARE(r.exitCode, 0);
        const QJsonArray took = FOp.sent(User, FAfterId);
        QCOMPARE(took.size(), 1);
        QCOMPARE(took.first().toObject().value(QStringLiteral("text")).toString(), sent);
    }

    void noCreditOnTheSecondBatch()
    {
        QVERIFY(FOp.setAccount(User, Password, 8000));   // 80 one-part Latin messages
        const QString unsent = FDir.filePath(QStringLiteral("unsent.csv"));
        const Run r = cli(
            {"send", "range", "9120000001", "9120000200", "--text", "Velmora test message", "--unsent", unsent});
        QCOMPARE(r.exitCode, 3);
        QCOMPARE(accepted(), rangeNumbers(1, 80));
        QCOMPARE(unsentCsvNumbers(unsent), rangeNumbers(81, 200));
    }

    void failureMidRun()
    {
        QJsonObject sw;
        sw.insert(QStringLiteral("fault_next"), 1);
        sw.insert(QStringLiteral("fault_op"), QStringLiteral("SendBulkSMS"));
        // Let the first call through, fail the second.
        const QString unsent = FDir.filePath(QStringLiteral("unsent.xls"));
        QFile::remove(unsent);
        Run first = cli({"send", "range", "9120000001", "9120000080", "--text", "one"});
        QCOMPARE(first.exitCode, 0);
        QVERIFY(!FOp.setSwitches(sw).isEmpty());
        const Run r = cli({"send", "range", "9120000081", "9120000200", "--text", "two", "--unsent", unsent});
        QCOMPARE(r.exitCode, 2);
        QCOMPARE(accepted(), rangeNumbers(1, 80));
        QVERIFY(QFile::exists(unsent));
        QVERIFY(QFile(unsent).size() > 0);
    }

    void documentColumnTickedAndPerRow()
    {
        TableCore t;
        t.InitTable(false);
        const QString mobile = t.AddNewCol({}, QStringLiteral("موبایل"), ColumnKind::String, true);
        const QString text = t.AddNewCol({}, QStringLiteral("متن"), ColumnKind::String, true);
        DataTable* d = t.getDataTable();
        d->EmptyTable();
        const QStringList numbers = {"09121111111", "0912", "09122222222", "09123333333"};
        for (int i = 0; i < numbers.size(); ++i) {
            const RecordId id = d->AppendRecordDirect();
            d->FieldByName(mobile)->SetStringAt(id, numbers[i]);
            d->FieldByName(text)->SetStringAt(id, QStringLiteral("سلام %1").arg(i));
            d->FieldByName(QStringLiteral("SelCol"))->SetBoolAt(id, i != 2 ? 1 : 0);
        }
        const QString doc = FDir.filePath(QStringLiteral("list.VDC"));
        TableDocument::Save(doc, *d, *t.getSettingTable(), std::nullopt);

        Run r = cli({"send", "column", doc, "موبایل", "--ticked", "--text", "پیام"});
        QCOMPARE(r.exitCode, 0);
        // "0912" is not longer than 8 characters; the third row is not ticked.
        QCOMPARE(accepted(), (QStringList{"09121111111", "09123333333"}));

        markSent();
        r = cli({"send", "rows", doc, mobile, "متن"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(accepted(), (QStringList{"09121111111", "09122222222", "09123333333"}));
        QStringList texts;
        for (const QJsonValue& v : FOp.sent(User, FAfterId))
            texts << v.toObject().value(QStringLiteral("text")).toString();
        QCOMPARE(texts, (QStringList{"سلام 0", "سلام 2", "سلام 3"}));
    }

    // Each failure its own status and reason: a wrong password is a refusal (3), not a failed
    // call; a document that cannot be read is bad input (1).
    void refusalsAndDamagedInput()
    {
        QVERIFY(FOp.setAccount(User, QStringLiteral("another-password"), 1000000));
        Run r = cli({"send", "range", "9120000001", "9120000010", "--text", "x"});
        QCOMPARE(r.exitCode, 3);
        QVERIFY2(r.err.contains(QStringLiteral("wrong user name or password")), qPrintable(r.err));
        QVERIFY(!r.err.contains(QStringLiteral("اینترنت")));
        QVERIFY(accepted().isEmpty());
        const QString damaged = FDir.filePath(QStringLiteral("damaged.VDC"));
        QFile f(damaged);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("PK\x03\x04 not really an archive");
        f.close();
        r = cli({"send", "column", damaged, "C1", "--text", "x"});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("cannot read the document")), qPrintable(r.err));
    }

    void refusedInput()
    {
        const Run r = cli({"send", "range", "9120000005", "9120000001", "--text", "x"});
        QCOMPARE(r.exitCode, 1);
        QVERIFY(!r.err.isEmpty());
        QVERIFY(accepted().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCliSend)
#include "tst_cli_send.moc"
