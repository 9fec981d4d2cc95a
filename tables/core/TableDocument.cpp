#include "tables/core/TableDocument.h"

#include "foundation/AppDir.h"
#include "foundation/PlatformFiles.h"
#include "tables/core/DataTable.h"
#include "tables/core/TableTexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <zip.h>

#include <filesystem>
#include <memory>
#include <system_error>
#include <thread>

namespace {

// zlib's normal level (what Z_DEFAULT_COMPRESSION stands for).
constexpr zip_uint32_t NormalDeflateLevel = 6;

TableDocument::SaveStepHook& StepHook()
{
    // One hook for the whole process, empty until setSaveStepHook fills it.
    static TableDocument::SaveStepHook hook;
    return hook;
}

// A save reports "archive-built", "temporary-written", then "backup-made" when an older document
// existed. Nothing is caught here, so a hook that throws ends the save at that point.
void Step(const char* name)
{
    if (StepHook())
        StepHook()(name);
}

// text: what the user reads (one of the TxtDoc... texts); why: the technical reason.
[[noreturn]] void Unreadable(const QString& why, const QString& text = TxtDocDamaged)
{
    throw FileFormatError(text, QStringLiteral("Unreadable document: %1").arg(why));
}

// Maps row positions to whole percentages for a ProgressFn.
class PercentSink final : public IProgressSink
{
public:
    explicit PercentSink(const TableDocument::ProgressFn& fn) : FFn(fn) {}
    void setMax(int max) override { FMax = max; }
    void setPosition(int position) override
    {
        // The product is taken in 64 bits: row 30,000,000 times 100 is already beyond an int. A
        // maximum of 0 reports 0 instead of dividing by it.
        if (FFn)
            FFn(FMax > 0 ? int(qint64(position) * 100 / FMax) : 0);
    }

private:
    // A reference, not a copy: the function passed in must outlive the sink.
    const TableDocument::ProgressFn& FFn;
    int FMax = 0;
};

struct ZipDeleter
{
    // zip_discard drops the archive without writing it, so an exception while building abandons
    // the work. After a successful zip_close the handle must be released, or it would be freed
    // twice.
    void operator()(zip_t* za) const { zip_discard(za); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipDeleter>;

struct ZipFileCloser
{
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

QString ZipError(zip_t* za)
{
    return QString::fromUtf8(zip_strerror(za));
}

// What a libzip error on reading says about the document, in our words, with libzip's own after.
QString ReadProblem(zip_error_t* error)
{
    QString what;
    switch (zip_error_code_zip(error)) {
    case ZIP_ER_NOZIP: what = QStringLiteral("it is not a ZIP archive, as a table document is"); break;
    case ZIP_ER_EXISTS: what = QStringLiteral("two of its entries have the same name"); break;
    case ZIP_ER_NOENT: what = QStringLiteral("an entry it lists is missing"); break;
    case ZIP_ER_INCONS: what = QStringLiteral("its table of contents does not agree with its entries"); break;
    case ZIP_ER_CRC: what = QStringLiteral("an entry is damaged (its checksum is wrong)"); break;
    case ZIP_ER_COMPNOTSUPP: what = QStringLiteral("an entry is compressed in a way documents never are"); break;
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD: what = QStringLiteral("an entry is encrypted"); break;
    case ZIP_ER_ZLIB:
    case ZIP_ER_EOF:
    case ZIP_ER_READ: what = QStringLiteral("it is cut short or damaged"); break;
    case ZIP_ER_MEMORY: what = QStringLiteral("there is not enough memory to read it"); break;
    default: what = QStringLiteral("it is damaged"); break;
    }
    return QStringLiteral("%1 (%2)").arg(what, QString::fromUtf8(zip_error_strerror(error)));
}

// The same, as the user reads it.
QString ReadProblemText(zip_error_t* error)
{
    // Lack of memory gets a text of its own because the document itself may be sound.
    switch (zip_error_code_zip(error)) {
    case ZIP_ER_NOZIP: return TxtDocNotATable;
    case ZIP_ER_MEMORY: return TxtOutOfMemory;
    default: return TxtDocDamaged;
    }
}

void Rename(const QString& from, const QString& to)
{
    std::error_code ec;
    std::filesystem::rename(fsPath(from), fsPath(to), ec);   // replaces `to` in one step
    if (ec)
        throw TableDocument::SaveError(
            QStringLiteral("Cannot rename %1 to %2: %3").arg(from, to, QString::fromStdString(ec.message())));
}

// Builds the archive once with the given compression per entry; returns the bytes.
// An entry's bytes: in memory, or (File set) a file read as the archive is written.
struct EntrySource
{
    QString Name;
    // Borrowed, and read only when the archive is closed, so the bytes must live until BuildOnce
    // returns. Null selects File; an empty array is still an in-memory entry.
    const QByteArray* Bytes = nullptr;
    QString File;
};

QByteArray BuildOnce(const std::vector<EntrySource>& entries, const std::vector<bool>& store,
                     const TableDocument::ProgressFn& progress)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!out)
        throw TableDocument::SaveError(QStringLiteral("Cannot create the archive in memory"));
    zip_source_keep(out);
    std::unique_ptr<zip_source_t, void (*)(zip_source_t*)> outGuard(out, zip_source_free);
    ZipHandle za(zip_open_from_source(out, ZIP_TRUNCATE, &error));
    if (!za) {
        zip_source_free(out);   // the reference zip_open_from_source did not take
        throw TableDocument::SaveError(
            QStringLiteral("Cannot create the archive: %1").arg(QString::fromUtf8(zip_error_strerror(&error))));
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        zip_source_t* src = nullptr;
        if (entries[i].Bytes) {
            const QByteArray& bytes = *entries[i].Bytes;
            src = zip_source_buffer(za.get(), bytes.constData(), zip_uint64_t(bytes.size()), 0);
        } else {
            src = zip_source_file(za.get(), libraryPath(entries[i].File).constData(), 0, -1);
        }
        if (!src)
            throw TableDocument::SaveError(ZipError(za.get()));
        const QByteArray name = entries[i].Name.toUtf8();
        const zip_int64_t index = zip_file_add(za.get(), name.constData(), src, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(src);
            throw TableDocument::SaveError(ZipError(za.get()));
        }
        // libzip's own default is the best (slowest) level; documents use the normal one.
        if (zip_set_file_compression(za.get(), zip_uint64_t(index), store[i] ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                     store[i] ? 0 : NormalDeflateLevel)
            < 0)
            throw TableDocument::SaveError(ZipError(za.get()));
    }
    if (progress)
        zip_register_progress_callback_with_state(
            za.get(), 0.01,
            [](zip_t*, double done, void* state) {
                (*static_cast<const TableDocument::ProgressFn*>(state))(int(done * 100));
            },
            nullptr, const_cast<TableDocument::ProgressFn*>(&progress));
    if (zip_close(za.get()) < 0)
        throw TableDocument::SaveError(QStringLiteral("Cannot write the archive: %1").arg(ZipError(za.get())));
    (void)za.release();   // zip_close freed it

    zip_stat_t st;
    if (zip_source_stat(out, &st) < 0 || !(st.valid & ZIP_STAT_SIZE) || zip_source_open(out) < 0)
        throw TableDocument::SaveError(QStringLiteral("Cannot read the archive back"));
    QByteArray result(qsizetype(st.size), Qt::Uninitialized);
    const zip_int64_t got = zip_source_read(out, result.data(), st.size);
    zip_source_close(out);
    if (got != zip_int64_t(st.size))
        throw TableDocument::SaveError(QStringLiteral("Cannot read the archive back"));
    return result;
}

// The size an entry unpacks to, after checking it against the limit and its packed size.
zip_uint64_t CheckedEntrySize(zip_t* za, zip_uint64_t index, qint64 limit)
{
    // Both sizes are claims made by the archive, and callers allocate by the result, so they call
    // this before reserving any memory.
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, index, 0, &st) < 0 || !(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_COMP_SIZE))
        Unreadable(QStringLiteral("entry without sizes"));
    if (st.size > zip_uint64_t(limit))
        Unreadable(QStringLiteral("entry larger than allowed"), TxtDocTooLarge);
    // Deflate cannot shrink data more than about 1032 to 1, and stored data not at all: a
    // claim beyond that is a damaged or hostile archive.
    const bool stored = (st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method == ZIP_CM_STORE;
    // The factor and the extra 1024 leave some room above deflate's real limit: 1,000 packed bytes
    // may claim up to 1,101,024, and one byte more is refused.
    if (stored ? st.size != st.comp_size : st.size > st.comp_size * 1100 + 1024)
        Unreadable(QStringLiteral("entry sizes do not agree"));
    return st.size;
}

using ZipFile = std::unique_ptr<zip_file_t, ZipFileCloser>;

ZipFile OpenEntry(zip_t* za, zip_uint64_t index)
{
    ZipFile file(zip_fopen_index(za, index, 0));
    if (!file)
        Unreadable(ReadProblem(zip_get_error(za)), ReadProblemText(zip_get_error(za)));
    return file;
}

// The reader of an entry still arriving has failed, and the unpacking stops.
struct UnpackCancelled
{
};

// Unpacks an entry into `dst` (size bytes), checking the CRC. `incoming` learns of every chunk.
void Unpack(zip_file_t* file, char* dst, zip_uint64_t size, const TableDocument::ProgressFn& progress,
            TableFile::IncomingBytes* incoming, const std::atomic<bool>* cancel)
{
    // One MiB at a time sets how often cancelling is noticed and how often progress and arrivals
    // are reported.
    constexpr zip_uint64_t chunk = 1 << 20;
    zip_uint64_t done = 0;
    // An empty entry skips the loop, so the percentage below never divides by zero, yet it still
    // goes through the end check.
    while (done < size) {
        // Relaxed order is enough: the flag only asks the loop to stop and no other data is handed
        // over through it.
        if (cancel && cancel->load(std::memory_order_relaxed))
            throw UnpackCancelled{};
        const zip_uint64_t want = std::min(chunk, size - done);
        const zip_int64_t got = zip_fread(file, dst + done, want);
        if (got <= 0)
            Unreadable(got < 0 ? ReadProblem(zip_file_get_error(file)) : QStringLiteral("entry shorter than it claims"),
                       got < 0 ? ReadProblemText(zip_file_get_error(file)) : TxtDocDamaged);
        done += zip_uint64_t(got);
        // The running total is passed, not the length of this chunk.
        if (incoming)
            incoming->arrived(qsizetype(done));
        if (progress)
            progress(int(done * 100 / size));
    }
    // Reading on to the end makes libzip check the CRC, and shows data beyond the claimed size.
    char extra;
    const zip_int64_t beyond = zip_fread(file, &extra, 1);
    if (beyond < 0)
        Unreadable(ReadProblem(zip_file_get_error(file)), ReadProblemText(zip_file_get_error(file)));
    if (beyond != 0)
        Unreadable(QStringLiteral("entry longer than it claims"));
}

QByteArray ReadEntry(zip_t* za, zip_uint64_t index, qint64 limit, const TableDocument::ProgressFn& progress)
{
    // Checked first, so an entry over the limit is refused before its buffer is allocated.
    const zip_uint64_t size = CheckedEntrySize(za, index, limit);
    ZipFile file = OpenEntry(za, index);
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    Unpack(file.get(), bytes.data(), size, progress, nullptr, nullptr);
    return bytes;
}

struct Archive
{
    ZipHandle Zip;
    // Entry indexes, -1 when absent. After OpenArchive the first two are present; only the layout
    // may still be -1.
    zip_int64_t Found[3] = {-1, -1, -1};   // Data, Setting, Layout
};

Archive OpenArchive(QByteArrayView archive)
{
    zip_error_t error;
    zip_error_init(&error);
    // The bytes are borrowed, not copied: the caller must keep them alive as long as the returned
    // Archive.
    zip_source_t* src = zip_source_buffer_create(archive.data(), zip_uint64_t(archive.size()), 0, &error);
    if (!src)
        Unreadable(QStringLiteral("out of memory"), TxtOutOfMemory);
    Archive a;
    // ZIP_CHECKCONS makes libzip compare the table of contents with the entries' own headers and
    // refuse the archive when they differ.
    a.Zip.reset(zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!a.Zip) {
        // A failed open does not take the source over, so it is freed here.
        zip_source_free(src);
        Unreadable(ReadProblem(&error), ReadProblemText(&error));
    }
    const zip_int64_t count = zip_get_num_entries(a.Zip.get(), 0);
    // The last entry of a name wins, as extracting them one after the other would leave it.
    const QString names[3] = {TableDocument::DataEntry, TableDocument::SettingEntry, TableDocument::LayoutEntry};
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* raw = zip_get_name(a.Zip.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        if (!raw)
            continue;
        // The folder in front of the name is ignored, so a document opens whatever folder it was
        // saved under.
        const QString last = TableDocument::lastNameComponent(QString::fromUtf8(raw));
        for (int k = 0; k < 3; ++k)
            if (last.compare(names[k], Qt::CaseInsensitive) == 0)
                a.Found[k] = i;
    }
    if (a.Found[0] < 0)
        Unreadable(QStringLiteral("no %1 entry").arg(TableDocument::DataEntry), TxtDocNotATable);
    if (a.Found[1] < 0)
        Unreadable(QStringLiteral("no %1 entry").arg(TableDocument::SettingEntry), TxtDocNotATable);
    return a;
}

// Unpacks the rows entry on a second thread while the table is read from what has arrived:
// on two cores, inflating and reading then take little more than the longer of the two.
void ReadRowsEntry(zip_t* za, zip_uint64_t index, DataTable& data, ProgressReporter* reporter)
{
    const zip_uint64_t size = CheckedEntrySize(za, index, TableDocument::MaxTableEntryBytes);
    ZipFile file = OpenEntry(za, index);
    // Allocated at full size before the thread starts, so the buffer does not move while one
    // thread fills it and the other reads.
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    TableFile::IncomingBytes incoming(bytes);
    std::atomic<bool> cancel{false};
    std::exception_ptr unpackError;
    // While this thread runs, it alone uses the entry's handle. It reports no percentages of its
    // own; those come from the reader's reporter.
    std::thread unpacker([&] {
        try {
            Unpack(file.get(), bytes.data(), size, {}, &incoming, &cancel);
        } catch (const UnpackCancelled&) {
            incoming.fail();   // the reader's own error is the one that counts
        } catch (...) {
            // An exception leaving a thread's function would end the program, so it is carried
            // over to the calling thread, and fail() tells the reader that no more bytes will
            // come.
            unpackError = std::current_exception();
            incoming.fail();
        }
    });
    try {
        TableFile::Read(data, incoming, reporter);
    } catch (...) {
        // The thread uses locals of this function and must be joined before they go; destroying a
        // std::thread still running would also terminate the program. The flag shortens the wait
        // to about one chunk.
        cancel = true;
        unpacker.join();
        if (unpackError)
            std::rethrow_exception(unpackError);   // the cause, not its symptom
        throw;
    }
    // Only after the join may unpackError be read without a race.
    unpacker.join();
    if (unpackError) {
        // The reader can finish before the last check of the entry has run, so rows already read
        // are dropped again.
        data.Clear();
        std::rethrow_exception(unpackError);   // e.g. a CRC found wrong at the end
    }
}

}   // namespace

