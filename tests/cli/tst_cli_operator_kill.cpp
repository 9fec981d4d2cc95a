// velmora-operator killed with SIGKILL and restarted while velmora-cli sends (30 runs with one
// call at a time, 20 with four under way at once, each cut at its own point), each run then resumed from the send
// journal with --resend-uncertain.

#include "KillRig.h"

class TestCliOperatorKill final : public QObject
{
    Q_OBJECT

    KillRig FRig;

private slots:
    void initTestCase() { QVERIFY2(FRig.start(), qPrintable(FRig.Op.lastError())); }

    // Each with one call at a time (30 runs) and with four under way at once (20 runs).
    void operatorKilled_data()
    {
        QTest::addColumn<int>("inFlight");
        QTest::addColumn<int>("runs");
        QTest::addRow("1-in-flight") << 1 << 30;
        QTest::addRow("4-in-flight") << 4 << 20;
    }
    void operatorKilled()
    {
        QFETCH(int, inFlight);
        QFETCH(int, runs);
        FRig.InFlight = inFlight;
        FRig.Runs = runs;
        FRig.RunsWithUncertain = FRig.UncertainReported = FRig.SentTwice = 0;
        FRig.allRuns(false);
        qInfo("%d runs with the operator killed: %d with uncertain rows (%d reported), %d rows sent twice"
              " on resume",
              FRig.Runs, FRig.RunsWithUncertain, FRig.UncertainReported, FRig.SentTwice);
    }
};

QTEST_GUILESS_MAIN(TestCliOperatorKill)
#include "tst_cli_operator_kill.moc"
