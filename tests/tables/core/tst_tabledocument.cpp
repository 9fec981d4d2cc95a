#include "foundation/AppDir.h"
#include "tables/core/CsvToDocument.h"
#include "tables/core/DataTable.h"
#include "tables/core/GridLayout.h"
#include "tables/core/ImportTable.h"
#include "tables/core/TableCore.h"
#include "tables/core/TableDocument.h"
#include "tables/core/TableTexts.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <zip.h>

#include <sys/stat.h>

namespace {

// The final letter of the first word is U+06CC, which Latin-1 and Windows-1256 both lack, so a
// detour through either code page would change the text and fail the comparisons.
const QString PersianYeh = QStringLiteral("علی محمدی");

// A file that cannot be opened and an empty file both give an empty array, so two missing files
// would compare as equal. Tests that must tell them apart also list the folder.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

uint ModeOf(const QString& path)
{
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? uint(st.st_mode & 07777) : 0u;
}

// Files of the folder that this process holds open. Linux lists them in /proc; Windows shows an
// open file by refusing to rename it.
QStringList HeldOpenIn(const QString& folder)
{
    QStringList held;
    const QString dir = QDir(folder).canonicalPath() + QLatin1Char('/');
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QFileInfo& fd : fds.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
        if (fd.symLinkTarget().startsWith(dir))
            held.append(QFileInfo(fd.symLinkTarget()).fileName());
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
        const QString moved = f.absoluteFilePath() + QStringLiteral(".probe");
        if (!QFile::rename(f.absoluteFilePath(), moved))
            held.append(f.fileName());
        else
            QFile::rename(moved, f.absoluteFilePath());
    }
    held.removeDuplicates();
    return held;
}

// A failing check in here records the failure and returns from this helper, not from the test that
// called it. The file is closed when f goes out of scope, so the bytes can be read back once the
// call returns.
void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// A table of rows and its schema as the program builds them.
struct Doc
{
    DataTable Data;
    DataTable Setting;
    explicit Doc(const QString& name, int rows = 3)
    {
        for (const char* f : {"FieldName", "FieldTitle"})
            Setting.AddField(QString::fromLatin1(f), DataFieldType::String, 100);
        Setting.AddField(QStringLiteral("FieldType"), DataFieldType::String, 20);
        Setting.AddField(QStringLiteral("Formul"), DataFieldType::String, 500);
        AddColumn(QStringLiteral("SelCol"), QStringLiteral("انتخاب"), QStringLiteral("ftBoolean"),
                  DataFieldType::Boolean, 0);
        AddColumn(QStringLiteral("C1"), QStringLiteral("نام"), QStringLiteral("ftString"), DataFieldType::String, 1000);
        AddColumn(QStringLiteral("C2"), QStringLiteral("شماره همراه"), QStringLiteral("ftString"),
                  DataFieldType::String, 1000);
        for (int i = 0; i < rows; ++i) {
            const RecordId r = Data.AppendRecordDirect();
            Data.Field(0)->SetBoolAt(r, i % 2);
            Data.Field(1)->SetStringAt(r, name + QString::number(i));
            Data.Field(2)->SetStringAt(r, QStringLiteral("0912%1").arg(i, 7, 10, QLatin1Char('0')));
        }
    }
    void AddColumn(const QString& name, const QString& title, const QString& kind, DataFieldType type, int size)
    {
        Data.AddField(name, type, size);
        const RecordId r = Setting.AppendRecordDirect();
        Setting.Field(0)->SetStringAt(r, name);
        Setting.Field(1)->SetStringAt(r, title);
        Setting.Field(2)->SetStringAt(r, kind);
    }
    QString FirstName() const { return Data.Field(1)->StringAt(Data.recordId(1)); }
};

// The name goes into the archive exactly as written, so a test can use backslashes, drive letters
// or parent folders that a normal save would not produce.
struct Entry
{
    QString name;
    QByteArray Bytes;
};

