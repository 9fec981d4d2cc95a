#include "tables/core/XlsxReader.h"

#include "tables/core/SheetBuilder.h"
#include "tables/core/SheetXmlScanner.h"
#include "tables/core/SheetZip.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>
#include <cmath>

namespace {

// The sheet's id attribute is looked up by namespace, so the prefix a writer chose for it (usually
// "r") does not matter.
const QString RelNs = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");

// One entry per cell format, at the position a cell's s attribute refers to. With both flags false
// the cell is a plain number.
struct XfInfo
{
    bool Date = false;
    bool Time = false;
};

// Column index of a cell reference "AB12" (0-based), -1 when it is not one.
int ColumnOfRef(QStringView ref)
{
    // Letters are digits 1 to 26 in base 26: "AB12" gives 1, then 1 * 26 + 2 = 28, so index 27.
    // Reading stops at the first other character, and the row part is not checked here.
    int col = 0;
    int letters = 0;
    for (QChar ch : ref) {
        const char16_t u = ch.unicode();
        if (u >= 'A' && u <= 'Z')
            col = col * 26 + (u - 'A' + 1);
        else if (u >= 'a' && u <= 'z')
            col = col * 26 + (u - 'a' + 1);
        else
            break;
        // Three letters are enough for Excel's last column, XFD, and the limit keeps col far from
        // overflowing on a long run of letters.
        if (++letters > 3)
            return -1;
    }
    return letters == 0 ? -1 : col - 1;
}

// What a number format shows: a date, a time or both (letters outside quotes and brackets).
XfInfo ClassifyFormat(int id, const QString& code)
{
    XfInfo info;
    // Built-in formats are usually known by id alone, with no code in the styles part, so the id
    // is judged first. Id 22 is in both ranges because it shows a date and a time.
    if ((id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 36) || (id >= 50 && id <= 58))
        info.Date = true;
    if ((id >= 18 && id <= 22) || (id >= 45 && id <= 47))
        info.Time = true;
    if (code.isEmpty())
        return info;
    bool quoted = false;
    bool bracket = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar ch = code[i];
        // These three take the following character as a literal, a width or a fill, so that
        // character is skipped too: the d in "\d" does not make a date.
        if (ch == QLatin1Char('\\') || ch == QLatin1Char('_') || ch == QLatin1Char('*')) {
            ++i;
            continue;
        }
        // Quoted text and bracketed parts are passed over, otherwise the d in "[Red]" would turn a
        // coloured number into a date.
        if (ch == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && ch == QLatin1Char('['))
            bracket = true;
        else if (!quoted && ch == QLatin1Char(']'))
            bracket = false;
        else if (!quoted && !bracket) {
            const char16_t u = ch.toLower().unicode();
            if (u == 'd' || u == 'y')
                info.Date = true;
            else if (u == 'h' || u == 's')
                info.Time = true;
            else if (u == 'm' && !info.Time)
                info.Date = true;   // "mm" after "h" is minutes; a lone m is a month
        }
    }
    return info;
}

class XlsxReader
{
public:
    XlsxReader(SheetZip& zip, const SheetReadOptions& options, const SheetProgress& progress, const QString& what)
        : FZip(zip)
        , FBuilder(options, what)
        , FProgress(progress)
    {
    }

