#include "tables/core/SheetZip.h"

#include "foundation/PlatformFiles.h"
#include "tables/core/SheetTypes.h"

#include <QFile>
#include <QStringList>
#include <QXmlStreamReader>
#include <memory>
#include <zip.h>

namespace {

// A whole sheet's XML may be large, but no real workbook part comes near this.
constexpr std::int64_t MaxStreamedBytes = std::int64_t(4) * 1024 * 1024 * 1024;

// Lets unique_ptr close an open part when fail or a callback throws in the middle of reading.
struct ZipFileCloser
{
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

}   // namespace

SheetZip::SheetZip(const QString& path, const QString& what) : FWhat(what)
{
    QFile probe(path);
    if (!probe.exists())
        throw SheetError(QStringLiteral("فایل %1 پیدا نشد.").arg(path));
    zip_error_t error;
    zip_error_init(&error);
    const QByteArray local = libraryPath(path);
    zip_source_t* source = zip_source_file_create(local.constData(), 0, -1, &error);
    zip_error_fini(&error);
    if (!source)
        fail(QStringLiteral("cannot open the file"));
    Open(source);
}

// The source points into FData, so the member has to hold the bytes for as long as the archive is
// open.
SheetZip::SheetZip(const QByteArray& data, const QString& what) : FData(data), FWhat(what)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(FData.constData(), zip_uint64_t(FData.size()), 0, &error);
    zip_error_fini(&error);
    if (!source)
        fail(QStringLiteral("cannot open the data"));
    Open(source);
}

// libzip takes over the source only when opening succeeds; after that zip_discard releases it with
// the archive. On failure it still belongs to this method, which frees it before throwing.
void SheetZip::Open(zip_source_t* source)
{
    zip_error_t error;
    zip_error_init(&error);
    FZip = zip_open_from_source(source, ZIP_RDONLY, &error);
    // Copied before zip_error_fini, which may free the text.
    const QString detail = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    if (!FZip) {
        zip_source_free(source);
        fail(QStringLiteral("not a ZIP container: %1").arg(detail));
    }
}

// zip_discard closes without writing anything back. FZip is null only if Open did not succeed.
SheetZip::~SheetZip()
{
    if (FZip)
        zip_discard(FZip);
}

void SheetZip::fail(const QString& detail) const
{
    throw SheetError(QStringLiteral("فایل %1 خراب است یا قابل خواندن نیست.").arg(FWhat), detail);
}

// Ignores case, so "XL/Workbook.xml" finds "xl/workbook.xml". A negative result means that there
// is no such part, and callers test for it before using the index as unsigned.
std::int64_t SheetZip::Index(const QString& name) const
{
    return zip_name_locate(FZip, name.toUtf8().constData(), ZIP_FL_NOCASE | ZIP_FL_ENC_GUESS);
}

bool SheetZip::has(const QString& name) const
{
    return Index(name) >= 0;
}

// The size the archive declares is checked against maxBytes before the buffer is allocated, and no
// more than that size is read. A part that ends sooner is an error, so the caller gets a complete
// part or an exception.
QByteArray SheetZip::Read(const QString& name, std::int64_t maxBytes) const
{
    const std::int64_t index = Index(name);
    if (index < 0)
        fail(QStringLiteral("part %1 is missing").arg(name));
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(FZip, zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        fail(QStringLiteral("part %1 is unreadable").arg(name));
    if (st.size > zip_uint64_t(maxBytes))
        fail(QStringLiteral("part %1 is too large").arg(name));
    std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(FZip, zip_uint64_t(index), 0));
    if (!file)
        fail(QStringLiteral("part %1 cannot be opened: %2").arg(name, QString::fromUtf8(zip_strerror(FZip))));
    QByteArray data(qsizetype(st.size), Qt::Uninitialized);
    qsizetype done = 0;
    // zip_fread may deliver less than asked for, hence the loop.
    while (done < data.size()) {
        const zip_int64_t n = zip_fread(file.get(), data.data() + done, zip_uint64_t(data.size() - done));
        if (n < 0)
            fail(QStringLiteral("part %1 is damaged: %2").arg(name, QString::fromUtf8(zip_file_strerror(file.get()))));
        if (n == 0)
            break;
        done += qsizetype(n);
    }
    if (done != data.size())
        fail(QStringLiteral("part %1 is shorter than its header says").arg(name));
    return data;
}