// A ZIP made with libzip directly, as another producer might make it.
QByteArray MakeZip(const QList<Entry>& entries, bool store = false)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &error);
    // The archive takes over one reference to the buffer source and drops it in zip_close. The
    // extra reference keeps the buffer alive so the finished bytes can be read afterwards;
    // zip_source_free below releases it.
    zip_source_keep(out);
    zip_t* za = zip_open_from_source(out, ZIP_TRUNCATE, &error);
    for (const Entry& e : entries) {
        // The final 0 leaves ownership of the bytes with the caller. libzip reads them during
        // zip_close, so the entries must stay alive and unchanged until then.
        zip_source_t* src = zip_source_buffer(za, e.Bytes.constData(), zip_uint64_t(e.Bytes.size()), 0);
        const zip_int64_t i = zip_file_add(za, e.name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
        // Stored entries leave their bytes in plain sight inside the archive, which the tests that
        // damage a chosen byte or size depend on.
        zip_set_file_compression(za, zip_uint64_t(i), store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    }
    // Compression and writing happen here, so the size of the output is known only after this
    // call.
    zip_close(za);
    zip_stat_t st;
    zip_source_stat(out, &st);
    zip_source_open(out);
    QByteArray bytes(qsizetype(st.size), Qt::Uninitialized);
    zip_source_read(out, bytes.data(), st.size);
    zip_source_close(out);
    zip_source_free(out);
    return bytes;
}

// Size is the unpacked length recorded in the archive, not the space the entry takes after
// compression.
struct ZipEntryInfo
{
    QString name;
    int Method;
    qint64 Size;
};

// Returns entries in archive order, which the save test checks by index. Bytes that libzip cannot
// open as an archive give an empty list, so a check on the number of entries also catches a broken
// archive.
QList<ZipEntryInfo> ListZip(const QByteArray& bytes)
{
    QList<ZipEntryInfo> list;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* src = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    zip_t* za = zip_open_from_source(src, ZIP_RDONLY, &error);
    if (!za)
        return list;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(za, zip_uint64_t(i), 0, &st);
        // The name belongs to the open archive, so it is copied into a QString before zip_close.
        list.append({QString::fromUtf8(st.name), int(st.comp_method), qint64(st.size)});
    }
    zip_close(za);
    return list;
}

// Hidden files and subfolders are included, so a leftover temporary file with a leading dot would
// show up. Sorting by name gives a fixed order to compare with literal lists.
QStringList FilesIn(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Patches the "uncompressed size" of the first local and central header of an archive.
QByteArray WithClaimedSize(QByteArray zip, quint32 size)
{
    // The archive is taken by value, so the caller's copy stays good and can be patched again with
    // another size. Both headers carry the size, at byte 22 of the local one and byte 24 of the
    // central one, and both get the same claim. The packed data and its checksum are untouched.
    const qsizetype local = zip.indexOf(QByteArray("PK\x03\x04", 4));
    const qsizetype central = zip.indexOf(QByteArray("PK\x01\x02", 4));
    qToLittleEndian(size, zip.data() + local + 22);
    qToLittleEndian(size, zip.data() + central + 24);
    return zip;
}

}   // namespace

class TestTableDocument final : public QObject
{
    Q_OBJECT

    QTemporaryDir* FAppDir = nullptr;
    // Holds the documents, apart from the program folder, so a stray file can be traced to the
    // place it was written. Both are pointers because each test row needs new, empty folders.
    QTemporaryDir* FDir = nullptr;

    QString Path(const QString& name) const { return FDir->filePath(name); }

private slots:
    // The program folder must be set before a save, since entry names in the archive are derived
    // from it.
    void init()
    {
        FAppDir = new QTemporaryDir;
        FDir = new QTemporaryDir;
        setAppDir(FAppDir->path());
        TableDocument::setSaveStepHook({});
    }
    // Also runs after a failed test. A hook left in place could make the next save throw, and the
    // program folder is reset before the directory it points to is deleted.
    void cleanup()
    {
        TableDocument::setSaveStepHook({});
        setAppDir({});
        delete FDir;
        delete FAppDir;
    }