    Sheet Run()
    {
        const QString workbook = MainPart();
        const QString folder = workbook.left(workbook.lastIndexOf(QLatin1Char('/')) + 1);
        const QString relsPath = folder + QStringLiteral("_rels/") + workbook.mid(folder.size())
                                 + QStringLiteral(".rels");

        QString firstSheetRel;
        FZip.streamXml(workbook, [&](QXmlStreamReader& xml) {
            if (!xml.isStartElement())
                return true;
            if (xml.name() == QLatin1String("workbookPr")) {
                const QStringView v = xml.attributes().value(QLatin1String("date1904"));
                F1904 = v == QLatin1String("1") || v == QLatin1String("true");
            } else if (xml.name() == QLatin1String("sheet")) {
                firstSheetRel = xml.attributes().value(RelNs, QLatin1String("id")).toString();
                return false;
            }
            return true;
        });
        if (firstSheetRel.isEmpty())
            return FBuilder.finish();   // a workbook without any listed sheet adds nothing

        QHash<QString, QString> targets;
        QString sharedStrings;
        QString styles;
        FZip.streamXml(relsPath, [&](QXmlStreamReader& xml) {
            if (xml.isStartElement() && xml.name() == QLatin1String("Relationship")) {
                const auto a = xml.attributes();
                const QString target = sheetZipResolve(folder, a.value(QLatin1String("Target")).toString());
                const QStringView type = a.value(QLatin1String("Type"));
                targets.insert(a.value(QLatin1String("Id")).toString(), target);
                if (type.endsWith(QLatin1String("/sharedStrings")))
                    sharedStrings = target;
                else if (type.endsWith(QLatin1String("/styles")))
                    styles = target;
            }
            return true;
        });
        const QString sheetPart = targets.value(firstSheetRel);
        if (sheetPart.isEmpty())
            FZip.fail(QStringLiteral("the first sheet has no part"));
        if (!sharedStrings.isEmpty() && FZip.has(sharedStrings))
            ReadSharedStrings(sharedStrings);
        if (!styles.isEmpty() && FZip.has(styles))
            ReadStyles(styles);
        ReadSheet(sheetPart);
        return FBuilder.finish();
    }

private:
    // Takes the workbook path from the package's officeDocument relationship. When that is missing
    // or names an absent part, the usual xl/workbook.xml is tried before giving up.
    QString MainPart()
    {
        QString main;
        if (FZip.has(QStringLiteral("_rels/.rels"))) {
            FZip.streamXml(QStringLiteral("_rels/.rels"), [&](QXmlStreamReader& xml) {
                if (xml.isStartElement() && xml.name() == QLatin1String("Relationship")
                    && xml.attributes().value(QLatin1String("Type")).endsWith(QLatin1String("/officeDocument"))) {
                    main = sheetZipResolve(QString(), xml.attributes().value(QLatin1String("Target")).toString());
                    return false;
                }
                return true;
            });
        }
        if (main.isEmpty() || !FZip.has(main))
            main = QStringLiteral("xl/workbook.xml");
        if (!FZip.has(main))
            FZip.fail(QStringLiteral("not an Excel 2007+ workbook"));
        return main;
    }

    void ReadSharedStrings(const QString& part)
    {
        SheetZip::Entry entry(FZip, part);
        SheetXmlScanner xml(
            [&entry](char* buffer, std::int64_t size) { return entry.Read(buffer, size); },
            [this, &part](const QString& why) { FZip.fail(QStringLiteral("part %1: %2").arg(part, why)); });
        QString text;
        bool inItem = false;
        bool inT = false;
        int phonetic = 0;
        while (xml.Next()) {
            const QByteArrayView name = xml.name();
            if (xml.Kind() == SheetXmlScanner::Start) {
                if (name == "si") {
                    inItem = true;
                    text.clear();
                    phonetic = 0;
                } else if (inItem && name == "rPh") {
                    ++phonetic;
                } else if (inItem && name == "t" && phonetic == 0) {
                    inT = true;
                }
            } else if (xml.Kind() == SheetXmlScanner::End) {
                if (name == "t") {
                    inT = false;
                } else if (name == "rPh") {
                    --phonetic;
                } else if (name == "si" && inItem) {
                    inItem = false;
                    if (FStrings.size() >= SheetMaxCells)
                        FZip.fail(QStringLiteral("too many shared strings"));
                    FStrings.append(text);
                }
            } else if (inT) {
                text += xml.textValue();
            }
        }
    }

