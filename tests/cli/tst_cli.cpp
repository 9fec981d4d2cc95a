// velmora-cli against a real velmora-operator.

#include "tests/common/OperatorProcess.h"

#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Runs the velmora-cli program as a child process against a local operator and checks its exit
// status and what it prints. The operator starts once with its demo data and one extra account,
// and is reset before each test. The tests go through cli(), which sets the environment, adds the
// server address, waits for the end and returns the status and both output streams in a Run. The
// status starts at -1, so a process that did not start or finish in time matches none of the
// expected values.
struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

}   // namespace

class TestCli : public QObject
{
    Q_OBJECT

private:
    OperatorProcess FOp;
    QTemporaryDir FDir;

    // A null password leaves VELMORA_PASSWORD unset, which passwordSources() needs; an empty but
    // non-null one would be passed on. An empty server means the test's own operator.
    Run cli(const QStringList& args, const QString& password = {}, const QString& server = {})
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Values from the developer's own shell must not reach the child, or the runs without a
        // user or password would find one.
        env.remove("VELMORA_PASSWORD");
        env.remove("VELMORA_USER");
        if (!password.isNull())
            env.insert("VELMORA_PASSWORD", password);
        p.setProcessEnvironment(env);
        // With no terminal on stdin, a missing password ends in an error instead of a prompt that
        // waits until the time-out.
        p.setStandardInputFile(QProcess::nullDevice());
        p.start(QStringLiteral(VELMORA_BIN_DIR "/velmora-cli"),
                QStringList{"--server", server.isEmpty() ? FOp.baseUrl() : server} + args);
        Run r;
        if (!p.waitForFinished(30000))
            return r;
        r.exitCode = p.exitCode();
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    QString passwordFile(const QString& name, const QByteArray& content, QFile::Permissions perms)
    {
        const QString path = FDir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return {};
        f.write(content);
        f.close();
        f.setPermissions(perms);
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(FOp.start({"--demo"}), qPrintable(FOp.lastError()));
        // Made once, while init() resets the operator before each test, so the tests count on
        // reset() keeping accounts.
        QVERIFY(FOp.setAccount("cli.user", "cli pass 123", 750));
    }

    void init() { QVERIFY(FOp.reset()); }