    void fileNames_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("expected");
        QTest::newRow("bare") << "list"
                              << "list.vdc";
        QTest::newRow("other extension") << "list.txt"
                                         << "list.txt.vdc";
        QTest::newRow("upper") << "LIST.VDC"
                               << "LIST.VDC";
        QTest::newRow("lower") << "/a/list.vdc"
                               << "/a/list.vdc";
        QTest::newRow("mixed") << "list.Vdc"
                               << "list.Vdc";
        QTest::newRow("blank") << "   "
                               << "";
        QTest::newRow("trimmed") << " list "
                                 << "list.vdc";
    }
    void fileNames()
    {
        QFETCH(QString, given);
        QFETCH(QString, expected);
        QCOMPARE(TableDocument::withExtension(given), expected);
    }

    void entryNames_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("expected");
        QTest::newRow("unix") << "/home/user/velmora/"
                              << "home/user/velmora/Data.vtbl";
        QTest::newRow("no trailing slash") << "/opt/v"
                                           << "opt/v/Data.vtbl";
        QTest::newRow("windows") << "C:\\Program Files\\Velmora\\"
                                 << "Program Files/Velmora/Data.vtbl";
        QTest::newRow("persian") << "/home/کاربر/"
                                 << "home/کاربر/Data.vtbl";
    }
    void entryNames()
    {
        QFETCH(QString, folder);
        QFETCH(QString, expected);
        QCOMPARE(TableDocument::entryName(folder, TableDocument::DataEntry), expected);
        QCOMPARE(TableDocument::lastNameComponent(expected), TableDocument::DataEntry);
        QCOMPARE(TableDocument::lastNameComponent(QStringLiteral("a\\b\\Setting.vtbl")), TableDocument::SettingEntry);
    }

    void saveWritesThreeEntriesInOrder()
    {
        Doc doc(PersianYeh, 2000);
        GridLayout layout;
        layout.Columns = {{"SelCol", 60, true}, {"C2", 140, true}, {"C1", 80, false}};
        layout.sortField = "C2";
        layout.sortOrder = Qt::DescendingOrder;
        layout.filters.insert("C1", {PersianYeh + "1", ""});
        const QString path = Path("list.vdc");
        QList<int> progress;
        TableDocument::Save(path, doc.Data, doc.Setting, layout, [&](int p) { progress.append(p); });
        QVERIFY(!progress.isEmpty());
        QVERIFY(std::all_of(progress.begin(), progress.end(), [](int p) { return p >= 0 && p <= 100; }));

        const QList<ZipEntryInfo> entries = ListZip(ReadAll(path));
        QCOMPARE(entries.size(), 3);
        const QString folder = TableDocument::entryName(AppDir(), QString());
        QVERIFY(!folder.startsWith('/'));
        QCOMPARE(entries[0].name, folder + "Data.vtbl");
        QCOMPARE(entries[1].name, folder + "Setting.vtbl");
        QCOMPARE(entries[2].name, folder + "GridLayot.ini");
        QCOMPARE(entries[0].Method, int(ZIP_CM_DEFLATE));
        QCOMPARE(FilesIn(FDir->path()), QStringList{"list.vdc"});   // no backup of a new file, no leftovers
        QCOMPARE(FilesIn(FAppDir->path()), QStringList());          // no temporary files in the program folder

        DataTable data, setting;
        data.AddField("Stale", DataFieldType::Float);
        const std::optional<GridLayout> back = TableDocument::Load(path, data, setting);
        QVERIFY(back.has_value());
        QCOMPARE(*back, layout);
        QCOMPARE(data.RecordCount(), 2000);
        QCOMPARE(data.FieldNames(), QStringList({"SelCol", "C1", "C2"}));
        QCOMPARE(data.Field(1)->StringAt(data.recordId(1)), PersianYeh + "0");
        QCOMPARE(setting.RecordCount(), 3);
        QCOMPARE(setting.Field(1)->StringAt(setting.recordId(3)), QStringLiteral("شماره همراه"));
    }

    void tinyIncompressibleEntryIsStored()
    {
        Doc doc("x", 0);
        // Deflating two bytes makes them longer, so the last entry is expected to be stored as it
        // is. The bytes are handed over ready-made, which lets the test choose content that cannot
        // shrink.
        const QByteArray archive = TableDocument::buildArchive(
            {TableFile::Write(doc.Data), TableFile::Write(doc.Setting), QByteArray("ab")}, AppDir());
        const QList<ZipEntryInfo> entries = ListZip(archive);
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries[2].Method, int(ZIP_CM_STORE));
        QCOMPARE(entries[2].Size, 2);
    }

    void backupAfterSecondAndThirdSave()
    {
        const QString path = Path("list.vdc");
        // The temporary Docs live until the end of the whole statement, so the references passed
        // to Save stay valid during the call. Two objects built from the same name hold the same
        // values.
        TableDocument::Save(path, Doc("one").Data, Doc("one").Setting, std::nullopt);
        const QByteArray first = ReadAll(path);
        Doc two("two");
        TableDocument::Save(path, two.Data, two.Setting, std::nullopt);
        QCOMPARE(ReadAll(TableDocument::backupName(path)), first);
        const QByteArray second = ReadAll(path);
        Doc three("three");
        TableDocument::Save(path, three.Data, three.Setting, std::nullopt);
        QCOMPARE(ReadAll(TableDocument::backupName(path)), second);   // only the newest previous version
        QCOMPARE(FilesIn(FDir->path()), QStringList({"list.vdc", "list.vdc~"}));

        DataTable data, setting;
        TableDocument::Load(path, data, setting);
        QCOMPARE(data.Field(1)->StringAt(data.recordId(1)), QStringLiteral("three0"));
        // The backup opens like any document although its name ends in "~". The same two tables
        // are loaded again, so this also relies on Load replacing what they held.
        TableDocument::Load(TableDocument::backupName(path), data, setting);
        QCOMPARE(data.Field(1)->StringAt(data.recordId(1)), QStringLiteral("two0"));
    }

    // A new document gets the mode the user's mask gives new files; a re-saved one keeps its
    // mode, so colleagues on a shared folder keep their access. The backup keeps the old mode.
    void fileModes_data()
    {
        QTest::addColumn<uint>("mask");
        QTest::addColumn<uint>("chosen");   // the mode given to the first version, 0: none
        QTest::addColumn<uint>("expected");
        QTest::addRow("new, mask 022") << 0022u << 0u << 0644u;
        QTest::addRow("new, mask 002") << 0002u << 0u << 0664u;
        QTest::addRow("new, mask 077") << 0077u << 0u << 0600u;
        QTest::addRow("re-saved 0640") << 0022u << 0640u << 0640u;
        QTest::addRow("re-saved 0666") << 0077u << 0666u << 0666u;
    }
    void fileModes()
    {
        QFETCH(uint, mask);
        QFETCH(uint, chosen);
        QFETCH(uint, expected);
#ifdef Q_OS_WIN
        Q_UNUSED(mask)
        Q_UNUSED(chosen)
        Q_UNUSED(expected)
        QSKIP("Windows keeps no Unix modes: a file's access comes from its folder");
#else
        const mode_t saved = ::umask(mode_t(mask));
        const auto restore = qScopeGuard([saved] { ::umask(saved); });
        const QString path = Path("shared.vdc");
        TableDocument::Save(path, Doc("one").Data, Doc("one").Setting, std::nullopt);
        if (chosen != 0) {
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(chosen)), 0);
            TableDocument::Save(path, Doc("two").Data, Doc("two").Setting, std::nullopt);
            QCOMPARE(ModeOf(TableDocument::backupName(path)), chosen);
        }
        QCOMPARE(ModeOf(path), expected);
