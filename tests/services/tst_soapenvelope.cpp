// Reading replies and service descriptions without a network.

#include "services/ServiceError.h"
#include "services/SoapClient.h"
#include "services/SoapEnvelope.h"
#include "services/SoapTransport.h"

#include <QTest>

namespace {

QByteArray envelope(const QString& body)
{
    return (QStringLiteral(
                "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\""
                " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><soap:Body>")
            + body + QStringLiteral("</soap:Body></soap:Envelope>"))
        .toUtf8();
}

}   // namespace

class TestSoapEnvelope : public QObject
{
    Q_OBJECT

private slots:
    void contentTypeHeader()
    {
        // The charset and the action are both quoted, and there is no space before action; the
        // comparison is byte for byte.
        QCOMPARE(SoapTransport::contentType(QStringLiteral("http://tempuri.org/UserLogIn")),
                 QByteArray("application/soap+xml; charset=\"utf-8\";action=\"http://tempuri.org/UserLogIn\""));
    }

    void requestShape()
    {
        SoapRequestWriter w(QStringLiteral("http://tempuri.org/"), QStringLiteral("SendBulkSMS"));
        w.add(QStringLiteral("MobNum"), QStringList{"1", "<2&>"});
        w.add(QStringLiteral("Empty"), QStringList{});
        w.add(QStringLiteral("Sex"), 1);
        const QByteArray xml = w.finish();
        QVERIFY(xml.contains(
            "<SendBulkSMS xmlns=\"http://tempuri.org/\"><MobNum><string>1</string><string>&lt;2&amp;&gt;</string></MobNum>"));
        QVERIFY(xml.contains("<Empty></Empty>") || xml.contains("<Empty/>"));
        QVERIFY(xml.contains("<Sex>1</Sex>"));
    }

