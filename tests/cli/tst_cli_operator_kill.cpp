// velmora-operator killed with SIGKILL and restarted while velmora-cli sends (30 runs, each cut
// at its own point), each run then resumed from the send journal with --resend-uncertain.

#include "KillRig.h"

class TestCliOperatorKill final : public QObject
{
    Q_OBJECT

    KillRig FRig;

private slots:
    void initTestCase() { QVERIFY2(FRig.start(), qPrintable(FRig.Op.lastError())); }

    void operatorKilled()
    {
        FRig.allRuns(false);
        qInfo("%d runs with the operator killed: %d with an uncertain batch (%d rows reported), %d rows sent twice"
              " on resume",
              KillRig::Runs, FRig.RunsWithUncertain, FRig.UncertainReported, FRig.SentTwice);
    }
};

QTEST_GUILESS_MAIN(TestCliOperatorKill)
#include "tst_cli_operator_kill.moc"