    void credit()
    {
        // The blanks around the password are not part of the account's password, so they must be
        // dropped while the inner ones stay.
        const Run r = cli({"credit", "--user", "cli.user"}, "  cli pass 123 ");
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QStringLiteral("750\n"));
        QVERIFY(!r.out.contains("cli pass") && !r.err.contains("cli pass"));
    }

    void login()
    {
        Run r = cli({"login", "--user", "demo"}, "demo1234");
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.startsWith("signed in as demo\ncredit: "));
        r = cli({"--user", "cli.user", "login"}, "cli pass 123");
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.err.contains("low"));
        r = cli({"login", "--user", "demo"}, "  \t ");
        QCOMPARE(r.exitCode, 4);
        QCOMPARE(r.err, QStringLiteral("velmora-cli: the password is empty\n"));
        r = cli({"login", "--user", "demo"}, "wrong");
        QCOMPARE(r.exitCode, 3);
        QVERIFY(r.err.contains("wrong user name or password"));
        FOp.setSwitches({{"version", 20120101}});
        r = cli({"login", "--user", "demo"}, "demo1234");
        QCOMPARE(r.exitCode, 5);
        QVERIFY(r.err.contains("Download.aspx"));
    }

    void info()
    {
        const Run r = cli({"info", "--user", "demo"}, "demo1234");
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.contains("persian-price: 120\n"));
        QVERIFY(r.out.contains("credit: "));
    }

    void newsAndVersion()
    {
        Run r = cli({"news", "--count", "2"});
        QCOMPARE(r.exitCode, 0);
        const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.first().contains('\t'));
        r = cli({"version"});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.contains("client build: 20111016"));
        QVERIFY(r.out.contains("up to date"));
    }

    void passwordSources()
    {
        Run r;
#ifndef Q_OS_WIN
        // Readable by others: refused without reading it. (A Windows file's access comes from its
        // folder, which the program does not judge.)
        const QString open = passwordFile("open.txt", "cli pass 123\n",
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
        r = cli({"credit", "--user", "cli.user", "--password-file", open});
        QCOMPARE(r.exitCode, 4);
        QVERIFY(r.err.contains("chmod 600"));
#endif
        // Not a file: refused on every system.
        r = cli({"credit", "--user", "cli.user", "--password-file", FDir.path()});
        QCOMPARE(r.exitCode, 4);
        QVERIFY2(r.err.contains("is not a regular file"), qPrintable(r.err));
        const QString mine = passwordFile("mine.txt", "cli pass 123\r\n", QFile::ReadOwner | QFile::WriteOwner);
        r = cli({"credit", "--user", "cli.user", "--password-file", mine});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QStringLiteral("750\n"));
        // No terminal, no variable, no file.
        r = cli({"credit", "--user", "cli.user"});
        QCOMPARE(r.exitCode, 4);
        r = cli({"credit"}, "x");
        QCOMPARE(r.exitCode, 4);
    }

    // A refusal says what its result means.
    void refusalsSayWhy()
    {
        for (const char* command : {"credit", "info"}) {
            const Run r = cli({command, "--user", "demo"}, "wrong");
            QCOMPARE(r.exitCode, 3);
            QVERIFY2(r.err.contains(QStringLiteral("wrong user name or password (result -4000)")), qPrintable(r.err));
        }
        const Run r = cli({"send", "range", "9120000001", "9120000001", "--text", "x", "--dry-run", "--user", "demo"},
                          "wrong");
        QCOMPARE(r.exitCode, 3);
        QVERIFY2(r.out.contains(QStringLiteral("wrong user name or password (result -4000)")), qPrintable(r.out));
    }

    void failures()
    {
        Run r = cli({"credit", "--user", "demo"}, "demo1234", "http://127.0.0.1:1/");
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains(QStringLiteral("Connection refused by 127.0.0.1:1")), qPrintable(r.err));
        // The operator drops the connection, or is killed while it answers: said as what happened.
        FOp.setSwitches({{"drop_next", 1}});
        r = cli({"credit", "--user", "demo"}, "demo1234");
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains(QStringLiteral("was closed before an answer came")), qPrintable(r.err));
        OperatorProcess dying;
        QVERIFY2(dying.start({"--demo", "--latency", "10000"}), qPrintable(dying.lastError()));
        QProcess p;
        p.setStandardInputFile(QProcess::nullDevice());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VELMORA_PASSWORD", "demo1234");
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(VELMORA_BIN_DIR "/velmora-cli"),
                {"--server", dying.baseUrl(), "credit", "--user", "demo"});
        QVERIFY(p.waitForStarted());
        // Long enough for a client started under load (or under Wine) to have its request at the
        // operator, well before the operator would answer.
        QTest::qWait(4000);
        dying.kill();
        // Under Wine the kill goes through the operator launcher, whose call may already have
        // seen the client end.
        QVERIFY(p.state() == QProcess::NotRunning || p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 2);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(err.contains(QStringLiteral("was closed before an answer came")), qPrintable(err));
        FOp.setSwitches({{"fault_next", 1}});
        r = cli({"credit", "--user", "demo"}, "demo1234");
        QCOMPARE(r.exitCode, 2);
        QCOMPARE(cli({"bogus"}).exitCode, 1);
        QCOMPARE(cli({"news", "--count", "x"}).exitCode, 1);
    }

    // Asking for help is no error; a command line that cannot be run is.
    void helpAndUsage_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("says");   // on stdout
        QTest::addRow("--help") << QStringList{"--help"} << 0 << "table info FILE.VDC";
        QTest::addRow("-h") << QStringList{"-h"} << 0 << "table info FILE.VDC";
        QTest::addRow("after a command") << QStringList{"send", "--help"} << 0
                                         << "usage: velmora-cli [options] send column";
        QTest::addRow("before a command")
            << QStringList{"-h", "table"} << 0 << "usage: velmora-cli [options] table info";
        QTest::addRow("no command") << QStringList{} << 1 << "";
        QTest::addRow("unknown command") << QStringList{"bogus"} << 1 << "";
        QTest::addRow("missing arguments") << QStringList{"table", "convert", "a.csv"} << 1 << "";
    }
    void helpAndUsage()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, says);
        const Run r = cli(args);
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(says.isEmpty() || r.out.contains(says), qPrintable(r.out));
        if (exitCode != 0)
            QVERIFY(!r.err.isEmpty());
    }

    // Every command's --help lists its options, and the manual page lists the same ones under
    // the command.
    void commandHelpMatchesTheManualPage()
    {
        QFile man(QStringLiteral(VELMORA_SOURCE_DIR "/packaging/man/velmora-cli.1"));
        QVERIFY(man.open(QIODevice::ReadOnly));
        QMap<QString, QSet<QString>> manOptions;   // command -> its options
        QString section;
        const QRegularExpression option(QStringLiteral("^\\\\fB(--[a-z0-9-]+)\\\\fR"));
        const QStringList manLines = QString::fromUtf8(man.readAll()).split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < manLines.size(); ++i) {
            const QString line = QString(manLines.at(i)).replace(QStringLiteral("\\-"), QStringLiteral("-"));
            if (line.startsWith(QStringLiteral(".SS \"")))
                manOptions[section = line.mid(5).section(QLatin1Char(' '), 0, 0).remove(QLatin1Char('"'))];
            else if (line.startsWith(QStringLiteral(".SH")))
                section.clear();
            else if (!section.isEmpty() && i > 0 && manLines.at(i - 1) == QLatin1String(".TP"))
                if (const auto m = option.match(line); m.hasMatch())
                    manOptions[section].insert(m.captured(1));
        }
        const Run all = cli({"--help"});
        QStringList commands;
        bool inCommands = false;
        for (const QString& line : all.out.split(QLatin1Char('\n'))) {
            if (line == QLatin1String("commands:"))
                inCommands = true;
            else if (line.isEmpty())
                inCommands = false;
            else if (inCommands && !line.startsWith(QStringLiteral("   ")))
                commands << line.trimmed().section(QLatin1Char(' '), 0, 0);
        }
        QCOMPARE(QSet<QString>(commands.cbegin(), commands.cend()),
                 QSet<QString>(manOptions.keyBegin(), manOptions.keyEnd()));
        const QRegularExpression helpOption(QStringLiteral("^  (--[a-z0-9-]+)"));
        for (const QString& command : commands) {
            const Run r = cli({command, "--help"});
            QCOMPARE(r.exitCode, 0);
            QVERIFY2(r.out.startsWith(QStringLiteral("usage: velmora-cli [options] ") + command), qPrintable(r.out));
            QSet<QString> listed;
            for (const QString& line : r.out.split(QLatin1Char('\n')))
                if (const auto m = helpOption.match(line); m.hasMatch())
                    listed.insert(m.captured(1));
            QCOMPARE(listed, manOptions.value(command));
        }
        const QSet<QString> send = manOptions.value(QStringLiteral("send"));
        for (const char* o : {"--text", "--text-file", "--ticked", "--random", "--unsent", "--uncertain", "--dry-run",
                              "--in-flight", "--no-journal"})
            QVERIFY2(send.contains(QLatin1String(o)), o);
    }

    // No option carries a password (others on the machine would see it); one that looks meant
    // to is refused without a word of what follows it, which is likely the password.
    void passwordLikeOptions_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addRow("before the command") << QStringList{"--password", "s3cret", "credit"} << 1;
        QTest::addRow("with =, after it") << QStringList{"credit", "--password=s3cret"} << 1;
        QTest::addRow("-p") << QStringList{"login", "-p", "s3cret"} << 1;
        QTest::addRow("--secret") << QStringList{"--secret", "s3cret", "info"} << 1;
        QTest::addRow("--passwd in a send")
            << QStringList{"send", "range", "9120000001", "9120000002", "--text", "x", "--passwd", "s3cret"} << 1;
        QTest::addRow("a text that looks like one")
            << QStringList{"send",       "range",     "9120000001", "9120000001", "--text",
                           "--password", "--dry-run", "--user",     "demo"}
            << 0;
    }
    void passwordLikeOptions()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        const Run r = cli(args, "demo1234");
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY(!r.out.contains(QStringLiteral("s3cret")) && !r.err.contains(QStringLiteral("s3cret")));
        QCOMPARE(r.err.contains(QStringLiteral("is not an option")), exitCode != 0);
    }
};

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
