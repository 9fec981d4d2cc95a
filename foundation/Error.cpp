#include "foundation/Error.h"

VelmoraError::VelmoraError(const QString& text, const QString& detail)
    : std::runtime_error((detail.isEmpty() ? text : detail).toStdString())
    , FText(text)
    , FDetail(detail)
{
}

QString VelmoraError::userText() const
{
    if (FText.isEmpty())
        return FDetail;
    if (!FDetailShown || FDetail.isEmpty())
        return FText;
    return FText + QStringLiteral("\n(") + FDetail + QLatin1Char(')');
}
