#include "account/core/Registration.h"
#include "foundation/AppDir.h"
#include "messaging/core/Regional.h"
#include "services/UtilityService.h"
#include "tests/common/OperatorProcess.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The city text that marks a whole-province row. It is written with the Arabic letter yeh, unlike
// most other texts here, and retyping it with the Persian one would break every comparison.
const QString whole = QStringLiteral("تمام سيم کارتهاي استان");
const QString Qom = QStringLiteral("قم");

// A SIM table as the operator would ship it: Qom with its eleven rows.
QByteArray qomTable()
{
    QByteArray t = "Ostan\tCity\tDaemi\tEtebari\tAll\n";
    t += (Qom + u'\t' + whole + QStringLiteral("\t300\t700\t1000\n")).toUtf8();
    // Each total is the sum of the other two counts: row 3 gets 30, 3 and 33.
    for (int i = 1; i <= 10; ++i)
        t += (Qom + QStringLiteral("\tناحیه %1\t%2\t%3\t%4\n").arg(i).arg(i * 10).arg(i).arg(i * 11)).toUtf8();
    // Empty count cells are valid and do not make the file count as damaged.
    t += (QStringLiteral("تهران\t") + whole + QStringLiteral("\t\t\t\n")).toUtf8();
    return t;
}

RegionalForm cityForm(const QString& label, const QString& wanted)
{
    RegionalForm f;
    f.SMSText = QStringLiteral("سلام");
    f.NumOfSMS = wanted;
    // Selects the province way, in which province, SIM kind and available count are checked in
    // place of the postal code.
    f.byCodePosti = false;
    f.Ostan = Qom;
    f.City = whole;
    f.SimType = QStringLiteral("دائمی");
    // The count as shown on screen; it is the upper limit for the wanted number of messages.
    f.SimNumLabel = label;
    return f;
}

QString sentValue(OperatorProcess& op, const QString& element)
{
    const QJsonArray reqs = op.requests();
    // Problems are returned as marker texts, so a failing comparison shows whether there was no
    // request or only no such element.
    if (reqs.isEmpty())
        return QStringLiteral("<no request>");
    const QString body = reqs.last().toObject().value(QStringLiteral("body")).toString();
    // Accepts the element with or without a namespace prefix and captures its text up to the next
    // tag. An element with attributes or a self-closing one does not match, and escaped characters
    // are returned undecoded.
    const QRegularExpression re(QStringLiteral("<(?:\\w+:)?%1>([^<]*)</").arg(element));
    const auto m = re.match(body);
    return m.hasMatch() ? m.captured(1) : QStringLiteral("<missing %1>").arg(element);
}

}   // namespace

class TestRegional final : public QObject
{
    Q_OBJECT

