#include "messaging/core/QueueBuild.h"
#include "messaging/core/SendCost.h"
#include "services/ServiceFactory.h"
#include "tests/common/OperatorProcess.h"

#include <QTest>

namespace {

using Distribution = QList<std::pair<qint64, qint64>>;

// The longest texts that still make one part, one of each kind: one more character, as in Fa70 +
// "ب" or Latin160 + "b", makes two.
const QString Fa70 = QString(70, QChar(0x0633));
const QString Latin160 = QString(160, QLatin1Char('a'));

SMSQueue Queue(const QStringList& texts)
{
    SMSQueue q;
    // The index is padded to seven digits, so row 3 gets 09120000003 and each row has a number of
    // its own.
    for (int i = 0; i < texts.size(); ++i)
        q.append(QStringLiteral("0912%1").arg(i, 7, 10, QLatin1Char('0')), texts[i]);
    return q;
}

AccountFigures Figures(double farsi, double english, qint64 credit)
{
    // The leading true marks the figures as known; a default AccountFigures is unknown and
    // switches the credit check off.
    return {true, farsi, english, credit};
}

}   // namespace

class TestSendCost final : public QObject
{
    Q_OBJECT

private slots:
    // Parts by the label's rule, each charged at the price of its text's kind.
    void preview_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("sendType");
        QTest::addColumn<Distribution>("distribution");
        QTest::addColumn<qint64>("wideParts");
        QTest::addColumn<qint64>("latinParts");
        QTest::addColumn<double>("cost");   // at 120 Persian, 100 English

