#pragma once

// Helpers shared by the import/export tests: building small workbooks by hand and asking
// LibreOffice (when installed) to convert files headless.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <zip.h>

namespace sheettest {

inline QString Fixture(const QString& name)
{
    return QStringLiteral(VELMORA_SOURCE_DIR "/tests/tables/core/data/") + name;
}

inline bool WriteZip(const QString& path, const QList<QPair<QString, QByteArray>>& parts)
{
    int error = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!za)
        return false;
    for (const auto& part : parts) {
        zip_source_t* src = zip_source_buffer(za, part.second.constData(), zip_uint64_t(part.second.size()), 0);
        if (!src || zip_file_add(za, part.first.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(src);
            zip_discard(za);
            return false;
        }
    }
    return zip_close(za) == 0;   // the buffers live until here
}

// A one-sheet .xlsx from the sheet's <sheetData> body and shared strings (<si> items).
inline bool WriteXlsx(const QString& path, const QByteArray& sheetData, const QByteArray& sharedItems = {},
                      const QByteArray& styles = {})
{
    QList<QPair<QString, QByteArray>> parts;
    parts.append({QStringLiteral("xl/workbook.xml"),
                  "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                  "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                  "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"});
    QByteArray rels =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" Target=\"sharedStrings.xml\"/>"
        "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
        "</Relationships>";
    parts.append({QStringLiteral("xl/_rels/workbook.xml.rels"), rels});
    parts.append({QStringLiteral("xl/worksheets/sheet1.xml"),
                  "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
                      + sheetData + "</sheetData></worksheet>"});
    parts.append(
        {QStringLiteral("xl/sharedStrings.xml"),
         "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" + sharedItems + "</sst>"});
    if (!styles.isEmpty())
        parts.append({QStringLiteral("xl/styles.xml"),
                      "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" + styles
                          + "</styleSheet>"});
    return WriteZip(path, parts);
}

inline QString Soffice()
{
    return QStandardPaths::findExecutable(QStringLiteral("soffice"));
}

// Converts `file` to CSV (UTF-8, comma, double quotes) with LibreOffice into outDir and returns
// the CSV's text, or a null string when the conversion failed. A CSV output file of the same
// name as the input is written over, so outDir must differ from the input's folder.
inline QString ConvertToCsvWithLibreOffice(const QString& file, const QString& outDir, const QString& infilter = {})
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    QStringList args = {QStringLiteral("-env:UserInstallation=file://") + outDir + QStringLiteral("/profile"),
                        QStringLiteral("--headless"), QStringLiteral("--norestore")};
    if (!infilter.isEmpty())
        args << QStringLiteral("--infilter=") + infilter;
    args << QStringLiteral("--convert-to") << QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1")
         << QStringLiteral("--outdir") << outDir << file;
    p.start(Soffice(), args);
    if (!p.waitForFinished(180000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    QFile csv(outDir + QLatin1Char('/') + QFileInfo(file).completeBaseName() + QStringLiteral(".csv"));
    if (!csv.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(csv.readAll());
}

}   // namespace sheettest
