#pragma once

// Runs of velmora-cli send cut off at random moments (the client or the operator killed with
// SIGKILL) and resumed with --resend-uncertain, against a velmora-operator whose calls take
// 50-300 ms, with InFlight calls under way at once. After each run the operator's record must
// hold every number, and a number may appear twice only inside the batches the journal reported
// uncertain (with one call at a time: the one batch, whole).
//
// The runs go in waves of a few at once, each with its own program folder (so its own journal)
// and its own range of numbers: the calls mostly wait on the operator's latency, so a wave takes
// little longer than one run.

#include "messaging/core/SendJournal.h"
#include "tests/cli/CliProcess.h"
#include "tests/common/OperatorProcess.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

class KillRig
{
public:
    static constexpr int Rows = 2000;
    static constexpr int Wave = 10;
    int Runs = 30;
    int InFlight = 1;
    const QString User = QStringLiteral("kill.user");
    const QString Password = QStringLiteral("kill pass 1");

    OperatorProcess Op;
    QRandomGenerator Gen{20111016};
    int RunsWithUncertain = 0;
    int UncertainReported = 0;
    int SentTwice = 0;

    bool start() { return Op.start() && Op.setAccount(User, Password, 1000000000); }

    void setLatency(int ms) { QVERIFY(!Op.setSwitches({{"latency_ms", ms}, {"latency_op", "SendBulkSMS"}}).isEmpty()); }

    // Every run, wave by wave. Client: each client killed at its own random moment. Otherwise
    // the clients start at random moments and the operator is killed once per wave (and
    // restarted on its port after a random pause), so each run is cut at its own point.
    void allRuns(bool killClients)
    {
        for (int first = 0; first < Runs; first += Wave) {
            wave(first, qMin(Wave, Runs - first), killClients);
            if (QTest::currentTestFailed())
                return;
        }
    }

private:
    struct Run
    {
        int Index = 0;
        qint64 From = 0;
        QString Text;
        QTemporaryDir Dir;
        std::unique_ptr<QProcess> Sender;
        std::optional<JournalRun> Journalled;
        QSet<QString> Accepted, Uncertain;
        std::unique_ptr<QProcess> Again;   // the resume, or a fresh send when nothing was journalled
    };

    qint64 FLastId = 0;

    std::unique_ptr<QProcess> cli(const Run& run, const QStringList& args)
    {
        return startCli(User, Password, QStringList{"--server", Op.baseUrl(), "--appdir", run.Dir.path()} + args);
    }

    QStringList sendArgs(const Run& run) const
    {
        return {"send",   "range",       QString::number(run.From), QString::number(run.From + Rows - 1), "--text",
                run.Text, "--in-flight", QString::number(InFlight)};
    }

    qint64 lastSentId()
    {
        const QJsonArray all = Op.sent(User, FLastId);
        if (!all.isEmpty())
            FLastId = all.last().toObject().value(QStringLiteral("id")).toInteger();
        return FLastId;
    }

    // How often the operator took each of the run's numbers after afterId.
    QHash<QString, int> acceptedSince(const QJsonArray& sent, const Run& run) const
    {
        QHash<QString, int> counts;
        for (const QJsonValue& v : sent) {
            const QString m = v.toObject().value(QStringLiteral("mobile")).toString();
            const qint64 n = m.toLongLong();
            if (n >= run.From && n < run.From + Rows)
                ++counts[m];
        }
        return counts;
    }

