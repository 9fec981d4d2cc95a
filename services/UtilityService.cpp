#include "services/UtilityService.h"

#include "foundation/Settings.h"
#include "services/SoapClient.h"

namespace {

// The utility service's replies hold the result alone.
const SoapReplyPart& onlyChild(const SoapReply& reply, const QString& operation)
{
    if (reply.parts.size() != 1)
        throw ServiceError(
            ServiceError::Kind::BadReply,
            QStringLiteral("Unreadable reply: %1Response holds %2 elements").arg(operation).arg(reply.parts.size()));
    return reply.parts.first();
}

class UtilityServiceSoapProxy final : public UtilityServiceSoap
{
public:
    UtilityServiceSoapProxy(SoapTransport* transport, const QString& ns) : FClient(transport, ns) {}

    // Not part of the interface: the factory needs the client to point the proxy at its address.
    SoapClient& client() { return FClient; }
    SoapTransport& transport() override { return FClient.transport(); }

    ArrayOfString GetLastNews(int NumberOfNews) override
    {
        // The one name serves the request, the call and the error text, so the three cannot drift
        // apart.
        const QString op = QStringLiteral("GetLastNews");
        SoapRequestWriter w(FClient.serviceNamespace(), op);
        w.add(QStringLiteral("NumberOfNews"), NumberOfNews);
        const SoapReply reply = FClient.call(op, w);
        // A null array is left out of the reply.
        if (reply.parts.isEmpty())
            return {};
        // One element gives its items, and two or more raise BadReply; only a reply with no
        // element counts as an empty list.
        return onlyChild(reply, op).items;
    }

    bool GetUserNamePasswordHagigi(const QString& Mobile, const QString& CodeMelli, const QString& EMail) override
    {
        const QString op = QStringLiteral("GetUserNamePasswordHagigi");
        SoapRequestWriter w(FClient.serviceNamespace(), op);
        // The quoted names go into the request, so renaming a C++ parameter changes nothing for
        // the service, while changing a string does.
        w.add(QStringLiteral("Mobile"), Mobile);
        w.add(QStringLiteral("CodeMelli"), CodeMelli);
        w.add(QStringLiteral("EMail"), EMail);
        // Unlike in GetLastNews, a reply without an element is an error here and not a quiet
        // false.
        return soapPartToBool(onlyChild(FClient.call(op, w), op));
    }

    bool GetUserNamePasswordHogogi(const QString& Mobile, const QString& CompanyCode, const QString& EMail) override
    {
        const QString op = QStringLiteral("GetUserNamePasswordHogogi");
        SoapRequestWriter w(FClient.serviceNamespace(), op);
        w.add(QStringLiteral("Mobile"), Mobile);
        w.add(QStringLiteral("CompanyCode"), CompanyCode);
        w.add(QStringLiteral("EMail"), EMail);
        return soapPartToBool(onlyChild(FClient.call(op, w), op));
    }

    bool SaveUsersOpinions(const QString& UserName, const QString& Text) override
    {
        const QString op = QStringLiteral("SaveUsersOpinions");
        SoapRequestWriter w(FClient.serviceNamespace(), op);
        w.add(QStringLiteral("UserName"), UserName);
        w.add(QStringLiteral("Text"), Text);
        return soapPartToBool(onlyChild(FClient.call(op, w), op));
    }

    bool ChangePassword(const QString& Username, const QString& OldPass, const QString& NewPass) override
    {
        const QString op = QStringLiteral("ChangePassword");
        SoapRequestWriter w(FClient.serviceNamespace(), op);
        w.add(QStringLiteral("Username"), Username);
        w.add(QStringLiteral("OldPass"), OldPass);
        w.add(QStringLiteral("NewPass"), NewPass);
        return soapPartToBool(onlyChild(FClient.call(op, w), op));
    }

    bool SendSMSCodePosti(const QString& Username, int SMSCount, const QString& SMSText, const QString& CodePosti,
                          const QString& City, const QString& Ostan) override
    {
        const QString op = QStringLiteral("SendSMSCodePosti");
        SoapRequestWriter w(FClient.serviceNamespace(), op);
        w.add(QStringLiteral("Username"), Username);
        // The caller supplies this number; nothing here derives it from SMSText.
        w.add(QStringLiteral("SMSCount"), SMSCount);
        w.add(QStringLiteral("SMSText"), SMSText);
        w.add(QStringLiteral("CodePosti"), CodePosti);
        w.add(QStringLiteral("City"), City);
        w.add(QStringLiteral("Ostan"), Ostan);
        return soapPartToBool(onlyChild(FClient.call(op, w), op));
    }

    int ConnectToWebsite(const QString& UserName, const QString& Password, const QString& LogPass) override
    {
        const QString op = QStringLiteral("ConnectToWebsite");
        SoapRequestWriter w(FClient.serviceNamespace(), op);
        w.add(QStringLiteral("UserName"), UserName);
        w.add(QStringLiteral("Password"), Password);
        w.add(QStringLiteral("LogPass"), LogPass);
        return soapPartToInt(onlyChild(FClient.call(op, w), op));
    }

    int GetActiveProgrammVersion() override
    {
        const QString op = QStringLiteral("GetActiveProgrammVersion");
        SoapRequestWriter w(FClient.serviceNamespace(), op);
        return soapPartToInt(onlyChild(FClient.call(op, w), op));
    }

private:
    SoapClient FClient;
};

}   // namespace

std::unique_ptr<UtilityServiceSoap> GetUtilityServiceSoap(bool useWsdl, const QString& addr, SoapTransport* transport)
{
    const AppSettings& s = Settings();
    QString address = addr;
    // A given address wins over the settings. With an empty one, useWsdl picks the setting: false
    // takes UtilityServiceUrl, true takes UtilityServiceWsdl.
    if (address.isEmpty())
        address = useWsdl ? s.UtilityServiceWsdl : s.UtilityServiceUrl;
    // Held by its concrete type because client() is missing from the interface; the return below
    // converts it.
    auto proxy = std::make_unique<UtilityServiceSoapProxy>(transport, s.UtilityServiceNamespace);
    // Done before the proxy is handed out, so a caller never gets one that has not been through
    // this step. If it throws, the unique_ptr frees the proxy.
    pointProxyAt(proxy->transport(), proxy->client(), useWsdl, address, QStringLiteral("UtilityService"),
                 QStringLiteral("UtilityServiceSoap12"));
    return proxy;
}
