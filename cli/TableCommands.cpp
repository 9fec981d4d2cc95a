// velmora-cli table info / table convert: table documents through the program's own core.

#include "cli/CliCommands.h"
#include "tables/core/CsvFormat.h"
#include "tables/core/CsvToDocument.h"
#include "tables/core/DataTable.h"
#include "tables/core/ExportWriters.h"
#include "tables/core/MobileNumber.h"
#include "tables/core/NumberCleanup.h"
#include "tables/core/SheetTypes.h"
#include "tables/core/TableCore.h"
#include "tables/core/TableDocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// A table as the program holds it, read from a document: the empty row the grid appends when a
// table is initialised is removed again, so the rows are the document's rows.
void loadDocument(TableCore& table, const QString& path)
{
    const std::optional<GridLayout> layout = TableDocument::Load(path, *table.getDataTable(), *table.getSettingTable());
    try {
        table.InitTable(false);
    } catch (const DatabaseError& e) {
        throw FileFormatError(QStringLiteral("Unreadable document: its column schema is damaged (%1)").arg(e.detail()));
    }
    DataTable* data = table.getDataTable();
    data->Last();
    data->Delete();
    if (layout)
        applyGridLayout(table, *layout);
}

QString resolveColumn(TableCore& table, const QString& nameOrTitle)
{
    DataTable* s = table.getSettingTable();
    DataField* name = s->FieldByName(QStringLiteral("FieldName"));
    DataField* title = s->FieldByName(QStringLiteral("FieldTitle"));
    for (RecordId id : s->Order())
        if (name->StringAt(id).compare(nameOrTitle, Qt::CaseInsensitive) == 0)
            return name->StringAt(id);
    for (RecordId id : s->Order())
        if (title->StringAt(id) == nameOrTitle)
            return name->StringAt(id);
    return {};
}

