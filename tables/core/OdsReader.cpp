#include "tables/core/OdsReader.h"

#include "tables/core/SheetBuilder.h"
#include "tables/core/SheetZip.h"

#include <QFileInfo>
#include <QXmlStreamReader>
#include <algorithm>

namespace {

// Elements are matched by namespace URI, so the prefixes a file chooses for them do not matter.
const QString TableNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
const QString OfficeNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
const QString TextNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");

// A missing, unreadable, zero or negative count means 1. The upper cap keeps a huge count from
// overflowing the row and column sums made with it.
std::int64_t Repeat(const QXmlStreamAttributes& a, const QString& name)
{
    const QStringView v = a.value(TableNs, name);
    if (v.isEmpty())
        return 1;
    bool ok = false;
    const std::int64_t n = v.toLongLong(&ok);
    return ok && n > 0 ? std::min<std::int64_t>(n, SheetMaxRows * 16) : 1;
}

// "2024-03-01T10:20:30" -> "2024-03-01 10:20:30"; "PT10H20M30S" -> "10:20:30".
QString OdsDateText(const QString& value)
{
    // A plain date has no T and passes unchanged. Everything from the first dot on, the fraction
    // of a second, is dropped.
    QString text = value;
    text.replace(QLatin1Char('T'), QLatin1Char(' '));
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    return dot > 0 ? text.left(dot) : text;
}

QString OdsTimeText(const QString& value)
{
    // PTnnHnnMnn(.nnn)S
    int h = 0, m = 0;
    double s = 0;
    QString number;
    for (QChar ch : value.mid(2)) {
        if (ch.isDigit() || ch == QLatin1Char('.')) {
            number += ch;
        } else {
            if (ch == QLatin1Char('H'))
                h = number.toInt();
            else if (ch == QLatin1Char('M'))
                m = number.toInt();
            else if (ch == QLatin1Char('S'))
                s = number.toDouble();
            number.clear();
        }
    }
    return QStringLiteral("%1:%2:%3")
        .arg(h, 2, 10, QLatin1Char('0'))
        .arg(m, 2, 10, QLatin1Char('0'))
        .arg(int(s), 2, 10, QLatin1Char('0'));
}

class OdsReader
{
public:
    OdsReader(SheetZip& zip, const SheetReadOptions& options, const SheetProgress& progress, const QString& what)
        : FZip(zip)
        , FBuilder(options, what)
        , FProgress(progress)
    {
    }

