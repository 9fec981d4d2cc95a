#include "tools/operator/OperatorPages.h"

#include <QBuffer>
#include <QDateTime>
#include <QJsonObject>
#include <QXmlStreamWriter>

const QList<OperatorOp>& MainServiceOps()
{
    static const QList<OperatorOp> ops = {
        {"HagigiRegisterNewUser",
         {{"FName", 's', false},
          {"LName", 's', false},
          {"BDate", 's', false},
          {"CodeMelli", 's', false},
          {"EMail", 's', false},
          {"Mobile", 's', false},
          {"CityCode", 's', false},
          {"Tel", 's', false},
          {"Fax", 's', false},
          {"Sex", 'i', false},
          {"Ostan", 's', false},
          {"City", 's', false},
          {"Address", 's', false},
          {"CodePosti", 's', false},
          {"job", 's', false},
          {"JobTitle", 's', false},
          {"UserName", 's', false},
          {"Password", 's', false}},
         'i'},
        {"HogogiRegisterNewUser",
         {{"FName", 's', false},
          {"LName", 's', false},
          {"BDate", 's', false},
          {"EMail", 's', false},
          {"Mobile", 's', false},
          {"Sex", 'i', false},
          {"CompanyName", 's', false},
          {"CompanyJob", 's', false},
          {"CompanyRegNumber", 's', false},
          {"WebSite", 's', false},
          {"CityCode", 's', false},
          {"Tel", 's', false},
          {"Fax", 's', false},
          {"Ostan", 's', false},
          {"City", 's', false},
          {"Address", 's', false},
          {"CodePosti", 's', false},
          {"UserName", 's', false},
          {"Password", 's', false}},
         'i'},
        {"UserLogIn", {{"UserName", 's', false}, {"Password", 's', false}, {"Description", 's', true}}, 'i'},
        {"GetRemainingCredit", {{"UserName", 's', false}, {"Password", 's', false}}, 'i'},
        {"GetUserInfo",
         {{"UserName", 's', false},
          {"Password", 's', false},
          {"InternetLineNumber", 's', true},
          {"LastConnect", 's', true},
          {"RegisterDate", 's', true},
          {"AppChargeDate", 's', true},
          {"Shared", 's', true},
          {"FarsiSMSPrice", 's', true},
          {"EnglishSMSPrice", 's', true},
          {"SendedSMSCount", 's', true},
          {"RecivedSMSCount", 's', true}},
         'i'},
        {"SendBulkSMS",
         {{"UserName", 's', false},
          {"Password", 's', false},
          {"MobNum", 'a', false},
          {"SMS", 's', false},
          {"Error", 's', true}},
         'a'},
        {"GetSMSStatus",
         {{"UserName", 's', false}, {"Password", 's', false}, {"SMSIDs", 'a', false}, {"Error", 's', true}},
         'a'},
        {"GetOneSMSStatus", {{"UserName", 's', false}, {"Password", 's', false}, {"SMSID", 's', false}}, 's'},
    };
    return ops;
}

const QList<OperatorOp>& UtilityServiceOps()
{
    static const QList<OperatorOp> ops = {
        {"GetLastNews", {{"NumberOfNews", 'i', false}}, 'a'},
        {"GetUserNamePasswordHagigi", {{"Mobile", 's', false}, {"CodeMelli", 's', false}, {"EMail", 's', false}}, 'b'},
        {"GetUserNamePasswordHogogi",
         {{"Mobile", 's', false}, {"CompanyCode", 's', false}, {"EMail", 's', false}},
         'b'},
        {"SaveUsersOpinions", {{"UserName", 's', false}, {"Text", 's', false}}, 'b'},
        {"ChangePassword", {{"Username", 's', false}, {"OldPass", 's', false}, {"NewPass", 's', false}}, 'b'},
        {"SendSMSCodePosti",
         {{"Username", 's', false},
          {"SMSCount", 'i', false},
          {"SMSText", 's', false},
          {"CodePosti", 's', false},
          {"City", 's', false},
          {"Ostan", 's', false}},
         'b'},
        {"ConnectToWebsite", {{"UserName", 's', false}, {"Password", 's', false}, {"LogPass", 's', false}}, 'i'},
        {"GetActiveProgrammVersion", {}, 'i'},
    };
    return ops;
}