    void ReadStyles(const QString& part)
    {
        QHash<int, QString> codes;
        bool inXfs = false;
        FZip.streamXml(part, [&](QXmlStreamReader& xml) {
            if (xml.isStartElement()) {
                const auto a = xml.attributes();
                if (xml.name() == QLatin1String("numFmt")) {
                    codes.insert(a.value(QLatin1String("numFmtId")).toInt(),
                                 a.value(QLatin1String("formatCode")).toString());
                } else if (xml.name() == QLatin1String("cellXfs")) {
                    inXfs = true;
                } else if (inXfs && xml.name() == QLatin1String("xf")) {
                    if (FXfs.size() >= 65536)
                        FZip.fail(QStringLiteral("too many cell formats"));
                    const int id = a.value(QLatin1String("numFmtId")).toInt();
                    FXfs.push_back(ClassifyFormat(id, codes.value(id)));
                }
            } else if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs")) {
                return false;
            }
            return true;
        });
    }

    // The sheet part holds nearly all of a workbook's bytes: it goes through the fast scanner.
    void ReadSheet(const QString& part)
    {
        SheetZip::Entry entry(FZip, part);
        SheetXmlScanner xml(
            [&entry](char* buffer, std::int64_t size) { return entry.Read(buffer, size); },
            [this, &part](const QString& why) { FZip.fail(QStringLiteral("part %1: %2").arg(part, why)); });
        std::int64_t nextRow = 0;
        int nextCol = 0;
        int col = 0;
        QByteArray type;
        int style = 0;
        QString value;
        bool haveValue = false;
        bool inRow = false;
        bool inCell = false;
        bool inV = false;
        bool inIs = false;
        bool inT = false;
        int phonetic = 0;
        std::int64_t rowsSeen = 0;

        while (xml.Next()) {
            const QByteArrayView name = xml.name();
            switch (xml.Kind()) {
            case SheetXmlScanner::Start:
                if (name == "dimension") {
                    // The used range, when the writer gave it: a sheet too large to hold is
                    // refused before its cells are read.
                    const QString ref = QString::fromLatin1(xml.rawAttribute("ref"));
                    const qsizetype colon = ref.indexOf(QLatin1Char(':'));
                    if (colon > 0) {
                        const QString first = ref.left(colon), last = ref.mid(colon + 1);
                        auto rowOf = [](const QString& cell) {
                            qsizetype i = 0;
                            while (i < cell.size() && cell.at(i).isLetter())
                                ++i;
                            return cell.mid(i).toLongLong();
                        };
                        const int c0 = ColumnOfRef(first), c1 = ColumnOfRef(last);
                        const std::int64_t r0 = rowOf(first), r1 = rowOf(last);
                        if (c0 >= 0 && c1 >= c0 && r0 > 0 && r1 >= r0)
                            FBuilder.expect(r1 - r0 + 1, c1 - c0 + 1);
                    }
                } else if (name == "row") {
                    const QByteArrayView r = xml.rawAttribute("r");
                    std::int64_t index = nextRow;
                    if (!r.isEmpty()) {
                        bool ok = false;
                        index = r.toByteArray().toLongLong(&ok) - 1;
                        if (!ok || index < 0)
                            FZip.fail(QStringLiteral("bad row number \"%1\"").arg(QString::fromUtf8(r)));
                    }
                    FBuilder.beginRow(index);
                    nextRow = index + 1;
                    nextCol = 0;
                    inRow = true;
                } else if (inRow && name == "c") {
                    const QByteArrayView ref = xml.rawAttribute("r");
                    col = ref.isEmpty() ? nextCol : ColumnOfRef(QString::fromLatin1(ref));
                    if (col < 0)
                        FZip.fail(QStringLiteral("bad cell reference \"%1\"").arg(QString::fromUtf8(ref)));
                    nextCol = col + 1;
                    type = xml.rawAttribute("t").toByteArray();
                    const QByteArrayView s = xml.rawAttribute("s");
                    style = s.isEmpty() ? 0 : s.toByteArray().toInt();
                    value.clear();
                    haveValue = false;
                    inCell = true;
                } else if (inCell && name == "v") {
                    inV = true;
                    haveValue = true;
                } else if (inCell && name == "is") {
                    inIs = true;
                    haveValue = true;
                    phonetic = 0;
                } else if (inIs && name == "rPh") {
                    ++phonetic;
                } else if (inIs && name == "t" && phonetic == 0) {
                    inT = true;
                }
                break;
            case SheetXmlScanner::Text:
                if (inV || inT)
                    value += xml.textValue();
                break;
            case SheetXmlScanner::End:
                if (name == "v") {
                    inV = false;
                } else if (name == "t") {
                    inT = false;
                } else if (name == "rPh" && inIs) {
                    --phonetic;
                } else if (name == "is") {
                    inIs = false;
                } else if (inCell && name == "c") {
                    inCell = false;
                    if (haveValue)
                        FBuilder.setCell(col, CellValue(type, style, value));
                } else if (inRow && name == "row") {
                    inRow = false;
                    FBuilder.endRow();
                    if (FBuilder.full())
                        return;
                    // Progress in bytes of the sheet part, whose row count is not known ahead.
                    if (FProgress && (++rowsSeen & 1023) == 0
                        && !(entry.declaredSize() > 0 ? FProgress(std::min(entry.bytesRead(), entry.declaredSize() - 1),
                                                                  entry.declaredSize())
                                                      : FProgress(rowsSeen, -1)))
                        throw SheetCancelled();
                }
                break;
            }
        }
        if (FProgress)
            FProgress(rowsSeen, rowsSeen);
    }

    // Converts by the cell's t attribute; a missing or unlisted type is treated as a number.
    QVariant CellValue(QByteArrayView type, int style, const QString& value) const
    {
        if (type == "s") {
            bool ok = false;
            const qsizetype index = value.trimmed().toLongLong(&ok);
            // fail must not return here, as the index is used right after. An empty or non-numeric
            // value ends up here as well.
            if (!ok || index < 0 || index >= FStrings.size())
                FZip.fail(QStringLiteral("shared string %1 does not exist").arg(value));
            return FStrings[index];
        }
        // Kept as written: inline text, formula text, error codes such as "#DIV/0!" and ISO dates.
        if (type == "inlineStr" || type == "str" || type == "e" || type == "d")
            return value;
        if (type == "b")
            return value.trimmed() == QLatin1String("1") || value.trimmed() == QLatin1String("true");
        bool ok = false;
        const double number = value.trimmed().toDouble(&ok);
        // Text that does not parse as a number is kept as text instead of being lost, and an empty
        // value becomes null.
        if (!ok)
            return value.isEmpty() ? QVariant() : QVariant(value);
        // A style index outside the table is tolerated and leaves a plain number.
        if (style >= 0 && std::size_t(style) < FXfs.size()) {
            const XfInfo& xf = FXfs[std::size_t(style)];
            if (xf.Date || xf.Time)
                return sheetDateText(number, F1904, xf.Date, xf.Time);
        }
        return number;
    }

    SheetZip& FZip;
    SheetBuilder FBuilder;
    // May be empty, so it is tested before each use.
    const SheetProgress& FProgress;
    QStringList FStrings;
    std::vector<XfInfo> FXfs;
    bool F1904 = false;
};

}   // namespace