    void replies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("kind");   // -1: read
        QTest::addColumn<QString>("message");
        QTest::addRow("fault-1.2") << envelope(
            "<soap:Fault><soap:Code><soap:Value>soap:Receiver</soap:Value></soap:Code>"
            "<soap:Reason><soap:Text xml:lang=\"en\">Down</soap:Text></soap:Reason></soap:Fault>")
                                   << int(ServiceError::Kind::Fault) << "Down";
        QTest::addRow("fault-1.1") << envelope(
            "<soap:Fault><faultcode>soap:Server</faultcode><faultstring>Old</faultstring></soap:Fault>")
                                   << int(ServiceError::Kind::Fault) << "Old";
        QTest::addRow("wrong-response") << envelope("<OtherResponse xmlns=\"x\"/>") << int(ServiceError::Kind::BadReply)
                                        << "";
        QTest::addRow("not-xml") << QByteArray("<html><body>gateway") << int(ServiceError::Kind::BadReply) << "";
        QTest::addRow("empty") << QByteArray() << int(ServiceError::Kind::BadReply) << "";
        QTest::addRow("dtd") << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE e [<!ENTITY a \"aaaa\">]>")
                                    + envelope("<OpResponse><OpResult>&a;</OpResult></OpResponse>")
                             << int(ServiceError::Kind::BadReply) << "";
        QTest::addRow("truncated") << envelope("<OpResponse><OpResult>1</OpResult></OpResponse>").left(120)
                                   << int(ServiceError::Kind::BadReply) << "";
        // Nesting that once overflowed the stack (100,000 levels, 1.7 MB), in a result, an array
        // item and a fault.
        const QString open = QStringLiteral("<a>").repeated(100000), close = QStringLiteral("</a>").repeated(100000);
        QTest::addRow("nested-result") << envelope("<OpResponse><OpResult>" + open + "1" + close
                                                   + "</OpResult></OpResponse>")
                                       << int(ServiceError::Kind::BadReply) << "";
        QTest::addRow("nested-item") << envelope("<OpResponse><OpResult><string>" + open + close
                                                 + "</string></OpResult></OpResponse>")
                                     << int(ServiceError::Kind::BadReply) << "";
        QTest::addRow("nested-fault") << envelope("<soap:Fault><soap:Detail>" + open + close
                                                  + "</soap:Detail></soap:Fault>")
                                      << int(ServiceError::Kind::BadReply) << "";
        QTest::addRow("ok") << envelope("<OpResponse xmlns=\"x\"><OpResult><string>a</string><string/></OpResult>"
                                        "<Error xsi:nil=\"true\"/></OpResponse>")
                            << -1 << "";
    }

    // Each row takes one of two paths. A body that parses must have kind -1, so a bad body that is
    // accepted fails at the first comparison; a body that is refused must match its kind in the
    // handler, where -1 can match nothing.
    void replies()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, kind);
        QFETCH(QString, message);
        try {
            const SoapReply r = parseSoapReply(body, QStringLiteral("Op"));
            QCOMPARE(kind, -1);
            QCOMPARE(r.parts.size(), 2);
            QCOMPARE(r.parts.at(0).items, QStringList({"a", ""}));
            QVERIFY(r.parts.at(1).nil);
            // Looking up "error" finds the part named Error, so the lookup ignores case while the
            // part keeps its spelling from the reply.
            QCOMPARE(r.part(QStringLiteral("error"))->name, QStringLiteral("Error"));
        } catch (const ServiceError& e) {
            QCOMPARE(int(e.kind()), kind);
            // An empty message means the row does not fix the error text, only its kind.
            if (!message.isEmpty())
                QCOMPARE(e.detail(), message);
        }
    }

    void declaredEncoding()
    {
        // Byte E9 is é in ISO-8859-1 but is not valid UTF-8 when followed by "<", so this can be
        // read only by honouring the encoding in the declaration.
        const QByteArray latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
                                  "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
                                  "<OpResponse><OpResult>caf\xE9</OpResult></OpResponse></soap:Body></soap:Envelope>";
        QCOMPARE(parseSoapReply(latin1, QStringLiteral("Op")).parts.first().text, QStringLiteral("caf\u00E9"));
        const QByteArray utf8 = envelope(QStringLiteral("<OpResponse><OpResult>سلام\r\n</OpResult></OpResponse>"));
        // The CRLF arrives as a single LF because XML readers normalise line ends.
        QCOMPARE(parseSoapReply(utf8, QStringLiteral("Op")).parts.first().text, QStringLiteral("سلام\n"));
    }

    void values()
    {
        SoapReplyPart p;
        p.name = QStringLiteral("R");
        // Spaces around the number are ignored, but trailing letters are not: " -4000 " gives
        // -4000, while "12x" is refused and not cut down to 12.
        p.text = QStringLiteral(" -4000 ");
        QCOMPARE(soapPartToInt(p), -4000);
        p.text = QStringLiteral("12x");
        QVERIFY_THROWS_EXCEPTION(ServiceError, soapPartToInt(p));
        p.text = QStringLiteral("true");
        QCOMPARE(soapPartToBool(p), true);
        p.text = QStringLiteral("0");
        QCOMPARE(soapPartToBool(p), false);
        // Both spellings tried above, the word and the digit, are read; another word raises an
        // error instead of counting as false.
        p.text = QStringLiteral("yes");
        QVERIFY_THROWS_EXCEPTION(ServiceError, soapPartToBool(p));
    }

    void serviceDescription()
    {
        const QByteArray wsdl =
            "<wsdl:definitions xmlns:wsdl=\"http://schemas.xmlsoap.org/wsdl/\" xmlns:soap=\"http://schemas.xmlsoap.org/wsdl/soap/\""
            " xmlns:soap12=\"http://schemas.xmlsoap.org/wsdl/soap12/\" targetNamespace=\"http://tempuri.org/\">"
            "<wsdl:service name=\"Service\">"
            "<wsdl:port name=\"ServiceSoap\"><soap:address location=\"http://h/soap11\"/></wsdl:port>"
            "<wsdl:port name=\"ServiceSoap12\"><soap12:address location=\"http://h/Service.asmx\"/></wsdl:port>"
            "</wsdl:service></wsdl:definitions>";
        const WsdlBinding b = parseWsdlBinding(wsdl, QStringLiteral("Service"), QStringLiteral("ServiceSoap12"));
        QCOMPARE(b.endpoint, QStringLiteral("http://h/Service.asmx"));
        QCOMPARE(b.targetNamespace, QStringLiteral("http://tempuri.org/"));
        QVERIFY_THROWS_EXCEPTION(ServiceError,
                                 parseWsdlBinding(wsdl, QStringLiteral("Service"), QStringLiteral("ServiceSoap")));
        QVERIFY_THROWS_EXCEPTION(ServiceError, parseWsdlBinding(wsdl, QStringLiteral("UtilityService"),
                                                                QStringLiteral("UtilityServiceSoap12")));
    }
};

QTEST_GUILESS_MAIN(TestSoapEnvelope)
#include "tst_soapenvelope.moc"
