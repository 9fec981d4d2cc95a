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
        Network,    // connection refused, dropped, DNS, proxy
        Tls,        // certificate or handshake failure on HTTPS
        Timeout,    // nothing received within the receive time-out
        Http,       // a reply with an HTTP status other than 200 and no SOAP fault
        Fault,      // a SOAP fault
        BadReply,   // a reply that is not the expected SOAP message
        Busy,       // a second call on a transport whose call is still under way
    };

    ServiceError(Kind kind, const QString& message, int httpStatus = 0, const QString& faultCode = {});

    Kind kind() const { return FKind; }
    int httpStatus() const { return FHttpStatus; }
    QString faultCode() const { return FFaultCode; }

    // True when the whole request had gone out and the call ended without an answer that can be
    // read (a time-out, a connection dropped mid-call, an unreadable or gateway reply): the peer
    // may have acted on it. False when it certainly did not (refused connection, TLS refused,
    // a fault or an error status from the service itself).
    bool mayHaveArrived() const;
    void setRequestSent(bool sent) { FRequestSent = sent; }

private:
    Kind FKind;
    int FHttpStatus;
    QString FFaultCode;
    bool FRequestSent = false;
};
