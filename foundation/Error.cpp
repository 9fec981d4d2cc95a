/*
 * Builds the exception; what() carries the detail, else the text.
 */
#include "foundation/Error.h"

VelmoraError::VelmoraError(const QString& text, const QString& detail)
    : std::runtime_error((detail.isEmpty() ? text : detail).toStdString())
    , FText(text)
    , FDetail(detail)
{
}
