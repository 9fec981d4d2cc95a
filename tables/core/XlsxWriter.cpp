#include "tables/core/XlsxWriter.h"

#include "foundation/PlatformFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <xlsxwriter.h>

namespace {

// Shares of the whole job, relative to reading the rows (1.0): closing the workbook assembles
// each sheet's XML and compresses it into the file, then the file is copied into place.
constexpr double CloseShare = 1.5;
constexpr double CopyShare = 0.1;
constexpr qint64 CopyChunk = 4 << 20;
// Rows whose XML is compressed to estimate how large the finished file will be.
constexpr std::int64_t SampleRows = 2000;

// Bytes this process has read ("rchar") or written ("wchar") so far (all threads), -1 where the
// system does not say.
qint64 IoBytes(const char* counter)
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith(counter))
            return line.mid(qsizetype(std::strlen(counter))).trimmed().toLongLong();
    return -1;
}

qint64 BytesRead()
{
    return IoBytes("rchar:");
}

qint64 BytesWritten()
{
    return IoBytes("wchar:");
}

SheetError Failed(const QString& why)
{
    return SheetError(QStringLiteral("ساختن فایل اکسل ممکن نشد."), why);
}

// About the XML libxlsxwriter writes for a cell, for the estimate of the closing step.
void AppendCellXml(QByteArray& xml, const QByteArray& text, bool isString)
{
    if (isString)
        xml += "<c r=\"AA1000000\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
    else
        xml += "<c r=\"AA1000000\"><v>" + text + "</v></c>";
}

}   // namespace

