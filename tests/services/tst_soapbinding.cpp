// The SOAP binding against a real velmora-operator on loopback.

#include "services/Service.h"
#include "services/ServiceFactory.h"
#include "services/UtilityService.h"
#include "tests/common/OperatorProcess.h"

#include <QEventLoop>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QXmlStreamReader>

namespace {

const QString kSoap12 = QStringLiteral("http://www.w3.org/2003/05/soap-envelope");

// One parameter as it appears in the request. A plain value ends up in text; an array's child
// elements fill the three lists in parallel, so index i of each list describes the same child.
struct SentElement
{
    QString name;
    QString ns;
    QString text;
    QStringList itemNames;
    QStringList itemNamespaces;
    QStringList items;
};

// The operation element and its children, as the operator received them.
struct SentRequest
{
    QString envelopeNs;
    QString operation;
    QString operationNs;
    QList<SentElement> params;
    // Keeps the order of the elements, so comparing the result with an expected list checks the
    // parameter order as well as the names.
    QStringList names() const
    {
        QStringList n;
        for (const auto& p : params)
            n << p.name;
        return n;
    }
};

// Reads the body in one forward pass: the root gives the envelope namespace, the first child of
// Body is the operation, and the children of that are the parameters. Nothing is reported on
// malformed XML; the fields stay empty and the caller's comparisons fail.
SentRequest parseSent(const QString& body)
{
    SentRequest r;
    QXmlStreamReader xml(body);
    xml.readNextStartElement();
    r.envelopeNs = xml.namespaceUri().toString();
    // Skips whole elements that precede Body, such as a Header. readNextStartElement returns false
    // at the end of the parent, so the loop also ends when there is no Body.
    while (xml.readNextStartElement() && xml.name() != QLatin1String("Body"))
        xml.skipCurrentElement();
    xml.readNextStartElement();
    r.operation = xml.name().toString();
    r.operationNs = xml.namespaceUri().toString();
    while (xml.readNextStartElement()) {
        SentElement e;
        e.name = xml.name().toString();
        e.ns = xml.namespaceUri().toString();
        // Tokens are read by hand because a parameter may hold text or child elements.
        // readElementText consumes the child's end tag, so the next EndElement seen here belongs
        // to the parameter itself. For <MobNum><string>1</string></MobNum> the list gets "1", then
        // </MobNum> ends the loop.
        while (!xml.atEnd()) {
            const auto t = xml.readNext();
            if (t == QXmlStreamReader::Characters)
                e.text += xml.text();
            else if (t == QXmlStreamReader::StartElement) {
                e.itemNames << xml.name().toString();
                e.itemNamespaces << xml.namespaceUri().toString();
                e.items << xml.readElementText();
            } else if (t == QXmlStreamReader::EndElement)
                break;
        }
        r.params << e;
    }
    return r;
}

}   // namespace

class TestSoapBinding : public QObject
{
    Q_OBJECT

private:
    OperatorProcess FOp;
    const QString FUser = QStringLiteral("binding.user");
    const QString FPass = QStringLiteral("binding-pass-1");

    // Gives the newest request the operator recorded. The empty case is handled apart because
    // last() must not be called on an empty array; the caller then gets an object without keys.
    QJsonObject lastRequest()
    {
        const QJsonArray all = FOp.requests();
        return all.isEmpty() ? QJsonObject() : all.last().toObject();
    }

private slots:
    // One operator process serves the whole class. Starting it is slow compared with a call, so
    // the tests share it and rely on init() to bring it back to a known state.
    void initTestCase()
    {
        QVERIFY2(FOp.start({QStringLiteral("--demo")}), qPrintable(FOp.lastError()));
        QVERIFY(FOp.setAccount(FUser, FPass, 100000));
    }

    // Qt Test runs this before every test function and again before each data row. Switches set by
    // one row therefore do not reach the next, and the account starts with a credit of 100000, the
    // figure the credit tests compare with.
    void init()
    {
        QVERIFY(FOp.reset());
        QVERIFY(FOp.setAccount(FUser, FPass, 100000));
    }

