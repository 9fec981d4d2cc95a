#include "tables/core/ExportWriters.h"

#include "tables/core/OdsReader.h"
#include "tables/core/XlsReader.h"
#include "tables/core/XlsWriter.h"
#include "tables/core/XlsxReader.h"
#include "tables/core/XlsxWriter.h"

#include <QFile>
#include <QSaveFile>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

namespace {

// UTF-8 text written in chunks into a file that replaces the old one only when complete.
class TextOut
{
public:
    explicit TextOut(const QString& path) : FFile(path), FPath(path)
    {
        if (!FFile.open(QIODevice::WriteOnly))
            throw SheetError(QStringLiteral("فایل %1 ساخته نشد.").arg(path), FFile.errorString());
        FBuffer.reserve(128 * 1024);
    }
    TextOut& operator<<(QStringView text)
    {
        FBuffer += text;
        if (FBuffer.size() >= 64 * 1024)
            Flush();
        return *this;
    }
    TextOut& operator<<(QLatin1StringView text)
    {
        FBuffer += text;
        return *this;
    }
    void Commit()
    {
        Flush();
        if (!FFile.commit())
            throw SheetError(QStringLiteral("فایل %1 نوشته نشد.").arg(FPath), FFile.errorString());
    }

private:
    void Flush()
    {
        const QByteArray bytes = FBuffer.toUtf8();
        if (FFile.write(bytes) != bytes.size())
            throw SheetError(QStringLiteral("فایل %1 نوشته نشد.").arg(FPath), FFile.errorString());
        FBuffer.clear();
    }
    QSaveFile FFile;
    QString FPath;
    QString FBuffer;
};

// Characters XML 1.0 cannot carry are dropped.
QString XmlEscaped(const QString& text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u == '<')
            out += QLatin1String("&lt;");
        else if (u == '>')
            out += QLatin1String("&gt;");
        else if (u == '&')
            out += QLatin1String("&amp;");
        else if (u == '"')
            out += QLatin1String("&quot;");
        else if (u < 0x20 && u != '\t' && u != '\n' && u != '\r')
            continue;
        else if (u == 0xFFFE || u == 0xFFFF)
            continue;
        else
            out += ch;
    }
    return out;
}

// A line break inside a cell shows as one.
QString HtmlCell(const QString& text)
{
    // Escaping comes first, otherwise the inserted <br> would itself be escaped. Pairs of carriage
    // return and line feed are reduced next, so that each gives one break.
    QString out = XmlEscaped(text);
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    out.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return out;
}

QString JsonString(const QString& text)
{
    QString out = QStringLiteral("\"");
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        switch (u) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default:
            if (u < 0x20)
                out += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
            else
                out += ch;
        }
    }
    out += QLatin1Char('"');
    return out;
}

QString SqlIdentifier(const QString& name)
{
    // replace() works in place, hence the copy. The name a"b comes out as "a""b".
    QString n = name;
    return QLatin1Char('"') + n.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

QString SqlLiteral(const QVariant& value)
{
    if (!value.isValid())
        return QStringLiteral("NULL");
    // Only a double is written without quotes. Other valid values, numbers held as text included,
    // become quoted literals with apostrophes doubled: it's gives 'it''s'.
    if (value.typeId() == QMetaType::Double)
        return sheetCellText(value);
    QString text = sheetCellText(value);
    // Control characters (a NUL most of all) cannot stand in a quoted literal everywhere.
    QString out = QStringLiteral("'");
    for (QChar ch : text) {
        if (ch == QLatin1Char('\''))
            out += QLatin1String("''");
        else if (ch.unicode() == 0)
            continue;
        else
            out += ch;
    }
    out += QLatin1Char('\'');
    return out;
}

template <typename RowFn>
void ForEachRow(const SheetSource& source, const SheetProgress& progress, RowFn fn)
{
    // The same cells serve every row, so ReadRow has to set each one; a cell it skipped would keep
    // the value of the row before.
    std::vector<QVariant> cells(std::size_t(source.Headings.size()));
    for (std::int64_t r = 0; r < source.rowCount; ++r) {
        source.ReadRow(r, cells);
        fn(r, cells);
        // Progress is reported after each 1024 rows, first with r at 1023 and a count of 1024. A
        // false answer ends the export by exception, which carries it past the caller's commit.
        if (progress && (r & 1023) == 1023 && !progress(r + 1, source.rowCount))
            throw SheetCancelled();
    }
    // The closing report ignores the answer, as the rows are all done. It is also made for an
    // empty source, with 0 of 0.
    if (progress)
        progress(source.rowCount, source.rowCount);
}

}   // namespace