void SheetZip::streamXml(const QString& name, const std::function<bool(QXmlStreamReader&)>& onToken) const
{
    const std::int64_t index = Index(name);
    if (index < 0)
        fail(QStringLiteral("part %1 is missing").arg(name));
    std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(FZip, zip_uint64_t(index), 0));
    if (!file)
        fail(QStringLiteral("part %1 cannot be opened: %2").arg(name, QString::fromUtf8(zip_strerror(FZip))));

    QXmlStreamReader xml;
    QByteArray chunk(256 * 1024, Qt::Uninitialized);
    std::int64_t total = 0;
    bool atEnd = false;
    for (;;) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::Invalid) {
            if (xml.error() != QXmlStreamReader::PrematureEndOfDocumentError || atEnd) {
                fail(QStringLiteral("part %1, line %2: %3").arg(name).arg(xml.lineNumber()).arg(xml.errorString()));
            }
            const zip_int64_t n = zip_fread(file.get(), chunk.data(), zip_uint64_t(chunk.size()));
            if (n < 0)
                fail(QStringLiteral("part %1 is damaged: %2")
                         .arg(name, QString::fromUtf8(zip_file_strerror(file.get()))));
            total += n;
            if (total > MaxStreamedBytes)
                fail(QStringLiteral("part %1 is too large").arg(name));
            if (n == 0)
                atEnd = true;
            else
                xml.addData(QByteArray(chunk.constData(), qsizetype(n)));
            continue;
        }
        if (!onToken(xml))
            return;
        if (token == QXmlStreamReader::EndDocument)
            return;
    }
}

// FZip in this class is the SheetZip, while zip.FZip is the libzip handle. An unknown size is no
// error and leaves FSize at -1.
SheetZip::Entry::Entry(const SheetZip& zip, const QString& name) : FZip(zip), FName(name)
{
    const std::int64_t index = zip.Index(name);
    if (index < 0)
        zip.fail(QStringLiteral("part %1 is missing").arg(name));
    FFile = zip_fopen_index(zip.FZip, zip_uint64_t(index), 0);
    if (!FFile)
        zip.fail(QStringLiteral("part %1 cannot be opened: %2").arg(name, QString::fromUtf8(zip_strerror(zip.FZip))));
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(zip.FZip, zip_uint64_t(index), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE))
        FSize = std::int64_t(st.size);
}

SheetZip::Entry::~Entry()
{
    if (FFile)
        zip_fclose(FFile);
}

// May return fewer bytes than asked for, so only 0 means the end. The total is checked after each
// piece, because the declared size plays no part in the limit.
std::int64_t SheetZip::Entry::Read(char* buffer, std::int64_t size)
{
    const zip_int64_t n = zip_fread(FFile, buffer, zip_uint64_t(size));
    if (n < 0)
        FZip.fail(QStringLiteral("part %1 is damaged: %2").arg(FName, QString::fromUtf8(zip_file_strerror(FFile))));
    FTotal += n;
    if (FTotal > MaxStreamedBytes)
        FZip.fail(QStringLiteral("part %1 is too large").arg(FName));
    return n;
}

QString sheetZipResolve(const QString& baseFolder, const QString& target)
{
    QString path = target.startsWith(QLatin1Char('/')) ? target.mid(1) : baseFolder + target;
    QStringList parts;
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("..")) {
            if (!parts.isEmpty())
                parts.removeLast();
        } else if (part != QLatin1String(".")) {
            parts.append(part);
        }
    }
    return parts.join(QLatin1Char('/'));
}