    // The request: operation element and parameters in the service's namespace, in order,
    // in-out parameters sent with their current value, the one content header.
    void requestEnvelope_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("utility");
        QTest::addRow("UserLogIn") << "UserLogIn" << QStringList{"UserName", "Password", "Description"} << false;
        QTest::addRow("GetUserInfo") << "GetUserInfo"
                                     << QStringList{"UserName",       "Password",       "InternetLineNumber",
                                                    "LastConnect",    "RegisterDate",   "AppChargeDate",
                                                    "Shared",         "FarsiSMSPrice",  "EnglishSMSPrice",
                                                    "SendedSMSCount", "RecivedSMSCount"}
                                     << false;
        QTest::addRow("SendBulkSMS") << "SendBulkSMS" << QStringList{"UserName", "Password", "MobNum", "SMS", "Error"}
                                     << false;
        QTest::addRow("HagigiRegisterNewUser")
            << "HagigiRegisterNewUser"
            << QStringList{"FName",    "LName",     "BDate", "CodeMelli", "EMail",    "Mobile",
                           "CityCode", "Tel",       "Fax",   "Sex",       "Ostan",    "City",
                           "Address",  "CodePosti", "job",   "JobTitle",  "UserName", "Password"}
            << false;
        QTest::addRow("HogogiRegisterNewUser")
            << "HogogiRegisterNewUser" << QStringList{"FName",       "LName",      "BDate",
                                                      "EMail",       "Mobile",     "Sex",
                                                      "CompanyName", "CompanyJob", "CompanyRegNumber",
                                                      "WebSite",     "CityCode",   "Tel",
                                                      "Fax",         "Ostan",      "City",
                                                      "Address",     "CodePosti",  "UserName",
                                                      "Password"}
            << false;
        QTest::addRow("SendSMSCodePosti")
            << "SendSMSCodePosti" << QStringList{"Username", "SMSCount", "SMSText", "CodePosti", "City", "Ostan"}
            << true;
        QTest::addRow("GetActiveProgrammVersion") << "GetActiveProgrammVersion" << QStringList{} << true;
    }

    void requestEnvelope()
    {
        QFETCH(QString, operation);
        QFETCH(QStringList, names);
        QFETCH(bool, utility);
        auto main = GetServiceSoap();
        auto util = GetUtilityServiceSoap();
        QString d = QStringLiteral("sent as it was");
        QString v[9] = {"a", "b", "c", "d", "e", "f", "g", "h", "i"};
        QString err = QStringLiteral("previous error");
        if (operation == QLatin1String("UserLogIn"))
            main->UserLogIn(FUser, FPass, d);
        else if (operation == QLatin1String("GetUserInfo"))
            main->GetUserInfo(FUser, FPass, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
        else if (operation == QLatin1String("SendBulkSMS"))
            main->SendBulkSMS(FUser, FPass, {"09121111111", "09122222222"}, QStringLiteral("سلام"), err);
        else if (operation == QLatin1String("HagigiRegisterNewUser"))
            main->HagigiRegisterNewUser("f", "l", "1981/3/21", "x", "e@x", "0912", "021", "1", "2", 1, "o", "c", "a",
                                        "p", "j", "jt", "u", "p");
        else if (operation == QLatin1String("HogogiRegisterNewUser"))
            main->HogogiRegisterNewUser("f", "l", "1981/3/21", "e@x", "0912", 0, "cn", "cj", "cr", "w", "021", "1", "2",
                                        "o", "c", "a", "p", "u", "p");
        else if (operation == QLatin1String("SendSMSCodePosti"))
            util->SendSMSCodePosti(FUser, 12, "t", "12345", "c", "o");
        else
            util->GetActiveProgrammVersion();

        const QJsonObject req = lastRequest();
        const QString ns = utility ? FOp.settings().UtilityServiceNamespace : FOp.settings().MainServiceNamespace;
        QCOMPARE(req.value("content_type").toString(),
                 QStringLiteral("application/soap+xml; charset=\"utf-8\";action=\"%1%2\"").arg(ns, operation));
        QCOMPARE(req.value("header_count_content_type").toInt(), 1);
        QCOMPARE(req.value("has_soapaction_header").toBool(), false);
        const SentRequest sent = parseSent(req.value("body").toString());
        QCOMPARE(sent.envelopeNs, kSoap12);
        QCOMPARE(sent.operation, operation);
        QCOMPARE(sent.operationNs, ns);
        QCOMPARE(sent.names(), names);
        for (const SentElement& p : sent.params)
            QCOMPARE(p.ns, ns);

        if (operation == QLatin1String("UserLogIn"))
            QCOMPARE(sent.params.at(2).text, QStringLiteral("sent as it was"));
        if (operation == QLatin1String("GetUserInfo"))
            QCOMPARE(sent.params.at(6).text, QStringLiteral("e"));
        if (operation == QLatin1String("SendBulkSMS")) {
            QCOMPARE(sent.params.at(2).items, QStringList({"09121111111", "09122222222"}));
            QCOMPARE(sent.params.at(2).itemNames, QStringList({"string", "string"}));
            QCOMPARE(sent.params.at(2).itemNamespaces, QStringList({ns, ns}));
            QCOMPARE(sent.params.at(3).text, QStringLiteral("سلام"));
            QCOMPARE(sent.params.at(4).text, QStringLiteral("previous error"));
        }
        if (operation == QLatin1String("HagigiRegisterNewUser"))
            QCOMPARE(sent.params.at(9).text, QStringLiteral("1"));
    }

    // Covers empty lists in both directions. An empty argument still sends its MobNum element,
    // with neither items nor text, so the later parameters keep their places; an empty array in a
    // reply comes back as an empty list and not as an error.
    void emptyArrays()
    {
        auto main = GetServiceSoap();
        QString err;
        const ArrayOfString ids = main->SendBulkSMS(FUser, FPass, {}, QStringLiteral("x"), err);
        QVERIFY(ids.isEmpty());
        const SentRequest sent = parseSent(lastRequest().value("body").toString());
        QCOMPARE(sent.params.at(2).name, QStringLiteral("MobNum"));
        QVERIFY(sent.params.at(2).items.isEmpty());
        QVERIFY(sent.params.at(2).text.isEmpty());

        auto util = GetUtilityServiceSoap();
        QVERIFY(util->GetLastNews(0).isEmpty());
        QCOMPARE(util->GetLastNews(3).size(), 3);
    }

    // Where the result is found in a reply.
    void resultFinding_data()
    {
        QTest::addColumn<QString>("resultName");
        QTest::addColumn<bool>("inOutFirst");
        QTest::addColumn<bool>("found");
        QTest::addRow("result-first") << QString() << false << true;
        QTest::addRow("inout-first") << QString() << true << true;
        // This name differs from UserLogInResult only in letter case, so the lookup has to ignore
        // case. Description stands before it here, so taking the first child would give the wrong
        // element.
        QTest::addRow("other-case-inout-first") << QStringLiteral("userloginRESULT") << true << true;
        // The result name of another operation is accepted too, even behind an in-out parameter.
        QTest::addRow("another-result-name") << QStringLiteral("GetRemainingCreditResult") << true << true;
        // The reply holds both this element and Description, so neither the name nor being the
        // only child identifies the result, and the call must fail.
        QTest::addRow("unknown-name") << QStringLiteral("Answer") << false << false;
    }

    void resultFinding()
    {
        QFETCH(QString, resultName);
        QFETCH(bool, inOutFirst);
        QFETCH(bool, found);
        // Forcing -3000 and a new Description makes both outputs recognisable: a found row must
        // return exactly -3000 and replace "before" with the operator's text.
        FOp.setSwitches({{"result_name", QJsonObject{{"UserLogIn", resultName}}},
                         {"inout_first", inOutFirst},
                         {"force_result", QJsonObject{{"UserLogIn", "-3000"}}},
                         {"force_inout", QJsonObject{{"UserLogIn", QJsonObject{{"Description", "از سرور"}}}}}});
        auto main = GetServiceSoap();
        QString d = QStringLiteral("before");
        if (found) {
            QCOMPARE(main->UserLogIn(FUser, FPass, d), -3000);
            QCOMPARE(d, QStringLiteral("از سرور"));
        } else {
            try {
                main->UserLogIn(FUser, FPass, d);
                QFAIL("no error raised");
            } catch (const ServiceError& e) {
                QCOMPARE(e.kind(), ServiceError::Kind::BadReply);
            }
            // The in-out value is unchanged although the reply did carry a Description: nothing
            // may be written back until the result itself has been found.
            QCOMPARE(d, QStringLiteral("before"));
        }
    }

    void singleChildOfAnyName()
    {
        FOp.setSwitches(
            {{"result_name", QJsonObject{{"GetActiveProgrammVersion", "Whatever"}, {"GetRemainingCredit", "X"}}},
             {"version", 20111017}});
        QCOMPARE(GetUtilityServiceSoap()->GetActiveProgrammVersion(), 20111017);
        QCOMPARE(GetServiceSoap()->GetRemainingCredit(FUser, FPass), 100000);
    }

    // Every failure raises ServiceError and leaves the in-out values alone.
    void failures_data()
    {
        QTest::addColumn<QJsonObject>("switches");
        QTest::addColumn<int>("kind");
        // Whether the operator may have carried out the request: the answer decides whether a
        // batch is unsent or uncertain.
        QTest::addColumn<bool>("mayHaveArrived");
        // What the detail (the command line's and the windows' technical reason) says happened.
        QTest::addColumn<QString>("says");
        QTest::addRow("soap-fault") << QJsonObject{{"fault_next", 1}, {"fault_text", "boom"}}
                                    << int(ServiceError::Kind::Fault) << false << "boom";
        QTest::addRow("dropped") << QJsonObject{{"drop_next", 1}} << int(ServiceError::Kind::Network) << true
                                 << "was closed before an answer came";
        QTest::addRow("http-503") << QJsonObject{{"http_error_next", 1}, {"http_status", 503}}
                                  << int(ServiceError::Kind::Http) << false << "503";
        QTest::addRow("http-504 from a gateway") << QJsonObject{{"http_error_next", 1}, {"http_status", 504}}
                                                 << int(ServiceError::Kind::Http) << true << "504";
        QTest::addRow("unreadable") << QJsonObject{{"garbage_next", 1}} << int(ServiceError::Kind::BadReply) << true
                                    << "";
        QTest::addRow("timeout") << QJsonObject{{"latency_ms", 3000}} << int(ServiceError::Kind::Timeout) << true
                                 << "within 400 ms (time-out)";
    }

    void failures()
    {
        QFETCH(QJsonObject, switches);
        QFETCH(int, kind);
        QFETCH(bool, mayHaveArrived);
        QFETCH(QString, says);
        FOp.setSwitches(switches);
        SoapTransport transport;
        transport.setReceiveTimeout(400);
        auto main = GetServiceSoap(false, {}, &transport);
        QString v[9] = {"a", "b", "c", "d", "e", "f", "g", "h", "i"};
        try {
            main->GetUserInfo(FUser, FPass, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
            QFAIL("no error raised");
        } catch (const ServiceError& e) {
            QCOMPARE(int(e.kind()), kind);
            QCOMPARE(e.mayHaveArrived(), mayHaveArrived);
            QVERIFY2(e.detail().contains(says) && !e.detail().contains(QStringLiteral("Unknown error")),
                     qPrintable(e.detail()));
            if (e.kind() == ServiceError::Kind::Fault)
                QCOMPARE(e.detail(), QStringLiteral("boom"));
        }
        const QString expected[9] = {"a", "b", "c", "d", "e", "f", "g", "h", "i"};
        for (int i = 0; i < 9; ++i)
            QCOMPARE(v[i], expected[i]);

        QString err = QStringLiteral("kept");
        FOp.reset();
        FOp.setSwitches(switches);
        try {
            main->SendBulkSMS(FUser, FPass, {"09123333333"}, "x", err);
            QFAIL("no error raised");
        } catch (const ServiceError&) {
        }
        QCOMPARE(err, QStringLiteral("kept"));
        // The transport is usable again after a failure.
        FOp.reset();
        QCOMPARE(main->GetUserInfo(FUser, FPass, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]), 1);
        QCOMPARE(v[5], QStringLiteral("120"));
    }

    // Only one request is dropped, so a hidden second attempt would succeed. Getting the error and
    // finding exactly one recorded request rules that out. Repeating a call by itself would be
    // harmful here, since a batch of messages could go out twice.
    void noAutomaticRetry()
    {
        FOp.setSwitches({{"drop_next", 1}});
        QString d;
        try {
            GetServiceSoap()->UserLogIn(FUser, FPass, d);
            QFAIL("no error raised");
        } catch (const ServiceError& e) {
            QCOMPARE(e.kind(), ServiceError::Kind::Network);
        }
        QCOMPARE(FOp.requests().size(), 1);
    }

    void connectionRefused()
    {
        SoapTransport transport;
        auto main = GetServiceSoap(false, QStringLiteral("http://127.0.0.1:1/Service.asmx"), &transport);
        QString d = QStringLiteral("same");
        try {
            main->UserLogIn(FUser, FPass, d);
            QFAIL("no error raised");
        } catch (const ServiceError& e) {
            QCOMPARE(e.kind(), ServiceError::Kind::Network);
            QVERIFY(!e.mayHaveArrived());   // nothing went out
            QCOMPARE(e.detail(), QStringLiteral("Connection refused by 127.0.0.1:1: no service is listening there"));
        }
        QCOMPARE(d, QStringLiteral("same"));
    }

    // A modal window opened during a call runs its own loop above the call's; the reply that
    // arrives meanwhile is the call's result once the window closes, even when the window stayed
    // open longer than the receive time-out.
    void replyWhileAModalLoopRuns()
    {
        // The modal window opens at 50 ms, the reply is due at about 200 ms, the 500 ms limit
        // passes while the window is still open, and the window closes at about 1550 ms. The call
        // can return only after that, and must return the credit and not a time-out.
        FOp.setSwitches({{"latency_ms", 200}, {"latency_op", "GetRemainingCredit"}});
        SoapTransport transport;
        transport.setReceiveTimeout(500);
        transport.setProcessUserInput(true);
        auto main = GetServiceSoap(false, {}, &transport);
        // The timer fires inside the event loop of the call below, which is what places the modal
        // loop above it on the stack.
        QTimer::singleShot(50, [] {
            QEventLoop modal;
            QTimer::singleShot(1500, &modal, &QEventLoop::quit);
            modal.exec();
        });
        QCOMPARE(main->GetRemainingCredit(FUser, FPass), 100000);
    }

    // The timer fires at 50 ms, while the outer call is still waiting for its 300 ms reply, so the
    // inner call starts on a transport already in use. It must be refused with Busy, and the outer
    // call must still get its own result.
    void secondCallWhileBusy()
    {
        FOp.setSwitches({{"latency_ms", 300}, {"latency_op", "GetRemainingCredit"}});
        SoapTransport transport;
        auto main = GetServiceSoap(false, {}, &transport);
        int inner = 0;
        // Starts as a kind other than the expected one, so that only a caught error can make the
        // final comparison pass.
        ServiceError::Kind innerKind = ServiceError::Kind::Network;
        QTimer::singleShot(50, [&] {
            // The error is caught inside the timer's function because Qt does not support
            // exceptions passing through its event loop.
            try {
                main->GetRemainingCredit(FUser, FPass);
            } catch (const ServiceError& e) {
                ++inner;
                innerKind = e.kind();
            }
        });
        QCOMPARE(main->GetRemainingCredit(FUser, FPass), 100000);
        QCOMPARE(inner, 1);
        QCOMPARE(innerKind, ServiceError::Kind::Busy);
    }

    void proxyAddresses()
    {
        const AppSettings s = FOp.settings();
        QCOMPARE(GetServiceSoap()->transport().url(), s.MainServiceUrl);
        QCOMPARE(GetUtilityServiceSoap()->transport().url(), s.UtilityServiceUrl);
        // The address given here is replaced when the transport is handed to the factory:
        // afterwards url() is MainServiceUrl and no longer the /elsewhere address. The time-out of
        // 60000 is left as the caller set it.
        SoapTransport own(QStringLiteral("http://127.0.0.1:9/elsewhere"));
        own.setReceiveTimeout(60000);
        {
            // The inner scope destroys the proxy before the checks that follow, so they also show
            // that it does not delete a transport it was lent.
            auto p = GetServiceSoap(false, {}, &own);
            QCOMPARE(&p->transport(), &own);
        }
        // The caller's transport outlives the proxy and keeps its settings.
        QCOMPARE(own.url(), s.MainServiceUrl);
        QCOMPARE(own.receiveTimeout(), 60000);
    }

    // With true the factory reads the service description first and takes the endpoint from it,
    // and the calls then work as usual. A description that cannot be obtained raises ServiceError
    // from the factory itself, before there is a proxy to call.
    void bindThroughServiceDescription()
    {
        auto main = GetServiceSoap(true);
        QCOMPARE(main->transport().url(), FOp.settings().MainServiceUrl);
        QString d;
        QCOMPARE(main->UserLogIn(FUser, FPass, d), 1);
        auto util = GetUtilityServiceSoap(true);
        QCOMPARE(util->transport().url(), FOp.settings().UtilityServiceUrl);
        QCOMPARE(util->GetActiveProgrammVersion(), 20111016);
        QVERIFY_THROWS_EXCEPTION(ServiceError, GetServiceSoap(true, FOp.baseUrl() + QStringLiteral("nothing?WSDL")));
    }

    void persianTextRoundTrip()
    {
        // The text mixes a CRLF, a zero-width non-joiner and both the Arabic and Persian forms of
        // two letters, and must arrive without being normalised. XML parsers turn a literal CRLF
        // into LF, so the carriage return survives only as a character reference.
        const QString text = QStringLiteral("پیام آزمایشی\r\nبا نیم\u200Cفاصله و ي/ی ك/ک");
        QString err;
        const ArrayOfString ids = GetServiceSoap()->SendBulkSMS(FUser, FPass, {"09124444444"}, text, err);
        QCOMPARE(ids.size(), 1);
        QCOMPARE(err, QString());
        const QJsonArray sent = FOp.sent(FUser);
        QCOMPARE(sent.last().toObject().value("text").toString(), text);
        // The returned id is text and the operator's record holds a number, so it is converted to
        // 64 bits before the two are compared.
        QCOMPARE(sent.last().toObject().value("id").toInteger(), ids.first().toLongLong());
    }

    // Every transport starts with the settings' receive time-out: a proxy's fresh transport (the
    // version check, ChangePassword, ConnectToWebsite) as much as a window's own or the factory's.
    void freshTransportsTakeTheSettingsTimeout_data()
    {
        QTest::addColumn<int>("how");
        QTest::addRow("fresh utility proxy") << 0;
        QTest::addRow("fresh main proxy") << 1;
        QTest::addRow("factory, fresh transport") << 2;
        QTest::addRow("a window's own transport") << 3;
    }
    void freshTransportsTakeTheSettingsTimeout()
    {
        QFETCH(int, how);
        AppSettings s = FOp.settings();
        s.ServiceTimeoutMs = 400;
        setSettings(s);
        FOp.setSwitches({{"latency_ms", 1500}});
        SoapTransport own;
        QCOMPARE(own.receiveTimeout(), 400);
        const ServiceFactory factory;
        try {
            switch (how) {
            case 0: GetUtilityServiceSoap()->GetActiveProgrammVersion(); break;
            case 1: GetServiceSoap()->GetRemainingCredit(FUser, FPass); break;
            case 2: factory.utilityService()->ChangePassword(FUser, FPass, FPass); break;
            case 3: factory.utilityService(&own)->ConnectToWebsite(FUser, FPass, QStringLiteral("x")); break;
            }
            setSettings(FOp.settings());
            QFAIL("the call outwaited the time-out");
        } catch (const ServiceError& e) {
            setSettings(FOp.settings());
            QCOMPARE(e.kind(), ServiceError::Kind::Timeout);
        }
        QCOMPARE(SoapTransport().receiveTimeout(), 60000);
    }

    // Calls that do not wait: both go out at once and each result is read as the waiting call
    // gives it; a failure is raised by the read; a call abandoned before its answer never reports.
    void callsWithoutWaiting()
    {
        FOp.setSwitches({{"latency_ms", 300}});
        auto main = GetServiceSoap();
        std::unique_ptr<SoapPendingCall> credit = main->startGetRemainingCredit(FUser, FPass);
        std::unique_ptr<SoapPendingCall> info = main->startGetUserInfo(FUser, FPass);
        QVERIFY(!credit->isFinished() && !info->isFinished());
        // Both reached the operator before either was answered.
        QTRY_COMPARE(FOp.requests().size(), 2);
        QVERIFY(!credit->isFinished() && !info->isFinished());
        QTRY_VERIFY(credit->isFinished() && info->isFinished());
        QCOMPARE(readGetRemainingCredit(*credit), 100000);
        QString v[9];
        QCOMPARE(readGetUserInfo(*info, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]), 1);
        QString w[9];
        QCOMPARE(main->GetUserInfo(FUser, FPass, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8]), 1);
        for (int i = 0; i < 9; ++i)
            QCOMPARE(v[i], w[i]);

        FOp.reset();
        FOp.setSwitches({{"fault_next", 1}, {"fault_text", "boom"}});
        std::unique_ptr<SoapPendingCall> fault = main->startGetRemainingCredit(FUser, FPass);
        QSignalSpy faultDone(fault.get(), &SoapPendingCall::finished);
        QVERIFY(faultDone.wait(5000));
        QVERIFY_THROWS_EXCEPTION(ServiceError, readGetRemainingCredit(*fault));

        FOp.reset();
        FOp.setSwitches({{"latency_ms", 300}});
        std::unique_ptr<SoapPendingCall> left = main->startGetRemainingCredit(FUser, FPass);
        QSignalSpy leftDone(left.get(), &SoapPendingCall::finished);
        QTRY_COMPARE(FOp.requests().size(), 1);
        left.reset();
        QTest::qWait(600);
        QCOMPARE(leftDone.count(), 0);

        auto nowhere = GetServiceSoap(false, QStringLiteral("not an address"));
        std::unique_ptr<SoapPendingCall> bad = nowhere->startGetRemainingCredit(FUser, FPass);
        QSignalSpy badDone(bad.get(), &SoapPendingCall::finished);
        QVERIFY(badDone.wait(2000));
        QVERIFY_THROWS_EXCEPTION(ServiceError, readGetRemainingCredit(*bad));
    }

    void untrustedCertificateFails()
    {
        const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
        if (openssl.isEmpty())
            QSKIP("openssl is not installed");
        QTemporaryDir dir;
        const QString cert = dir.filePath("cert.pem"), key = dir.filePath("key.pem");
        QProcess gen;
        gen.start(openssl, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days", "2",
                            "-subj", "/CN=127.0.0.1"});
        QVERIFY(gen.waitForFinished(30000));
        QCOMPARE(gen.exitCode(), 0);
        OperatorProcess tls;
        QVERIFY2(tls.start({"--tls-cert", cert, "--tls-key", key}), qPrintable(tls.lastError()));
        QVERIFY(tls.baseUrl().startsWith(QLatin1String("https://")));
        QString d = QStringLiteral("same");
        try {
            GetServiceSoap()->UserLogIn(FUser, FPass, d);
            QFAIL("an untrusted certificate was accepted");
        } catch (const ServiceError& e) {
            QVERIFY2(e.kind() == ServiceError::Kind::Tls || e.kind() == ServiceError::Kind::Network,
                     qPrintable(e.detail()));
            QVERIFY(!e.mayHaveArrived());   // refused before the request went out
            // The reason a user can act on, not only "handshake failed".
            QVERIFY2(e.detail().contains(QLatin1String("self-signed"), Qt::CaseInsensitive), qPrintable(e.detail()));
        }
        QCOMPARE(d, QStringLiteral("same"));
        tls.stop();
        setSettings(FOp.settings());
    }
};

// No window is needed, but the calls wait in an event loop, and this main provides the application
// object for it.
QTEST_GUILESS_MAIN(TestSoapBinding)
#include "tst_soapbinding.moc"