#endif
    }

    void failedSaveKeepsDocumentAndBackup_data()
    {
        QTest::addColumn<QString>("step");
        QTest::newRow("archive built") << "archive-built";
        QTest::newRow("temporary written") << "temporary-written";
        QTest::newRow("backup made") << "backup-made";
    }
    void failedSaveKeepsDocumentAndBackup()
    {
        QFETCH(QString, step);
        const QString path = Path("list.vdc");
        TableDocument::Save(path, Doc("one").Data, Doc("one").Setting, std::nullopt);
        TableDocument::Save(path, Doc("two").Data, Doc("two").Setting, std::nullopt);
        const QByteArray current = ReadAll(path);
        const QByteArray backup = ReadAll(TableDocument::backupName(path));

        TableDocument::setSaveStepHook([step](const char* s) {
            if (step == QLatin1String(s))
                throw TableDocument::SaveError(QStringLiteral("disk full"));
        });
        Doc three("three");
        QVERIFY_THROWS_EXCEPTION(TableDocument::SaveError,
                                 TableDocument::Save(path, three.Data, three.Setting, std::nullopt));
        TableDocument::setSaveStepHook({});
        QCOMPARE(ReadAll(path), current);   // the user still has the current document
        if (step != QLatin1String("backup-made"))
            QCOMPARE(ReadAll(TableDocument::backupName(path)), backup);
        else
            QCOMPARE(ReadAll(TableDocument::backupName(path)), current);           // the backup is a copy of it
        QCOMPARE(FilesIn(FDir->path()), QStringList({"list.vdc", "list.vdc~"}));   // no temporary left
    }

    // When the new version and the backup take their names, no file of the folder is held open:
    // Windows renames no open file, so a save that renamed its own temporary file while holding
    // it failed there every time.
    void nothingHeldOpenWhenRenaming()
    {
        const QString path = Path("list.vdc");
        TableDocument::Save(path, Doc("one").Data, Doc("one").Setting, std::nullopt);
        QMap<QString, QStringList> held;
        TableDocument::setSaveStepHook(
            [&](const char* step) { held[QString::fromLatin1(step)] = HeldOpenIn(FDir->path()); });
        Doc two("two");
        TableDocument::Save(path, two.Data, two.Setting, std::nullopt);
        TableDocument::setSaveStepHook({});
        QCOMPARE(held.keys(), (QStringList{"archive-built", "backup-made", "temporary-written"}));
        for (auto it = held.cbegin(); it != held.cend(); ++it)
            QVERIFY2(it.value().isEmpty(), qPrintable(it.key() + QStringLiteral(": ") + it.value().join(u' ')));
        QCOMPARE(FilesIn(FDir->path()), QStringList({"list.vdc", "list.vdc~"}));
    }

    // Persian folder and file names (a ZWNJ among them) reach the ZIP library whole on every
    // system: Windows takes them as UTF-8 there, not in its ANSI code page.
    void persianPath()
    {
        const QString dir = Path(QStringLiteral("جدول\u200Cهای من"));
        QVERIFY(QDir().mkpath(dir));
        const QString path = dir + QStringLiteral("/فهرست مشتریان.VDC");
        Doc doc(QStringLiteral("نام"));
        TableDocument::Save(path, doc.Data, doc.Setting, std::nullopt);
        TableDocument::Save(path, doc.Data, doc.Setting, std::nullopt);   // with its backup
        QCOMPARE(FilesIn(dir),
                 (QStringList{QStringLiteral("فهرست مشتریان.VDC"), QStringLiteral("فهرست مشتریان.VDC~")}));
        DataTable data, setting;
        TableDocument::Load(path, data, setting);
        QCOMPARE(data.Field(1)->StringAt(data.recordId(1)), QStringLiteral("نام0"));
    }

    void saveIntoMissingFolderFails()
    {
        Doc doc("x");
        QVERIFY_THROWS_EXCEPTION(TableDocument::SaveError,
                                 TableDocument::Save(Path("no/such/list.vdc"), doc.Data, doc.Setting, std::nullopt));
        QVERIFY_THROWS_EXCEPTION(TableDocument::SaveError,
                                 TableDocument::Save(" ", doc.Data, doc.Setting, std::nullopt));
    }

    void documentOfAnotherProducer()
    {
        Doc doc(PersianYeh);
        const QByteArray zip = MakeZip({
            {"readme.txt", "hello"},
            {"C:/Users/someone/AppData/Data.vtbl", TableFile::Write(doc.Data)},
            {"..\\..\\evil\\Setting.vtbl", TableFile::Write(doc.Setting)},
            {"../../../../tmp/evil.txt", "owned"},
            {"folder/", {}},
        });
        const QString path = Path("other.VDC");
        WriteAll(path, zip);
        const QStringList before = FilesIn(FDir->path());
        DataTable data, setting;
        const std::optional<GridLayout> layout = TableDocument::Load(path, data, setting);
        QVERIFY(!layout.has_value());   // no layout entry: the caller keeps its default layout
        QCOMPARE(data.RecordCount(), 3);
        QCOMPARE(data.Field(1)->StringAt(data.recordId(2)), PersianYeh + "1");
        QCOMPARE(setting.RecordCount(), 3);
        QCOMPARE(FilesIn(FDir->path()), before);   // nothing written for any entry
        QCOMPARE(FilesIn(FAppDir->path()), QStringList());
        QVERIFY(!QFile::exists(QDir::tempPath() + "/evil.txt"));
    }

    void unreadable_data()
    {
        QTest::addColumn<QByteArray>("file");
        Doc doc("x", 50);
        const QByteArray data = TableFile::Write(doc.Data);
        const QByteArray setting = TableFile::Write(doc.Setting);
        const QByteArray good = MakeZip({{"Data.vtbl", data}, {"Setting.vtbl", setting}});
        QTest::newRow("plain text") << QByteArray("Name,Phone\nAli,0912\n");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("truncated archive") << good.left(good.size() / 2);
        QTest::newRow("no Data entry") << MakeZip({{"Setting.vtbl", setting}});
        QTest::newRow("no Setting entry") << MakeZip({{"x/Data.vtbl", data}});
        QTest::newRow("damaged table") << MakeZip(
            {{"Data.vtbl", data.left(data.size() - 3)}, {"Setting.vtbl", setting}});
        QTest::newRow("table is text") << MakeZip({{"Data.vtbl", "hello world"}, {"Setting.vtbl", setting}});
        QByteArray flipped = MakeZip({{"Data.vtbl", data}, {"Setting.vtbl", setting}}, true);
        flipped[flipped.indexOf("Data.vtbl") + 9 + 40] ^= 0x55;   // a byte of the stored data: CRC fails
        QTest::newRow("crc mismatch") << flipped;
        QTest::newRow("claims 2 GiB") << WithClaimedSize(good, 0x80000000u);
        QTest::newRow("claims more than deflate gives") << WithClaimedSize(good, quint32(data.size() * 2));
        QByteArray stored = MakeZip({{"Data.vtbl", data}, {"Setting.vtbl", setting}}, true);
        QTest::newRow("stored sizes disagree") << WithClaimedSize(stored, quint32(data.size() + 10));
        // A rows entry must be its table and nothing more: a valid table followed by zeros, and a
        // table of no fields followed by megabytes of zeros (which once loaded as an empty table).
        QTest::newRow("rows then zeros") << MakeZip(
            {{"Data.vtbl", data + QByteArray(8 << 20, '\0')}, {"Setting.vtbl", setting}});
        QTest::newRow("no fields then zeros")
            << MakeZip({{"Data.vtbl", QByteArray(8 << 20, '\0')}, {"Setting.vtbl", setting}});
        DataTable noTitle;
        noTitle.AddField(QStringLiteral("FieldName"), DataFieldType::String, 100);
        noTitle.AddField(QStringLiteral("FieldType"), DataFieldType::String, 20);
        QTest::newRow("schema without FieldTitle")
            << MakeZip({{"Data.vtbl", data}, {"Setting.vtbl", TableFile::Write(noTitle)}});
    }

    // What is wrong is said in words a user can act on, and a damaged rows entry reports its own
    // fault rather than the stopping of the unpacking it causes.
    void problemsSaidPlainly_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("says");
        QTest::addColumn<QString>("text");   // what the user reads
        Doc doc("x", 50);
        const QByteArray setting = TableFile::Write(doc.Setting);
        QTest::newRow("text file") << QByteArray("Name,Phone\nAli,0912\n") << "not a ZIP archive" << TxtDocNotATable;
        QByteArray badType = TableFile::Write(doc.Data);
        qToLittleEndian(quint16(99), badType.data() + 4 + 2 + 6);   // the first field's type code
        QTest::newRow("bad field type") << MakeZip(
            {{"Data.vtbl", badType + QByteArray(16 << 20, 'x')}, {"Setting.vtbl", setting}})
                                        << "unsupported field type" << TxtDocDamaged;
        DataTable noTitle;
        noTitle.AddField(QStringLiteral("FieldName"), DataFieldType::String, 100);
        noTitle.AddField(QStringLiteral("FieldType"), DataFieldType::String, 20);
        QTest::newRow("no FieldTitle") << MakeZip(
            {{"Data.vtbl", TableFile::Write(doc.Data)}, {"Setting.vtbl", TableFile::Write(noTitle)}})
                                       << "no text field FieldTitle" << TxtDocDamaged;
        // The column list names a column the rows lack: a phantom text column, or the tick column.
        Doc phantom("x", 5);
        const RecordId extra = phantom.Setting.AppendRecordDirect();
        phantom.Setting.Field(0)->SetStringAt(extra, QStringLiteral("C9"));
        phantom.Setting.Field(1)->SetStringAt(extra, QStringLiteral("تلفن"));
        phantom.Setting.Field(2)->SetStringAt(extra, QStringLiteral("ftString"));
        QTest::newRow("phantom column") << MakeZip(
            {{"Data.vtbl", TableFile::Write(phantom.Data)}, {"Setting.vtbl", TableFile::Write(phantom.Setting)}})
                                        << "names column \"C9\"" << TxtDocColumnMissing.arg("C9");
        Doc noTick("x", 5);
        noTick.Data.RemoveField(QStringLiteral("SelCol"));
        QTest::newRow("SelCol listed, rows lack it")
            << MakeZip({{"Data.vtbl", TableFile::Write(noTick.Data)}, {"Setting.vtbl", setting}})
            << "names column \"SelCol\"" << TxtDocColumnMissing.arg("SelCol");
    }
    void problemsSaidPlainly()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, says);
        QFETCH(QString, text);
        const QString path = Path("bad.VDC");
        WriteAll(path, file);
        DataTable data, setting;
        try {
            TableDocument::Load(path, data, setting);
            QFAIL("read");
        } catch (const FileFormatError& e) {
            QVERIFY2(e.detail().contains(says), qPrintable(e.detail()));
            QCOMPARE(e.text(), text);
        }
    }
    void unreadable()
    {
        QFETCH(QByteArray, file);
        const QString path = Path("bad.VDC");
        WriteAll(path, file);
        DataTable data, setting;
        QVERIFY_THROWS_EXCEPTION(FileFormatError, TableDocument::Load(path, data, setting));
        QCOMPARE(data.FieldCount(), 0);
        QCOMPARE(setting.FieldCount(), 0);
        QCOMPARE(FilesIn(FDir->path()), QStringList{"bad.VDC"});
        QCOMPARE(FilesIn(FAppDir->path()), QStringList());
    }

    void realBombIsRefused()
    {
        // 1.5 GiB of zeros deflates to about 1.5 MB; its honest size is over the limit.
        zip_error_t error;
        zip_error_init(&error);
        const qint64 size = TableDocument::MaxTableEntryBytes + (qint64(1) << 20);
        QByteArray zeros(64 << 20, '\0');
        // Built with zlib through libzip from a source that repeats the zeros.
        struct RepeatSource
        {
            const QByteArray* Block;
            qint64 Left;
            qint64 Size;
        };
        RepeatSource state{&zeros, size, size};
        zip_source_t* bomb = zip_source_function_create(
            [](void* ud, void* data, zip_uint64_t len, zip_source_cmd_t cmd) -> zip_int64_t {
                auto* s = static_cast<RepeatSource*>(ud);
                switch (cmd) {
                case ZIP_SOURCE_OPEN: s->Left = s->Size; return 0;
                case ZIP_SOURCE_READ: {
                    const zip_int64_t n = std::min<qint64>({qint64(len), s->Left, s->Block->size()});
                    std::memcpy(data, s->Block->constData(), size_t(n));
                    s->Left -= n;
                    return n;
                }
                case ZIP_SOURCE_CLOSE: return 0;
                case ZIP_SOURCE_STAT: {
                    auto* st = static_cast<zip_stat_t*>(data);
                    zip_stat_init(st);
                    st->size = zip_uint64_t(s->Size);
                    st->valid |= ZIP_STAT_SIZE;
                    return sizeof(zip_stat_t);
                }
                case ZIP_SOURCE_ERROR: return 2 * sizeof(int);
                case ZIP_SOURCE_FREE: return 0;
                case ZIP_SOURCE_SUPPORTS:
                    return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                          ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
                default: return -1;
                }
            },
            &state, &error);
        const QString path = Path("bomb.VDC");
        int openError = 0;
        zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &openError);
        QVERIFY(za);
        zip_set_file_compression(za, zip_uint64_t(zip_file_add(za, "Data.vtbl", bomb, 0)), ZIP_CM_DEFLATE, 1);
        QByteArray setting = TableFile::Write(Doc("x").Setting);
        zip_file_add(za, "Setting.vtbl", zip_source_buffer(za, setting.constData(), zip_uint64_t(setting.size()), 0),
                     0);
        QCOMPARE(zip_close(za), 0);
        QVERIFY(QFileInfo(path).size() < 8 << 20);

        DataTable data, settingTable;
        QVERIFY_THROWS_EXCEPTION(FileFormatError, TableDocument::Load(path, data, settingTable));
    }

    // The streaming conversion gives the document an import into a new table and a save give,
    // over pieces that end inside quoted line breaks, beside empty lines and lines of empty
    // fields, with Persian text, text no single-byte code page holds and over-long values.
    void csvConvertedStreamingAsImported()
    {
        QByteArray csv = "نام;شماره;یادداشت\r\n";
        int line = 0;
        while (csv.size() < 9 * 1024 * 1024) {
            ++line;
            csv += "علی " + QByteArray::number(line) + ";0912" + QByteArray::number(1000000 + line) + ";";
            switch (line % 7) {
            case 0: csv += "\"دو\r\nخطی; \"\"نقل\"\"\""; break;
            case 1: csv += "\r\n"; break;       // an empty line after this row
            case 2: csv += ";extra;z"; break;   // more fields than headings
            case 3: csv += QString(QChar(0x1F600)).toUtf8(); break;
            case 4: csv += QByteArray(1200, 'x'); break;   // longer than a text field holds
            case 5: csv += "\r\n;;\r\n;"; break;           // a line of empty fields
            default: break;
            }
            csv += "\r\n";
        }
        const QString csvPath = Path("list.csv");
        WriteAll(csvPath, csv);
        CsvOptions options;
        options.Delimiter = QLatin1Char(';');
        const CsvConversion done = convertCsvToDocument(csvPath, Path("streamed.VDC"), options);

        TableCore table;
        table.InitTable(false);
        table.getDataTable()->Last();
        table.getDataTable()->Delete();
        importSheetAsNewColumns(table, readCsvFile(csvPath, options), true);
        TableDocument::Save(Path("imported.VDC"), *table.getDataTable(), *table.getSettingTable(), gridLayoutOf(table));
        QCOMPARE(done.Rows, std::int64_t(table.getDataTable()->RecordCount()));
        QCOMPARE(done.Columns, 5);

        DataTable a, sa, b, sb;
        TableDocument::Load(Path("streamed.VDC"), a, sa);
        TableDocument::Load(Path("imported.VDC"), b, sb);
        QCOMPARE(a.FieldNames(), b.FieldNames());
        QCOMPARE(a.RecordCount(), b.RecordCount());
        for (int f = 0; f < a.FieldCount(); ++f)
            for (int r = 0; r < a.RecordCount(); ++r)
                if (a.Field(f)->StringAt(a.Order()[std::size_t(r)]) != b.Field(f)->StringAt(b.Order()[std::size_t(r)]))
                    QFAIL(qPrintable(QStringLiteral("field %1, row %2 differ").arg(f).arg(r)));
        QCOMPARE(sa.RecordCount(), sb.RecordCount());
        for (int r = 0; r < sa.RecordCount(); ++r)
            QCOMPARE(sa.Field(1)->StringAt(sa.Order()[std::size_t(r)]),
                     sb.Field(1)->StringAt(sb.Order()[std::size_t(r)]));
    }

    // Documents written by an independent script (Python's zipfile and struct): the one whose
    // column list matches its rows opens, the two that name a column the rows lack are refused.
    void independentlyBuiltDocumentsWithMissingColumns()
    {
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (python.isEmpty())
            QSKIP("python3 is not installed");
        QProcess script;
        script.start(
            python,
            {QStringLiteral(VELMORA_SOURCE_DIR "/tests/tables/core/data/make_column_list_documents.py"), FDir->path()});
        QVERIFY(script.waitForFinished(30000));
        QVERIFY2(script.exitCode() == 0, script.readAllStandardError().constData());

        DataTable data, setting;
        TableDocument::Load(Path("good.VDC"), data, setting);
        QCOMPARE(data.FieldNames(), (QStringList{"SelCol", "C1", "C2"}));
        QCOMPARE(data.RecordCount(), 2);
        QCOMPARE(data.Field(1)->StringAt(data.recordId(1)), QStringLiteral("حسن"));
        for (const auto& [file, column] : {std::pair{"phantom.VDC", "C9"}, std::pair{"no-tick.VDC", "SelCol"}}) {
            try {
                TableDocument::Load(Path(QString::fromLatin1(file)), data, setting);
                QFAIL(file);
            } catch (const FileFormatError& e) {
                QCOMPARE(e.text(), TxtDocColumnMissing.arg(QLatin1String(column)));
            }
            QCOMPARE(data.FieldCount(), 0);
        }
    }

    void missingFileIsUnreadable()
    {
        // A missing file is reported with the same exception type as a damaged one, so a caller
        // needs a single handler for both.
        DataTable data, setting;
        QVERIFY_THROWS_EXCEPTION(FileFormatError, TableDocument::Load(Path("none.VDC"), data, setting));
    }
};

// Runs the tests with a core application and no GUI. The class is declared in a .cpp file, so the
// generated meta-object code has to be included below it.
QTEST_GUILESS_MAIN(TestTableDocument)
#include "tst_tabledocument.moc"
