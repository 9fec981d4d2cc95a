#include "services/ServiceError.h"

ServiceError::ServiceError(Kind kind, const QString& message, int httpStatus, const QString& faultCode)
    : VelmoraError(QString(), message)
    , FKind(kind)
    , FHttpStatus(httpStatus)
    , FFaultCode(faultCode)
{
}

bool ServiceError::mayHaveArrived() const
{
    switch (FKind) {
    case Kind::BadReply:
        // Something answered, but what it says about the request cannot be read.
        return true;
    case Kind::Http:
        // A gateway that got no answer from the service behind it.
        return FHttpStatus == 502 || FHttpStatus == 504;
    case Kind::Network:
    case Kind::Timeout: return FRequestSent;
    case Kind::Tls:
    case Kind::Fault:
    case Kind::Busy: return false;
    }
    return true;
}
