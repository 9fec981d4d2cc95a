#pragma once

// Runs of velmora-cli send cut off at random moments (the client or the operator killed with
// SIGKILL) and resumed with --resend-uncertain, against a velmora-operator whose calls take
// 50-300 ms. After each run the operator's record must hold every number, and a number may
// appear twice only inside the batch the journal reported uncertain.

#include "messaging/core/SendJournal.h"
#include "tests/common/OperatorProcess.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class KillRig
{
public:
    static constexpr int Rows = 2000;
    const QString User = QStringLiteral("kill.user");
    const QString Password = QStringLiteral("kill pass 1");

    OperatorProcess Op;
    QTemporaryDir Dir;
    QRandomGenerator Gen{20111016};
    int RunsWithUncertain = 0;
    int UncertainReported = 0;
    int SentTwice = 0;

    bool start()
    {
        return Dir.isValid() && Op.start() && Op.setAccount(User, Password, 1000000000);
    }

    std::unique_ptr<QProcess> cli(const QStringList& args)
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELMORA_PASSWORD"), Password);
        env.insert(QStringLiteral("VELMORA_USER"), User);
        p->setProcessEnvironment(env);
        p->setStandardInputFile(QProcess::nullDevice());
        p->start(QStringLiteral(VELMORA_BIN_DIR "/velmora-cli"),
                 QStringList{"--server", Op.baseUrl(), "--appdir", Dir.path()} + args);
        return p;
    }

    void setLatency(int ms)
    {
        QVERIFY(!Op.setSwitches({{"latency_ms", ms}, {"latency_op", "SendBulkSMS"}}).isEmpty());
    }

    qint64 lastSentId()
    {
        const QJsonArray all = Op.sent(User, FLastId);
        if (!all.isEmpty())
            FLastId = all.last().toObject().value(QStringLiteral("id")).toInteger();
        return FLastId;
    }

    QHash<QString, int> acceptedSince(qint64 afterId)
    {
        QHash<QString, int> counts;
        for (const QJsonValue& v : Op.sent(User, afterId))
            ++counts[v.toObject().value(QStringLiteral("mobile")).toString()];
        return counts;
    }

    // One run: a range of 2000 numbers sent, cut off after a random wait by cutOff (which kills
    // the client or the operator), then checked against the journal and resumed.
    template <typename CutOff>
    void killAndResume(int index, CutOff cutOff)
    {
        const int latency = int(Gen.bounded(50, 301));
        setLatency(latency);
        const qint64 afterId = lastSentId();
        const qint64 from = 9120000000LL + qint64(index) * 10000;
        const QString text = QStringLiteral("kill run %1").arg(index);
        QStringList numbers;
        for (int i = 0; i < Rows; ++i)
            numbers << QStringLiteral("0%1").arg(from + i);

        auto sender = cli({"send", "range", QString::number(from), QString::number(from + Rows - 1), "--text", text});
        QVERIFY(sender->waitForStarted());
        const int wholeRun = 300 + (Rows / 80) * latency;
        QTest::qWait(int(Gen.bounded(0, wholeRun)));
        cutOff(*sender, latency);
        QVERIFY(sender->waitForFinished(60000));

        // What the journal says, read as the next process would.
        std::optional<JournalRun> run;
        QSet<QString> acceptedRows, uncertainRows;
        {
            SendJournal journal;
            journal.open(Dir.filePath(QStringLiteral("SendJournal.sqlite")));
            for (const JournalRun& r : journal.runs())
                if (r.Text == text)
                    run = r;
            if (run) {
                for (const SMSQueueRow& r : journal.rowsIn(run->Id, {JournalRowState::Accepted}))
                    acceptedRows.insert(r.Mobile);
                for (const SMSQueueRow& r :
                     journal.rowsIn(run->Id, {JournalRowState::InFlight, JournalRowState::Uncertain}))
                    uncertainRows.insert(r.Mobile);
                QCOMPARE(run->Counts.total(), qint64(Rows));
                QCOMPARE(qint64(uncertainRows.size()), run->Counts.uncertainTotal());
                QCOMPARE(qint64(acceptedRows.size()), run->Counts.Accepted);
            }
        }
        // The operator took every row the journal calls accepted, and nothing it calls unsent.
        const QHash<QString, int> before = acceptedSince(afterId);
        for (const QString& m : acceptedRows)
            QVERIFY2(before.value(m) == 1, qPrintable(text + u' ' + m));
        for (auto it = before.begin(); it != before.end(); ++it) {
            QVERIFY2(it.value() == 1, qPrintable(text + u' ' + it.key()));
            QVERIFY2(acceptedRows.contains(it.key()) || uncertainRows.contains(it.key()), qPrintable(text + u' ' + it.key()));
        }

        if (!run) {
            // Cut off before its run was written: then nothing went out.
            QVERIFY2(before.isEmpty(), qPrintable(text));
            auto again = cli({"send", "range", QString::number(from), QString::number(from + Rows - 1), "--text", text});
            QVERIFY(again->waitForFinished(120000));
            QCOMPARE(again->exitCode(), 0);
        } else if (run->State != JournalRunState::Finished) {
            auto resume = cli({"resume", QString::number(run->Id), "--resend-uncertain"});
            QVERIFY(resume->waitForFinished(120000));
            const QString out = QString::fromUtf8(resume->readAllStandardOutput());
            QVERIFY2(resume->exitCode() == 0, qPrintable(out + QString::fromUtf8(resume->readAllStandardError())));
            QVERIFY2(out.contains(QStringLiteral("sent %1 of %1").arg(Rows)), qPrintable(out));
        }

        const QHash<QString, int> after = acceptedSince(afterId);
        QSet<QString> twice;
        for (const QString& m : numbers) {
            QVERIFY2(after.value(m) >= 1, qPrintable(text + QStringLiteral(" lost ") + m));
            QVERIFY2(after.value(m) <= 2, qPrintable(text + u' ' + m));
            if (after.value(m) == 2)
                twice.insert(m);
        }
        QCOMPARE(after.size(), Rows);
        // Only the uncertain batch can come twice, and then all of it (a batch is taken whole).
        QVERIFY2(twice.isEmpty() || twice == uncertainRows, qPrintable(text));
        RunsWithUncertain += uncertainRows.isEmpty() ? 0 : 1;
        UncertainReported += int(uncertainRows.size());
        SentTwice += int(twice.size());
    }

private:
    qint64 FLastId = 0;
};
