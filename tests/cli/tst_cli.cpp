// velmora-cli against a real velmora-operator.

#include "tests/common/OperatorProcess.h"

#include <QFile>
#include <QProcess>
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

} // namespace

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
        r = cli({"login", "--user", "demo"}, "wrong");
        QCOMPARE(r.exitCode, 3);
        QVERIFY(r.err.contains("wrong user name or password"));
        // 20120101 is later than the client build 20111016 that the version command prints, so
        // even the right password is turned away, with status 5 and the download page.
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
        // Readable by others: refused without reading it.
        const QString open = passwordFile("open.txt", "cli pass 123\n", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
        Run r = cli({"credit", "--user", "cli.user", "--password-file", open});
        QCOMPARE(r.exitCode, 4);
        QVERIFY(r.err.contains("chmod 600"));
        // The line end, here CR LF, must be cut off, or the password would not match.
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

    void failures()
    {
        // Nothing is expected to listen on port 1, so this is the unreachable server; the fault
        // set below must end in the same status.
        QCOMPARE(cli({"credit", "--user", "demo"}, "demo1234", "http://127.0.0.1:1/").exitCode, 2);
        FOp.setSwitches({{"fault_next", 1}});
        const Run r = cli({"credit", "--user", "demo"}, "demo1234");
        QCOMPARE(r.exitCode, 2);
        QCOMPARE(cli({"bogus"}).exitCode, 1);
        QCOMPARE(cli({"news", "--count", "x"}).exitCode, 1);
    }

    // Asking for help is no error; a command line that cannot be run is.
    void helpAndUsage_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("listsCommands");
        QTest::addRow("--help") << QStringList{"--help"} << 0 << true;
        QTest::addRow("-h") << QStringList{"-h"} << 0 << true;
        QTest::addRow("after a command") << QStringList{"table", "--help"} << 0 << true;
        QTest::addRow("no command") << QStringList{} << 1 << false;
        QTest::addRow("unknown command") << QStringList{"bogus"} << 1 << false;
        QTest::addRow("missing arguments") << QStringList{"table", "convert", "a.csv"} << 1 << false;
    }
    void helpAndUsage()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(bool, listsCommands);
        const Run r = cli(args);
        QCOMPARE(r.exitCode, exitCode);
        // This line stands for the command list: help prints it on stdout, while a usage error
        // must keep it out of there and explain itself on stderr.
        QCOMPARE(r.out.contains(QStringLiteral("table info FILE.VDC")), listsCommands);
        if (exitCode != 0)
            QVERIFY(!r.err.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