        QTest::addRow("one-persian-text")
            << QStringList(5, Fa70) << 1 << Distribution{{1, 5}} << qint64(5) << qint64(0) << 600.0;
        // SendType 1 sends the first row's text to everyone; the rest of the rows do not count.
        QTest::addRow("one-latin-text-two-parts") << (QStringList{Latin160 + "b"} + QStringList(3, "x")) << 1
                                                  << Distribution{{2, 4}} << qint64(0) << qint64(8) << 800.0;
        QTest::addRow("per-row-both-kinds") << QStringList{Fa70, Fa70 + "ب", Latin160, Latin160 + "b", "hi"} << 2
                                            << Distribution{{1, 3}, {2, 2}} << qint64(3) << qint64(4) << 760.0;
        QTest::addRow("latin-with-euro") << QStringList{QString(100, QLatin1Char('a')) + QChar(0x20AC)} << 2
                                         << Distribution{{2, 1}} << qint64(2) << qint64(0) << 240.0;
        QTest::addRow("empty-queue") << QStringList{} << 1 << Distribution{} << qint64(0) << qint64(0) << 0.0;
    }
    void preview()
    {
        QFETCH(QStringList, texts);
        QFETCH(int, sendType);
        QFETCH(Distribution, distribution);
        QFETCH(qint64, wideParts);
        QFETCH(qint64, latinParts);
        QFETCH(double, cost);
        const SMSQueue q = Queue(texts);
        const CostPreview p = previewCost(q, sendType);
        QCOMPARE(p.Recipients, texts.size());
        QCOMPARE(p.Distribution, distribution);
        QCOMPARE(p.WideParts, wideParts);
        QCOMPARE(p.LatinParts, latinParts);
        QCOMPARE(p.TotalParts, wideParts + latinParts);
        const CostCheck c = checkCost(p, q, Figures(120, 100, 1000000));
        QCOMPARE(c.TotalCost, cost);
        QCOMPARE(c.CreditAfter, 1000000 - cost);
        QVERIFY(!c.OverCredit);
        QCOMPARE(c.Covered, p.Recipients);
    }

    // A template's rows: the distribution names how many rows take how many parts.
    void templateDistribution()
    {
        class Rows final : public QueueSourceTable
        {
        public:
            qsizetype rowCount() const override { return 100; }
            QString fieldAsString(qsizetype row, const QString& name) const override
            {
                if (name == QLatin1String("C1"))
                    return QStringLiteral("0912%1").arg(row, 7, 10, QLatin1Char('0'));
                return row % 10 == 0 ? QString(62, QChar(0x0645)) : QStringLiteral("Sara");
            }
            bool ticked(qsizetype) const override { return true; }
            QList<FieldInfo> fields() const override
            {
                return {{"C1", "Mobile", "ftString"}, {"C2", "Name", "ftString"}};
            }
        } rows;
        SMSQueue q;
        const QueueBuildResult r = buildQueueMode2(
            {QStringLiteral("C1"), false, {}, QStringLiteral("سلام C2 عزیز"), false}, &rows, q);
        QVERIFY(r.built());
        const CostPreview p = previewCost(q, r.SendType);
        QCOMPARE(p.Distribution, (Distribution{{1, 90}, {2, 10}}));
        QCOMPARE(p.TotalParts, 110);
        QCOMPARE(p.WideParts, 110);
    }

    // Above the credit: how many rows, from the head of the queue, the credit pays for.
    void creditTooLow_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("sendType");
        QTest::addColumn<qint64>("credit");
        QTest::addColumn<qint64>("covered");

        QTest::addRow("one-text") << QStringList(10, Fa70 + "ب") << 1 << qint64(1000) << qint64(4);   // 240 each
        QTest::addRow("per-row-in-order")
            << QStringList{"a", Fa70, Latin160 + "b", "a"} << 2 << qint64(319) << qint64(2);   // 100, 120, 200, 100
        QTest::addRow("no-credit") << QStringList(3, "a") << 1 << qint64(0) << qint64(0);
        QTest::addRow("negative-credit") << QStringList(3, "a") << 2 << qint64(-50) << qint64(0);
    }
    void creditTooLow()
    {
        QFETCH(QStringList, texts);
        QFETCH(int, sendType);
        QFETCH(qint64, credit);
        QFETCH(qint64, covered);
        const SMSQueue q = Queue(texts);
        const CostCheck c = checkCost(previewCost(q, sendType), q, Figures(120, 100, credit));
        QVERIFY(c.OverCredit);
        QCOMPARE(c.Covered, covered);
        QVERIFY(c.CreditAfter < 0);
    }

    void unknownFiguresAskNothing()
    {
        const SMSQueue q = Queue({"a"});
        // Default figures stand for an account that could not be read: without a known credit
        // there is nothing to exceed, so no warning may be raised.
        const CostCheck c = checkCost(previewCost(q, 1), q, AccountFigures{});
        QVERIFY(!c.Known);
        QVERIFY(!c.OverCredit);
    }

    void texts()
    {
        QCOMPARE(groupedNumber(1234567), QStringLiteral("1,234,567"));
        QCOMPARE(groupedNumber(12.5), QStringLiteral("12.5"));
        QCOMPARE(groupedNumber(-1500.25), QStringLiteral("-1,500.25"));
        QCOMPARE(groupedNumber(0), QStringLiteral("0"));
        double price = 0;
        for (const auto& [text, value] :
             {std::pair{"120", 120.0}, {"۱۲۰", 120.0}, {" 12.5 ", 12.5}, {"1,200", 1200.0}}) {
            QVERIFY2(parsePrice(QString::fromUtf8(text), &price), text);
            QCOMPARE(price, value);
        }
        QVERIFY(!parsePrice(QString(), &price));
        QVERIFY(!parsePrice(QStringLiteral("خطا"), &price));
        QVERIFY(!parsePrice(QStringLiteral("-5"), &price));

        CostCheck c;
        c.TotalCost = 12000;
        c.Covered = 41;
        QCOMPARE(creditQuestionText(c, 100, 5000),
                 QStringLiteral("هزینه ارسال این صف ( 12,000 تومان ) از اعتبار شما ( 5,000 تومان ) بیشتر است و اعتبار "
                                "شما فقط برای ارسال به 41 گیرنده از 100 گیرنده کافی است ، آیا ارسال آغاز شود ؟"));
    }

    // The prices and the credit as the operator reports them; a refused sign-in gives none.
    void figuresFromOperator()
    {
        OperatorProcess op;
        QVERIFY2(op.start(), qPrintable(op.lastError()));
        QVERIFY(op.setAccountFields({{"user", "ali"},
                                     {"password", "secret1234"},
                                     {"credit", 5000},
                                     {"farsi_price", 130},
                                     {"english_price", 90}}));
        ServiceFactory services;
        AccountFigures f = fetchAccountFigures(*services.mainService(), QStringLiteral(" ali "),
                                               QStringLiteral("secret1234 "));
        QVERIFY(f.Known);
        QCOMPARE(f.FarsiPrice, 130.0);
        QCOMPARE(f.EnglishPrice, 90.0);
        QCOMPARE(f.Credit, 5000);
        f = fetchAccountFigures(*services.mainService(), QStringLiteral("ali"), QStringLiteral("wrong"));
        QVERIFY(!f.Known);
    }
};

// The moc output is included after the class because Q_OBJECT is used in a .cpp file.
QTEST_GUILESS_MAIN(TestSendCost)
#include "tst_sendcost.moc"
