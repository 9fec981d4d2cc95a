#include "tables/core/SheetTypes.h"

#include <QFileInfo>
#include <cmath>

// Rows store cells only up to their last filled one, so the width is the longest of the headings
// and all rows. This walks every row on each call.
int Sheet::columnCount() const
{
    std::size_t count = std::size_t(Headings.size());
    for (const auto& row : Rows)
        count = std::max(count, row.size());
    return int(count);
}

QString Sheet::Text(std::size_t row, int column) const
{
    // A cell past the end of a short row is simply empty, as is a position outside the sheet.
    if (row >= Rows.size() || column < 0 || std::size_t(column) >= Rows[row].size())
        return {};
    return sheetCellText(Rows[row][std::size_t(column)]);
}

SheetSource SheetSource::fromSheet(const Sheet& sheet)
{
    SheetSource source;
    source.Headings = sheet.Headings;
    const int columns = sheet.columnCount();
    // Columns without a heading get an empty one, so that the headings cover the full width.
    while (source.Headings.size() < columns)
        source.Headings.append(QString());
    source.rowCount = std::int64_t(sheet.Rows.size());
    // The sheet is captured by reference and must outlive the source. The caller sizes cells
    // beforehand; slots beyond a short row are reset, so a reused buffer keeps nothing of the row
    // before.
    source.ReadRow = [&sheet](std::int64_t row, std::vector<QVariant>& cells) {
        const auto& r = sheet.Rows[std::size_t(row)];
        for (std::size_t c = 0; c < cells.size(); ++c)
            cells[c] = c < r.size() ? r[c] : QVariant();
    };
    return source;
}

SheetCancelled::SheetCancelled() : SheetError(QStringLiteral("عملیات لغو شد (cancelled)")) {}

QString sheetCellText(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType: return {};
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double: {
        const double d = value.toDouble();
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
            return QString::number(std::int64_t(d));
        return QString::number(d, 'g', 15);
    }
    default: return value.toString();
    }
}

bool sheetFormatFromPath(const QString& path, SheetFormat* format)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    static const struct
    {
        const char* Ext;
        SheetFormat Format;
    } known[] = {
        {"xls", SheetFormat::Xls},   {"xlsx", SheetFormat::Xlsx}, {"ods", SheetFormat::Ods},
        {"csv", SheetFormat::Csv},   {"txt", SheetFormat::Csv},   {"tsv", SheetFormat::Csv},
        {"html", SheetFormat::Html}, {"htm", SheetFormat::Html},  {"xml", SheetFormat::Xml},
        {"json", SheetFormat::Json}, {"sql", SheetFormat::Sql},   {"sqlite", SheetFormat::Sqlite},
        {"db", SheetFormat::Sqlite},
    };
    for (const auto& k : known) {
        if (ext == QLatin1String(k.Ext)) {
            *format = k.Format;
            return true;
        }
    }
    return false;
}

QString sheetFormatName(SheetFormat format)
{
    switch (format) {
    case SheetFormat::Xls: return QStringLiteral("xls");
    case SheetFormat::Xlsx: return QStringLiteral("xlsx");
    case SheetFormat::Ods: return QStringLiteral("ods");
    case SheetFormat::Csv: return QStringLiteral("csv");
    case SheetFormat::Html: return QStringLiteral("html");
    case SheetFormat::Xml: return QStringLiteral("xml");
    case SheetFormat::Json: return QStringLiteral("json");
    case SheetFormat::Sql: return QStringLiteral("sql");
    case SheetFormat::Sqlite: return QStringLiteral("sqlite");
    }
    return {};
}
