#pragma once

#include "services/SoapEnvelope.h"
#include "services/SoapTransport.h"

#include <QString>
#include <memory>

// What the two proxies share: the transport (their own or the caller's), the service's
// namespace, and one request/reply round trip.
class SoapClient
{
public:
    SoapClient(SoapTransport* transport, const QString& serviceNamespace);

    SoapTransport& transport() { return *FTransport; }
    const QString& serviceNamespace() const { return FNamespace; }
    void setServiceNamespace(const QString& ns) { FNamespace = ns; }

    // POSTs the finished request and reads the reply to operation. Raises ServiceError.
    SoapReply call(const QString& operation, SoapRequestWriter& request);
    // The same without waiting: the call goes out at once; readReply reads it once it has finished.
    std::unique_ptr<SoapPendingCall> start(const QString& operation, SoapRequestWriter& request);
    // The reply to operation of a finished call. Raises ServiceError.
    static SoapReply readReply(const QString& operation, const SoapPendingCall& call);

private:
    static SoapReply readReply(const QString& operation, const SoapTransport::Reply& r);

    std::unique_ptr<SoapTransport> FOwned;
    SoapTransport* FTransport;
    QString FNamespace;
};

// What binding through a service description yields.
struct WsdlBinding
{
    QString endpoint;
    QString targetNamespace;
};

// Loads the description at wsdlUrl and finds the SOAP 1.2 address of the port. Raises
// ServiceError when it cannot be loaded or holds no such service and port.
WsdlBinding bindThroughWsdl(SoapTransport& transport, const QString& wsdlUrl, const QString& service,
                            const QString& port);
// Points a proxy's transport at its endpoint: through the service description at address (the
// description's namespace replacing the client's when it names one), or straight at address.
void pointProxyAt(SoapTransport& transport, SoapClient& client, bool useWsdl, const QString& address,
                  const QString& service, const QString& port);
// The same on a description already loaded.
WsdlBinding parseWsdlBinding(const QByteArray& wsdl, const QString& service, const QString& port);