namespace TableDocument {

QString withExtension(const QString& fileName)
{
    // "sales " becomes "sales.vdc"; a blank name stays empty, so the extension alone is never
    // returned as a name.
    const QString name = fileName.trimmed();
    if (name.isEmpty())
        return name;
    return hasExtension(name) ? name : name + QStringLiteral(".vdc");
}

bool hasExtension(const QString& fileName)
{
    return fileName.endsWith(Extension, Qt::CaseInsensitive);
}

QString backupName(const QString& path)
{
    return path + QLatin1Char('~');
}

QString entryName(const QString& folder, const QString& fileName)
{
    // Makes a relative name with forward slashes: "C:\Apps\T" and "x" give "Apps/T/x", and
    // "/opt/t" gives "opt/t/x".
    QString path = folder;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    path += fileName;
    // The drive goes before the leading slashes are counted, because removing "C:" from "C:/Apps"
    // exposes one.
    if (path.size() >= 2 && path.at(1) == QLatin1Char(':') && path.at(0).isLetter())
        path.remove(0, 2);
    qsizetype lead = 0;
    while (lead < path.size() && path.at(lead) == QLatin1Char('/'))
        ++lead;
    return path.mid(lead);
}

QString lastNameComponent(const QString& entryName)
{
    // Without a separator both searches give -1 and the whole name is returned; a name ending in a
    // slash gives "", so a folder entry matches none of the document's names.
    const qsizetype cut = std::max(entryName.lastIndexOf(QLatin1Char('/')), entryName.lastIndexOf(QLatin1Char('\\')));
    return entryName.mid(cut + 1);
}

namespace {

QByteArray buildEntries(const std::vector<EntrySource>& entries, const ProgressFn& progress)
{
    std::vector<bool> store(entries.size(), false);
    // Empty in-memory entries cannot get smaller, so they are stored from the start and do not
    // cause a second build.
    for (std::size_t i = 0; i < entries.size(); ++i)
        store[i] = entries[i].Bytes && entries[i].Bytes->isEmpty();
    QByteArray archive = BuildOnce(entries, store, progress);

    // An entry that deflating did not make smaller is stored instead; that is rare (tiny or
    // random data), so the common case compresses once.
    zip_error_t error;
    zip_error_init(&error);
    // The finished archive is opened again just to read the packed sizes; entries were added in
    // order, so index i means the same in both.
    zip_source_t* src = zip_source_buffer_create(archive.constData(), zip_uint64_t(archive.size()), 0, &error);
    ZipHandle za(src ? zip_open_from_source(src, ZIP_RDONLY, &error) : nullptr);
    if (!za) {
        if (src)
            zip_source_free(src);
        throw SaveError(QStringLiteral("Cannot check the archive"));
    }
    bool again = false;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        zip_stat_t st;
        // For example, 10 bytes that deflate to 12 are stored as 10.
        if (!store[i] && zip_stat_index(za.get(), i, 0, &st) == 0 && st.comp_size >= st.size) {
            store[i] = true;
            again = true;
        }
    }
    // The reader borrows the archive's bytes, so it is closed before they are returned.
    za.reset();
    // A second build handles every entry anew: progress starts again from 0, and an entry taken
    // from a file is read again, so that file must stay unchanged until this returns.
    return again ? BuildOnce(entries, store, progress) : archive;
}

std::vector<EntrySource> entriesOf(const QString& folder, const QByteArray* data, const QString& dataFile,
                                   const QByteArray& setting, const std::optional<QByteArray>& layout)
{
    // The list holds pointers to the arguments, so these must outlive it. The rows come from data,
    // or from dataFile when data is null.
    std::vector<EntrySource> entries = {
        {entryName(folder, DataEntry), data, dataFile},
        {entryName(folder, SettingEntry), &setting, {}},
    };
    if (layout)
        entries.push_back({entryName(folder, LayoutEntry), &*layout, {}});
    return entries;
}

}   // namespace

