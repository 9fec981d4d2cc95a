#include "services/ServiceError.h"

ServiceError::ServiceError(Kind kind, const QString& message, int httpStatus, const QString& faultCode)
    : VelmoraError(QString(), message)
    , FKind(kind)
    , FHttpStatus(httpStatus)
    , FFaultCode(faultCode)
{
}
