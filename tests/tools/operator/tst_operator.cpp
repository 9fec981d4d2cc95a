// velmora-operator answers every operation as its callers expect.

#include "services/Service.h"
#include "services/SoapClient.h"
#include "services/UtilityService.h"
#include "tests/common/OperatorProcess.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <algorithm>

namespace {

// A status of 0 means that no HTTP answer came.
struct Page
{
    int status = 0;
    QString body;
};

Page fetch(const QString& url)
{
    QNetworkAccessManager nam;
    // Braces are needed: with parentheses this line would declare a function.
    QNetworkRequest request{QUrl(url)};
    request.setTransferTimeout(10000);
    QNetworkReply* reply = nam.get(request);
    // The reply finishes through the event loop, which wait() runs, so the signal cannot slip by
    // before the spy is in place. A stalled transfer is aborted by the time-out above.
    QSignalSpy done(reply, &QNetworkReply::finished);
    done.wait(10000);
    // Status and body are copied out before the reply is deleted. A missing status attribute turns
    // into 0.
    Page p{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), QString::fromUtf8(reply->readAll())};
    delete reply;
    return p;
}

// One raw HTTP exchange on a fresh connection: what came back before the server closed it or
// `waitMs` passed.
QByteArray rawExchange(int port, const QByteArray& request, int waitMs = 5000)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    if (!socket.waitForConnected(5000))
        return {};
    socket.write(request);
    QByteArray answer;
    QElapsedTimer clock;
    clock.start();
    // Polls in steps of 100 ms. After a quiet step it stops early if the headers are complete and
    // announce a close; an answer without that header is waited on until the peer closes or the
    // time is up.
    while (clock.elapsed() < waitMs && socket.state() == QAbstractSocket::ConnectedState) {
        if (socket.waitForReadyRead(100))
            answer += socket.readAll();
        else if (answer.contains("\r\n\r\n") && answer.contains("Connection: close"))
            break;
    }
    // Bytes can arrive together with the close, which ends the loop with data still unread.
    answer += socket.readAll();
    return answer;
}

// A negative declaredLength sends the true size. A test can pass a larger one to announce a body
// that it does not send.
QByteArray soapPost(const QByteArray& body, qint64 declaredLength = -1)
{
    return "POST /Service.asmx HTTP/1.1\r\nHost: 127.0.0.1\r\n"
           "Content-Type: application/soap+xml; charset=utf-8\r\nContent-Length: "
           + QByteArray::number(declaredLength < 0 ? body.size() : declaredLength) + "\r\n\r\n" + body;
}

// The operation goes in as raw XML, so the caller must escape its values and declare its
// namespace.
QByteArray soapEnvelope(const QByteArray& operation)
{
    return "<?xml version=\"1.0\"?><soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
           + operation + "</soap:Body></soap:Envelope>";
}

// A national code whose check digit is right.
QString codeMelli(const QString& nine)
{
    // The nine digits are weighted 10 down to 2. For "001234567" the sum is 8+14+18+20+20+18+14 =
    // 112, the remainder by 11 is 2, and the check digit is 11 - 2 = 9. A remainder of 0 or 1 is
    // itself the check digit. The input must hold at least nine digits.
    int sum = 0;
    for (int i = 0; i < 9; ++i)
        sum += nine.at(i).digitValue() * (10 - i);
    const int r = sum % 11;
    return nine + QString::number(r < 2 ? r : 11 - r);
}

}   // namespace

class TestOperator : public QObject
{
    Q_OBJECT

private:
    // One operator process serves all the tests, apart from the connection test, which starts its
    // own.
    OperatorProcess FOp;
    std::unique_ptr<ServiceSoap> FMain;
    std::unique_ptr<UtilityServiceSoap> FUtil;

    int registerHagigi(const QString& user, const QString& mobile, const QString& email, const QString& code)
    {
        return FMain->HagigiRegisterNewUser("علی", "رضایی", "1981/3/21", code, email, mobile, "021", "88888888", "", 1,
                                            "تهران", "تهران", "خیابان", "1234567890", "مهندس", "شرکت", user,
                                            "password-123");
    }

private slots:
    void initTestCase()
    {
        // The process must be up before the clients are made and used. The demo option supplies
        // the "demo" account that many tests sign in with.
        QVERIFY2(FOp.start({"--demo"}), qPrintable(FOp.lastError()));
        FMain = GetServiceSoap();
        FUtil = GetUtilityServiceSoap();
    }

