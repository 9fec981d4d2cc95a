#include "FakeTable.h"
#include "messaging/core/QueuePreview.h"

#include <QTest>

namespace {

using Rows = QList<PreviewRow>;

// Seven rows: the third has no number that qualifies, the fourth a name long enough to take a
// second Persian part once in the text.
FakeTable customers()
{
    FakeTable t({{"C1", "نام", "ftString"}, {"C2", "شماره همراه", "ftString"}, {"C3", "متن", "ftString"}});
    const QString longName = QString(65, QChar(0x0645));
    t.addRow({"سارا", "09120000001", "متن اول"});
    t.addRow({"علی", "09120000002", "متن دوم"});
    t.addRow({"رضا", "1234", "متن سوم"});
    t.addRow({longName, "09120000004", "متن چهارم"});
    t.addRow({"مریم", "09120000005", "متن پنجم"});
    t.addRow({"نیما", "09120000006", "متن ششم"});
    t.addRow({"لیلا", "09120000007", "متن هفتم"});
    return t;
}

}   // namespace

Q_DECLARE_METATYPE(Rows)

bool operator==(const PreviewRow& a, const PreviewRow& b)
{
    return a.Mobile == b.Mobile && a.SMS == b.SMS && a.Parts == b.Parts;
}

namespace QTest {
template <>
char* toString(const PreviewRow& r)
{
    return qstrdup(qPrintable(QStringLiteral("{%1, %2, %3}").arg(r.Mobile, r.SMS).arg(r.Parts)));
}
}   // namespace QTest

class TestQueuePreview final : public QObject
{
    Q_OBJECT

private slots:
    // The preview reads the queue as built: the first five queued rows (a row left out by the
    // build is not among them), each text as expanded, with its parts.
    void perRowModes_data()
    {
        QTest::addColumn<bool>("textFromColumn");
        QTest::addColumn<QString>("templateText");
        QTest::addColumn<Rows>("expected");
        const QString longName = QString(65, QChar(0x0645));
        QTest::addRow("template") << false << QStringLiteral("C1 عزیز سلام")
                                  << Rows{{"09120000001", "سارا عزیز سلام", 1},
                                          {"09120000002", "علی عزیز سلام", 1},
                                          {"09120000004", longName + " عزیز سلام", 2},
                                          {"09120000005", "مریم عزیز سلام", 1},
                                          {"09120000006", "نیما عزیز سلام", 1}};
        // A template naming the wrong column shows the numbers where the names were meant.
        QTest::addRow("template-wrong-column") << false << QStringLiteral("C2 عزیز سلام")
                                               << Rows{{"09120000001", "09120000001 عزیز سلام", 1},
                                                       {"09120000002", "09120000002 عزیز سلام", 1},
                                                       {"09120000004", "09120000004 عزیز سلام", 1},
                                                       {"09120000005", "09120000005 عزیز سلام", 1},
                                                       {"09120000006", "09120000006 عزیز سلام", 1}};
        QTest::addRow("text-column") << true << QString()
                                     << Rows{{"09120000001", "متن اول", 1},
                                             {"09120000002", "متن دوم", 1},
                                             {"09120000004", "متن چهارم", 1},
                                             {"09120000005", "متن پنجم", 1},
                                             {"09120000006", "متن ششم", 1}};
    }
    void perRowModes()
    {
        QFETCH(bool, textFromColumn);
        QFETCH(QString, templateText);
        QFETCH(Rows, expected);
        const FakeTable table = customers();
        SMSQueue queue;
        const QueueBuildResult r = buildQueueMode2(
            {QStringLiteral("C2"), textFromColumn, QStringLiteral("C3"), templateText, false}, &table, queue);
        QVERIFY(r.built());
        QCOMPARE(queue.count(), 6);
        QCOMPARE(previewRows(queue, r.SendType), expected);
    }

    // One text for all: the text once, with the first number. Short or empty queues give what they hold.
    void counts()
    {
        SMSQueue queue;
        QVERIFY(previewRows(queue, 2).isEmpty());
        QVERIFY(previewRows(queue, 1).isEmpty());
        const QString latin161 = QString(161, QLatin1Char('a'));
        queue.append(QStringLiteral("09120000001"), latin161);
        queue.append(QStringLiteral("09120000002"), QStringLiteral("other"));
        QCOMPARE(previewRows(queue, 1), (Rows{{"09120000001", latin161, 2}}));
        QCOMPARE(previewRows(queue, 2).size(), 2);
        QCOMPARE(previewRows(queue, 2, 1).size(), 1);
        QVERIFY(previewRows(queue, 2, 0).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestQueuePreview)
#include "tst_queuepreview.moc"