QByteArray buildArchive(const DocumentParts& parts, const QString& folder, const ProgressFn& progress)
{
    return buildEntries(entriesOf(folder, &parts.Data, {}, parts.Setting, parts.Layout), progress);
}

DocumentParts readArchive(QByteArrayView archive, const ProgressFn& progress)
{
    Archive a = OpenArchive(archive);
    DocumentParts parts;
    // Each entry is unpacked in full, one after the other, so progress runs from 0 to 100 once per
    // entry that has any bytes.
    parts.Data = ReadEntry(a.Zip.get(), zip_uint64_t(a.Found[0]), MaxTableEntryBytes, progress);
    parts.Setting = ReadEntry(a.Zip.get(), zip_uint64_t(a.Found[1]), MaxTableEntryBytes, progress);
    if (a.Found[2] >= 0)
        parts.Layout = ReadEntry(a.Zip.get(), zip_uint64_t(a.Found[2]), MaxLayoutEntryBytes, progress);
    return parts;
}

namespace {

// A new file of a unique name made from the template, closed again: a QTemporaryFile keeps its
// handle open until it is destroyed, however often it is closed, and Windows neither renames
// nor removes a file that is open.
QString ReserveName(const QString& nameTemplate)
{
    QTemporaryFile reserve(nameTemplate);
    if (!reserve.open())
        throw SaveError(QStringLiteral("Cannot create a file in %1: %2")
                            .arg(QFileInfo(nameTemplate).absolutePath(), reserve.errorString()));
    reserve.setAutoRemove(false);
    return reserve.fileName();
}

// Removes a file left behind by a failed save.
class RemoveUnlessKept
{
public:
    explicit RemoveUnlessKept(QString path) : FPath(std::move(path)) {}
    ~RemoveUnlessKept()
    {
        if (!FPath.isEmpty())
            QFile::remove(FPath);
    }
    void keep() { FPath.clear(); }
    Q_DISABLE_COPY_MOVE(RemoveUnlessKept)

private:
    QString FPath;
};

// Puts a built archive in place: written whole beside the document first, then the old document
// becomes the "~" backup and the new one takes its name.
void placeArchive(const QString& path, const QByteArray& archive)
{
    const QFileInfo target(path);
    const QString dir = target.absolutePath();
    const QString finalPath = target.absoluteFilePath();
    const QString tempPath = ReserveName(dir + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
    RemoveUnlessKept tempLeft(tempPath);
    {
        QFile temp(tempPath);
        if (!temp.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw SaveError(QStringLiteral("Cannot write %1: %2").arg(tempPath, temp.errorString()));
        if (temp.write(archive) != archive.size() || !temp.flush())
            throw SaveError(QStringLiteral("Cannot write %1: %2").arg(tempPath, temp.errorString()));
        if (!giveAccessOf(temp, finalPath))
            throw SaveError(QStringLiteral("Cannot set the access of %1").arg(tempPath));
        if (!syncToDisk(temp))
            throw SaveError(QStringLiteral("Cannot write %1 to disk").arg(tempPath));
    }
    Step("temporary-written");

    if (target.exists()) {
        // The backup is a second name for the old document (a copy where links are not
        // possible), so the old document keeps its own name until the new one replaces it.
        const QString backup = backupName(finalPath);
        const QString linkPath = ReserveName(dir + QStringLiteral("/.") + target.fileName()
                                             + QStringLiteral(".bak.XXXXXX"));
        RemoveUnlessKept linkLeft(linkPath);
        QFile::remove(linkPath);
        std::error_code ec;
        std::filesystem::create_hard_link(fsPath(finalPath), fsPath(linkPath), ec);
        if (ec && !QFile::copy(finalPath, linkPath))
            throw SaveError(QStringLiteral("Cannot make the backup %1").arg(backup));
        Rename(linkPath, backup);
        linkLeft.keep();
        Step("backup-made");
    }
    Rename(tempPath, finalPath);
    tempLeft.keep();
}

}   // namespace

void Save(const QString& path, const DataTable& data, const DataTable& setting, const std::optional<GridLayout>& layout,
          const ProgressFn& progress, int rows)
{
    if (path.trimmed().isEmpty())
        throw SaveError(QStringLiteral("No file name"));
    PercentSink sink(progress);
    ProgressReporter reporter(progress ? &sink : nullptr);
    DocumentParts parts;
    try {
        parts.Data = TableFile::Write(data, &reporter, rows);
        parts.Setting = TableFile::Write(setting, &reporter);
    } catch (const std::exception& e) {
        throw SaveError(QString::fromUtf8(e.what()));
    }
    if (layout)
        parts.Layout = GridLayoutIni::Write(*layout);
    QByteArray archive = buildArchive(parts, AppDir(), progress);
    parts = {};
    Step("archive-built");
    placeArchive(path, archive);
}

void saveWithRowsFile(const QString& path, const QString& rowsFile, const DataTable& setting,
                      const std::optional<GridLayout>& layout, const ProgressFn& progress)
{
    if (path.trimmed().isEmpty())
        throw SaveError(QStringLiteral("No file name"));
    QByteArray settingBytes;
    try {
        settingBytes = TableFile::Write(setting);
    } catch (const std::exception& e) {
        throw SaveError(QString::fromUtf8(e.what()));
    }
    std::optional<QByteArray> layoutBytes;
    if (layout)
        layoutBytes = GridLayoutIni::Write(*layout);
    const QByteArray archive = buildEntries(entriesOf(AppDir(), nullptr, rowsFile, settingBytes, layoutBytes),
                                            progress);
    Step("archive-built");
    placeArchive(path, archive);
}

void checkSchema(DataTable& setting)
{
    for (const char* name : {"FieldName", "FieldTitle", "FieldType"}) {
        const DataField* f = setting.FindField(QLatin1String(name));
        if (!f || f->DataType() != DataFieldType::String)
            Unreadable(
                QStringLiteral("its column schema (%1) has no text field %2").arg(SettingEntry, QLatin1String(name)));
    }
    // Formulas came later than the other three; a schema without them has none.
    if (!setting.FindField(QStringLiteral("Formul")))
        setting.AddField(QStringLiteral("Formul"), DataFieldType::String, 500);
}

namespace {

// Every column the schema lists is a field of the rows, the tick column included: a column
// without its field would be offered by every column list and fail whatever reads it.
void checkColumnsHaveFields(const DataTable& data, const DataTable& setting)
{
    const DataField* name = setting.FieldByName(QStringLiteral("FieldName"));
    for (const RecordId id : setting.Order()) {
        const QString column = name->StringAt(id);
        if (!data.FindField(column))
            Unreadable(QStringLiteral("its column schema names column \"%1\", which its rows lack").arg(column),
                       TxtDocColumnMissing.arg(column));
    }
}

}   // namespace

std::optional<GridLayout> loadBytes(QByteArrayView archive, DataTable& data, DataTable& setting,
                                    const ProgressFn& progress)
{
    try {
        Archive a = OpenArchive(archive);
        PercentSink sink(progress);
        ProgressReporter reporter(progress ? &sink : nullptr);
        ReadRowsEntry(a.Zip.get(), zip_uint64_t(a.Found[0]), data, &reporter);
        TableFile::Read(setting, ReadEntry(a.Zip.get(), zip_uint64_t(a.Found[1]), MaxTableEntryBytes, progress),
                        &reporter);
        checkSchema(setting);
        checkColumnsHaveFields(data, setting);
        if (a.Found[2] >= 0)
            return GridLayoutIni::Read(ReadEntry(a.Zip.get(), zip_uint64_t(a.Found[2]), MaxLayoutEntryBytes, progress));
        return std::nullopt;
    } catch (...) {
        data.Clear();
        setting.Clear();
        throw;
    }
}

std::optional<GridLayout> Load(const QString& path, DataTable& data, DataTable& setting, const ProgressFn& progress)
{
    QFile file(path);
    // Failures in this function itself come before the tables are touched, so they keep their
    // contents; clearing happens in loadBytes.
    if (!file.open(QIODevice::ReadOnly))
        throw FileFormatError(TxtDocCannotOpen, QStringLiteral("Cannot open %1: %2").arg(path, file.errorString()));
    // Checked before readAll, which would otherwise take the whole file into memory.
    if (file.size() > MaxDocumentBytes)
        Unreadable(QStringLiteral("file too large"), TxtDocTooLarge);
    const QByteArray bytes = file.readAll();
    // readAll returns what it got even after an error, so only the file's error state reveals a
    // partial read.
    if (file.error() != QFileDevice::NoError)
        throw FileFormatError(TxtDocCannotOpen, QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    return loadBytes(bytes, data, setting, progress);
}

void setSaveStepHook(SaveStepHook hook)
{
    // Replaces the earlier hook; an empty one switches the reports off.
    StepHook() = std::move(hook);
}

}   // namespace TableDocument