// Gives every heading a usable name that differs from the others even when case is ignored, since
// SQLite would refuse columns "Name" and "name" in one table. The headings "Name", "name" and ""
// become "Name", "name_2" and "Column3".
QStringList uniqueColumnNames(const QStringList& headings)
{
    QStringList names;
    QSet<QString> seen;
    for (int i = 0; i < headings.size(); ++i) {
        QString base = headings[i].trimmed();
        if (base.isEmpty())
            base = QStringLiteral("Column%1").arg(i + 1);
        QString name = base;
        // Each candidate is checked against all names given out so far, so "a", "a_2", "a" ends
        // with "a_3".
        for (int n = 2; seen.contains(name.toLower()); ++n)
            name = base + QStringLiteral("_%1").arg(n);
        seen.insert(name.toLower());
        names.append(name);
    }
    return names;
}

void writeHtmlFile(const QString& path, const SheetSource& source, const SheetProgress& progress)
{
    TextOut out(path);
    out << QLatin1String(
        "<!DOCTYPE html>\n<html dir=\"rtl\" lang=\"fa\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<title>EXPORT_TABLE</title>\n<style>table{border-collapse:collapse;font-family:Tahoma,sans-serif}"
        "th,td{border:1px solid #999;padding:2px 6px}th{font-weight:bold}</style>\n</head>\n<body>\n"
        "<table>\n<thead><tr>");
    for (const QString& h : source.Headings)
        out << QLatin1String("<th>") << XmlEscaped(h) << QLatin1String("</th>");
    out << QLatin1String("</tr></thead>\n<tbody>\n");
    ForEachRow(source, progress, [&](std::int64_t, const std::vector<QVariant>& cells) {
        out << QLatin1String("<tr>");
        for (const QVariant& v : cells)
            out << QLatin1String("<td>") << HtmlCell(sheetCellText(v)) << QLatin1String("</td>");
        out << QLatin1String("</tr>\n");
    });
    out << QLatin1String("</tbody>\n</table>\n</body>\n</html>\n");
    out.Commit();
}

void writeXmlFile(const QString& path, const SheetSource& source, const SheetProgress& progress)
{
    TextOut out(path);
    QStringList names;
    // Headings are escaped once, ahead of the rows. They stand as attribute values and not as
    // element names, so blanks, leading digits and repeated headings do no harm.
    for (const QString& h : source.Headings)
        names.append(XmlEscaped(h));
    out << QLatin1String("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<EXPORT_TABLE>\n");
    ForEachRow(source, progress, [&](std::int64_t, const std::vector<QVariant>& cells) {
        out << QLatin1String("  <Row>");
        for (std::size_t c = 0; c < cells.size(); ++c) {
            out << QLatin1String("<Field name=\"") << names[qsizetype(c)] << QLatin1String("\"");
            // An invalid cell is marked as null, which keeps it apart from a cell holding empty
            // text.
            if (!cells[c].isValid())
                out << QLatin1String(" null=\"true\"/>");
            else
                out << QLatin1String(">") << XmlEscaped(sheetCellText(cells[c])) << QLatin1String("</Field>");
        }
        out << QLatin1String("</Row>\n");
    });
    out << QLatin1String("</EXPORT_TABLE>\n");
    out.Commit();
}

void writeJsonFile(const QString& path, const SheetSource& source, const SheetProgress& progress)
{
    TextOut out(path);
    QStringList keys;
    // Keys are made unique because many JSON readers keep just one value of a repeated key.
    for (const QString& name : uniqueColumnNames(source.Headings))
        keys.append(JsonString(name));
    out << QLatin1String("[");
    ForEachRow(source, progress, [&](std::int64_t r, const std::vector<QVariant>& cells) {
        // The comma goes before every record but the first, so none trails the last. An empty
        // source leaves a valid empty array.
        out << (r == 0 ? QLatin1String("\n  {") : QLatin1String(",\n  {"));
        for (std::size_t c = 0; c < cells.size(); ++c) {
            if (c > 0)
                out << QLatin1String(", ");
            out << keys[qsizetype(c)] << QLatin1String(": ");
            const QVariant& v = cells[c];
            if (!v.isValid())
                out << QLatin1String("null");
            else
                out << JsonString(sheetCellText(v));
        }
        out << QLatin1String("}");
    });
    out << QLatin1String("\n]\n");
    out.Commit();
}

