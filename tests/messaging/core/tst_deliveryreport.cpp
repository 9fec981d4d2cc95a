// The delivery report against a real velmora-operator: statuses of a journalled run, kept in the
// journal, exported, and never spoilt by an answer that does not fit.

#include "foundation/Settings.h"
#include "messaging/core/DeliveryReport.h"
#include "tables/core/ExportWriters.h"
#include "tests/common/OperatorProcess.h"
#include "tests/messaging/core/DeliveryRig.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString User = QStringLiteral("report.user");
const QString Password = QStringLiteral("report pass 1");
constexpr int RunSize = 500;

}   // namespace

class TestDeliveryReport final : public QObject
{
    Q_OBJECT

    OperatorProcess FOp;
    // Declared before FJournal: members are destroyed in reverse order, so the journal goes first
    // and the directory holding its file is removed after it.
    QTemporaryDir FDir;
    SendJournal FJournal;
    std::unique_ptr<ServiceSoap> FMain;
    qint64 FRun = 0;
    QStringList FNumbers;
    QStringList FFailed;    // forced to fail, in queue order
    QStringList FExpired;   // forced to expire

    // Every status as the operator holds it now, by number.
    QHash<QString, QString> operatorStatuses()
    {
        QHash<QString, QString> by;
        for (const QJsonValue& m : FOp.sent(User))
            by.insert(m.toObject().value("mobile").toString(), m.toObject().value("status").toString());
        return by;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(FOp.start(), qPrintable(FOp.lastError()));
        QVERIFY(FOp.setAccount(User, Password, 10000000));
        setSettings(FOp.settings());
        FMain = GetServiceSoap();
        FJournal.open(FDir.filePath(QStringLiteral("SendJournal.sqlite")));
        FNumbers = DeliveryRig::numbers(RunSize);
        // Indexes 3, 28, 53 up to 478 give 20 numbers to fail, and 11, 111 up to 411 give 5 to
        // expire. No index is in both, as the first leave 3 when divided by 25 and the second
        // leave 11; the sums in the tests count on that.
        for (int i = 3; i < RunSize; i += 25)
            FFailed << FNumbers.at(i);
        for (int i = 11; i < RunSize; i += 100)
            FExpired << FNumbers.at(i);
        FRun = DeliveryRig::sendRun(FJournal, *FMain, User, Password, FNumbers);
    }

    void init()
    {
        QVERIFY(FOp.reset());
        QJsonObject force;
        for (const QString& n : FFailed)
            force.insert(n, "Failed");
        for (const QString& n : FExpired)
            force.insert(n, "Expired");
        // Both shares are 0 so that only the numbers forced here fail or expire; any share on top
        // would upset the exact counts of 20 and 5.
        FOp.setSwitches({{"status_force", force}, {"status_fail_share", 0.0}, {"status_expire_share", 0.0}});
    }

