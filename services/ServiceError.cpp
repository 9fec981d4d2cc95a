#include "services/ServiceError.h"

ServiceError::ServiceError(Kind kind, const QString& message, int httpStatus, const QString& faultCode)
    : std::runtime_error(message.toStdString())
    , FKind(kind)
    , FMessage(message)
    , FHttpStatus(httpStatus)
    , FFaultCode(faultCode)
{
}