// Exact, case-sensitive search; nullptr when the name is unknown. The result points into ops, so
// the list must outlive it, as the two static tables do.
const OperatorOp* FindOp(const QList<OperatorOp>& ops, const QString& name)
{
    for (const OperatorOp& op : ops)
        if (name == QLatin1String(op.name))
            return &op;
    return nullptr;
}

QByteArray ServiceWsdl(bool mainService, const QString& endpoint, const QString& tns)
{
    const QString wsdlNs = QStringLiteral("http://schemas.xmlsoap.org/wsdl/");
    const QString xsNs = QStringLiteral("http://www.w3.org/2001/XMLSchema");
    const QString soap12Ns = QStringLiteral("http://schemas.xmlsoap.org/wsdl/soap12/");
    const QString service = mainService ? QStringLiteral("Service") : QStringLiteral("UtilityService");
    const QString portType = service + QStringLiteral("Soap");
    const QString binding = service + QStringLiteral("Soap12");
    const QList<OperatorOp>& ops = mainService ? MainServiceOps() : UtilityServiceOps();

    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter w(&buffer);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeNamespace(wsdlNs, QStringLiteral("wsdl"));
    w.writeNamespace(xsNs, QStringLiteral("s"));
    w.writeNamespace(soap12Ns, QStringLiteral("soap12"));
    w.writeNamespace(tns, QStringLiteral("tns"));
    w.writeStartElement(wsdlNs, QStringLiteral("definitions"));
    w.writeAttribute(QStringLiteral("targetNamespace"), tns);

    auto typeName = [](char t) {
        switch (t) {
        case 'i': return QStringLiteral("s:int");
        case 'b': return QStringLiteral("s:boolean");
        case 'a': return QStringLiteral("tns:ArrayOfString");
        default: return QStringLiteral("s:string");
        }
    };
    auto element = [&](const QString& name, char type) {
        w.writeEmptyElement(xsNs, QStringLiteral("element"));
        const bool valueType = type == 'i' || type == 'b';
        w.writeAttribute(QStringLiteral("minOccurs"), valueType ? QStringLiteral("1") : QStringLiteral("0"));
        w.writeAttribute(QStringLiteral("maxOccurs"), QStringLiteral("1"));
        w.writeAttribute(QStringLiteral("name"), name);
        w.writeAttribute(QStringLiteral("type"), typeName(type));
    };

    w.writeStartElement(wsdlNs, QStringLiteral("types"));
    w.writeStartElement(xsNs, QStringLiteral("schema"));
    w.writeAttribute(QStringLiteral("elementFormDefault"), QStringLiteral("qualified"));
    w.writeAttribute(QStringLiteral("targetNamespace"), tns);
    for (const OperatorOp& op : ops) {
        const QString name = QString::fromLatin1(op.name);
        for (int response = 0; response < 2; ++response) {
            w.writeStartElement(xsNs, QStringLiteral("element"));
            w.writeAttribute(QStringLiteral("name"), response ? name + QStringLiteral("Response") : name);
            w.writeStartElement(xsNs, QStringLiteral("complexType"));
            w.writeStartElement(xsNs, QStringLiteral("sequence"));
            if (response)
                element(name + QStringLiteral("Result"), op.resultType);
            for (const OperatorParam& p : op.params)
                if (!response || p.inOut)
                    element(QString::fromLatin1(p.name), p.type);
            w.writeEndElement();
            w.writeEndElement();
            w.writeEndElement();
        }
    }
    w.writeStartElement(xsNs, QStringLiteral("complexType"));
    w.writeAttribute(QStringLiteral("name"), QStringLiteral("ArrayOfString"));
    w.writeStartElement(xsNs, QStringLiteral("sequence"));
    w.writeEmptyElement(xsNs, QStringLiteral("element"));
    w.writeAttribute(QStringLiteral("minOccurs"), QStringLiteral("0"));
    w.writeAttribute(QStringLiteral("maxOccurs"), QStringLiteral("unbounded"));
    w.writeAttribute(QStringLiteral("name"), QStringLiteral("string"));
    w.writeAttribute(QStringLiteral("nillable"), QStringLiteral("true"));
    w.writeAttribute(QStringLiteral("type"), QStringLiteral("s:string"));
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();   // schema
    w.writeEndElement();   // types

    for (const OperatorOp& op : ops) {
        const QString name = QString::fromLatin1(op.name);
        for (int response = 0; response < 2; ++response) {
            w.writeStartElement(wsdlNs, QStringLiteral("message"));
            w.writeAttribute(QStringLiteral("name"),
                             name + (response ? QStringLiteral("SoapOut") : QStringLiteral("SoapIn")));
            w.writeEmptyElement(wsdlNs, QStringLiteral("part"));
            w.writeAttribute(QStringLiteral("name"), QStringLiteral("parameters"));
            w.writeAttribute(QStringLiteral("element"),
                             QStringLiteral("tns:") + name + (response ? QStringLiteral("Response") : QString()));
            w.writeEndElement();
        }
    }

    w.writeStartElement(wsdlNs, QStringLiteral("portType"));
    w.writeAttribute(QStringLiteral("name"), portType);
    for (const OperatorOp& op : ops) {
        const QString name = QString::fromLatin1(op.name);
        w.writeStartElement(wsdlNs, QStringLiteral("operation"));
        w.writeAttribute(QStringLiteral("name"), name);
        w.writeEmptyElement(wsdlNs, QStringLiteral("input"));
        w.writeAttribute(QStringLiteral("message"), QStringLiteral("tns:") + name + QStringLiteral("SoapIn"));
        w.writeEmptyElement(wsdlNs, QStringLiteral("output"));
        w.writeAttribute(QStringLiteral("message"), QStringLiteral("tns:") + name + QStringLiteral("SoapOut"));
        w.writeEndElement();
    }
    w.writeEndElement();

    w.writeStartElement(wsdlNs, QStringLiteral("binding"));
    w.writeAttribute(QStringLiteral("name"), binding);
    w.writeAttribute(QStringLiteral("type"), QStringLiteral("tns:") + portType);
    w.writeEmptyElement(soap12Ns, QStringLiteral("binding"));
    w.writeAttribute(QStringLiteral("transport"), QStringLiteral("http://schemas.xmlsoap.org/soap/http"));
    for (const OperatorOp& op : ops) {
        const QString name = QString::fromLatin1(op.name);
        w.writeStartElement(wsdlNs, QStringLiteral("operation"));
        w.writeAttribute(QStringLiteral("name"), name);
        w.writeEmptyElement(soap12Ns, QStringLiteral("operation"));
        w.writeAttribute(QStringLiteral("soapAction"), tns + name);
        w.writeAttribute(QStringLiteral("style"), QStringLiteral("document"));
        for (const char* io : {"input", "output"}) {
            w.writeStartElement(wsdlNs, QString::fromLatin1(io));
            w.writeEmptyElement(soap12Ns, QStringLiteral("body"));
            w.writeAttribute(QStringLiteral("use"), QStringLiteral("literal"));
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();

    w.writeStartElement(wsdlNs, QStringLiteral("service"));
    w.writeAttribute(QStringLiteral("name"), service);
    w.writeStartElement(wsdlNs, QStringLiteral("port"));
    w.writeAttribute(QStringLiteral("name"), binding);
    w.writeAttribute(QStringLiteral("binding"), QStringLiteral("tns:") + binding);
    w.writeEmptyElement(soap12Ns, QStringLiteral("address"));
    w.writeAttribute(QStringLiteral("location"), endpoint);
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

// Replaces the characters <, >, & and the double quote. A single quote stays as it is, so a value
// escaped here may stand in an attribute only between double quotes.
QString HtmlEscape(const QString& text)
{
    return text.toHtmlEscaped();
}

namespace {

// The common frame of the pages. The title is escaped here, but body is inserted as markup, so
// callers must escape the text they put into it. Both values go into one arg call, which fills the
// places in a single pass; with two chained calls a "%2" inside the title would be taken for a
// place to fill.
QByteArray page(const QString& title, const QString& body)
{
    return (QStringLiteral("<!DOCTYPE html>\n<html lang=\"fa\" dir=\"rtl\"><head><meta charset=\"utf-8\">"
                           "<title>%1</title><style>body{font-family:Tahoma,sans-serif;margin:2em;}"
                           "table{border-collapse:collapse}td,th{border:1px solid #999;padding:4px 8px}</style>"
                           "</head><body><h1>%1</h1>%2</body></html>\n")
                .arg(HtmlEscape(title), body))
        .toUtf8();
}

}   // namespace

QByteArray HomePage(const QString& baseUrl)
{
    return page(QStringLiteral("سامانه پیامک ولمورا"),
                QStringLiteral("<p>به سامانه ارسال پیامک انبوه ولمورا خوش آمدید.</p><ul>"
                               "<li><a href=\"%1Download.aspx\">دریافت آخرین نسخه نرم افزار</a></li>"
                               "<li><a href=\"%1echarge.aspx\">افزایش اعتبار</a></li></ul>")
                    .arg(HtmlEscape(baseUrl)));
}

QByteArray DownloadPage(int version)
{
    return page(QStringLiteral("دریافت نرم افزار"), QStringLiteral("<p>آخرین نسخه نرم افزار : %1</p>").arg(version));
}

QByteArray ChargePage()
{
    return page(QStringLiteral("افزایش اعتبار"),
                QStringLiteral("<p>برای افزایش اعتبار حساب خود با واحد فروش تماس بگیرید.</p>"));
}

QByteArray SocialPage()
{
    return page(QStringLiteral("ولمورا در شبکه های اجتماعی"), QStringLiteral("<p>به زودی</p>"));
}

// The text is escaped because it can be the message of an exception, passed on by
// OperatorServer::handleRequest.
QByteArray ErrorPage(const QString& text)
{
    return page(QStringLiteral("خطا"), QStringLiteral("<p>%1</p>").arg(HtmlEscape(text)));
}

QByteArray ControlCentrePage(const QString& userName, const QString& type, const QJsonArray& rows)
{
    QString body = QStringLiteral("<p>کاربر : %1</p><table>").arg(HtmlEscape(userName));
    const bool post = type == QLatin1String("Post");
    body +=
        post ? QStringLiteral(
            "<tr><th>شماره</th><th>تعداد</th><th>متن</th><th>کد پستی</th><th>شهر</th><th>نوع</th><th>وضعیت</th><th>زمان</th></tr>")
             : QStringLiteral(
                 "<tr><th>شناسه</th><th>شماره همراه</th><th>متن</th><th>تعداد بخش</th><th>وضعیت</th><th>زمان</th></tr>");
    for (const QJsonValue& v : rows) {
        const QJsonObject r = v.toObject();
        const QString when = QDateTime::fromSecsSinceEpoch(r.value(QStringLiteral("created")).toInteger())
                                 .toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        QStringList cells;
        if (post) {
            cells << QString::number(r.value(QStringLiteral("id")).toInteger())
                  << QString::number(r.value(QStringLiteral("count")).toInt())
                  << r.value(QStringLiteral("text")).toString() << r.value(QStringLiteral("code_posti")).toString()
                  << r.value(QStringLiteral("city")).toString() << r.value(QStringLiteral("ostan")).toString()
                  << r.value(QStringLiteral("status")).toString() << when;
        } else {
            cells << QString::number(r.value(QStringLiteral("id")).toInteger())
                  << r.value(QStringLiteral("mobile")).toString() << r.value(QStringLiteral("text")).toString()
                  << QString::number(r.value(QStringLiteral("parts")).toInt())
                  << r.value(QStringLiteral("status")).toString() << when;
        }
        body += QStringLiteral("<tr>");
        for (const QString& c : cells)
            body += QStringLiteral("<td>") + HtmlEscape(c) + QStringLiteral("</td>");
        body += QStringLiteral("</tr>");
    }
    body += QStringLiteral("</table>");
    return page(post ? QStringLiteral("درخواست های ارسال منطقه ای") : QStringLiteral("پیامک های ارسال شده"), body);
}
