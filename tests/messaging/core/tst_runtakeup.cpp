#include "messaging/core/QueueSheet.h"
#include "messaging/core/RunTakeUp.h"
#include "tables/core/ExportWriters.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "EngineFakes.h"

class TestRunTakeUp final : public QObject
{
    Q_OBJECT

private slots:
    // An interrupted run comes back with its unsent rows, the rows of the call that was under
    // way as uncertain, and the counts the journal has after the take-up (not those of the
    // listing); the engine holds exactly those rows once adopted.
    void interruptedRunIsTakenUp()
    {
        QTemporaryDir dir;
        SendJournal journal;
        journal.open(dir.filePath(QStringLiteral("SendJournal.sqlite")));
        SMSQueue queue;
        for (int i = 0; i < 6; ++i)
            queue.append(QStringLiteral("0912000000%1").arg(i), QStringLiteral("سلام"));
        const qint64 id = journal.beginRun({QStringLiteral("ali"), 1, QStringLiteral("سلام"), QStringLiteral("window")},
                                           queue);
        journal.batchAccepted(journal.batchInFlight(id, 0, 2), QString(), {QStringLiteral("1"), QStringLiteral("2")});
        journal.batchInFlight(id, 2, 2);
        journal.releaseRun(id);   // its process ended during the second call

        const JournalRun listed = *journal.run(id);
        QVERIFY(listed.Interrupted);
        QVERIFY(journal.claimRun(id));
        const RunTakeUp taken = takeUpRun(journal, listed);
        QCOMPARE(taken.Unsent, queue.rows().mid(4));
        QCOMPARE(taken.Uncertain, queue.rows().mid(2, 2));
        QCOMPARE(taken.Run.Counts.InFlight, 0);
        QCOMPARE(taken.Run.Counts.Uncertain, 2);
        QVERIFY(!taken.isEmpty());
        const RunSummary s = taken.summary();
        QCOMPARE(s.Run, id);
        QCOMPARE(s.Accepted, 2);
        QCOMPARE(s.Unsent, 2);
        QCOMPARE(s.Uncertain, 2);
        QCOMPARE(s.Text, QStringLiteral("سلام"));

        FakeHost host;
        ScriptedOperator op;
        SendEngine engine(host, op.factory());
        engine.setJournal(&journal, QStringLiteral("window"));
        taken.adoptInto(engine);
        QCOMPARE(engine.queue().rows(), taken.Unsent);
        QCOMPARE(engine.uncertainRows(), taken.Uncertain);
        QCOMPARE(engine.journalRun(), id);
    }

    // The exports of unsent and uncertain rows: an empty number or text is an empty cell, in
    // every format (a JSON null, not an empty string).
    void queueSheetLeavesEmptyCellsEmpty()
    {
        const QList<SMSQueueRow> rows{{QStringLiteral("09120000001"), QString()}, {QString(), QStringLiteral("متن")}};
        const SheetSource source = queueRowsSheet(rows);
        QCOMPARE(source.Headings, QStringList({QStringLiteral("Mobile"), QStringLiteral("SMS")}));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("unsent.json"));
        writeSheetFile(SheetFormat::Json, path, source, {});
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString json = QString::fromUtf8(f.readAll()).simplified();
        QCOMPARE(json, QStringLiteral(
                           "[ {\"Mobile\": \"09120000001\", \"SMS\": null}, {\"Mobile\": null, \"SMS\": \"متن\"} ]"));
    }
};

QTEST_GUILESS_MAIN(TestRunTakeUp)
#include "tst_runtakeup.moc"
