#include "tables/core/XlsxReader.h"

#include "tables/core/SheetBuilder.h"
#include "tables/core/SheetZip.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>
#include <cmath>

namespace {

const QString RelNs = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");

struct TXfInfo
{
    bool Date = false;
    bool Time = false;
};

// Column index of a cell reference "AB12" (0-based), -1 when it is not one.
int ColumnOfRef(QStringView ref)
{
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
        if (++letters > 3)
            return -1;
    }
    return letters == 0 ? -1 : col - 1;
}

// What a number format shows: a date, a time or both (letters outside quotes and brackets).
TXfInfo ClassifyFormat(int id, const QString& code)
{
    TXfInfo info;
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
        if (ch == QLatin1Char('\\') || ch == QLatin1Char('_') || ch == QLatin1Char('*')) {
            ++i;
            continue;
        }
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

class TXlsxReader
{
public:
    TXlsxReader(TSheetZip& zip, const TSheetReadOptions& options, const TSheetProgress& progress, const QString& what)
        : FZip(zip), FBuilder(options, what), FProgress(progress)
    {
    }

    TSheet Run()
    {
        const QString workbook = MainPart();
        const QString folder = workbook.left(workbook.lastIndexOf(QLatin1Char('/')) + 1);
        const QString relsPath = folder + QStringLiteral("_rels/") + workbook.mid(folder.size()) + QStringLiteral(".rels");

        QString firstSheetRel;
        FZip.StreamXml(workbook, [&](QXmlStreamReader& xml) {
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
            return FBuilder.Finish();   // a workbook without any listed sheet adds nothing

        QHash<QString, QString> targets;
        QString sharedStrings;
        QString styles;
        FZip.StreamXml(relsPath, [&](QXmlStreamReader& xml) {
            if (xml.isStartElement() && xml.name() == QLatin1String("Relationship")) {
                const auto a = xml.attributes();
                const QString target = SheetZipResolve(folder, a.value(QLatin1String("Target")).toString());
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
            FZip.Fail(QStringLiteral("the first sheet has no part"));
        if (!sharedStrings.isEmpty() && FZip.Has(sharedStrings))
            ReadSharedStrings(sharedStrings);
        if (!styles.isEmpty() && FZip.Has(styles))
            ReadStyles(styles);
        ReadSheet(sheetPart);
        return FBuilder.Finish();
    }

private:
    QString MainPart()
    {
        QString main;
        if (FZip.Has(QStringLiteral("_rels/.rels"))) {
            FZip.StreamXml(QStringLiteral("_rels/.rels"), [&](QXmlStreamReader& xml) {
                if (xml.isStartElement() && xml.name() == QLatin1String("Relationship")
                    && xml.attributes().value(QLatin1String("Type")).endsWith(QLatin1String("/officeDocument"))) {
                    main = SheetZipResolve(QString(), xml.attributes().value(QLatin1String("Target")).toString());
                    return false;
                }
                return true;
            });
        }
        if (main.isEmpty() || !FZip.Has(main))
            main = QStringLiteral("xl/workbook.xml");
        if (!FZip.Has(main))
            FZip.Fail(QStringLiteral("not an Excel 2007+ workbook"));
        return main;
    }

    // Text of <si>/<is>: its <t> and the <t> of its runs, without phonetic runs. Character data
    // is gathered token by token: an element's text may arrive in several chunks.
    struct TTextCollector
    {
        QString Text;
        int Phonetic = 0;
        bool InT = false;
        void Reset()
        {
            Text.clear();
            Phonetic = 0;
            InT = false;
        }
        void Token(QXmlStreamReader& xml)
        {
            if (xml.isStartElement()) {
                if (xml.name() == QLatin1String("rPh"))
                    ++Phonetic;
                else if (xml.name() == QLatin1String("t") && Phonetic == 0)
                    InT = true;
            } else if (xml.isEndElement()) {
                if (xml.name() == QLatin1String("rPh"))
                    --Phonetic;
                else if (xml.name() == QLatin1String("t"))
                    InT = false;
            } else if (InT && xml.isCharacters()) {
                Text += xml.text();
            }
        }
    };

    void ReadSharedStrings(const QString& part)
    {
        TTextCollector text;
        bool inItem = false;
        FZip.StreamXml(part, [&](QXmlStreamReader& xml) {
            if (xml.isStartElement() && xml.name() == QLatin1String("si")) {
                inItem = true;
                text.Reset();
            } else if (xml.isEndElement() && xml.name() == QLatin1String("si")) {
                inItem = false;
                if (FStrings.size() >= SheetMaxCells)
                    FZip.Fail(QStringLiteral("too many shared strings"));
                FStrings.append(text.Text);
            } else if (inItem) {
                text.Token(xml);
            }
            return true;
        });
    }

    void ReadStyles(const QString& part)
    {
        QHash<int, QString> codes;
        bool inXfs = false;
        FZip.StreamXml(part, [&](QXmlStreamReader& xml) {
            if (xml.isStartElement()) {
                const auto a = xml.attributes();
                if (xml.name() == QLatin1String("numFmt")) {
                    codes.insert(a.value(QLatin1String("numFmtId")).toInt(), a.value(QLatin1String("formatCode")).toString());
                } else if (xml.name() == QLatin1String("cellXfs")) {
                    inXfs = true;
                } else if (inXfs && xml.name() == QLatin1String("xf")) {
                    if (FXfs.size() >= 65536)
                        FZip.Fail(QStringLiteral("too many cell formats"));
                    const int id = a.value(QLatin1String("numFmtId")).toInt();
                    FXfs.push_back(ClassifyFormat(id, codes.value(id)));
                }
            } else if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs")) {
                return false;
            }
            return true;
        });
    }

    void ReadSheet(const QString& part)
    {
        std::int64_t nextRow = 0;
        int nextCol = 0;
        int col = 0;
        QString type;
        int style = 0;
        QString value;
        TTextCollector inlineText;
        bool haveValue = false;
        bool inV = false;
        bool inRow = false;
        bool inCell = false;
        bool inInline = false;
        std::int64_t rowsSeen = 0;

        FZip.StreamXml(part, [&](QXmlStreamReader& xml) {
            if (xml.isStartElement()) {
                const QStringView name = xml.name();
                if (name == QLatin1String("row")) {
                    const QStringView r = xml.attributes().value(QLatin1String("r"));
                    std::int64_t index = nextRow;
                    if (!r.isEmpty()) {
                        bool ok = false;
                        index = r.toLongLong(&ok) - 1;
                        if (!ok || index < 0)
                            FZip.Fail(QStringLiteral("bad row number \"%1\"").arg(r.toString()));
                    }
                    FBuilder.BeginRow(index);
                    nextRow = index + 1;
                    nextCol = 0;
                    inRow = true;
                } else if (inRow && name == QLatin1String("c")) {
                    const auto a = xml.attributes();
                    const QStringView ref = a.value(QLatin1String("r"));
                    col = ref.isEmpty() ? nextCol : ColumnOfRef(ref);
                    if (col < 0)
                        FZip.Fail(QStringLiteral("bad cell reference \"%1\"").arg(ref.toString()));
                    nextCol = col + 1;
                    type = a.value(QLatin1String("t")).toString();
                    style = a.value(QLatin1String("s")).toInt();
                    value.clear();
                    haveValue = false;
                    inCell = true;
                } else if (inCell && name == QLatin1String("v")) {
                    value.clear();
                    inV = true;
                    haveValue = true;
                } else if (inCell && name == QLatin1String("is")) {
                    inInline = true;
                    inlineText.Reset();
                } else if (inInline) {
                    inlineText.Token(xml);
                }
            } else if (xml.isCharacters()) {
                if (inV)
                    value += xml.text();
                else if (inInline)
                    inlineText.Token(xml);
            } else if (xml.isEndElement()) {
                const QStringView name = xml.name();
                if (inV && name == QLatin1String("v")) {
                    inV = false;
                } else if (inInline && name == QLatin1String("is")) {
                    inInline = false;
                    haveValue = true;
                    value = inlineText.Text;
                } else if (inInline) {
                    inlineText.Token(xml);
                } else if (inCell && name == QLatin1String("c")) {
                    inCell = false;
                    if (haveValue)
                        FBuilder.SetCell(col, CellValue(type, style, value));
                } else if (inRow && name == QLatin1String("row")) {
                    inRow = false;
                    FBuilder.EndRow();
                    if (FBuilder.Full())
                        return false;
                    if (FProgress && (++rowsSeen & 1023) == 0 && !FProgress(rowsSeen, -1))
                        throw ESheetCancelled();
                }
            }
            return true;
        });
        if (FProgress)
            FProgress(rowsSeen, rowsSeen);
    }

    QVariant CellValue(const QString& type, int style, const QString& value) const
    {
        if (type == QLatin1String("s")) {
            bool ok = false;
            const qsizetype index = value.trimmed().toLongLong(&ok);
            if (!ok || index < 0 || index >= FStrings.size())
                FZip.Fail(QStringLiteral("shared string %1 does not exist").arg(value));
            return FStrings[index];
        }
        if (type == QLatin1String("inlineStr") || type == QLatin1String("str") || type == QLatin1String("e")
            || type == QLatin1String("d"))
            return value;
        if (type == QLatin1String("b"))
            return value.trimmed() == QLatin1String("1") || value.trimmed() == QLatin1String("true");
        bool ok = false;
        const double number = value.trimmed().toDouble(&ok);
        if (!ok)
            return value.isEmpty() ? QVariant() : QVariant(value);
        if (style >= 0 && std::size_t(style) < FXfs.size()) {
            const TXfInfo& xf = FXfs[std::size_t(style)];
            if (xf.Date || xf.Time)
                return SheetDateText(number, F1904, xf.Date, xf.Time);
        }
        return number;
    }

    TSheetZip& FZip;
    TSheetBuilder FBuilder;
    const TSheetProgress& FProgress;
    QStringList FStrings;
    std::vector<TXfInfo> FXfs;
    bool F1904 = false;
};

} // namespace

QString SheetDateText(double serial, bool date1904, bool hasDate, bool hasTime)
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
        return date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + time.toString(QStringLiteral("HH:mm:ss"));
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

TSheet ReadXlsxFile(const QString& path, const TSheetReadOptions& options, const TSheetProgress& progress)
{
    const QString what = QFileInfo(path).fileName();
    TSheetZip zip(path, what);
    return TXlsxReader(zip, options, progress, what).Run();
}

TSheet ReadXlsxData(const QByteArray& data, const TSheetReadOptions& options, const TSheetProgress& progress)
{
    TSheetZip zip(data, QStringLiteral("xlsx"));
    return TXlsxReader(zip, options, progress, QStringLiteral("xlsx")).Run();
}