    void labels_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<bool>("failed");
        QTest::addRow("never asked") << ""
                                     << "بررسی نشده" << true << false;
        QTest::addRow("queued") << "Queued"
                                << "در صف ارسال" << true << false;
        QTest::addRow("sent") << "Sent"
                              << "ارسال شده به مخابرات" << true << false;
        QTest::addRow("delivered") << "Delivered"
                                   << "رسیده به گوشی" << false << false;
        QTest::addRow("failed") << "Failed"
                                << "نرسیده" << false << true;
        QTest::addRow("expired") << "Expired"
                                 << "منقضی شده" << false << true;
        QTest::addRow("not found") << "NotFound"
                                   << "شناسه نامعتبر" << false << false;
        QTest::addRow("unknown, as it came") << "Blocked-By-Operator"
                                             << "Blocked-By-Operator" << false << false;
    }
    void labels()
    {
        QFETCH(QString, status);
        QFETCH(QString, label);
        QFETCH(bool, pending);
        QFETCH(bool, failed);
        QCOMPARE(deliveryStatusLabel(status), label);
        QCOMPARE(deliveryStatusPending(status), pending);
        QCOMPARE(deliveryStatusFailed(status), failed);
    }

    // A run of 500 with forced failures: counts, table, export and the failed numbers.
    void runOf500()
    {
        FOp.setSwitches({{"status_settle", true}});
        DeliveryReport report(FJournal, FRun);
        report.load();
        QCOMPARE(report.rows().size(), RunSize);
        QCOMPARE(report.pendingCount(), RunSize);

        QList<QPair<qint64, qint64>> seen;
        const DeliveryReport::Outcome outcome = report.refresh(*FMain, User, Password, [&](qint64 done, qint64 total) {
            seen.append({done, total});
            return true;
        });
        QVERIFY2(!outcome.Failed, qPrintable(outcome.Detail));
        QCOMPARE(outcome.Asked, RunSize);
        // Calls of up to 80 ids: progress before the first and after each of the seven.
        QCOMPARE(seen.size(), 8);
        QCOMPARE(seen.at(1), qMakePair(qint64(80), qint64(RunSize)));
        QCOMPARE(seen.last(), qMakePair(qint64(RunSize), qint64(RunSize)));

        const QList<QPair<QString, qint64>> expected = {{"Delivered", RunSize - FFailed.size() - FExpired.size()},
                                                        {"Failed", FFailed.size()},
                                                        {"Expired", FExpired.size()}};
        QCOMPARE(report.counts(), expected);
        QCOMPARE(report.pendingCount(), 0);
        QCOMPARE(report.failedNumbers().size(), FFailed.size() + FExpired.size());
        QStringList failedInOrder;
        for (const QString& n : FNumbers)
            if (FFailed.contains(n) || FExpired.contains(n))
                failedInOrder << n;
        QCOMPARE(report.failedNumbers(), failedInOrder);
        const Sheet failed = report.failedSheet();
        QStringList sheetNumbers;
        for (const auto& row : failed.Rows)
            sheetNumbers << row.at(0).toString();
        QCOMPARE(sheetNumbers, failedInOrder);

        // The table is the operator's word, number by number, and it is kept in the journal.
        const QHash<QString, QString> truth = operatorStatuses();
        DeliveryReport again(FJournal, FRun);
        again.load();
        for (const JournalDelivery& d : again.rows()) {
            QCOMPARE(d.Status, truth.value(d.Mobile));
            QVERIFY(d.Checked.isValid());
            QVERIFY(qAbs(d.Checked.secsTo(QDateTime::currentDateTimeUtc())) < 60);
        }

        // The export, in both formats, reads back as the table.
        for (const auto format : {SheetFormat::Csv, SheetFormat::Xlsx}) {
            const QString path = FDir.filePath(QStringLiteral("report.") + sheetFormatName(format));
            writeSheetFile(format, path, again.exportSource());
            const Sheet sheet = readSheetFile(format, path);
            QCOMPARE(sheet.Headings, deliveryReportHeadings());
            QCOMPARE(qsizetype(sheet.Rows.size()), qsizetype(RunSize));
            for (int i = 0; i < RunSize; ++i) {
                QCOMPARE(sheet.Text(i, 0), FNumbers.at(i));
                QCOMPARE(sheet.Text(i, 1), deliveryStatusLabel(truth.value(FNumbers.at(i))));
                QCOMPARE(sheet.Text(i, 2), deliveryCheckedText(again.rows().at(i).Checked));
            }
        }
    }

    // Statuses that move: only the pending ones are asked again, until none is left.
    void pendingOnly()
    {
        DeliveryReport report(FJournal, FRun);
        report.load();
        // Still on the way: forced, as a slow machine may take longer than the first message does.
        QJsonObject onTheWay, released;
        for (const QString& n : FNumbers)
            if (!FFailed.contains(n) && !FExpired.contains(n)) {
                onTheWay.insert(n, "Sent");
                released.insert(n, QJsonValue::Null);
            }
        FOp.setSwitches({{"status_force", onTheWay}});
        QVERIFY(!report.refresh(*FMain, User, Password).Failed);
        QCOMPARE(report.pendingCount(), RunSize - FFailed.size() - FExpired.size());
        FOp.setSwitches({{"status_force", released}, {"status_settle", true}});
        const DeliveryReport::Outcome second = report.refresh(*FMain, User, Password, {}, true);
        QCOMPARE(second.Total, report.rows().size() - FFailed.size() - FExpired.size());
        QCOMPARE(report.pendingCount(), 0);
    }

    // Answers that do not fit the ids asked: reported, and no known status replaced.
    void badAnswers_data()
    {
        QTest::addColumn<QJsonObject>("switches");
        QTest::addRow("one status short") << QJsonObject{{"status_short_next", 1}};
        QTest::addRow("one status too many") << QJsonObject{{"status_long_next", 1}};
        QTest::addRow("empty list") << QJsonObject{{"status_empty_next", 1}};
        QTest::addRow("SOAP fault") << QJsonObject{{"fault_next", 1}, {"fault_op", "GetSMSStatus"}};
        QTest::addRow("dropped connection") << QJsonObject{{"drop_next", 1}, {"drop_op", "GetSMSStatus"}};
        QTest::addRow("wrong password") << QJsonObject{};
    }
    void badAnswers()
    {
        QFETCH(QJsonObject, switches);
        FOp.setSwitches({{"status_settle", true}});
        DeliveryReport known(FJournal, FRun);
        known.load();
        QVERIFY(!known.refresh(*FMain, User, Password).Failed);
        const QList<JournalDelivery> before = known.rows();

        // The operator now says otherwise about every message, but its answer is bad.
        QJsonObject all;
        for (const QString& n : FNumbers)
            all.insert(n, "Sent");
        FOp.setSwitches({{"status_force", all}});
        FOp.setSwitches(switches);
        const bool wrongPassword = switches.isEmpty();
        DeliveryReport report(FJournal, FRun);
        report.load();
        const DeliveryReport::Outcome outcome = report.refresh(*FMain, User,
                                                               wrongPassword ? QStringLiteral("wrong") : Password);
        QVERIFY(outcome.Failed);
        QVERIFY(!outcome.Detail.isEmpty());
        QCOMPARE(outcome.Asked, 0);
        QCOMPARE(!outcome.Error.isEmpty(), wrongPassword);
        DeliveryReport after(FJournal, FRun);
        after.load();
        QCOMPARE(after.rows().size(), before.size());
        for (qsizetype i = 0; i < before.size(); ++i) {
            QCOMPARE(after.rows().at(i).Status, before.at(i).Status);
            QCOMPARE(after.rows().at(i).Checked, before.at(i).Checked);
            QCOMPARE(report.rows().at(i).Status, before.at(i).Status);
        }
    }

    // A bad answer after good ones keeps what the good ones brought.
    void badAnswerMidway()
    {
        FOp.setSwitches({{"status_settle", true}});
        DeliveryReport report(FJournal, FRun);
        report.load();
        QVERIFY(!report.refresh(*FMain, User, Password).Failed);
        FOp.setSwitches(
            {{"status_force",
              QJsonObject{{FNumbers.at(0), "Delivered"}, {FNumbers.at(3), "Delivered"}, {FNumbers.at(90), "Weird"}}}});
        int calls = 0;
        const DeliveryReport::Outcome outcome = report.refresh(*FMain, User, Password, [&](qint64, qint64) {
            if (++calls == 2)   // after the first call: the next answer is one short
                FOp.setSwitches({{"status_short_next", 1}});
            return true;
        });
        QVERIFY(outcome.Failed);
        QCOMPARE(outcome.Asked, 80);
        QCOMPARE(report.rows().at(3).Status, QStringLiteral("Delivered"));    // from the first call
        QCOMPARE(report.rows().at(90).Status, QStringLiteral("Delivered"));   // the second call's answer was bad
    }

    void stop()
    {
        DeliveryReport report(FJournal, FRun);
        report.load();
        const DeliveryReport::Outcome outcome = report.refresh(*FMain, User, Password,
                                                               [](qint64 done, qint64) { return done < 160; });
        QVERIFY(outcome.Stopped);
        QCOMPARE(outcome.Asked, 160);
    }

    // A row the operator returned no id for is shown but never asked about, nor waited for.
    void rowWithoutId()
    {
        FOp.setSwitches({{"status_settle", true}});
        QTemporaryDir dir;
        SendJournal journal;
        journal.open(dir.filePath(QStringLiteral("j.sqlite")));
        SMSQueue queue;
        queue.append(QStringLiteral("09128000001"), QStringLiteral("x"));
        queue.append(QStringLiteral("09128000002"), QStringLiteral("x"));
        const qint64 run = journal.beginRun({User, 1, QStringLiteral("x"), QStringLiteral("cli")}, queue);
        // Both rows are journalled as one batch but only the first number goes to the operator;
        // the empty second id stands for a message it gave none for.
        const qint64 batch = journal.batchInFlight(run, 0, 2);
        QString error;
        const QStringList ids = FMain->SendBulkSMS(User, Password, {"09128000001"}, "x", error);
        journal.batchAccepted(batch, error, {ids.first(), QString()});
        DeliveryReport report(journal, run);
        report.load();
        QCOMPARE(report.rows().size(), 2);
        // Both rows have an empty status, which deliveryStatusPending calls pending, yet the one
        // without an id is not counted: no refresh could ever settle it.
        QCOMPARE(report.pendingCount(), 1);
        const DeliveryReport::Outcome outcome = report.refresh(*FMain, User, Password);
        QCOMPARE(outcome.Total, 1);
        QCOMPARE(report.rows().at(0).Status, QStringLiteral("Delivered"));
        QCOMPARE(report.rows().at(1).Status, QString());
        QCOMPARE(report.pendingCount(), 0);
    }

    // Clearing finished runs takes their statuses along.
    void clearedWithTheRun()
    {
        QTemporaryDir dir;
        SendJournal journal;
        journal.open(dir.filePath(QStringLiteral("j.sqlite")));
        const qint64 run = DeliveryRig::sendRun(journal, *FMain, User, Password, DeliveryRig::numbers(3, 9129000000));
        DeliveryReport report(journal, run);
        report.load();
        QVERIFY(!report.refresh(*FMain, User, Password).Failed);
        QCOMPARE(journal.clearFinished(), 1);
        // The same three numbers are sent again, so a status that outlived the first run would
        // stand out if it turned up against them.
        const qint64 next = DeliveryRig::sendRun(journal, *FMain, User, Password, DeliveryRig::numbers(3, 9129000000));
        QCOMPARE(next, run + 1);   // AUTOINCREMENT: ids are never reused
        for (const JournalDelivery& d : journal.deliveries(next))
            QVERIFY(d.Status.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestDeliveryReport)
#include "tst_deliveryreport.moc"