    static void waitAll(const std::vector<std::unique_ptr<Run>>& runs, std::unique_ptr<QProcess> Run::*which,
                        int timeoutMs)
    {
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(runs.begin(), runs.end(),
                                             [which](const std::unique_ptr<Run>& r) {
                                                 const QProcess* p = ((*r).*which).get();
                                                 return !p || p->state() == QProcess::NotRunning;
                                             }),
                                 timeoutMs);
    }

    void wave(int firstIndex, int count, bool killClients)
    {
        const int latency = int(Gen.bounded(50, 301));
        setLatency(latency);
        const qint64 afterId = lastSentId();
        const int wholeRun = 300 + (Rows / 80) * latency / InFlight;

        std::vector<std::unique_ptr<Run>> runs;
        for (int k = 0; k < count; ++k) {
            auto run = std::make_unique<Run>();
            run->Index = firstIndex + k;
            run->From = 9120000000LL + qint64(run->Index) * 10000;
            run->Text = QStringLiteral("kill run %1").arg(run->Index);
            QVERIFY(run->Dir.isValid());
            runs.push_back(std::move(run));
        }

        if (killClients) {
            for (auto& run : runs) {
                run->Sender = cli(*run, sendArgs(*run));
                QVERIFY(run->Sender->waitForStarted());
                QProcess* sender = run->Sender.get();
                QTimer::singleShot(int(Gen.bounded(0, wholeRun)), sender, [sender] { sender->kill(); });
            }
        } else {
            for (auto& run : runs) {
                Run* r = run.get();
                QTimer::singleShot(int(Gen.bounded(0, wholeRun)), [this, r] { r->Sender = cli(*r, sendArgs(*r)); });
            }
            QTRY_VERIFY_WITH_TIMEOUT(
                std::all_of(runs.begin(), runs.end(), [](const auto& r) { return bool(r->Sender); }), wholeRun + 5000);
            Op.kill();
            QTest::qWait(int(Gen.bounded(0, 500)));
            QVERIFY2(Op.restart({}, true), qPrintable(Op.lastError()));
            setLatency(latency);
        }
        // A client the operator's loss ended carries on with nothing; one that started after the
        // restart runs to its end.
        waitAll(runs, &Run::Sender, 120000);
        if (QTest::currentTestFailed())
            return;

        // What each journal says, read as the next process would, against the operator's record.
        const QJsonArray sentBefore = Op.sent(User, afterId);
        for (auto& run : runs) {
            {
                SendJournal journal;
                journal.open(run->Dir.filePath(QStringLiteral("SendJournal.sqlite")));
                for (const JournalRun& r : journal.runs())
                    if (r.Text == run->Text)
                        run->Journalled = r;
                if (run->Journalled) {
                    const qint64 id = run->Journalled->Id;
                    for (const SMSQueueRow& r : journal.rowsIn(id, {JournalRowState::Accepted}))
                        run->Accepted.insert(r.Mobile);
                    for (const SMSQueueRow& r :
                         journal.rowsIn(id, {JournalRowState::InFlight, JournalRowState::Uncertain}))
                        run->Uncertain.insert(r.Mobile);
                    QCOMPARE(run->Journalled->Counts.total(), qint64(Rows));
                    QCOMPARE(qint64(run->Uncertain.size()), run->Journalled->Counts.uncertainTotal());
                    QCOMPARE(qint64(run->Accepted.size()), run->Journalled->Counts.Accepted);
                }
            }
            // The operator took every row the journal calls accepted, and nothing it calls unsent.
            const QHash<QString, int> before = acceptedSince(sentBefore, *run);
            for (const QString& m : std::as_const(run->Accepted))
                QVERIFY2(before.value(m) == 1, qPrintable(run->Text + u' ' + m));
            for (auto it = before.begin(); it != before.end(); ++it) {
                QVERIFY2(it.value() == 1, qPrintable(run->Text + u' ' + it.key()));
                QVERIFY2(run->Accepted.contains(it.key()) || run->Uncertain.contains(it.key()),
                         qPrintable(run->Text + u' ' + it.key()));
            }
            if (!run->Journalled) {
                // Cut off before its run was written: then nothing went out; send it anew.
                QVERIFY2(before.isEmpty(), qPrintable(run->Text));
                run->Again = cli(*run, sendArgs(*run));
            } else if (run->Journalled->State != JournalRunState::Finished) {
                run->Again = cli(*run, {"resume", QString::number(run->Journalled->Id), "--resend-uncertain",
                                        "--in-flight", QString::number(InFlight)});
            }
        }
        waitAll(runs, &Run::Again, 120000);
        if (QTest::currentTestFailed())
            return;

        const QJsonArray sentAfter = Op.sent(User, afterId);
        for (auto& run : runs) {
            if (run->Again) {
                const QString out = QString::fromUtf8(run->Again->readAllStandardOutput());
                QVERIFY2(run->Again->exitStatus() == QProcess::NormalExit && run->Again->exitCode() == 0,
                         qPrintable(run->Text + u'\n' + out + QString::fromUtf8(run->Again->readAllStandardError())));
                // A kill after the last answer was journalled but before the run was marked finished
                // leaves nothing to send: the resume only marks it finished.
                if (run->Journalled && run->Accepted.size() < Rows)
                    QVERIFY2(out.contains(QStringLiteral("sent %1 of %1").arg(Rows)), qPrintable(out));
                else if (run->Journalled)
                    QVERIFY2(out.contains(QStringLiteral("sent %1 of %1").arg(Rows))
                                 || out.contains(QStringLiteral("is finished: nothing to send")),
                             qPrintable(out));
            }
            const QHash<QString, int> after = acceptedSince(sentAfter, *run);
            QSet<QString> twice;
            for (int i = 0; i < Rows; ++i) {
                const QString m = QStringLiteral("0%1").arg(run->From + i);
                QVERIFY2(after.value(m) >= 1, qPrintable(run->Text + QStringLiteral(" lost ") + m));
                QVERIFY2(after.value(m) <= 2, qPrintable(run->Text + u' ' + m));
                if (after.value(m) == 2)
                    twice.insert(m);
            }
            QCOMPARE(after.size(), Rows);
            // Only uncertain batches can come twice; one call at a time, only the one batch and then
            // all of it (a batch is taken whole).
            if (InFlight == 1)
                QVERIFY2(twice.isEmpty() || twice == run->Uncertain, qPrintable(run->Text));
            else
                QVERIFY2(run->Uncertain.contains(twice), qPrintable(run->Text));
            RunsWithUncertain += run->Uncertain.isEmpty() ? 0 : 1;
            UncertainReported += int(run->Uncertain.size());
            SentTwice += int(twice.size());
        }
    }
};
