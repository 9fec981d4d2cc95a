#include "account/core/AccountFlows.h"
#include "account/core/Registration.h"
#include "account/core/SignIn.h"
#include "services/Service.h"
#include "services/UtilityService.h"
#include "tests/common/OperatorProcess.h"

#include <QRegularExpression>
#include <QTest>

namespace {

// A national code with a valid check digit, from nine digits.
QString codeMelli(const QString& nine)
{
    // The weights run from 10 for the first digit down to 2 for the ninth. The input needs at
    // least nine characters, as at(i) does no bounds recovery; characters past the ninth would be
    // copied to the result but not weighed.
    int sum = 0;
    for (int i = 0; i < 9; ++i)
        sum += nine.at(i).digitValue() * (10 - i);
    // A remainder of 0 or 1 is the check digit itself, otherwise it is 11 minus the remainder. For
    // 001035081 the sum is 77, the remainder 0 and the code 0010350810; for 001035082 the sum is
    // 79, the remainder 2 and the digit 9.
    const int r = sum % 11;
    return nine + QString::number(r < 2 ? r : 11 - r);
}

// A natural person's form that passes the checks; tests then change single fields. The tag must be
// one digit: it is the ninth digit of the national code and also ends the mobile number and user
// name. Forms with different tags therefore differ in the national code, e-mail, mobile and user
// name, the values the service can report as duplicates.
HagigiForm goodHagigi(const QString& tag = QStringLiteral("1"))
{
    HagigiForm f;
    f.name = QStringLiteral("علی");
    f.LastName = QStringLiteral("رضایی");
    f.Year = QStringLiteral("1360");
    f.Mon = QStringLiteral("01");
    f.Day = QStringLiteral("01");
    f.CodeMelli = codeMelli(QStringLiteral("00103508") + tag);
    f.EMail = QStringLiteral("ali%1@example.com").arg(tag);
    f.Mob = QStringLiteral("0912000000") + tag;
    f.CityCode = QStringLiteral("021");
    f.Tel = QStringLiteral("88000000");
    f.Ostan = QStringLiteral("تهران");
    f.City = QStringLiteral("تهران");
    f.Address = QStringLiteral("خیابان آزادی");
    f.Codeposti = QStringLiteral("1234567890");
    f.Job = QStringLiteral("فروشنده");
    f.JobName = QStringLiteral("فروشگاه");
    // With a one-digit tag this is eleven characters, as is the password, so both clear the
    // minimum of ten.
    f.UserName = QStringLiteral("aliuser000") + tag;
    f.Password = QStringLiteral("secret12345");
    return f;
}

// The legal person's counterpart of goodHagigi(). It has no national code; the company's
// registration number varies with the tag instead, and the fax is filled in because this kind of
// form requires it.
HogogiForm goodHogogi(const QString& tag = QStringLiteral("1"))
{
    HogogiForm f;
    f.name = QStringLiteral("مریم");
    f.LastName = QStringLiteral("احمدی");
    f.Year = QStringLiteral("1350");
    f.Mon = QStringLiteral("06");
    // The 31st is valid here because the first six months of this calendar have 31 days; in month
    // 07 the same day would be refused.
    f.Day = QStringLiteral("31");
    f.EMail = QStringLiteral("co%1@example.com").arg(tag);
    f.Mob = QStringLiteral("0935000000") + tag;
    f.CompanyName = QStringLiteral("شرکت نمونه");
    f.CompanyWork = QStringLiteral("بازرگانی");
    f.CompanyCode = QStringLiteral("5555") + tag;
    f.Ostan = QStringLiteral("اصفهان");
    f.City = QStringLiteral("کاشان");
    f.Address = QStringLiteral("میدان امام");
    f.Codeposti = QStringLiteral("8765432109");
    f.CityCode = QStringLiteral("031");
    f.Tel = QStringLiteral("32000000");
    f.Fax = QStringLiteral("32000001");
    f.Username = QStringLiteral("company000") + tag;
    f.Password = QStringLiteral("secret12345");
    return f;
}

// The value of one element of the last recorded request's body.
QString sentValue(OperatorProcess& op, const QString& element)
{
    // Only the newest request is looked at, so call this right after the submission under test.
    // With nothing recorded it returns a marker text instead of failing, and the caller's
    // comparison then shows the reason.
    const QJsonArray reqs = op.requests();
    if (reqs.isEmpty())
        return QStringLiteral("<no request>");
    const QString body = reqs.last().toObject().value(QStringLiteral("body")).toString();
    // The namespace prefix is optional, and an element that is present but empty gives an empty
    // string. An element that is absent, or whose opening tag carries attributes, gives the
    // missing marker. That marker cannot be mistaken for a sent value, since a captured value
    // never contains an opening angle bracket.
    const QRegularExpression re(QStringLiteral("<(?:\\w+:)?%1>([^<]*)</").arg(element));
    const auto m = re.match(body);
    return m.hasMatch() ? m.captured(1) : QStringLiteral("<missing %1>").arg(element);
}

}   // namespace