QString sheetDateText(double serial, bool date1904, bool hasDate, bool hasTime)
{
    if (!std::isfinite(serial) || serial < 0 || serial > 2958466)   // up to 9999-12-31
        return QString::number(serial, 'g', 15);
    const QDate base = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    double days = std::floor(serial);
    std::int64_t seconds = std::llround((serial - days) * 86400.0);
    if (seconds >= 86400) {
        days += 1;
        seconds -= 86400;
    }
    const QDate date = base.addDays(std::int64_t(days));
    const QTime time = QTime(0, 0).addSecs(int(seconds));
    const bool showTime = hasTime || seconds != 0;
    if (!hasDate && hasTime && days == 0)
        return time.toString(QStringLiteral("HH:mm:ss"));
    if (showTime)
        return date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ')
               + time.toString(QStringLiteral("HH:mm:ss"));
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

Sheet readXlsxFile(const QString& path, const SheetReadOptions& options, const SheetProgress& progress)
{
    // Only the file name, without its folder, is passed on as the label of the source.
    const QString what = QFileInfo(path).fileName();
    SheetZip zip(path, what);
    return XlsxReader(zip, options, progress, what).Run();
}

Sheet readXlsxData(const QByteArray& data, const SheetReadOptions& options, const SheetProgress& progress)
{
    // Bytes have no file name, so a fixed label stands in for it; reading is otherwise the same as
    // from a file.
    SheetZip zip(data, QStringLiteral("xlsx"));
    return XlsxReader(zip, options, progress, QStringLiteral("xlsx")).Run();
}