namespace {

bool IsReadable(SheetFormat format)
{
    return format == SheetFormat::Csv || format == SheetFormat::Xls || format == SheetFormat::Xlsx
           || format == SheetFormat::Ods;
}

// A file that is plainly not a document, said in words a user can act on before the document
// reader reports the technical reason.
void checkLooksLikeDocument(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        throw FileFormatError(QStringLiteral("%1 does not exist").arg(path));
    if (!file.open(QIODevice::ReadOnly))
        throw FileFormatError(QStringLiteral("%1 cannot be opened: %2").arg(path, file.errorString()));
    if (file.read(4) == QByteArrayLiteral("PK\x03\x04"))
        return;
    SheetFormat format;
    if (sheetFormatFromPath(path, &format))
        throw FileFormatError(QStringLiteral("%1 is a %2 file, not a table document (.VDC); to make one of it: "
                                             "velmora-cli table convert %1 %3.VDC")
                                  .arg(path, sheetFormatName(format), QFileInfo(path).completeBaseName()));
    throw FileFormatError(QStringLiteral("%1 is not a table document (.VDC): a document is a ZIP archive, and this "
                                         "file is not one")
                              .arg(path));
}

int Info(const QString& path)
{
    checkLooksLikeDocument(path);
    TableCore table;
    loadDocument(table, path);
    DataTable* setting = table.getSettingTable();
    cliOut(QStringLiteral("file: %1").arg(QFileInfo(path).absoluteFilePath()));
    cliOut(QStringLiteral("rows: %1").arg(table.getDataTable()->RecordCount()));
    cliOut(QStringLiteral("columns: %1").arg(setting->RecordCount()));
    DataField* name = setting->FieldByName(QStringLiteral("FieldName"));
    DataField* title = setting->FieldByName(QStringLiteral("FieldTitle"));
    DataField* kind = setting->FieldByName(QStringLiteral("FieldType"));
    DataField* formula = setting->FieldByName(QStringLiteral("Formul"));
    for (const RecordId id : setting->Order()) {
        QString line = QStringLiteral("  %1\t%2\t%3").arg(name->StringAt(id), kind->StringAt(id), title->StringAt(id));
        if (!formula->IsNullAt(id))
            line += QStringLiteral("\t= %1").arg(formula->StringAt(id));
        cliOut(line);
    }
    return ExitOk;
}

// Where the rows go: CSV as comma-separated UTF-8, every other format as the export wizard writes it.
void WriteRows(SheetFormat format, const QString& out, const SheetSource& source)
{
    if (format == SheetFormat::Csv) {
        CsvOptions options;
        options.Delimiter = QLatin1Char(',');
        options.Encoding = TextEncoding::Utf8;
        writeCsvFile(out, source, options);
    } else {
        writeSheetFile(format, out, source);
    }
}

// Document -> sheet: one column per grid column except the ticks, titles as headings, the text
// each cell shows (formula columns computed).
int DocumentToSheet(const QString& in, SheetFormat format, const QString& out)
{
    checkLooksLikeDocument(in);
    TableCore table;
    loadDocument(table, in);
    std::vector<GridColumn> columns;
    for (const GridColumn& c : table.Columns())
        if (!c.isTick())
            columns.push_back(c);
    SheetSource source;
    for (const GridColumn& c : columns)
        source.Headings.append(c.Caption);
    const std::vector<RecordId>& order = table.getDataTable()->Order();
    source.rowCount = std::int64_t(order.size());
    std::vector<FormulaEngine::FieldReader> readers;
    for (const GridColumn& c : columns)
        readers.push_back(table.Formula().fieldReader(c.FieldName, true));
    source.ReadRow = [&](std::int64_t row, std::vector<QVariant>& cells) {
        const RecordId id = order[std::size_t(row)];
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const QString text = readers[i].textAt(id);
            cells[i] = text.isEmpty() ? QVariant() : QVariant(text);
        }
    };
    // The stored texts read in place, the others computed into texts that last to the next row.
    std::vector<DataField*> stored;
    for (const FormulaEngine::FieldReader& r : readers)
        stored.push_back(r.storedTextField());
    std::vector<QString> computed(columns.size());
    source.ReadTexts = [&](std::int64_t row, std::vector<QStringView>& texts) {
        const RecordId id = order[std::size_t(row)];
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (stored[i]) {
                texts[i] = stored[i]->TextAt(id);
            } else {
                computed[i] = readers[i].textAt(id);
                texts[i] = computed[i];
            }
        }
    };
    WriteRows(format, out, source);
    cliOut(QStringLiteral("%1 rows, %2 columns written to %3").arg(order.size()).arg(columns.size()).arg(out));
    return ExitOk;
}

// Document -> document: read and written again, kinds, formulas and layout kept.
int DocumentToDocument(const QString& in, const QString& out)
{
    checkLooksLikeDocument(in);
    TableCore table;
    const std::optional<GridLayout> layout = TableDocument::Load(in, *table.getDataTable(), *table.getSettingTable());
    const QString target = TableDocument::withExtension(out);
    TableDocument::Save(target, *table.getDataTable(), *table.getSettingTable(), layout);
    const DataTable* setting = table.getSettingTable();
    const DataField* name = setting->FieldByName(QStringLiteral("FieldName"));
    int columns = 0;
    for (const RecordId id : setting->Order())
        columns += name->StringAt(id) != QLatin1String(TickFieldName);
    cliOut(QStringLiteral("%1 rows, %2 columns written to %3")
               .arg(table.getDataTable()->RecordCount())
               .arg(columns)
               .arg(target));
    return ExitOk;
}

// A text file's delimiter, found from its first lines.
CsvOptions GuessedCsvOptions(const QString& in)
{
    CsvOptions options;
    options.Delimiter = guessCsvFileDelimiter(in).value_or(options.Delimiter);
    return options;
}

// The first sheet of a workbook or delimited text, its first row the headings.
Sheet ReadSheet(SheetFormat format, const QString& in)
{
    if (format != SheetFormat::Csv)
        return readSheetFile(format, in);
    return readCsvFile(in, GuessedCsvOptions(in));
}

// CSV -> document, streamed: a list of a million rows converts in a fraction of its size in memory.
int CsvToDocument(const QString& in, const QString& out)
{
    const QString target = TableDocument::withExtension(out);
    const CsvConversion done = convertCsvToDocument(in, target, GuessedCsvOptions(in));
    cliOut(QStringLiteral("%1 rows, %2 columns written to %3").arg(done.Rows).arg(done.Columns).arg(target));
    return ExitOk;
}