class TestAccountCore final : public QObject
{
    Q_OBJECT

    OperatorProcess FOp;
    // Builds a new service object on each call and hands its ownership to the test. The address is
    // read from Settings at that moment, so it is called inside the tests, after initTestCase()
    // has started the operator.
    std::unique_ptr<ServiceSoap> main() { return GetServiceSoap(false, Settings().MainServiceUrl); }
    std::unique_ptr<UtilityServiceSoap> utility() { return GetUtilityServiceSoap(false, Settings().UtilityServiceUrl); }

private slots:
    // The sign-in's input checks, window and command line alike: the user name first, blanks
    // count as nothing.
    void signInChecks_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("focus");
        QTest::addRow("both missing") << ""
                                      << ""
                                      << "edtUserName";
        QTest::addRow("blank user") << " \t "
                                    << "demo1234"
                                    << "edtUserName";
        QTest::addRow("blank password") << "demo"
                                        << "   "
                                        << "edtPassword";
        QTest::addRow("filled") << " demo "
                                << " demo1234 "
                                << "";
    }
    void signInChecks()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, focus);
        const std::optional<SignInCheckFailure> failure = checkSignIn(user, password);
        QCOMPARE(failure ? failure->focus : QString(), focus);
        if (!failure)
            return;
        QCOMPARE(failure->message.kind, MessageKind::Warning);
        QCOMPARE(failure->message.text, focus == "edtUserName" ? QStringLiteral("لطفا نام کاربری خود را وارد نمائید .")
                                                               : QStringLiteral("لطفا رمز عبور خود را وارد نمائید ."));
    }

    // If the operator does not start, this check fails and Qt Test runs none of the test
    // functions.
    void initTestCase()
    {
        QVERIFY2(FOp.start(), qPrintable(FOp.lastError()));
        // Set once for the whole run, yet reportFigures(), controlCentre() and feedback() use this
        // account after init() has called reset(), so the account has to outlive a reset.
        FOp.setAccount(QStringLiteral("reportuser1"), QStringLiteral("pass123456"), 5000);
    }
    // The tests that expect zero recorded requests count on this to empty the log left by the test
    // or data row before them.
    void init() { QVERIFY(FOp.reset()); }

    void cityTable()
    {
        QCOMPARE(registerProvinces().size(), 30);
        QCOMPARE(shahrTable().size(), 340);
        QCOMPARE(shahrTable().last().ID, 340);
        QCOMPARE(citiesOfProvince(17).size(), 1);   // قم
        QCOMPARE(citiesOfProvince(17).first(), QStringLiteral("قم"));
        const QStringList golestan = citiesOfProvince(22);
        QCOMPARE(golestan.count(QStringLiteral("آزادشهر")), 2);
        QVERIFY(citiesOfProvince(-1).isEmpty());
        QCOMPARE(citiesOfProvince(0).first(), QStringLiteral("آذرشهر"));
    }

    // Every check row of the natural-person page, in order; none of them reaches the service.
    void hagigiChecks()
    {
        struct Row
        {
            QString HagigiForm::*field;
            QString value;
            const char* message;
            const char* focus;
        };
        const QString nine = QStringLiteral("   123456789  ");
        const Row rows[] = {
            {&HagigiForm::name, QStringLiteral("  "), "لطفا نام خود را وارد نمائید .", "edtHagigiName"},
            {&HagigiForm::LastName, {}, "لطفا نام خانوادگی خود را وارد نمائید .", "edtHagigiLastName"},
            {nullptr, {}, "لطفا تاریخ تولد خود را وارد نمائید .", "cbHagigiYear"},
            {&HagigiForm::CodeMelli, {}, "لطفا کد ملی خود را وارد نمائید .", "edtHagigiCodeMelli"},
            {&HagigiForm::EMail, {}, "لطفا ایمیل خود را وارد نمائید .", "edtHagigiEMail"},
            {&HagigiForm::Mob, {}, "لطفا شماره همراه خود را وارد نمائید .", "edtHagigiMob"},
            {&HagigiForm::CityCode, {}, "لطفا کد شهر خود را وارد نمائید .", "edtHagigiCityCode"},
            {&HagigiForm::Tel, {}, "لطفا تلفن خود را وارد نمائید .", "edtHagigiTel"},
            {&HagigiForm::Ostan, {}, "لطفا استان خود را وارد نمائید .", "cbHagigiOstan"},
            {&HagigiForm::City, {}, "لطفا شهر خود را وارد نمائید .", "cbHagigiCity"},
            {&HagigiForm::Address, {}, "لطفا آدرس خود را وارد نمائید .", "edtHagigiAddress"},
            {&HagigiForm::Codeposti, {}, "لطفا کد پستی خود را وارد نمائید .", "edtHagigiCodeposti"},
            {&HagigiForm::Job, {}, "لطفا شغل خود را وارد نمائید .", "edtHagigiJob"},
            {&HagigiForm::JobName,
             {},
             "لطفا نام واحد صنفی که در آن مشغول به کار هستید را وارد نمائید .",
             "edtHagigijobName"},
            {&HagigiForm::UserName, {}, "لطفا نام کاربری مورد نظر خود را وارد نمائید .", "edtHagigiUserName"},
            {&HagigiForm::Password, {}, "لطفا رمز عبور مورد نظر خود را وارد نمائید .", "edtHagigiPassword"},
            {&HagigiForm::UserName, nine, "نام کاربری مورد نظر کوتاه میباشد .", "edtHagigiUserName"},
            {&HagigiForm::Password, nine, "رمز عبور مورد نظر کوتاه میباشد .", "edtHagigiPassword"},
        };
        auto service = main();
        int order = 0;
        for (const Row& row : rows) {
            ++order;
            // Blank this field and every later one: the row's check must still come first.
            HagigiForm f = goodHagigi();
            if (row.field)
                f.*(row.field) = row.value;
            else
                f.Year = QStringLiteral("1300"), f.Mon = QStringLiteral("01"), f.Day = QStringLiteral("01");
            f.Fax.clear();
            for (const Row& later : rows)
                if (&later > &row && later.field && later.value.isEmpty() && later.field != row.field)
                    f.*(later.field) = QString();
            const RegisterFlow flow = submitHagigi(*service, f, QStringLiteral("3000"));
            QVERIFY2(flow.failure.has_value(), qPrintable(QString::number(order)));
            QCOMPARE(flow.failure->message, QString::fromUtf8(row.message));
            QCOMPARE(flow.failure->focus, QString::fromLatin1(row.focus));
        }
        QCOMPARE(FOp.requests().size(), 0);
        // Ten characters pass; blanks inside count, around do not.
        HagigiForm f = goodHagigi();
        f.UserName = QStringLiteral("  ab cd efgh  ");
        f.Password = QStringLiteral("1234567 90");
        QVERIFY(!checkHagigi(f));
        f.Fax.clear();   // the fax is optional
        QVERIFY(!checkHagigi(f));
    }

    void hogogiChecks()
    {
        struct Row
        {
            QString HogogiForm::*field;
            QString value;
            const char* message;
            const char* focus;
        };
        const QString nine = QStringLiteral("123456789");
        const Row rows[] = {
            {&HogogiForm::name, {}, "لطفا نام خود را وارد نمائید .", "edtHogogiName"},
            {&HogogiForm::LastName, {}, "لطفا نام خانوادگی خود را وارد نمائید .", "edtHogogiLastName"},
            {nullptr, {}, "لطفا تاریخ تولد خود را وارد نمائید .", "cbHogogiYear"},
            {&HogogiForm::EMail, {}, "لطفا ایمیل خود را وارد نمائید .", "edtHogogiEMail"},
            {&HogogiForm::Mob, {}, "لطفا شماره همراه خود را وارد نمائید .", "edtHogogiMob"},
            {&HogogiForm::CityCode, {}, "لطفا کد شهر خود را وارد نمائید .", "edtHogogiCityCode"},
            {&HogogiForm::Tel, {}, "لطفا شماره تلفن شرکت خود را وارد نمائید .", "edtHogogiTel"},
            {&HogogiForm::Fax, {}, "لطفا شماره فکس شرکت خود را وارد نمائید .", "edtHogogiFax"},
            {&HogogiForm::Ostan, {}, "لطفا استان خود را وارد نمائید .", "cbHogogiOstan"},
            {&HogogiForm::City, {}, "لطفا شهر خود را وارد نمائید .", "cbHogogiCity"},
            {&HogogiForm::Address, {}, "لطفا آدرس خود را وارد نمائید .", "edtHogogiAddress"},
            {&HogogiForm::Codeposti, {}, "لطفا کد پستی خود را وارد نمائید .", "edtHogogiCodeposti"},
            {&HogogiForm::CompanyName, {}, "لطفا نام شرکت خود را وارد نمائید .", "edtHogogiCompanyName"},
            {&HogogiForm::CompanyCode, {}, "لطفا شماره ثبت شرکت خود را وارد نمائید .", "edtHogogiCompanyCode"},
            {&HogogiForm::CompanyWork, {}, "لطفا زمینه فعالیت شرکت خود را وارد نمائید .", "edtHogogiCompanyWork"},
            {&HogogiForm::Username, {}, "لطفا نام کاربری مورد نظر خود را وارد نمائید .", "edtHogogiUsername"},
            {&HogogiForm::Password, {}, "لطفا رمز عبور مورد نظر خود را وارد نمائید .", "edtHogogiPassword"},
            {&HogogiForm::Username, nine, "نام کاربری مورد نظر کوتاه میباشد .", "edtHogogiUsername"},
            {&HogogiForm::Password, nine, "رمز عبور مورد نظر کوتاه میباشد .", "edtHogogiPassword"},
        };
        auto service = main();
        for (const Row& row : rows) {
            HogogiForm f = goodHogogi();
            f.WebSite.clear();   // never tested
            if (row.field)
                f.*(row.field) = row.value;
            else
                f.Year = QStringLiteral("1300"), f.Mon = QStringLiteral("01"), f.Day = QStringLiteral("01");
            for (const Row& later : rows)
                if (&later > &row && later.field && later.value.isEmpty() && later.field != row.field)
                    f.*(later.field) = QString();
            const RegisterFlow flow = submitHogogi(*service, f, QStringLiteral("3000"));
            QVERIFY(flow.failure.has_value());
            QCOMPARE(flow.failure->message, QString::fromUtf8(row.message));
            QCOMPARE(flow.failure->focus, QString::fromLatin1(row.focus));
        }
        QCOMPARE(FOp.requests().size(), 0);
    }

    void birthDate_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("sent");   // empty: the invalid-date message
        QTest::addRow("1370/07/31 month has 30 days") << "1370/07/31"
                                                      << "";
        QTest::addRow("1371/12/30 common year") << "1371/12/30"
                                                << "";
        QTest::addRow("1370/12/30 leap year") << "1370/12/30"
                                              << "1992/3/20";
        QTest::addRow("1360/01/01") << "1360/01/01"
                                    << "1981/3/21";
        QTest::addRow("1390/06/31") << "1390/06/31"
                                    << "2011/9/22";
    }
    void birthDate()
    {
        QFETCH(QString, date);
        QFETCH(QString, sent);
        const QStringList p = date.split(u'/');
        HagigiForm f = goodHagigi();
        f.Year = p[0], f.Mon = p[1], f.Day = p[2];
        FOp.setSwitches({{"force_result", QJsonObject{{"HagigiRegisterNewUser", 1}}}});
        auto service = main();
        const RegisterFlow flow = submitHagigi(*service, f, QStringLiteral("3000"));
        if (sent.isEmpty()) {
            QVERIFY(flow.failure.has_value());
            QCOMPARE(flow.failure->message, QStringLiteral("تاریخ تولد وارد شده صحیح نمیباشد ."));
            QCOMPARE(flow.failure->focus, QStringLiteral("cbHagigiYear"));
            QCOMPARE(FOp.requests().size(), 0);
        } else {
            QVERIFY(!flow.failure);
            QCOMPARE(sentValue(FOp, QStringLiteral("BDate")), sent);
        }
    }

    void birthDateFirstItems()
    {
        // 1300/01/01 is a real date but stands for "not chosen".
        HagigiForm f = goodHagigi();
        f.Year = QStringLiteral("1300"), f.Mon = QStringLiteral("01"), f.Day = QStringLiteral("01");
        QCOMPARE(checkHagigi(f)->message, QStringLiteral("لطفا تاریخ تولد خود را وارد نمائید ."));
        // Only the full combination 1300/01/01 means nothing was chosen. With the day moved to 02,
        // the same year and month are accepted as a birth date.
        f.Day = QStringLiteral("02");
        QVERIFY(!checkHagigi(f));
    }

    void results_data()
    {
        QTest::addColumn<bool>("legal");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("show");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("messageStart");
        QTest::addColumn<bool>("closes");
        const QString dup = QStringLiteral("وارد شده تکراری است");
        QTest::addRow("1 natural") << false << 1 << false << 0 << "" << false;
        QTest::addRow("1 legal")
            << true << 1 << true << 2
            << "ثبت نام با موفقیت انجام شد ، میتوانید با نام کاربری و رمز عبور خود وارد سیستم شوید ." << true;
        QTest::addRow("2") << false << 2 << true << 1 << "شماره موبایل " + dup << false;
        QTest::addRow("3") << true << 3 << true << 1 << "آدرس ایمیل  " + dup << false;
        QTest::addRow("4 natural") << false << 4 << true << 1 << "کد ملی   " + dup << false;
        QTest::addRow("4 legal") << true << 4 << true << 1 << "شماره ثبت شرکت   " + dup << false;
        QTest::addRow("5") << false << 5 << true << 1 << "نام کاربری  " + dup << false;
        QTest::addRow("10") << true << 10 << true << 1 << "اطلاعات به صورت نادرست وارد شده است ." << false;
        QTest::addRow("-1") << false << -1 << true << 1 << "در انجام عملیات خطای رخ داده است ، لطفا دوباره تلاش کنید ."
                            << false;
        QTest::addRow("12345") << false << 12345 << true << 2 << "کاربر گرامی ثبت نام شما انجام شد" << true;
        QTest::addRow("10000") << true << 10000 << true << 2 << "کاربر گرامی ثبت نام شما انجام شد" << true;
        QTest::addRow("9999 other") << false << 9999 << false << 0 << "" << false;
        QTest::addRow("0 other") << true << 0 << false << 0 << "" << false;
    }
    void results()
    {
        QFETCH(bool, legal);
        QFETCH(int, result);
        QFETCH(bool, show);
        QFETCH(int, kind);
        QFETCH(QString, messageStart);
        QFETCH(bool, closes);
        const char* op = legal ? "HogogiRegisterNewUser" : "HagigiRegisterNewUser";
        FOp.setSwitches({{"force_result", QJsonObject{{QLatin1String(op), result}}}});
        auto service = main();
        const RegisterFlow flow = legal ? submitHogogi(*service, goodHogogi(), QStringLiteral("30007227"))
                                        : submitHagigi(*service, goodHagigi(), QStringLiteral("30007227"));
        FOp.setSwitches({{"force_result", QJsonObject{{QLatin1String(op), QJsonValue()}}}});
        QVERIFY(!flow.failure);
        QCOMPARE(flow.result, result);
        QCOMPARE(flow.outcome.show, show);
        QCOMPARE(flow.outcome.closeOk, closes);
        if (show) {
            QCOMPARE(int(flow.outcome.message.kind), kind);
            QVERIFY2(flow.outcome.message.text.startsWith(messageStart), qPrintable(flow.outcome.message.text));
        }
    }

    void activationMessageText()
    {
        // Compares the whole text, where results() looks only at its start. The code stands on a
        // line of its own, and the breaks around it are a line feed followed by a carriage return,
        // in that order.
        QCOMPARE(activationMessage(12345, QStringLiteral("30007227")),
                 QStringLiteral("کاربر گرامی ثبت نام شما انجام شد ، لطفا برای فعال سازی حساب کاربری خود کد \n\r"
                                "12345\n\r را با شماره موبایل وارد شده در بخش قبل ، به شماره 30007227"
                                " ارسال کنید ، با تشکر ."));
    }

    // A real registration: arguments go in order, trimmed, and a duplicate comes back as 2.
    void registerForReal()
    {
        auto service = main();
        HagigiForm f = goodHagigi(QStringLiteral("7"));
        f.City = QStringLiteral(" تهران ");
        f.Male = false;
        const RegisterFlow first = submitHagigi(*service, f, QStringLiteral("3000"));
        QVERIFY(!first.failure);
        // No result is forced here, so a number from 10000 up is the operator's own activation
        // code and means the account was created.
        QVERIFY2(first.result >= 10000, qPrintable(QString::number(first.result)));
        QVERIFY(first.outcome.closeOk);
        QCOMPARE(sentValue(FOp, QStringLiteral("City")), QStringLiteral("تهران"));
        // The flag is sent as a number, and false goes out as 0.
        QCOMPARE(sentValue(FOp, QStringLiteral("Sex")), QStringLiteral("0"));
        QCOMPARE(sentValue(FOp, QStringLiteral("BDate")), QStringLiteral("1981/3/21"));
        // The form is unchanged, so its mobile, e-mail, national code and user name are all taken
        // now. The answer is still 2, the mobile number's code, so that duplicate takes
        // precedence.
        const RegisterFlow again = submitHagigi(*service, f, QStringLiteral("3000"));
        QCOMPARE(again.result, 2);

        // The same tag does not clash with the person registered above, because the legal form
        // builds its mobile, e-mail and user name from other prefixes.
        const RegisterFlow legal = submitHogogi(*service, goodHogogi(QStringLiteral("7")), QStringLiteral("3000"));
        QVERIFY2(legal.result >= 10000, qPrintable(QString::number(legal.result)));
        QCOMPARE(sentValue(FOp, QStringLiteral("BDate")), QStringLiteral("1971/9/22"));
    }

    void recovery()
    {
        auto service = utility();
        // Check order: mobile, e-mail, then the kind's code; no focus.
        RecoveryForm f{true, QStringLiteral("09120000001"), QString(), QStringLiteral("123"), QString()};
        QCOMPARE(checkRecovery(f)->message, QStringLiteral("لطفا اطلاعات را به صورت کامل وارد نمائید ."));
        QVERIFY(checkRecovery(f)->focus.isEmpty());
        f = {false, QStringLiteral("0912"), QStringLiteral("a@b.c"), QStringLiteral("0010350829"), QString()};
        QVERIFY(checkRecovery(f).has_value());   // legal person: the national code does not count
        QCOMPARE(FOp.requests().size(), 0);

        FOp.setAccountFields({{"user", "recoveruser"},
                              {"password", "pass123456"},
                              {"mobile", "09121112233"},
                              {"email", "rec@example.com"},
                              {"code_melli", codeMelli(QStringLiteral("123456789"))}});
        RecoveryForm good{true, QStringLiteral(" 09121112233 "), QStringLiteral("rec@example.com"),
                          codeMelli(QStringLiteral("123456789")), QStringLiteral("ignored")};
        RecoveryFlow flow = submitRecovery(*service, good);
        QVERIFY(!flow.failure);
        QCOMPARE(flow.outcome.message.kind, MessageKind::Information);
        QVERIFY(flow.outcome.done);
        QCOMPARE(flow.outcome.message.text,
                 QStringLiteral("نام کاربری و رمز عبور تا چند لحظه دیگر برای شما ارسال خواهد شد ."));
        QCOMPARE(FOp.table(QStringLiteral("recoveries")).size(), 1);
        good.EMail = QStringLiteral("wrong@example.com");
        flow = submitRecovery(*service, good);
        QCOMPARE(flow.outcome.message.kind, MessageKind::Warning);
        QVERIFY(!flow.outcome.done);
        QCOMPARE(flow.outcome.message.text, QStringLiteral("اطلاعات وارد شده صحیح نمیباشد ."));
    }

    void changePassword()
    {
        ChangePasswordForm f{QStringLiteral(" "), QStringLiteral("x"), QStringLiteral("y")};
        QCOMPARE(checkChangePassword(f)->focus, QStringLiteral("edtUserName"));
        f.UserName = QStringLiteral("changeuser1");
        f.Password.clear();
        QCOMPARE(checkChangePassword(f)->message, QStringLiteral("لطفا رمز عبور خود را وارد نمائید ."));
        f.Password = QStringLiteral("pass123456");
        f.NewPass = QStringLiteral("  ");
        QCOMPARE(checkChangePassword(f)->focus, QStringLiteral("edtNewPass"));
        f.NewPass = QStringLiteral("z");   // one character is sent as it is
        QVERIFY(!checkChangePassword(f));

        QVERIFY(FOp.setAccount(QStringLiteral("changeuser1"), QStringLiteral("pass123456"), 100));
        auto service = utility();
        QVERIFY(sendChangePassword(*service, f));
        QCOMPARE(sentValue(FOp, QStringLiteral("NewPass")), QStringLiteral("z"));
        QVERIFY(!sendChangePassword(*service, f));   // the old password no longer matches
        QCOMPARE(changePasswordOutcome(false).message.kind, MessageKind::Error);
        QVERIFY(changePasswordOutcome(true).done);
    }

    void reportFigures()
    {
        QCOMPARE(creditText(-1000), QStringLiteral("-1,000 تومان"));
        QCOMPARE(creditText(-1001), QStringLiteral("خطا"));
        QCOMPARE(creditText(5000), QStringLiteral("5,000 تومان"));

        auto service = main();
        const QString user = QStringLiteral(" reportuser1 ");
        const QString pass = QStringLiteral("pass123456 ");
        QCOMPARE(loadCreditText(*service, user, pass), QStringLiteral("5,000 تومان"));
        FOp.setSwitches({{"force_result", QJsonObject{{"GetRemainingCredit", -1001}}}});
        QCOMPARE(loadCreditText(*service, user, pass), QStringLiteral("خطا"));
        FOp.setSwitches({{"force_result", QJsonObject{{"GetRemainingCredit", -1000}}}});
        QCOMPARE(loadCreditText(*service, user, pass), QStringLiteral("-1,000 تومان"));

        const UserInfoTexts t = loadUserInfoTexts(*service, user, pass);
        QVERIFY(t.lblSendSMS.endsWith(QStringLiteral(" عدد")));
        QVERIFY(t.lblFarSMS.endsWith(QStringLiteral(" تومان")));
        QVERIFY(!t.lblNum.isEmpty());
        for (int r : {0, 2}) {
            FOp.setSwitches({{"force_result", QJsonObject{{"GetUserInfo", r}}}});
            const QStringList all = loadUserInfoTexts(*service, user, pass).all();
            QCOMPARE(all.size(), 8);
            QCOMPARE(all.count(QStringLiteral("خطا")), 8);
        }
    }

    void controlCentre()
    {
        const QString site = QStringLiteral("http://site/");
        QVERIFY(!controlCentreUrl(site, 1000, QStringLiteral("Post")));
        QCOMPARE(*controlCentreUrl(site, 1001, QStringLiteral("SMSList")),
                 QStringLiteral("http://site/ESCtrlCenter.aspx?RCode=1001&RType=SMSList"));

        auto service = utility();
        const QString pass = Settings().ClientPassPhrase;
        std::optional<QString> url = connectControlCentre(*service, QStringLiteral("reportuser1 "),
                                                          QStringLiteral(" pass123456"), pass, site,
                                                          QStringLiteral("Post"));
        QVERIFY(url.has_value());
        QVERIFY(url->contains(QStringLiteral("&RType=Post")));
        FOp.setSwitches({{"force_result", QJsonObject{{"ConnectToWebsite", 1000}}}});
        QVERIFY(!connectControlCentre(*service, QStringLiteral("reportuser1"), QStringLiteral("pass123456"), pass, site,
                                      QStringLiteral("Post")));
        FOp.setSwitches({{"force_result", QJsonObject{{"ConnectToWebsite", 1001}}}});
        QCOMPARE(*connectControlCentre(*service, QStringLiteral("reportuser1"), QStringLiteral("pass123456"), pass,
                                       site, QStringLiteral("Post")),
                 QStringLiteral("http://site/ESCtrlCenter.aspx?RCode=1001&RType=Post"));
    }

    void newsEntries_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addRow("title and two lines") << "خبر;خط اول;خط دوم"
                                             << "خبر"
                                             << "خط اول;خط دوم";
        QTest::addRow("no semicolon") << "فقط متن"
                                      << ""
                                      << "فقط متن";
        QTest::addRow("leading semicolon") << ";بقیه"
                                           << ""
                                           << "بقیه";
        QTest::addRow("title kept untrimmed") << " عنوان ; متن "
                                              << " عنوان "
                                              << " متن ";
    }
    void newsEntries()
    {
        QFETCH(QString, entry);
        QFETCH(QString, title);
        QFETCH(QString, text);
        const NewsEntry e = parseNewsEntry(entry);
        QCOMPARE(e.title, title);
        QCOMPARE(e.text, text);
    }

    void newsList()
    {
        const QList<NewsItem> items = buildNewsItems(
            {QStringLiteral("a;1"), QStringLiteral("   "), QStringLiteral("b;2"), QString()});
        QCOMPARE(items.size(), 2);
        QCOMPARE(items[1].caption, QStringLiteral("b"));
        QCOMPARE(items[1].entry, 2);

        // Through the service: twenty asked, the newest first as the operator gives them.
        for (int i = 0; i < 22; ++i)
            QVERIFY(FOp.addNews(QStringLiteral("عنوان %1").arg(i), QStringLiteral("متن %1").arg(i)));
        const ArrayOfString news = utility()->GetLastNews(NumberOfNews);
        QCOMPARE(news.size(), 20);
        QCOMPARE(buildNewsItems(news).size(), 20);
    }

    void feedback()
    {
        auto service = utility();
        QVERIFY(sendFeedback(*service, QStringLiteral(" reportuser1 "), QStringLiteral("  نظر من  ")));
        QVERIFY(sendFeedback(*service, QStringLiteral("reportuser1"), QString()));   // empty text is sent
        QVERIFY(!sendFeedback(*service, QStringLiteral("nobody"), QStringLiteral("x")));
        const QJsonArray opinions = FOp.table(QStringLiteral("opinions"));
        QCOMPARE(opinions.size(), 2);
        QCOMPARE(feedbackOutcome(true).message.kind, MessageKind::Information);
        QCOMPARE(feedbackOutcome(false).message.text, QStringLiteral("عملیات با خطا مواجه شد لطفا دوباره تلاش کنید ."));
    }

    void serviceFailurePasses()
    {
        // The next call is dropped by the operator. The error must leave submitHagigi() as an
        // exception and not be turned into a failure or outcome, so callers have to catch it.
        FOp.setSwitches({{"drop_next", 1}});
        auto service = main();
        QVERIFY_THROWS_EXCEPTION(ServiceError, submitHagigi(*service, goodHagigi(), QStringLiteral("3000")));
    }
};

// Runs with a QCoreApplication only, so nothing tested here may create a widget. The moc file has
// to be included below because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestAccountCore)
#include "tst_account_core.moc"