void writeSqlFile(const QString& path, const SheetSource& source, const QString& tableName,
                  const SheetProgress& progress)
{
    TextOut out(path);
    QStringList columns;
    for (const QString& name : uniqueColumnNames(source.Headings))
        columns.append(SqlIdentifier(name));
    const QString table = SqlIdentifier(tableName);
    out << QLatin1String("CREATE TABLE ") << table << QLatin1String(" (");
    for (int c = 0; c < columns.size(); ++c)
        out << (c ? QLatin1String(", ") : QLatin1String("")) << columns[c] << QLatin1String(" TEXT");
    out << QLatin1String(");\n");
    const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (").arg(table, columns.join(QLatin1String(", ")));
    ForEachRow(source, progress, [&](std::int64_t, const std::vector<QVariant>& cells) {
        out << insert;
        for (std::size_t c = 0; c < cells.size(); ++c)
            out << (c ? QLatin1String(", ") : QLatin1String("")) << SqlLiteral(cells[c]);
        out << QLatin1String(");\n");
    });
    out.Commit();
}

void writeSqliteFile(const QString& path, const SheetSource& source, const QString& tableName,
                     const SheetProgress& progress)
{
    QTemporaryDir temp;
    if (!temp.isValid())
        throw SheetError(QStringLiteral("پوشه موقت ساخته نشد."), temp.errorString());
    const QString dbPath = temp.filePath(QStringLiteral("export.sqlite"));
    const QString connection = QStringLiteral("velmora-export-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(dbPath);
        if (!db.open()) {
            failure = db.lastError().text();
        } else {
            QStringList columns;
            for (const QString& name : uniqueColumnNames(source.Headings))
                columns.append(SqlIdentifier(name));
            const QString table = SqlIdentifier(tableName);
            QStringList defs, marks;
            for (const QString& c : columns) {
                defs.append(c + QStringLiteral(" TEXT"));
                marks.append(QStringLiteral("?"));
            }
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(table, defs.join(QLatin1String(", "))))) {
                failure = q.lastError().text();
            } else {
                db.transaction();
                QSqlQuery ins(db);
                if (!ins.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                     .arg(table, columns.join(QLatin1String(", ")), marks.join(QLatin1String(", "))))) {
                    failure = ins.lastError().text();
                } else {
                    try {
                        ForEachRow(source, progress, [&](std::int64_t, const std::vector<QVariant>& cells) {
                            for (std::size_t c = 0; c < cells.size(); ++c)
                                ins.bindValue(int(c), cells[c].isValid() ? QVariant(sheetCellText(cells[c]))
                                                                         : QVariant(QMetaType::fromType<QString>()));
                            if (!ins.exec())
                                throw SheetError(ins.lastError().text());
                        });
                    } catch (const SheetError& e) {
                        failure = e.text();
                    }
                }
                if (failure.isEmpty() && !db.commit())
                    failure = db.lastError().text();
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    if (!failure.isEmpty())
        throw SheetError(QStringLiteral("ساختن پایگاه داده SQLite ممکن نشد."), failure);

    QFile built(dbPath);
    if (!built.open(QIODevice::ReadOnly))
        throw SheetError(QStringLiteral("ساختن پایگاه داده SQLite ممکن نشد."), built.errorString());
    const QByteArray bytes = built.readAll();
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw SheetError(QStringLiteral("فایل %1 نوشته نشد.").arg(path), out.errorString());
}

bool canWriteSheetFormat(SheetFormat format)
{
    return format != SheetFormat::Ods;
}

// Runs the writer for the format and gathers its outcome as the number of sheets and the count of
// replacements. The sheet number comes from the two Excel writers, the replacement count from the
// CSV writer. The table name matters to SQL and SQLite alone.
SheetWriteResult writeSheetFile(SheetFormat format, const QString& path, const SheetSource& source,
                                const SheetWriteOptions& options, const SheetProgress& progress)
{
    switch (format) {
    case SheetFormat::Xls: return {writeXlsFile(path, source, {}, progress).Sheets, 0};
    case SheetFormat::Xlsx: return {writeXlsxFile(path, source, progress), 0};
    case SheetFormat::Csv: return {1, writeCsvFile(path, source, options.Csv, progress).Replaced};
    case SheetFormat::Html: writeHtmlFile(path, source, progress); return {};
    case SheetFormat::Xml: writeXmlFile(path, source, progress); return {};
    case SheetFormat::Json: writeJsonFile(path, source, progress); return {};
    case SheetFormat::Sql: writeSqlFile(path, source, options.TableName, progress); return {};
    case SheetFormat::Sqlite: writeSqliteFile(path, source, options.TableName, progress); return {};
    // Ods can be read but not written, so it leaves the switch for the error below.
    case SheetFormat::Ods: break;
    }
    throw SheetError(QStringLiteral("نوشتن با قالب %1 پشتیبانی نمی شود.").arg(sheetFormatName(format)));
}

Sheet readSheetFile(SheetFormat format, const QString& path, const SheetReadOptions& options, const CsvOptions& csv,
                    const SheetProgress& progress)
{
    switch (format) {
    case SheetFormat::Xls: return readXlsFile(path, options, progress);
    case SheetFormat::Xlsx: return readXlsxFile(path, options, progress);
    case SheetFormat::Ods: return readOdsFile(path, options, progress);
    case SheetFormat::Csv: {
        CsvOptions o = csv;
        o.HeaderRow = options.FirstRowIsHeader;
        o.MaxRows = options.MaxRows;
        return readCsvFile(path, o, progress);
    }
    default: break;
    }
    throw SheetError(QStringLiteral("خواندن با قالب %1 پشتیبانی نمی شود.").arg(sheetFormatName(format)));
}