    Sheet Run()
    {
        if (!FZip.has(QStringLiteral("content.xml")))
            FZip.fail(QStringLiteral("not an OpenDocument spreadsheet"));
        std::int64_t row = 0;
        std::int64_t rowRepeat = 1;
        std::int64_t col = 0;
        std::int64_t colRepeat = 1;
        int tableDepth = 0;   // nesting of table:table; only the first one is read
        bool done = false;
        bool inCell = false;
        int skipDepth = 0;   // inside an annotation
        int paragraphs = 0;
        QVariant value;
        QString text;
        std::vector<std::pair<int, QVariant>> rowCells;
        std::int64_t rowsSeen = 0;

        FZip.streamXml(QStringLiteral("content.xml"), [&](QXmlStreamReader& xml) {
            if (done)
                return false;
            if (xml.isStartElement()) {
                const QStringView name = xml.name();
                const QStringView ns = xml.namespaceUri();
                if (skipDepth > 0) {
                    ++skipDepth;
                    return true;
                }
                if (ns == TableNs && name == QLatin1String("table")) {
                    ++tableDepth;
                } else if (tableDepth == 1 && ns == TableNs && name == QLatin1String("table-row")) {
                    rowRepeat = Repeat(xml.attributes(), QStringLiteral("number-rows-repeated"));
                    col = 0;
                    rowCells.clear();
                } else if (tableDepth == 1 && ns == TableNs
                           && (name == QLatin1String("table-cell") || name == QLatin1String("covered-table-cell"))) {
                    const auto a = xml.attributes();
                    colRepeat = Repeat(a, QStringLiteral("number-columns-repeated"));
                    inCell = true;
                    paragraphs = 0;
                    text.clear();
                    value = CellValue(a);
                } else if (inCell && ns == OfficeNs && name == QLatin1String("annotation")) {
                    skipDepth = 1;
                } else if (inCell && ns == TextNs) {
                    if (name == QLatin1String("p") || name == QLatin1String("h")) {
                        if (paragraphs++ > 0)
                            text += QLatin1Char('\n');
                    } else if (name == QLatin1String("s")) {
                        const std::int64_t c = xml.attributes().value(TextNs, QLatin1String("c")).toLongLong();
                        text += QString(int(std::clamp<std::int64_t>(c, 1, 1000)), QLatin1Char(' '));
                    } else if (name == QLatin1String("tab")) {
                        text += QLatin1Char('\t');
                    } else if (name == QLatin1String("line-break")) {
                        text += QLatin1Char('\n');
                    }
                }
            } else if (xml.isEndElement()) {
                if (skipDepth > 0) {
                    --skipDepth;
                    return true;
                }
                const QStringView name = xml.name();
                const QStringView ns = xml.namespaceUri();
                if (ns == TableNs && name == QLatin1String("table")) {
                    if (--tableDepth == 0)
                        done = true;
                } else if (tableDepth == 1 && inCell && ns == TableNs
                           && (name == QLatin1String("table-cell") || name == QLatin1String("covered-table-cell"))) {
                    inCell = false;
                    if (!value.isValid() && !text.isEmpty())
                        value = text;
                    if (value.isValid()) {
                        if (col + colRepeat > SheetMaxColumns)
                            FZip.fail(QStringLiteral("column %1 is beyond the last column a sheet can have")
                                          .arg(col + colRepeat));
                        for (std::int64_t i = 0; i < colRepeat; ++i)
                            rowCells.emplace_back(int(col + i), value);
                    }
                    col += colRepeat;
                } else if (tableDepth == 1 && ns == TableNs && name == QLatin1String("table-row")) {
                    if (rowCells.empty()) {
                        row += rowRepeat;   // empty rows only move the row index
                    } else {
                        // A repeat count is checked before it is spread into cells.
                        if (rowRepeat > 1)
                            FBuilder.expect(rowRepeat, std::int64_t(rowCells.size()));
                        for (std::int64_t i = 0; i < rowRepeat && !FBuilder.full(); ++i) {
                            FBuilder.beginRow(row++);
                            for (const auto& cell : rowCells)
                                FBuilder.setCell(cell.first, cell.second);
                            FBuilder.endRow();
                        }
                        if (FBuilder.full())
                            done = true;
                    }
                    if (FProgress && (++rowsSeen & 1023) == 0 && !FProgress(rowsSeen, -1))
                        throw SheetCancelled();
                }
            } else if (inCell && skipDepth == 0 && xml.isCharacters() && paragraphs > 0) {
                text += xml.text();
            }
            return true;
        });
        if (FProgress)
            FProgress(rowsSeen, rowsSeen);
        return FBuilder.finish();
    }

private:
    // An invalid result means that the paragraph text decides. Types not named here, such as
    // float, percentage and currency, share the value attribute and become doubles, which keeps
    // the stored number and not its displayed, rounded text.
    static QVariant CellValue(const QXmlStreamAttributes& a)
    {
        const QStringView type = a.value(OfficeNs, QLatin1String("value-type"));
        if (type.isEmpty() || type == QLatin1String("string"))
            return {};   // the text of the paragraphs
        if (type == QLatin1String("boolean")) {
            const QStringView v = a.value(OfficeNs, QLatin1String("boolean-value"));
            return v == QLatin1String("true") || v == QLatin1String("1");
        }
        if (type == QLatin1String("date"))
            return OdsDateText(a.value(OfficeNs, QLatin1String("date-value")).toString());
        if (type == QLatin1String("time"))
            return OdsTimeText(a.value(OfficeNs, QLatin1String("time-value")).toString());
        bool ok = false;
        const double number = a.value(OfficeNs, QLatin1String("value")).toDouble(&ok);
        return ok ? QVariant(number) : QVariant();
    }

    SheetZip& FZip;
    SheetBuilder FBuilder;
    const SheetProgress& FProgress;
};

}   // namespace

Sheet readOdsFile(const QString& path, const SheetReadOptions& options, const SheetProgress& progress)
{
    // Messages show the file name without its folders.
    const QString what = QFileInfo(path).fileName();
    SheetZip zip(path, what);
    return OdsReader(zip, options, progress, what).Run();
}

Sheet readOdsData(const QByteArray& data, const SheetReadOptions& options, const SheetProgress& progress)
{
    // Data in memory has no file name, so this word takes its place in messages.
    SheetZip zip(data, QStringLiteral("ods"));
    return OdsReader(zip, options, progress, QStringLiteral("ods")).Run();
}
