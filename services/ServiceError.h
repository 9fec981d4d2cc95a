#pragma once

#include "foundation/Error.h"

#include <QString>

// The one error every service call raises: transport failures, time-outs, HTTP errors,
// SOAP faults and replies that cannot be read all arrive as this type. It carries no text for
// the user: every handler shows the connection-error message instead.
class ServiceError : public VelmoraError
{
public:
    enum class Kind {
        Network,   // connection refused, dropped, DNS, proxy
        Tls,       // certificate or handshake failure on HTTPS
        Timeout,   // nothing received within the receive time-out
        Http,      // a reply with an HTTP status other than 200 and no SOAP fault
        Fault,     // a SOAP fault
        BadReply,  // a reply that is not the expected SOAP message
        Busy,      // a second call on a transport whose call is still under way
    };

    ServiceError(Kind kind, const QString& message, int httpStatus = 0, const QString& faultCode = {});

    Kind kind() const { return FKind; }
    int httpStatus() const { return FHttpStatus; }
    QString faultCode() const { return FFaultCode; }

private:
    Kind FKind;
    int FHttpStatus;
    QString FFaultCode;
};
