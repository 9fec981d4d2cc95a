// velmora-cli send killed with SIGKILL at random moments, 30 times, each run resumed from the
// send journal with --resend-uncertain.

#include "KillRig.h"

class TestCliKill final : public QObject
{
    Q_OBJECT

    KillRig FRig;

private slots:
    void initTestCase() { QVERIFY2(FRig.start(), qPrintable(FRig.Op.lastError())); }

    void clientKilled()
    {
        FRig.allRuns(true);
        qInfo("%d runs killed: %d with an uncertain batch (%d rows reported), %d rows sent twice on resume",
              KillRig::Runs, FRig.RunsWithUncertain, FRig.UncertainReported, FRig.SentTwice);
    }
};

QTEST_GUILESS_MAIN(TestCliKill)
#include "tst_cli_kill.moc"
