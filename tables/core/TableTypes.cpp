#include "tables/core/TableTypes.h"

#include <array>

namespace {
constexpr std::array<const char*, 6> KindNames = {"ftString", "ftBoolean", "ftFloat", "ftCurrency", "ftDate", "ftAutoInc"};
}

QString ColumnKindName(TColumnKind kind)
{
    return QString::fromLatin1(KindNames[std::size_t(kind)]);
}

bool IsColumnKindName(const QString& name)
{
    for (const char* n : KindNames)
        if (name == QLatin1String(n))
            return true;
    return false;
}

TColumnKind ColumnKindFromName(const QString& name)
{
    for (std::size_t i = 0; i < KindNames.size(); ++i)
        if (name == QLatin1String(KindNames[i]))
            return TColumnKind(i);
    throw DatabaseError(QStringLiteral("Unknown column kind \"%1\"").arg(name));
}

TFieldType FieldTypeOfKind(TColumnKind kind)
{
    switch (kind) {
    case TColumnKind::String:
    case TColumnKind::Date: return TFieldType::String;
    case TColumnKind::Boolean: return TFieldType::Boolean;
    case TColumnKind::Float: return TFieldType::Float;
    case TColumnKind::Currency: return TFieldType::Currency;
    case TColumnKind::AutoInc: return TFieldType::AutoInc;
    }
    return TFieldType::String;
}

int FieldSizeOfKind(TColumnKind kind)
{
    if (kind == TColumnKind::String)
        return StringFieldSize;
    if (kind == TColumnKind::Date)
        return DateFieldSize;
    return 0;
}

int FieldTypeCode(TFieldType type)
{
    switch (type) {
    case TFieldType::String: return 1;
    case TFieldType::Boolean: return 5;
    case TFieldType::Float: return 6;
    case TFieldType::Currency: return 7;
    case TFieldType::AutoInc: return 14;
    }
    return 1;
}

TFieldType FieldTypeFromCode(int code)
{
    switch (code) {
    case 1: return TFieldType::String;
    case 5: return TFieldType::Boolean;
    case 6: return TFieldType::Float;
    case 7: return TFieldType::Currency;
    case 14: return TFieldType::AutoInc;
    default: throw DatabaseError(QStringLiteral("Unsupported field type code %1").arg(code));
    }
}

void TProgressReporter::SetMax(int max)
{
    FMax = max;
    FPercent = -1;
    if (FSink)
        FSink->SetMax(max);
}

void TProgressReporter::SetPosition(int position)
{
    if (!FSink)
        return;
    const int percent = FMax > 0 ? int(qint64(position) * 100 / FMax) : 0;
    if (percent == FPercent)
        return;
    FPercent = percent;
    ++FRepaints;
    FSink->SetPosition(position);
}

void TProgressReporter::Reset()
{
    FPercent = -1;
    if (FSink) {
        ++FRepaints;
        FSink->SetPosition(0);
    }
}
