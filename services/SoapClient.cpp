#include "services/SoapClient.h"

#include "services/ServiceError.h"

#include <QUrl>
#include <QXmlStreamReader>

// FOwned is declared before FTransport, so it is already set when the pointer is taken from it;
// the order of the two fields must stay.
SoapClient::SoapClient(SoapTransport* transport, const QString& serviceNamespace)
    : FOwned(transport ? nullptr : std::make_unique<SoapTransport>())
    , FTransport(transport ? transport : FOwned.get())
    , FNamespace(serviceNamespace)
{
}

SoapReply SoapClient::call(const QString& operation, SoapRequestWriter& request)
{
    const QByteArray envelope = request.finish();
    return readReply(operation, FTransport->post(FNamespace + operation, envelope));
}

std::unique_ptr<SoapPendingCall> SoapClient::start(const QString& operation, SoapRequestWriter& request)
{
    return FTransport->start(FNamespace + operation, request.finish());
}

SoapReply SoapClient::readReply(const QString& operation, const SoapPendingCall& call)
{
    return readReply(operation, call.reply());
}

SoapReply SoapClient::readReply(const QString& operation, const SoapTransport::Reply& r)
{
    // A fault is raised by the parser whatever the status; any other failure status is an HTTP error.
    if (r.httpStatus != 200) {
        try {
            parseSoapReply(r.body, operation);
        } catch (const ServiceError& e) {
            if (e.kind() == ServiceError::Kind::Fault)
                throw ServiceError(ServiceError::Kind::Fault, e.detail(), r.httpStatus, e.faultCode());
        }
        throw ServiceError(ServiceError::Kind::Http, QStringLiteral("HTTP status %1").arg(r.httpStatus), r.httpStatus);
    }
    return parseSoapReply(r.body, operation);
}

WsdlBinding bindThroughWsdl(SoapTransport& transport, const QString& wsdlUrl, const QString& service,
                            const QString& port)
{
    WsdlBinding b = parseWsdlBinding(transport.get(wsdlUrl), service, port);
    // A relative location is taken against the description's own address.
    b.endpoint = QUrl(wsdlUrl).resolved(QUrl(b.endpoint)).toString();
    return b;
}

WsdlBinding parseWsdlBinding(const QByteArray& wsdl, const QString& service, const QString& port)
{
    static const QString soap12Ns = QStringLiteral("http://schemas.xmlsoap.org/wsdl/soap12/");
    WsdlBinding b;
    QXmlStreamReader xml(wsdl);
    bool inService = false;
    bool inPort = false;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::DTD)
            throw ServiceError(ServiceError::Kind::BadReply, QStringLiteral("Service description with a DTD"));
        if (token == QXmlStreamReader::StartElement) {
            const auto name = xml.name();
            const auto attrs = xml.attributes();
            if (name == QLatin1String("definitions")) {
                b.targetNamespace = attrs.value(QLatin1String("targetNamespace")).toString();
            } else if (name == QLatin1String("service")) {
                inService = attrs.value(QLatin1String("name")) == service;
            } else if (inService && name == QLatin1String("port")) {
                inPort = attrs.value(QLatin1String("name")) == port;
            } else if (inService && inPort && name == QLatin1String("address") && xml.namespaceUri() == soap12Ns) {
                b.endpoint = attrs.value(QLatin1String("location")).toString();
                break;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (xml.name() == QLatin1String("service"))
                inService = false;
            else if (xml.name() == QLatin1String("port"))
                inPort = false;
        }
    }
    if (xml.hasError() && b.endpoint.isEmpty())
        throw ServiceError(ServiceError::Kind::BadReply,
                           QStringLiteral("Unreadable service description: ") + xml.errorString());
    if (b.endpoint.isEmpty())
        throw ServiceError(
            ServiceError::Kind::BadReply,
            QStringLiteral("The service description has no SOAP 1.2 port %1 of service %2").arg(port, service));
    return b;
}

void pointProxyAt(SoapTransport& transport, SoapClient& client, bool useWsdl, const QString& address,
                  const QString& service, const QString& port)
{
    if (!useWsdl) {
        transport.setUrl(address);
        return;
    }
    // Raises before anything is set, so a failed binding leaves the transport's address and the
    // client's namespace as they were.
    const WsdlBinding b = bindThroughWsdl(transport, address, service, port);
    transport.setUrl(b.endpoint);
    if (!b.targetNamespace.isEmpty())
        client.setServiceNamespace(b.targetNamespace);
}