    // Runs before each test and each data row. Messages sent earlier can still be in the
    // operator's list, so tests that read the list take a starting id or count first.
    void init() { QVERIFY(FOp.reset()); }

    void signIn_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("description");
        QTest::addRow("demo") << "demo"
                              << "demo1234" << 1 << false;
        QTest::addRow("inactive") << "sleeper"
                                  << "sleeper-pass" << 0 << true;
        QTest::addRow("wrong-password") << "demo"
                                        << "demo12345" << -4000 << false;
        QTest::addRow("unknown-user") << "nobody"
                                      << "demo1234" << -4000 << false;
        QTest::addRow("user-name-case") << "DEMO"
                                        << "demo1234" << -4000 << false;
    }

    void signIn()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(int, result);
        QFETCH(bool, description);
        // The last argument makes the account inactive.
        QVERIFY(FOp.setAccount("sleeper", "sleeper-pass", 5000, false));
        QString d;
        QCOMPARE(FMain->UserLogIn(user, password, d), result);
        // The description is trimmed first, so one of blanks alone counts as none.
        QCOMPARE(!d.trimmed().isEmpty(), description);
    }

    void creditAndInfo()
    {
        QVERIFY(FOp.setAccount("info.user", "info-pass-1", 777));
        QCOMPARE(FMain->GetRemainingCredit("info.user", "info-pass-1"), 777);
        QCOMPARE(FMain->GetRemainingCredit("info.user", "wrong"), -4000);
        QString v[9];
        QCOMPARE(FMain->GetUserInfo("info.user", "info-pass-1", v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]),
                 1);
        QCOMPARE(v[5], QStringLiteral("120"));
        QCOMPARE(v[6], QStringLiteral("100"));
        QCOMPARE(v[7], QStringLiteral("0"));
        QVERIFY(QRegularExpression("^14\\d\\d/\\d\\d/\\d\\d$").match(v[2]).hasMatch());
        QCOMPARE(FMain->GetUserInfo("info.user", "x", v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]), 0);
    }

    // Each number is charged by the parts of the text at the Persian or English price.
    void sendCharges_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("parts");
        QTest::addColumn<int>("price");
        QTest::addRow("latin-160") << QString(160, 'a') << 1 << 100;
        QTest::addRow("latin-161") << QString(161, 'a') << 2 << 100;
        QTest::addRow("persian-70") << QString(70, QChar(0x0633)) << 1 << 120;
        QTest::addRow("persian-71") << QString(71, QChar(0x0633)) << 2 << 120;
        QTest::addRow("one-persian-letter") << QString(100, 'a') + QChar(0x06CC) << 2 << 120;
    }

    void sendCharges()
    {
        QFETCH(QString, text);
        QFETCH(int, parts);
        QFETCH(int, price);
        QVERIFY(FOp.setAccount("sender", "sender-pass", 10000));
        const qint64 lastId = FOp.sent().isEmpty() ? 0 : FOp.sent().last().toObject().value("id").toInteger();
        QString err = QStringLiteral("from the previous call");
        const ArrayOfString ids = FMain->SendBulkSMS("sender", "sender-pass", {"09121000001", "09121000002", "bad"},
                                                     text, err);
        QCOMPARE(err, QString());
        QCOMPARE(ids.size(), 3);
        QVERIFY(ids.at(0).toLongLong() > 0);
        QVERIFY(ids.at(1).toLongLong() > ids.at(0).toLongLong());
        QCOMPARE(ids.at(2), QStringLiteral("0"));
        QCOMPARE(FMain->GetRemainingCredit("sender", "sender-pass"), 10000 - 2 * parts * price);
        const QJsonArray sent = FOp.sent("sender", lastId);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(0).toObject().value("mobile").toString(), QStringLiteral("09121000001"));
        QCOMPARE(sent.at(1).toObject().value("text").toString(), text);
        QCOMPARE(sent.at(1).toObject().value("parts").toInt(), parts);
    }

    void sendRefusals()
    {
        const QStringList batch = {"09122000001", "09122000002"};
        // 2 numbers x 100 = 200 needed.
        QVERIFY(FOp.setAccount("poor", "poor-pass-1", 199));
        const qsizetype before = FOp.sent().size();
        QString err;
        QVERIFY(FMain->SendBulkSMS("poor", "poor-pass-1", batch, "hello", err).isEmpty());
        QCOMPARE(err, QStringLiteral("No credit"));
        // A refusal is all or nothing: one credit short, neither number is sent and nothing is
        // deducted.
        QCOMPARE(FMain->GetRemainingCredit("poor", "poor-pass-1"), 199);
        QCOMPARE(FOp.sent().size(), before);

        // Setting the same account again replaces its credit. Exactly 200 is enough and leaves 0.
        QVERIFY(FOp.setAccount("poor", "poor-pass-1", 200));
        QCOMPARE(FMain->SendBulkSMS("poor", "poor-pass-1", batch, "hello", err).size(), 2);
        QCOMPARE(err, QString());
        QCOMPARE(FMain->GetRemainingCredit("poor", "poor-pass-1"), 0);

        QVERIFY(FOp.setAccount("off", "off-pass-12", 5000, false));
        QVERIFY(FMain->SendBulkSMS("off", "off-pass-12", batch, "hello", err).isEmpty());
        QCOMPARE(err, QStringLiteral("User account is disabled"));
        // A disabled account keeps its credit, and its error text differs from that of a lack of
        // credit.
        QCOMPARE(FMain->GetRemainingCredit("off", "off-pass-12"), 5000);

        // Wrong credentials never count as sent: the call fails.
        QVERIFY_THROWS_EXCEPTION(ServiceError, FMain->SendBulkSMS("off", "wrong", batch, "hello", err));
    }

    void forcedErrorText()
    {
        // The switch overwrites the Error output of this one operation, so a client can be shown a
        // refusal without an account being emptied.
        FOp.setSwitches({{"force_inout", QJsonObject{{"SendBulkSMS", QJsonObject{{"Error", "No credit"}}}}}});
        QString err;
        FMain->SendBulkSMS("demo", "demo1234", {"09123000001"}, "x", err);
        QCOMPARE(err, QStringLiteral("No credit"));
    }

    void messageStatus()
    {
        QString err;
        const ArrayOfString ids = FMain->SendBulkSMS("demo", "demo1234", {"09124000001"}, "status", err);
        // A fresh message waits in the operator's queue; an id that is not the user's is unknown.
        QCOMPARE(FMain->GetOneSMSStatus("demo", "demo1234", ids.first()), QStringLiteral("Queued"));
        // One status comes back for each id, in the order asked. An id that is not a number is
        // reported as NotFound and does not fail the call.
        const ArrayOfString statuses = FMain->GetSMSStatus("demo", "demo1234", {ids.first(), "999999999", "x"}, err);
        QCOMPARE(statuses, QStringList({"Queued", "NotFound", "NotFound"}));
        QCOMPARE(err, QString());
        // An admin's status stays whatever the time.
        const QJsonObject set{{"ids", QJsonArray{ids.first().toLongLong()}}, {"status", "Rejected"}};
        FOp.admin("admin/status", &set);
        QCOMPARE(FMain->GetOneSMSStatus("demo", "demo1234", ids.first()), QStringLiteral("Rejected"));
    }

    // Statuses move with time, the same way for the same ids and seed; forced numbers and shares.
    void deliveryStatuses()
    {
        QStringList numbers;
        for (int i = 0; i < 200; ++i)
            numbers << QStringLiteral("0912600%1").arg(i, 4, 10, QLatin1Char('0'));
        FOp.setSwitches({{"status_force", QJsonObject{{"09126000007", "Failed"}, {"09126000008", "Expired"}}},
                         {"status_fail_share", 0.25},
                         {"status_expire_share", 0.0}});
        QString err;
        const ArrayOfString ids = FMain->SendBulkSMS("demo", "demo1234", numbers, "delivery", err);
        QCOMPARE(ids.size(), 200);
        auto ask = [&] {
            QString e;
            const ArrayOfString s = FMain->GetSMSStatus("demo", "demo1234", ids, e);
            return s;
        };
        const ArrayOfString fresh = ask();
        QCOMPARE(fresh.count(QStringLiteral("Queued")), 198);
        QCOMPARE(fresh.at(7), QStringLiteral("Failed"));
        QCOMPARE(fresh.at(8), QStringLiteral("Expired"));

        FOp.setSwitches({{"status_advance_ms", 2500}});
        const ArrayOfString middle = ask();
        QVERIFY(middle.contains(QStringLiteral("Sent")));

        FOp.setSwitches({{"status_advance_ms", 60000}});
        const ArrayOfString later = ask();
        QCOMPARE(later.count(QStringLiteral("Queued")) + later.count(QStringLiteral("Sent")), 0);
        const qsizetype failed = later.count(QStringLiteral("Failed"));
        QVERIFY2(failed > 30 && failed < 75, qPrintable(QString::number(failed)));   // about a quarter
        QCOMPARE(later.count(QStringLiteral("Delivered")) + failed + 1, 200);
        // The admin listing shows the same statuses.
        const QJsonArray sent = FOp.sent("demo", ids.first().toLongLong() - 1);
        QCOMPARE(sent.size(), 200);
        for (int i = 0; i < 200; ++i)
            QCOMPARE(sent.at(i).toObject().value("status").toString(), later.at(i));

        // Settled at once, and a new seed deals other fates.
        FOp.reset();
        FOp.setSwitches({{"status_force", QJsonObject{{"09126000007", "Failed"}, {"09126000008", "Expired"}}},
                         {"status_fail_share", 0.25},
                         {"status_expire_share", 0.0},
                         {"status_settle", true}});
        QCOMPARE(ask(), later);
        FOp.setSwitches({{"status_seed", 2}});
        QVERIFY(ask() != later);
    }

    // Answers of GetSMSStatus that do not fit what was asked, for the client's checks.
    void badStatusAnswers_data()
    {
        // Three ids are asked for, so 2, 4 and 0 answers are each a mismatch.
        QTest::addColumn<QString>("switchName");
        QTest::addColumn<int>("expected");
        QTest::addRow("short") << "status_short_next" << 2;
        QTest::addRow("long") << "status_long_next" << 4;
        QTest::addRow("empty") << "status_empty_next" << 0;
    }
    void badStatusAnswers()
    {
        QFETCH(QString, switchName);
        QFETCH(int, expected);
        QString err;
        const ArrayOfString ids = FMain->SendBulkSMS("demo", "demo1234", {"09127000001", "09127000002", "09127000003"},
                                                     "bad", err);
        // The value 1 spoils one answer; the second call must be right again with 3.
        FOp.setSwitches({{switchName, 1}});
        QCOMPARE(FMain->GetSMSStatus("demo", "demo1234", ids, err).size(), expected);
        QCOMPARE(FMain->GetSMSStatus("demo", "demo1234", ids, err).size(), 3);
    }

    void registration()
    {
        const QString code1 = codeMelli("001234567");
        const int r = registerHagigi("new.user.one", "09125000001", "one@example.com", code1);
        // The result is the activation code itself, which the account record also holds.
        QVERIFY(r >= 10000);
        QString d;
        // A new account is inactive, so sign-in gives 0 until the mobile and code are confirmed,
        // then 1.
        QCOMPARE(FMain->UserLogIn("new.user.one", "password-123", d), 0);
        QCOMPARE(FOp.account("new.user.one").value("activation_code").toInt(), r);
        int status = 0;
        const QJsonObject activation{{"mobile", "09125000001"}, {"code", r}};
        FOp.admin("admin/activate", &activation, &status);
        QCOMPARE(status, 200);
        QCOMPARE(FMain->UserLogIn("new.user.one", "password-123", d), 1);

        const QString code2 = codeMelli("001234568");
        // Each attempt repeats one value of the first account and keeps the others new, so the
        // result names the clash: 2 mobile, 3 e-mail, 4 national code, 5 user name. E-mail is
        // compared without regard to case.
        QCOMPARE(registerHagigi("other", "09125000001", "two@example.com", code2), 2);
        QCOMPARE(registerHagigi("other", "09125000002", "ONE@example.com", code2), 3);
        QCOMPARE(registerHagigi("other", "09125000002", "two@example.com", code1), 4);
        QCOMPARE(registerHagigi("new.user.one", "09125000002", "two@example.com", code2), 5);
        // 10 is the answer to a malformed value, here an e-mail without its @ sign.
        QCOMPARE(registerHagigi("other", "09125000002", "two-example.com", code2), 10);
        QString bad = code2;
        // Moves the check digit on by one, with 9 wrapping to 0, so the code keeps its length but
        // fails the check.
        bad[9] = QChar('0' + (bad.at(9).digitValue() + 1) % 10);
        QCOMPARE(registerHagigi("other", "09125000002", "two@example.com", bad), 10);
        // Its check digit is right: the sum is 54, the remainder 10, and 11 - 10 = 1. It is
        // refused all the same because its digits are all equal.
        QCOMPARE(registerHagigi("other", "09125000002", "two@example.com", "1111111111"), 10);
        // The same values pass with a good code, so the refused attempts reserved nothing.
        QVERIFY(registerHagigi("other", "09125000002", "two@example.com", code2) >= 10000);

        // The e-mail is built from the user name, so two companies differ in all checked values
        // but the registration number, and 4 can be put down to that.
        auto legal = [&](const QString& user, const QString& mobile, const QString& reg) {
            return FMain->HogogiRegisterNewUser("مریم", "کریمی", "1975/1/2", user + "@example.com", mobile, 0, "شرکت",
                                                "بازرگانی", reg, "", "021", "1", "2", "تهران", "تهران", "آدرس",
                                                "1234567890", user, "password-123");
        };
        QVERIFY(legal("company.one", "09125000003", "REG-1") >= 10000);
        QCOMPARE(legal("company.two", "09125000004", "REG-1"), 4);
    }

    void recoveryAndPassword()
    {
        const QString code = codeMelli("009876543");
        QVERIFY(registerHagigi("forgetful", "09126000001", "f@example.com", code) >= 10000);
        // The e-mail may differ in case, but the mobile must match. The same person asked for
        // through the company call is not found.
        QCOMPARE(FUtil->GetUserNamePasswordHagigi("09126000001", code, "F@example.com"), true);
        QCOMPARE(FUtil->GetUserNamePasswordHagigi("09126000009", code, "f@example.com"), false);
        QCOMPARE(FUtil->GetUserNamePasswordHogogi("09126000001", code, "f@example.com"), false);
        // Just the one successful request is recorded.
        QCOMPARE(FOp.table("recoveries").size(), 1);

        QVERIFY(FOp.setAccount("changer", "old-pass-123", 0));
        // The old password must be right before a new one is taken. After the change the old one
        // is refused like any wrong password.
        QCOMPARE(FUtil->ChangePassword("changer", "wrong", "new-pass-123"), false);
        QCOMPARE(FUtil->ChangePassword("changer", "old-pass-123", "new-pass-123"), true);
        QString d;
        QCOMPARE(FMain->UserLogIn("changer", "new-pass-123", d), 1);
        QCOMPARE(FMain->UserLogIn("changer", "old-pass-123", d), -4000);
    }

    void opinionsAndRegional()
    {
        QCOMPARE(FUtil->SaveUsersOpinions("demo", QString()), true);
        QCOMPARE(FUtil->SaveUsersOpinions("nobody-here", "x"), false);
        QCOMPARE(FUtil->SendSMSCodePosti("demo", 500, "متن", "12345", "استان : تهران;شهر : تهران",
                                         "نوع سیم کارت : دائمی;زمان : "),
                 true);
        QCOMPARE(FUtil->SendSMSCodePosti("demo", 0, "متن", "12345", "c", "o"), false);
        const QJsonArray regional = FOp.table("regional");
        QCOMPARE(regional.size(), 1);
        QCOMPARE(regional.first().toObject().value("sms_count").toInt(), 500);
    }

    void controlCentre()
    {
        const AppSettings s = FOp.settings();
        QCOMPARE(FUtil->ConnectToWebsite("demo", "demo1234", "wrong-pass"), 0);
        QVERIFY(FUtil->ConnectToWebsite("demo", "wrong", s.ClientPassPhrase) <= 1000);
        FUtil->SendSMSCodePosti("demo", 42, "درخواست منطقه ای", "54321", "c", "o");
        const int code = FUtil->ConnectToWebsite("demo", "demo1234", s.ClientPassPhrase);
        QVERIFY(code > 1000);
        const Page post = fetch(s.OperatorSiteUrl + QStringLiteral("ESCtrlCenter.aspx?RCode=%1&RType=Post").arg(code));
        QCOMPARE(post.status, 200);
        QVERIFY(post.body.contains(QStringLiteral("درخواست منطقه ای")));
        QString err;
        FMain->SendBulkSMS("demo", "demo1234", {"09127000001"}, "<b>list me</b>", err);
        const Page list = fetch(s.OperatorSiteUrl
                                + QStringLiteral("ESCtrlCenter.aspx?RCode=%1&RType=SMSList").arg(code));
        QCOMPARE(list.status, 200);
        QVERIFY(list.body.contains(QStringLiteral("&lt;b&gt;list me&lt;/b&gt;")));
        QCOMPARE(fetch(s.OperatorSiteUrl + QStringLiteral("ESCtrlCenter.aspx?RCode=1001&RType=Post")).status, 403);
    }

    void pages_data()
    {
        QTest::addColumn<QString>("page");
        // The empty name asks for the site's root page.
        QTest::addRow("home") << "";
        QTest::addRow("download") << "Download.aspx";
        QTest::addRow("charge") << "echarge.aspx";
    }

    void pages()
    {
        QFETCH(QString, page);
        const Page p = fetch(FOp.settings().OperatorSiteUrl + page);
        QCOMPARE(p.status, 200);
        QVERIFY(p.body.contains(QStringLiteral("dir=\"rtl\"")));
    }

    void versionAndNews()
    {
        QCOMPARE(FUtil->GetActiveProgrammVersion(), 20111016);
        // The switch replaces the version reported to clients without a restart.
        FOp.setSwitches({{"version", 20120101}});
        QCOMPARE(FUtil->GetActiveProgrammVersion(), 20120101);
        QVERIFY(FOp.addNews("تازه", "متن اول;ادامه"));
        const ArrayOfString news = FUtil->GetLastNews(20);
        // The added item comes on top of at least five already there.
        QVERIFY(news.size() >= 6);
        // The newest item comes first, as title and text joined by a semicolon. The text may hold
        // semicolons of its own, so a reader must split at the first one.
        QCOMPARE(news.first(), QStringLiteral("تازه;متن اول;ادامه"));
        QCOMPARE(FUtil->GetLastNews(2).size(), 2);
    }

    void serviceDescriptions()
    {
        const AppSettings s = FOp.settings();
        SoapTransport t;
        // The address and namespace found in the service description must equal those in the
        // settings, or a client that binds through it would call another place than one using the
        // settings directly.
        const WsdlBinding main = bindThroughWsdl(t, s.MainServiceWsdl, "Service", "ServiceSoap12");
        QCOMPARE(main.endpoint, s.MainServiceUrl);
        QCOMPARE(main.targetNamespace, s.MainServiceNamespace);
        const WsdlBinding util = bindThroughWsdl(t, s.UtilityServiceWsdl, "UtilityService", "UtilityServiceSoap12");
        QCOMPARE(util.endpoint, s.UtilityServiceUrl);
        QCOMPARE(util.targetNamespace, s.UtilityServiceNamespace);
        const QString wsdl = QString::fromUtf8(t.get(s.MainServiceWsdl));
        // The action is the namespace directly followed by the operation name, with no separator
        // added in between.
        for (const char* op : {"HagigiRegisterNewUser", "HogogiRegisterNewUser", "UserLogIn", "GetRemainingCredit",
                               "GetUserInfo", "SendBulkSMS", "GetSMSStatus", "GetOneSMSStatus"})
            QVERIFY2(wsdl.contains(QStringLiteral("soapAction=\"%1%2\"").arg(s.MainServiceNamespace, op)), op);
    }

    // A hostile peer: a body far larger than any request (answered 413 before it is taken in),
    // a request nested 70,000 deep, all before any sign-in; the operator answers on.
    void hostileRequests()
    {
        QByteArray reply = rawExchange(FOp.port(), soapPost("<x/>", 300ll * 1024 * 1024));
        QVERIFY2(reply.startsWith("HTTP/1.1 413"), reply.constData());
        const QByteArray deep = soapEnvelope("<SendBulkSMS xmlns=\"http://tempuri.org/\"><MobNum><string>"
                                             + QByteArray("<a>").repeated(70000) + QByteArray("</a>").repeated(70000)
                                             + "</string></MobNum></SendBulkSMS>");
        reply = rawExchange(FOp.port(), soapPost(deep));
        QVERIFY2(reply.startsWith("HTTP/1.1 400"), reply.left(200).constData());
        QVERIFY(FMain->GetRemainingCredit("demo", "demo1234") >= 0);
        // What the request log keeps of a large body is cut, with its real size beside it.
        const QByteArray big = soapEnvelope(
            "<GetRemainingCredit xmlns=\"http://tempuri.org/\"><UserName>demo</UserName>"
            "<Password>"
            + QByteArray(2 * 1024 * 1024, 'p') + "</Password></GetRemainingCredit>");
        reply = rawExchange(FOp.port(), soapPost(big));
        QVERIFY2(reply.startsWith("HTTP/1.1 200"), reply.left(200).constData());
        const QJsonObject last = FOp.requests().last().toObject();
        QCOMPARE(last.value("body_size").toInteger(), big.size());
        QVERIFY(last.value("body").toString().size() <= 1024 * 1024);
    }

    // Idle connections are closed after the idle time-out, and at the connection cap the one
    // idle longest makes room: other clients are answered throughout.
    void idleAndTooManyConnections()
    {
        OperatorProcess op;
        QVERIFY2(op.start({"--demo", "--idle-timeout", "500", "--max-connections", "8"}), qPrintable(op.lastError()));
        std::vector<std::unique_ptr<QTcpSocket>> idle;
        for (int i = 0; i < 12; ++i) {
            idle.push_back(std::make_unique<QTcpSocket>());
            idle.back()->connectToHost(QHostAddress::LocalHost, quint16(op.port()));
            QVERIFY(idle.back()->waitForConnected(5000));
        }
        idle.front()->write("POST /Service.asmx HTTP/1.1\r\nContent-Len");   // a request that never ends
        const QByteArray credit = soapEnvelope(
            "<GetRemainingCredit xmlns=\"http://tempuri.org/\"><UserName>demo</UserName>"
            "<Password>demo1234</Password></GetRemainingCredit>");
        const QByteArray reply = rawExchange(op.port(), soapPost(credit));
        QVERIFY2(reply.contains("<GetRemainingCreditResult>600000</GetRemainingCreditResult>"), reply.constData());
        // Four made room at once (the cap), the rest go within the time-out and a sweep.
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(idle.begin(), idle.end(),
                                             [](const auto& s) {
                                                 s->waitForReadyRead(10);
                                                 return s->state() == QAbstractSocket::UnconnectedState;
                                             }),
                                 5000);
    }

    void statePersists()
    {
        QVERIFY(FOp.setAccount("keeper", "keeper-pass", 4321));
        // The account must come back from what the operator stored, as nothing sets it again after
        // the restart.
        QVERIFY(FOp.restart());
        // The client is made anew for the restarted process.
        FMain = GetServiceSoap();
        QCOMPARE(FMain->GetRemainingCredit("keeper", "keeper-pass"), 4321);
    }
};

// Sockets and network requests need an event loop but no windows, so the tests run without a
// display.
QTEST_GUILESS_MAIN(TestOperator)
#include "tst_operator.moc"
