// velmora-operator killed with SIGKILL and restarted while velmora-cli sends, 30 times, each run
// then resumed from the send journal with --resend-uncertain.

#include "KillRig.h"

class TestCliOperatorKill final : public QObject
{
    Q_OBJECT

    KillRig FRig;

private slots:
    void initTestCase() { QVERIFY2(FRig.start(), qPrintable(FRig.Op.lastError())); }

    void operatorKilled()
    {
        for (int i = 0; i < 30; ++i) {
            FRig.killAndResume(i, [this](QProcess&, int latency) {
                FRig.Op.kill();
                QTest::qWait(int(FRig.Gen.bounded(0, 500)));
                QVERIFY2(FRig.Op.restart({}, true), qPrintable(FRig.Op.lastError()));
                FRig.setLatency(latency);
            });
            if (QTest::currentTestFailed())
                return;
        }
        qInfo("30 runs with the operator killed: %d with an uncertain batch (%d rows reported), %d rows sent twice"
              " on resume",
              FRig.RunsWithUncertain, FRig.UncertainReported, FRig.SentTwice);
    }
};

QTEST_GUILESS_MAIN(TestCliOperatorKill)
#include "tst_cli_operator_kill.moc"