// Sheet -> document: a new table with one text column per heading, as an import would make it.
int SheetToDocument(const Sheet& sheet, const QString& out)
{
    TableCore table;
    table.InitTable(false);
    DataTable* data = table.getDataTable();
    data->Last();
    data->Delete();
    std::vector<DataField*> fields;
    for (int c = 0; c < sheet.columnCount(); ++c) {
        const QString title = c < sheet.Headings.size() ? sheet.Headings.at(c) : QString();
        fields.push_back(data->FieldByName(table.AddNewCol(QString(), title, ColumnKind::String, true)));
    }
    data->DisableControls();
    for (std::size_t r = 0; r < sheet.Rows.size(); ++r) {
        const RecordId id = data->AppendRecordDirect();
        for (std::size_t c = 0; c < fields.size(); ++c)
            fields[c]->SetStringAt(id, sheet.Text(r, int(c)));
    }
    data->EnableControls();
    const QString target = TableDocument::withExtension(out);
    TableDocument::Save(target, *data, *table.getSettingTable(), gridLayoutOf(table));
    cliOut(QStringLiteral("%1 rows, %2 columns written to %3").arg(sheet.Rows.size()).arg(fields.size()).arg(target));
    return ExitOk;
}

// Sheet -> sheet: the rows as they were read, under the same headings.
int SheetToSheet(const Sheet& sheet, SheetFormat format, const QString& out)
{
    WriteRows(format, out, SheetSource::fromSheet(sheet));
    cliOut(
        QStringLiteral("%1 rows, %2 columns written to %3").arg(sheet.Rows.size()).arg(sheet.columnCount()).arg(out));
    return ExitOk;
}

// A .VDC document or, without an extension, a document to be named .vdc.
bool IsDocument(const QString& path, bool output)
{
    return TableDocument::hasExtension(path) || (output && QFileInfo(path).suffix().isEmpty());
}

// An output that names a folder ("lists/", an existing folder) would become a hidden ".vdc" in
// it, or a file beside it: refused, with what to give instead.
bool refuseFolder(const QString& out)
{
    const QFileInfo info(out);
    if (!out.endsWith(QLatin1Char('/')) && !info.isDir() && !info.fileName().isEmpty())
        return false;
    cliErr(QStringLiteral("%1 names a folder: give the name of the file to write, e.g. %2")
               .arg(out, QDir(out).filePath(QStringLiteral("list.VDC"))));
    return true;
}

int Convert(const QString& in, const QString& out)
{
    if (refuseFolder(out))
        return ExitUsage;
    SheetFormat inFormat = SheetFormat::Csv, outFormat = SheetFormat::Csv;
    const bool inDocument = IsDocument(in, false);
    const bool outDocument = IsDocument(out, true);
    const bool inSheet = !inDocument && sheetFormatFromPath(in, &inFormat) && IsReadable(inFormat);
    const bool outSheet = !outDocument && sheetFormatFromPath(out, &outFormat) && canWriteSheetFormat(outFormat);
    if ((!inDocument && !inSheet) || (!outDocument && !outSheet)) {
        cliErr(QStringLiteral("table convert reads .VDC, .csv, .xls, .xlsx or .ods and writes .VDC, .csv, .xls, .xlsx, "
                              ".html, .xml, .json, .sql or .sqlite"));
        return ExitUsage;
    }
    if (inDocument)
        return outDocument ? DocumentToDocument(in, out) : DocumentToSheet(in, outFormat, out);
    if (inFormat == SheetFormat::Csv && outDocument)
        return CsvToDocument(in, out);
    const Sheet sheet = ReadSheet(inFormat, in);
    return outDocument ? SheetToDocument(sheet, out) : SheetToSheet(sheet, outFormat, out);
}

