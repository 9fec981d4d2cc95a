// velmora-cli status against a real velmora-operator: counts, the export, --wait and bad answers.

#include "tests/cli/CliProcess.h"
#include "tests/common/OperatorProcess.h"

#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString User = QStringLiteral("status.user");
const QString Password = QStringLiteral("status pass 1");

using Run = CliRun;

}   // namespace

class TestCliStatus final : public QObject
{
    Q_OBJECT

    OperatorProcess FOp;
    QTemporaryDir FDir;

    // Hands back the running process rather than its result, so that wait() can change the
    // operator while the CLI is still polling. The caller owns it and must keep the pointer until
    // finish() returns.
    std::unique_ptr<QProcess> startCli(const QStringList& args)
    {
        return ::startCli(User, Password, QStringList{"--server", FOp.baseUrl(), "--appdir", FDir.path()} + args);
    }
    static Run finish(QProcess& p, int waitMs = 60000) { return finishCli(p, waitMs); }
    // The temporary pointer lives until the whole expression ends, so the process outlasts
    // finish().
    Run cli(const QStringList& args) { return finish(*startCli(args)); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        QVERIFY2(FOp.start(), qPrintable(FOp.lastError()));
        QVERIFY(FOp.setAccount(User, Password, 10000000));
        // Run 1: 500 numbers, of which 9120000010 ... 9120000029 fail and 9120000100 expires.
        const Run r = cli({"send", "range", "9120000001", "9120000500", "--text", "Velmora status"});
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
    }

    // Qt Test calls this before each test function and each data row. The reset drops switches
    // left by an earlier case, such as status_settle, which would otherwise leave nothing pending
    // for wait().
    void init()
    {
        QVERIFY(FOp.reset());
        QJsonObject force;
        // Gives 09120000010 to 09120000029, twenty numbers. The LL keeps the sum out of 32-bit
        // int, which 9120000000 does not fit.
        for (int i = 10; i < 30; ++i)
            force.insert(QStringLiteral("0%1").arg(9120000000LL + i), "Failed");
        force.insert("09120000100", "Expired");
        // With both shares at zero only the forced numbers can fail or expire, which fixes the
        // counts: 500 - 20 - 1 = 479 delivered.
        FOp.setSwitches({{"status_force", force}, {"status_fail_share", 0.0}, {"status_expire_share", 0.0}});
    }

    void countsAndExport()
    {
        FOp.setSwitches({{"status_settle", true}});
        const QString csv = FDir.filePath(QStringLiteral("status.csv"));
        const Run r = cli({"status", "1", "--export", csv});
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        QVERIFY2(r.out.contains(QRegularExpression(QStringLiteral("^Delivered +479  رسیده به گوشی$"),
                                                   QRegularExpression::MultilineOption)),
                 qPrintable(r.out));
        QVERIFY(r.out.contains(
            QRegularExpression(QStringLiteral("^Failed +20  نرسیده$"), QRegularExpression::MultilineOption)));
        QVERIFY(
            r.out.contains(QRegularExpression(QStringLiteral("^Expired +1  "), QRegularExpression::MultilineOption)));
        QVERIFY(
            r.out.contains(QRegularExpression(QStringLiteral("^pending +0$"), QRegularExpression::MultilineOption)));
        QFile f(csv);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 501);
        QVERIFY2(lines.at(0).startsWith(QStringLiteral("شماره همراه;وضعیت;آخرین بررسی")), qPrintable(lines.at(0)));
        QVERIFY2(lines.at(10).startsWith(QStringLiteral("09120000010;نرسیده;")), qPrintable(lines.at(10)));
        QVERIFY(lines.at(1).startsWith(QStringLiteral("09120000001;رسیده به گوشی;")));
    }

    // --wait asks again until nothing is pending; its limit ends it with status 8.
    void wait()
    {
        const Run limited = cli({"status", "1", "--wait", "--interval", "1", "--limit", "2"});
        QCOMPARE(limited.exitCode, 8);
        QVERIFY2(limited.err.contains(QStringLiteral("still pending")), qPrintable(limited.err));

        auto p = startCli({"status", "1", "--wait", "--interval", "1", "--limit", "60"});
        QTest::qWait(1500);
        FOp.setSwitches({{"status_advance_ms", 120000}});   // time passes at the operator
        const Run r = finish(*p);
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        QVERIFY(
            r.out.contains(QRegularExpression(QStringLiteral("^pending +0$"), QRegularExpression::MultilineOption)));
        QVERIFY(
            r.out.contains(QRegularExpression(QStringLiteral("^Failed +20  "), QRegularExpression::MultilineOption)));
    }

    void badAnswers_data()
    {
        QTest::addColumn<QJsonObject>("switches");
        QTest::addColumn<int>("exitCode");
        QTest::addRow("short list") << QJsonObject{{"status_short_next", 1}} << 2;
        QTest::addRow("empty list") << QJsonObject{{"status_empty_next", 1}} << 2;
        QTest::addRow("fault") << QJsonObject{{"fault_next", 1}} << 2;
        QTest::addRow("dropped") << QJsonObject{{"drop_next", 1}} << 2;
    }
    void badAnswers()
    {
        QFETCH(QJsonObject, switches);
        QFETCH(int, exitCode);
        FOp.setSwitches({{"status_settle", true}});
        QCOMPARE(cli({"status", "1"}).exitCode, 0);
        FOp.setSwitches(switches);
        const Run r = cli({"status", "1"});
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(r.err.contains(QStringLiteral("statuses known before are kept")), qPrintable(r.err));
        // What was known stays known.
        QVERIFY(
            r.out.contains(QRegularExpression(QStringLiteral("^Failed +20  "), QRegularExpression::MultilineOption)));
    }

    void badInput_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addRow("no run") << QStringList{"status"} << 1;
        QTest::addRow("unknown run") << QStringList{"status", "99"} << 1;
        QTest::addRow("unknown export type") << QStringList{"status", "1", "--export", "x.doc"} << 1;
        QTest::addRow("OpenDocument export") << QStringList{"status", "1", "--export", "x.ods"} << 1;
        QTest::addRow("another user's run") << QStringList{"--user", "someone.else", "status", "1"} << 1;
    }
    void badInput()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        const Run r = cli(args);
        QCOMPARE(r.exitCode, exitCode);
        // Refused before the operator is asked anything.
        QVERIFY2(FOp.requests().isEmpty(), qPrintable(r.err));
    }
};

QTEST_GUILESS_MAIN(TestCliStatus)
#include "tst_cli_status.moc"