int writeXlsxFile(const QString& path, const SheetSource& source, const SheetProgress& progress)
{
    const int columns = int(source.Headings.size());
    if (columns > SheetMaxColumns)
        throw SheetError(QStringLiteral("فایل اکسل بیشتر از %1 ستون ندارد.").arg(SheetMaxColumns));
    QTemporaryDir temp;
    if (!temp.isValid())
        throw SheetError(QStringLiteral("پوشه موقت ساخته نشد."), temp.errorString());
    const QString tempPath = temp.filePath(QStringLiteral("export.xlsx"));
    const QByteArray tempFile = libraryPath(tempPath);
    const QByteArray tempDir = libraryPath(temp.path());

    const std::int64_t rows = source.rowCount;
    const std::int64_t closeAt = rows;
    const std::int64_t copyAt = closeAt + std::int64_t(double(rows) * CloseShare);
    const std::int64_t total = copyAt + std::int64_t(double(rows) * CopyShare) + 1;
    bool cancelled = false;
    auto report = [&](std::int64_t done) {
        if (progress && !progress(std::min(done, total), total))
            cancelled = true;
    };

    lxw_workbook_options wbOptions = {};
    wbOptions.constant_memory = LXW_TRUE;   // rows go to disk as they are written
    wbOptions.tmpdir = const_cast<char*>(tempDir.constData());
    lxw_workbook* workbook = workbook_new_opt(tempFile.constData(), &wbOptions);
    if (!workbook)
        throw Failed(QStringLiteral("workbook"));
    lxw_format* bold = workbook_add_format(workbook);
    format_set_bold(bold);

    const std::int64_t perSheet = LXW_ROW_MAX - 1;
    lxw_worksheet* sheet = nullptr;
    int sheets = 0;
    lxw_error failure = LXW_NO_ERROR;
    auto check = [&](lxw_error e) {
        if (e != LXW_NO_ERROR && failure == LXW_NO_ERROR)
            failure = e;
    };
    auto newSheet = [&]() {
        ++sheets;
        const QByteArray name = QStringLiteral("Sheet %1").arg(sheets).toUtf8();
        sheet = workbook_add_worksheet(workbook, name.constData());
        if (!sheet)
            return;
        check(worksheet_set_footer(sheet, "Page &P of &N"));
        for (int c = 0; c < columns; ++c) {
            check(worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), 18, nullptr));
            const QByteArray text = source.Headings[c].toUtf8();
            if (!text.isEmpty())
                check(worksheet_write_string(sheet, 0, lxw_col_t(c), text.constData(), bold));
        }
    };

    // What the sheets' XML will weigh, and a sample of it to compress. The rows' XML goes to
    // temporary files as it is made: the bytes written meanwhile are its exact size, where the
    // system counts them.
    const qint64 writtenBefore = BytesWritten();
    qint64 xmlBytes = 0;
    QByteArray sample;
    std::vector<QVariant> cells(static_cast<std::size_t>(columns));
    for (std::int64_t r = 0; r < rows && failure == LXW_NO_ERROR; ++r) {
        if (r % perSheet == 0) {
            newSheet();
            if (!sheet)
                break;
        }
        const lxw_row_t row = lxw_row_t(r % perSheet + 1);
        source.ReadRow(r, cells);
        xmlBytes += 30;
        for (int c = 0; c < columns; ++c) {
            const QVariant& v = cells[std::size_t(c)];
            QByteArray text;
            bool isString = false;
            if (v.typeId() == QMetaType::Double) {
                check(worksheet_write_number(sheet, row, lxw_col_t(c), v.toDouble(), nullptr));
                text = QByteArray::number(v.toDouble());
            } else if (v.typeId() == QMetaType::Bool) {
                check(worksheet_write_boolean(sheet, row, lxw_col_t(c), v.toBool(), nullptr));
                text = v.toBool() ? "1" : "0";
            } else if (v.isValid()) {
                text = v.toString().left(32767).toUtf8();
                if (!text.isEmpty())
                    check(worksheet_write_string(sheet, row, lxw_col_t(c), text.constData(), nullptr));
                isString = true;
            }
            if (text.isEmpty())
                continue;
            xmlBytes += text.size() + (isString ? 45 : 22);
            if (r < SampleRows)
                AppendCellXml(sample, text, isString);
        }
        if ((r & 1023) == 1023) {
            report(r + 1);
            if (cancelled) {
                workbook_close(workbook);
                throw SheetCancelled();
            }
        }
    }
    if (sheets == 0 && failure == LXW_NO_ERROR)
        newSheet();
    if (!sheet)
        failure = failure == LXW_NO_ERROR ? LXW_ERROR_MEMORY_MALLOC_FAILED : failure;

    // Closing reports nothing: it reads the rows kept on disk into each sheet's XML (quickly),
    // then reads that XML again to compress it into the file (most of the time). It runs on a
    // second thread (touching only the workbook) while this one follows the bytes read against
    // the XML's size (the file's growth where the system does not count them), so a window
    // keeps answering and its bar keeps moving.
    const double ratio = sample.isEmpty() ? 0.2 : double(qCompress(sample).size()) / double(sample.size());
    const qint64 written = writtenBefore >= 0 ? BytesWritten() - writtenBefore : -1;
    const double xml = std::max(1.0, double(written > 0 ? written : xmlBytes));
    const qint64 readBefore = BytesRead();
    auto closingPart = [&] {
        const qint64 read = readBefore >= 0 ? BytesRead() : -1;
        if (read < 0)
            return double(QFileInfo(tempPath).size()) / (xml * ratio);
        const double r = double(read - readBefore);
        return 0.2 * std::min(1.0, r / xml) + 0.8 * std::clamp((r - xml) / xml, 0.0, 1.0);
    };
    lxw_error closed = LXW_NO_ERROR;
    {
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        std::thread closer([&] {
            const lxw_error e = workbook_close(workbook);
            std::lock_guard<std::mutex> lock(mutex);
            closed = e;
            done = true;
            finished.notify_one();
        });
        std::unique_lock<std::mutex> lock(mutex);
        while (!finished.wait_for(lock, std::chrono::milliseconds(25), [&] { return done; })) {
            lock.unlock();
            report(closeAt + std::int64_t(std::clamp(closingPart(), 0.0, 0.995) * double(copyAt - closeAt)));
            lock.lock();
        }
        lock.unlock();
        closer.join();
    }
    if (failure == LXW_NO_ERROR)
        failure = closed;
    if (failure != LXW_NO_ERROR)
        throw Failed(QString::fromUtf8(lxw_strerror(failure)));
    if (cancelled)
        throw SheetCancelled();

    // Into place in pieces: the file is never held in memory whole.
    QFile built(tempPath);
    if (!built.open(QIODevice::ReadOnly))
        throw Failed(built.errorString());
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        throw SheetError(QStringLiteral("فایل %1 نوشته نشد.").arg(path), out.errorString());
    const qint64 size = std::max<qint64>(1, built.size());
    qint64 copied = 0;
    while (!built.atEnd()) {
        const QByteArray chunk = built.read(CopyChunk);
        if (chunk.isEmpty() || out.write(chunk) != chunk.size())
            throw SheetError(QStringLiteral("فایل %1 نوشته نشد.").arg(path),
                             chunk.isEmpty() ? built.errorString() : out.errorString());
        copied += chunk.size();
        report(copyAt + (total - 1 - copyAt) * copied / size);
    }
    if (!out.commit())
        throw SheetError(QStringLiteral("فایل %1 نوشته نشد.").arg(path), out.errorString());
    if (progress)
        progress(total, total);
    return sheets;
}