    OperatorProcess FOp;
    QTemporaryDir FDir;

private slots:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        // Override files are looked up in the application directory, so this must come before any
        // test loads the table.
        setAppDir(FDir.path());
        QVERIFY2(FOp.start(), qPrintable(FOp.lastError()));
        QVERIFY(FOp.setAccount(QStringLiteral("regionuser1"), QStringLiteral("pass123456"), 10000));
    }
    void init()
    {
        QVERIFY(FOp.reset());
        // Without this, a table written by one test would replace the bundled one in the next.
        // Failure is ignored, as the file usually does not exist.
        QFile::remove(FDir.filePath(SMSBank::overrideFileName()));
    }

    void provinces()
    {
        const QStringList p = regionalProvinces();
        QCOMPARE(p.size(), 31);
        QCOMPARE(p.first(), QStringLiteral("اذربايجان شرقي"));
        // This province sits at index 4 here but has no entry in the registration list, which is
        // why later indexes differ by one between the two lists.
        QCOMPARE(p.at(4), QStringLiteral("البرز"));
        QCOMPARE(p.last(), QStringLiteral("يزد"));
        QCOMPARE(regionalSimTypes().size(), 3);
    }

    // The bundled table: the quoted rows exactly, a whole-province row for every province.
    void bundledTable()
    {
        const SMSBank bank = SMSBank::load();
        for (const QString& p : regionalProvinces())
            QCOMPARE(bank.citiesOf(p).value(0), whole);
        const QString east = regionalProvinces().first();
        // The last argument picks the count in file order: 0 is Daemi, 1 is Etebari, 2 is All. In
        // this row 713662 + 1103796 = 1817458.
        QCOMPARE(simCountText(bank, east, whole, 0), QStringLiteral("713662"));
        QCOMPARE(simCountText(bank, east, whole, 1), QStringLiteral("1103796"));
        QCOMPARE(simCountText(bank, east, whole, 2), QStringLiteral("1817458"));
        QCOMPARE(simCountText(bank, east, QStringLiteral("اذر شهر"), 2), QStringLiteral("15750"));
        // A known count of zero is shown as "0", distinct from the dashes used for an unknown one.
        QCOMPARE(simCountText(bank, east, QStringLiteral("اذرشهر.ممقان.گوگان"), 1), QStringLiteral("0"));
        // Unknown counts and unknown rows show the dashes.
        QCOMPARE(simCountText(bank, Qom, whole, 0), QStringLiteral("-------------"));
        QCOMPARE(simCountText(bank, Qom, QStringLiteral("هیچ"), 0), QStringLiteral("-------------"));
    }

    // Every province offers its cities: those of the registration window's city table (Fars is
    // "شيراز" there, Alborz takes Karaj, Savojbolagh and Nazarabad from Tehran), counts unknown.
    void bundledCitiesFromRegistration()
    {
        const SMSBank bank = SMSBank::bundled();
        const QStringList regional = regionalProvinces();
        const QStringList alborz{QStringLiteral("کرج"), QStringLiteral("ساوجبلاغ"), QStringLiteral("نظرآباد")};
        auto spelled = [](QString s) {
            return s.replace(QStringLiteral("آ"), QStringLiteral("ا")).remove(u' ').remove(u'.');
        };
        for (int k = 0; k < registerProvinces().size(); ++k) {
            const QString province = regional.at(k < 4 ? k : k + 1);
            const QStringList cities = bank.citiesOf(province);
            QCOMPARE(cities.value(0), whole);
            QStringList expected;
            for (const QString& c : citiesOfProvince(k))
                if (!(province == QStringLiteral("تهران") && alborz.contains(c.trimmed()))
                    && !expected.contains(c.trimmed()))
                    expected << c.trimmed();
            for (const QString& c : expected) {
                const bool listed = std::any_of(cities.begin(), cities.end(),
                                                [&](const QString& x) { return spelled(x) == spelled(c); });
                QVERIFY2(listed, qPrintable(province + QStringLiteral(": ") + c));
            }
            QCOMPARE(cities.size(), province == regional.first() ? expected.size() + 2 : expected.size() + 1);
        }
        QCOMPARE(bank.citiesOf(QStringLiteral("البرز")), QStringList({whole}) + alborz);
        QCOMPARE(bank.citiesOf(QStringLiteral("فارس")).size(), citiesOfProvince(15).size() + 1);
        // Counts stay unknown but for the rows quoted exactly.
        int known = 0;
        for (const SMSBankRow& r : bank.rows())
            known += r.Daemi.has_value();
        QCOMPARE(known, 3);
        QCOMPARE(simCountText(bank, Qom, Qom, 2), QStringLiteral("-------------"));
    }

    void overrideFile()
    {
        QFile f(FDir.filePath(SMSBank::overrideFileName()));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(qomTable());
        // Closing flushes the data to disk, so load() sees the complete file.
        f.close();
        const SMSBank bank = SMSBank::load();
        const QStringList cities = bank.citiesOf(Qom);
        // The file replaces the bundled rows and is not merged with them: the bundled city row for
        // this province would make it 12.
        QCOMPARE(cities.size(), 11);
        QCOMPARE(cities.first(), whole);
        QCOMPARE(simCountText(bank, Qom, whole, 2), QStringLiteral("1000"));
        QCOMPARE(simCountText(bank, Qom, QStringLiteral("ناحیه 3"), 2), QStringLiteral("33"));

        // A damaged file falls back to the bundled table and says why.
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Opening for writing alone truncates, so the valid table is gone. One unreadable count is
        // enough to reject the whole file.
        f.write("Ostan\tCity\tDaemi\tEtebari\tAll\nx\ty\tnot-a-number\t1\t2\n");
        f.close();
        QString warning;
        const SMSBank fallback = SMSBank::load(&warning);
        QVERIFY(!warning.isEmpty());
        QCOMPARE(fallback.citiesOf(Qom), QStringList({whole, Qom}));
    }

    void checks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("wanted");
        QTest::addColumn<bool>("byCodePosti");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("ostan");
        QTest::addColumn<QString>("simType");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        const QString count = QStringLiteral("تعداد پیامک های ارسالی از تعداد پیامکهای موجود در منطقه بیشتر است");
        QTest::addRow("empty text") << ""
                                    << "x" << true << ""
                                    << ""
                                    << ""
                                    << ""
                                    << "لطفا متن پیامک خود را وارد نمائید ."
                                    << "SMSText4";
        QTest::addRow("not a number") << "t"
                                      << "12a" << true << ""
                                      << ""
                                      << ""
                                      << ""
                                      << "لطفا تعداد ارسال پیامک را در منطقه مورد نظر ، مشخص کنید ."
                                      << "edtNumOfSMS";
        QTest::addRow("beyond 32 bits") << "t"
                                        << "2147483648" << true << ""
                                        << ""
                                        << ""
                                        << ""
                                        << "لطفا تعداد ارسال پیامک را در منطقه مورد نظر ، مشخص کنید ."
                                        << "edtNumOfSMS";
        QTest::addRow("no postal code") << "t"
                                        << "5" << true << "   "
                                        << ""
                                        << ""
                                        << ""
                                        << "لطفا 5 رقم ابتدایی کد پستی مورد نظر خود را وارد نمائید ."
                                        << "edtCodePosti";
        QTest::addRow("three-character code passes") << "t"
                                                     << "5" << true << "123"
                                                     << ""
                                                     << ""
                                                     << ""
                                                     << ""
                                                     << "";
        QTest::addRow("no province") << "t"
                                     << "5" << false << ""
                                     << " "
                                     << "دائمی"
                                     << "100"
                                     << "لطفا استان مورد نظر را انتخاب کنید"
                                     << "CBOstan";
        QTest::addRow("no SIM kind") << "t"
                                     << "5" << false << ""
                                     << "قم"
                                     << ""
                                     << "100"
                                     << "لطفا نوع سیم کارت را انتخاب کنید"
                                     << "cbSimType";
        QTest::addRow("equal to count") << "t"
                                        << "100" << false << ""
                                        << "قم"
                                        << "همه"
                                        << "100"
                                        << ""
                                        << "";
        QTest::addRow("one more") << "t"
                                  << "101" << false << ""
                                  << "قم"
                                  << "همه"
                                  << "100" << count << "edtNumOfSMS";
        QTest::addRow("unknown count") << "t"
                                       << "1" << false << ""
                                       << "قم"
                                       << "همه"
                                       << "-------------" << count << "edtNumOfSMS";
    }
    void checks()
    {
        QFETCH(QString, text);
        QFETCH(QString, wanted);
        QFETCH(bool, byCodePosti);
        QFETCH(QString, code);
        QFETCH(QString, ostan);
        QFETCH(QString, simType);
        QFETCH(QString, label);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        RegionalForm f;
        f.SMSText = text;
        f.NumOfSMS = wanted;
        f.byCodePosti = byCodePosti;
        f.CodePosti = code;
        f.Ostan = ostan;
        f.SimType = simType;
        f.SimNumLabel = label;
        int n = -1;
        const std::optional<RegionalFailure> failure = checkRegional(f, &n);
        if (message.isEmpty()) {
            QVERIFY(!failure);
            QCOMPARE(n, wanted.toInt());
        } else {
            QVERIFY(failure.has_value());
            QCOMPARE(failure->message, message);
            QCOMPARE(failure->focus, focus);
        }
    }

    void composedTexts()
    {
        QCOMPARE(composeRegionalCity(QString(), QString()), QStringLiteral("استان : ;شهر : "));
        QCOMPARE(composeRegionalCity(Qom, whole), QStringLiteral("استان : قم;شهر : ") + whole);
        // The first argument is the SIM kind and the second the time; no province is involved.
        QCOMPARE(composeRegionalOstan(QStringLiteral("دائمی"), QStringLiteral("فردا ساعت 10")),
                 QStringLiteral("نوع سیم کارت : دائمی;زمان : فردا ساعت 10"));
    }

    // Filing through the operator: the postal-code way carries the empty province texts.
    void fileRequest()
    {
        auto service = GetUtilityServiceSoap(false, Settings().UtilityServiceUrl);
        RegionalForm f;
        f.SMSText = QStringLiteral(" متن  با فاصله ");
        f.NumOfSMS = QStringLiteral("250");
        f.CodePosti = QStringLiteral(" 123 ");
        f.SimType = QStringLiteral("دائمی");
        RegionalFlow flow = submitRegional(*service, QStringLiteral(" regionuser1 "), f);
        QVERIFY(!flow.failure);
        QCOMPARE(flow.outcome.kind, MessageKind::Information);
        const QJsonArray rows = FOp.table(QStringLiteral("regional"));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(sentValue(FOp, QStringLiteral("Username")), QStringLiteral("regionuser1"));
        QCOMPARE(sentValue(FOp, QStringLiteral("SMSCount")), QStringLiteral("250"));
        QCOMPARE(sentValue(FOp, QStringLiteral("SMSText")), QStringLiteral(" متن  با فاصله "));
        QCOMPARE(sentValue(FOp, QStringLiteral("CodePosti")), QStringLiteral(" 123 "));
        QCOMPARE(sentValue(FOp, QStringLiteral("City")), QStringLiteral("استان : ;شهر : "));
        QCOMPARE(sentValue(FOp, QStringLiteral("Ostan")), QStringLiteral("نوع سیم کارت : دائمی;زمان : "));

        FOp.setSwitches({{"force_result", QJsonObject{{"SendSMSCodePosti", "false"}}}});
        flow = submitRegional(*service, QStringLiteral("regionuser1"),
                              cityForm(QStringLiteral("1000"), QStringLiteral("10")));
        QCOMPARE(flow.outcome.kind, MessageKind::Warning);
        QCOMPARE(flow.outcome.text, QStringLiteral("در انجام عملیات خطایی رخ داده است ، لطفا دوباره تلاش کنید ."));

        FOp.reset();
        FOp.setSwitches({{"fault_next", 1}});
        QVERIFY_THROWS_EXCEPTION(ServiceError, submitRegional(*service, QStringLiteral("regionuser1"),
                                                              cityForm(QStringLiteral("1000"), QStringLiteral("10"))));
        // A failed check calls nothing.
        FOp.reset();
        flow = submitRegional(*service, QStringLiteral("regionuser1"),
                              cityForm(QStringLiteral("5"), QStringLiteral("6")));
        QVERIFY(flow.failure.has_value());
        QCOMPARE(FOp.requests().size(), 0);
    }

    void requestsPage()
    {
        // Codes up to 1000 give no address; 1001 is the first that does. The page name is appended
        // directly, so the base has to end with a slash.
        QVERIFY(!regionalRequestsUrl(QStringLiteral("http://s/"), 1000));
        QCOMPARE(*regionalRequestsUrl(QStringLiteral("http://s/"), 1001),
                 QStringLiteral("http://s/ESCtrlCenter.aspx?RCode=1001&RType=Post"));
    }
};

QTEST_GUILESS_MAIN(TestRegional)
#include "tst_regional.moc"