// Cleans a column's mobile numbers, ticks the rows that are no mobile number and writes the
// document (in place, or to --out); the rows to fix are listed on stdout.
int CleanNumbers(const QString& in, const QString& columnName, const QString& out)
{
    if (!out.isEmpty() && refuseFolder(out))
        return ExitUsage;
    TableCore table;
    loadDocument(table, in);
    const QString field = resolveColumn(table, columnName);
    if (field.isEmpty()) {
        cliErr(QStringLiteral("no column %1 in %2").arg(columnName, in));
        return ExitUsage;
    }
    const NumberCleanupResult r = cleanNumberColumn(table, field);
    if (r.Result == NumberCleanupResult::Outcome::NotTextColumn) {
        cliErr(QStringLiteral("%1 is not a text column").arg(columnName));
        return ExitUsage;
    }
    DataTable* data = table.getDataTable();
    DataField* values = data->FieldByName(field);
    // The clean-up ticked exactly the rows to fix (also a number too long for a narrow column).
    DataField* tick = data->FindField(QLatin1String(TickFieldName));
    const std::vector<RecordId>& order = data->Order();
    for (std::size_t i = 0; i < order.size(); ++i) {
        const bool toFix = tick ? tick->BoolAt(order[i]) == 1
                                : cleanMobileNumber(values->TextAt(order[i])).Kind == MobileCleanKind::NotMobile;
        if (toFix)
            cliOut(QStringLiteral("row %1: not a mobile number: %2").arg(i + 1).arg(values->StringAt(order[i])));
    }
    const QString target = out.isEmpty() ? in : TableDocument::withExtension(out);
    TableDocument::Save(target, *data, *table.getSettingTable(), gridLayoutOf(table));
    cliOut(QStringLiteral("changed: %1").arg(r.Changed));
    cliOut(QStringLiteral("already right: %1").arg(r.AlreadyRight));
    cliOut(QStringLiteral("not a mobile number (ticked): %1").arg(r.NotMobile));
    cliOut(QStringLiteral("empty: %1").arg(r.Empty));
    cliOut(QStringLiteral("written to %1").arg(target));
    return ExitOk;
}

}   // namespace

CliHelp tableHelp()
{
    return {{"table info FILE.VDC", "table convert IN OUT", "table clean-numbers DOC.VDC COLUMN [--out DOC.VDC]"},
            {{"--out", "DOC.VDC", "clean-numbers: write the cleaned document there instead of in place"}},
            {"info lists a document's rows and columns (name, kind, title, formula).",
             "convert reads .VDC, .csv, .xls, .xlsx or .ods and writes .VDC, .csv, .xls, .xlsx, .html,",
             ".xml, .json, .sql or .sqlite, by the files' extensions; OUT names a file, not a folder.",
             "clean-numbers writes a column's mobile numbers in one form and ticks the rows that are",
             "no mobile number."}};
}

int cmdTable(CliContext& ctx)
{
    const std::optional<QString> out = ctx.takeOption(QStringLiteral("out"));
    const QString sub = ctx.args.value(0);
    try {
        if (sub == QLatin1String("clean-numbers") && ctx.args.size() == 3)
            return CleanNumbers(ctx.args.at(1), ctx.args.at(2), out.value_or(QString()));
        if (sub == QLatin1String("info") && ctx.args.size() == 2)
            return Info(ctx.args.at(1));
        if (sub == QLatin1String("convert") && ctx.args.size() == 3)
            return Convert(ctx.args.at(1), ctx.args.at(2));
    } catch (const SheetError& e) {
        cliErr(e.userText());
        return ExitUsage;
    } catch (const FileFormatError& e) {
        cliErr(QStringLiteral("cannot read the document: %1").arg(e.detail()));
        return ExitUsage;
    } catch (const TableDocument::SaveError& e) {
        cliErr(QStringLiteral("cannot write the document: %1").arg(e.detail()));
        return ExitUsage;
    } catch (const VelmoraError& e) {
        cliErr(e.text().isEmpty() ? e.detail() : QStringLiteral("%1 (%2)").arg(e.text(), e.detail()));
        return ExitUsage;
    } catch (const std::bad_alloc&) {
        cliErr(QStringLiteral("not enough memory for this file"));
        return ExitUsage;
    }
    printCommandHelp(QStringLiteral("table"), false);
    return ExitUsage;
}
