#include "tables/core/SheetTypes.h"

#include <QFileInfo>
#include <cmath>

int TSheet::ColumnCount() const
{
    std::size_t count = std::size_t(Headings.size());
    for (const auto& row : Rows)
        count = std::max(count, row.size());
    return int(count);
}

QString TSheet::Text(std::size_t row, int column) const
{
    if (row >= Rows.size() || column < 0 || std::size_t(column) >= Rows[row].size())
        return {};
    return SheetCellText(Rows[row][std::size_t(column)]);
}

TSheetSource TSheetSource::FromSheet(const TSheet& sheet)
{
    TSheetSource source;
    source.Headings = sheet.Headings;
    const int columns = sheet.ColumnCount();
    while (source.Headings.size() < columns)
        source.Headings.append(QString());
    source.RowCount = std::int64_t(sheet.Rows.size());
    source.ReadRow = [&sheet](std::int64_t row, std::vector<QVariant>& cells) {
        const auto& r = sheet.Rows[std::size_t(row)];
        for (std::size_t c = 0; c < cells.size(); ++c)
            cells[c] = c < r.size() ? r[c] : QVariant();
    };
    return source;
}

SheetCancelled::SheetCancelled()
    : SheetError(QStringLiteral("عملیات لغو شد (cancelled)"))
{
}

QString SheetCellText(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return {};
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double: {
        const double d = value.toDouble();
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
            return QString::number(std::int64_t(d));
        return QString::number(d, 'g', 15);
    }
    default:
        return value.toString();
    }
}

bool SheetFormatFromPath(const QString& path, TSheetFormat* format)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    static const struct { const char* Ext; TSheetFormat Format; } known[] = {
        {"xls", TSheetFormat::Xls},   {"xlsx", TSheetFormat::Xlsx}, {"ods", TSheetFormat::Ods},
        {"csv", TSheetFormat::Csv},   {"txt", TSheetFormat::Csv},   {"tsv", TSheetFormat::Csv},
        {"html", TSheetFormat::Html}, {"htm", TSheetFormat::Html},  {"xml", TSheetFormat::Xml},
        {"json", TSheetFormat::Json}, {"sql", TSheetFormat::Sql},   {"sqlite", TSheetFormat::Sqlite},
        {"db", TSheetFormat::Sqlite},
    };
    for (const auto& k : known) {
        if (ext == QLatin1String(k.Ext)) {
            *format = k.Format;
            return true;
        }
    }
    return false;
}

QString SheetFormatName(TSheetFormat format)
{
    switch (format) {
    case TSheetFormat::Xls: return QStringLiteral("xls");
    case TSheetFormat::Xlsx: return QStringLiteral("xlsx");
    case TSheetFormat::Ods: return QStringLiteral("ods");
    case TSheetFormat::Csv: return QStringLiteral("csv");
    case TSheetFormat::Html: return QStringLiteral("html");
    case TSheetFormat::Xml: return QStringLiteral("xml");
    case TSheetFormat::Json: return QStringLiteral("json");
    case TSheetFormat::Sql: return QStringLiteral("sql");
    case TSheetFormat::Sqlite: return QStringLiteral("sqlite");
    }
    return {};
}
