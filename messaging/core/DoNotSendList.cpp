#include "messaging/core/DoNotSendList.h"

#include "foundation/AppDir.h"
#include "tables/core/CsvFormat.h"
#include "tables/core/ExportWriters.h"
#include "tables/core/MobileNumber.h"
#include "tables/core/SheetTypes.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace {

const QString UnreadableText = QStringLiteral("فهرست شماره های عدم ارسال قابل استفاده نیست .");

[[noreturn]] void fail(const QSqlError& error)
{
    // A driver may give no text; the detail is then a fixed phrase and not empty.
    const QString detail = error.text().trimmed();
    throw DoNotSendError(UnreadableText, detail.isEmpty() ? QStringLiteral("Database error") : detail);
}

void exec(QSqlQuery& q, const QString& sql)
{
    if (!q.exec(sql))
        fail(q.lastError());
}

// The query's digits as ASCII, everything else dropped.
QByteArray queryDigits(QStringView query)
{
    // Persian and Arabic-Indic digits are mapped by their distance from their own zero: U+06F5
    // minus U+06F0 is 5, giving '5'.
    QByteArray digits;
    for (const QChar c : query) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            digits.append(char(u));
        else if (u >= 0x06F0 && u <= 0x06F9)
            digits.append(char('0' + (u - 0x06F0)));
        else if (u >= 0x0660 && u <= 0x0669)
            digits.append(char('0' + (u - 0x0660)));
    }
    return digits;
}

}   // namespace

// The random connection name gives each object its own connection, even when two open the same
// file. Nothing is opened here.
DoNotSendList::DoNotSendList(const QString& path)
    : FPath(path)
    , FConnectionName(QStringLiteral("donotsend-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

DoNotSendList::~DoNotSendList()
{
    if (!QSqlDatabase::contains(FConnectionName))
        return;
    {
        // The inner block ends this handle's life before removeDatabase(), because Qt warns that a
        // connection is still in use while a handle to it exists. The false argument keeps the
        // lookup from opening the file.
        QSqlDatabase db = QSqlDatabase::database(FConnectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(FConnectionName);
}

QString DoNotSendList::defaultPath()
{
    return AppDir() + QStringLiteral("DoNotSend.sqlite");
}

void DoNotSendList::openDatabase(bool create)
{
    if (FOpen)
        return;
    if (!create && !QFileInfo::exists(FPath))
        return;
    QSqlDatabase db = QSqlDatabase::contains(FConnectionName)
                          ? QSqlDatabase::database(FConnectionName, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FConnectionName);
    db.setDatabaseName(FPath);
    if (!db.open())
        fail(db.lastError());
    QSqlQuery q(db);
    // The program and velmora-cli may change the list at the same time: wait rather than fail.
    exec(q, QStringLiteral("PRAGMA busy_timeout = 5000"));
    exec(q, QStringLiteral("CREATE TABLE IF NOT EXISTS \"DoNotSend\" ("
                           "Number INTEGER PRIMARY KEY, "
                           "AddedAt TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now')))"));
    FOpen = true;
    FDataVersion = -1;
}

qint64 DoNotSendList::dataVersion() const
{
    QSqlQuery q(QSqlDatabase::database(FConnectionName, false));
    exec(q, QStringLiteral("PRAGMA data_version"));
    return q.next() ? q.value(0).toLongLong() : -1;
}

void DoNotSendList::load()
{
    QSqlQuery q(QSqlDatabase::database(FConnectionName, false));
    q.setForwardOnly(true);
    // This order is what makes FKeys fit for binary_search, merge and set_difference.
    exec(q, QStringLiteral("SELECT Number FROM \"DoNotSend\" ORDER BY Number"));
    std::vector<qint64> keys;
    while (q.next())
        keys.push_back(q.value(0).toLongLong());
    FKeys = std::move(keys);
    FDataVersion = dataVersion();
}

void DoNotSendList::refresh()
{
    openDatabase(false);
    if (!FOpen) {
        FKeys.clear();
        return;
    }
    // data_version moves only when another connection has written to the file.
    if (dataVersion() != FDataVersion)
        load();
}

// Searches the copy in memory as of the last refresh() or change made through this object.
bool DoNotSendList::containsKey(qint64 key) const
{
    return std::binary_search(FKeys.begin(), FKeys.end(), key);
}

bool DoNotSendList::blocks(QStringView number) const
{
    if (FKeys.empty())
        return false;
    // Text that gives no mobile key is reported as not blocked.
    const std::optional<qint64> key = mobileKey(number);
    return key && containsKey(*key);
}

// Both inputs must be sorted and have no key in common, or FKeys would hold repeats. The merge is
// needed because data_version does not move for this connection's own writes, so refresh() would
// not fetch them.
void DoNotSendList::insertKeys(const std::vector<qint64>& sortedNewKeys)
{
    std::vector<qint64> merged;
    merged.reserve(FKeys.size() + sortedNewKeys.size());
    std::merge(FKeys.begin(), FKeys.end(), sortedNewKeys.begin(), sortedNewKeys.end(), std::back_inserter(merged));
    FKeys = std::move(merged);
}

DoNotSendList::AddOutcome DoNotSendList::add(QStringView number)
{
    const AddCounts counts = addAll({number.toString()});
    if (counts.Added)
        return AddOutcome::Added;
    // An empty value also ends up as NotMobile here, since AddCounts keeps it apart but this
    // result does not.
    return counts.AlreadyListed ? AddOutcome::AlreadyListed : AddOutcome::NotMobile;
}

// Sorts the values into empty, not mobile, already listed and added. A repeat within the input
// counts as already listed: A, A, B with B in the list gives Added 1 and AlreadyListed 2.
DoNotSendList::AddCounts DoNotSendList::addAll(const QStringList& values)
{
    AddCounts counts;
    std::vector<qint64> keys;
    keys.reserve(size_t(values.size()));
    for (const QString& value : values) {
        char16_t clean[MobileLength];
        switch (cleanMobileNumber(value, clean)) {
        case MobileCleanKind::Empty: ++counts.Empty; continue;
        case MobileCleanKind::NotMobile: ++counts.NotMobile; continue;
        default: break;
        }
        keys.push_back(*mobileKey(QStringView(clean, MobileLength)));
    }
    // unique() drops only neighbours, so the sort must come first. It also gives insertKeys() the
    // order it needs.
    std::sort(keys.begin(), keys.end());
    const auto repeated = std::unique(keys.begin(), keys.end());
    counts.AlreadyListed += keys.end() - repeated;
    keys.erase(repeated, keys.end());
    // Returning before the database is opened keeps input without a single mobile number from
    // creating the file.
    if (keys.empty())
        return counts;

    // Must precede refresh(), which does not create a missing file and would leave no open
    // database to write to.
    openDatabase(true);
    refresh();
    std::vector<qint64> fresh;
    fresh.reserve(keys.size());
    for (const qint64 key : keys) {
        if (containsKey(key))
            ++counts.AlreadyListed;
        else
            fresh.push_back(key);
    }
    if (fresh.empty())
        return counts;

    // OR IGNORE covers a number that another connection added after the refresh above; without it
    // the primary key would make the whole transaction fail.
    writeKeys(QStringLiteral("INSERT OR IGNORE INTO \"DoNotSend\" (Number) SELECT value FROM json_each(?)"), fresh);
    // Runs after the commit, so a failed write, which throws, leaves FKeys unchanged.
    insertKeys(fresh);
    counts.Added = qint64(fresh.size());
    return counts;
}

bool DoNotSendList::remove(QStringView number)
{
    const std::optional<qint64> key = mobileKey(number);
    // True only when a row was really deleted; a number that is not listed gives false.
    return key && removeKeys({*key}) == 1;
}

qsizetype DoNotSendList::removeKeys(const std::vector<qint64>& keys)
{
    // Brings the copy up to date before the change, and with no database file there is nothing to
    // remove.
    refresh();
    if (!FOpen || keys.empty())
        return 0;
    const qsizetype removed = writeKeys(
        QStringLiteral("DELETE FROM \"DoNotSend\" WHERE Number IN (SELECT value FROM json_each(?))"), keys);
    // Callers may pass keys in any order, but set_difference needs both ranges sorted.
    std::vector<qint64> gone(keys);
    std::sort(gone.begin(), gone.end());
    std::vector<qint64> kept;
    kept.reserve(FKeys.size());
    std::set_difference(FKeys.begin(), FKeys.end(), gone.begin(), gone.end(), std::back_inserter(kept));
    FKeys = std::move(kept);
    return removed;
}

// Runs sql once per chunk inside one transaction and returns the rows changed. The statement must
// have a single placeholder that takes a JSON array. Any failure rolls back all chunks and throws,
// so the table changes completely or not at all.
qsizetype DoNotSendList::writeKeys(const QString& sql, const std::vector<qint64>& keys)
{
    // The keys travel as JSON arrays bound to one statement: a million rows in one transaction
    // take a second, where a statement per row takes many.
    constexpr size_t Chunk = 100000;
    QSqlDatabase db = QSqlDatabase::database(FConnectionName, false);
    if (!db.transaction())
        fail(db.lastError());
    QSqlQuery q(db);
    if (!q.prepare(sql)) {
        // The error is copied before the rollback, which may replace the last error.
        const QSqlError error = q.lastError();
        db.rollback();
        fail(error);
    }
    qsizetype changed = 0;
    QByteArray json;
    // 250000 keys go out as arrays of 100000, 100000 and 50000.
    for (size_t from = 0; from < keys.size(); from += Chunk) {
        json = "[";
        for (size_t i = from; i < std::min(keys.size(), from + Chunk); ++i) {
            if (i > from)
                json += ',';
            json += QByteArray::number(keys[i]);
        }
        json += ']';
        // Bound as a string because Qt passes a QByteArray to SQLite as a BLOB, not as JSON text.
        q.bindValue(0, QString::fromLatin1(json));
        if (!q.exec()) {
            const QSqlError error = q.lastError();
            db.rollback();
            fail(error);
        }
        // Qt reports -1 when the number of rows cannot be told; that must not lower the sum.
        changed += qMax(0, q.numRowsAffected());
    }
    if (!db.commit()) {
        const QSqlError error = db.lastError();
        db.rollback();
        fail(error);
    }
    return changed;
}

DoNotSendList::AddCounts DoNotSendList::importFile(const QString& path)
{
    SheetFormat format = SheetFormat::Csv;
    if (!sheetFormatFromPath(path, &format))
        format = SheetFormat::Csv;
    SheetReadOptions options;
    options.FirstRowIsHeader = false;
    CsvOptions csv;
    csv.GuessDelimiter = true;
    const Sheet sheet = readSheetFile(format, path, options, csv);
    QStringList values;
    for (std::size_t r = 0; r < sheet.Rows.size(); ++r) {
        for (int c = 0; c < int(sheet.Rows[r].size()); ++c)
            values.append(sheet.Text(r, c));
    }
    return addAll(values);
}

void DoNotSendList::exportFile(const QString& path) const
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix.isEmpty() || suffix == QLatin1String("txt")) {
        // QSaveFile writes to a temporary file and replaces the target at commit(), so a failed
        // export leaves an existing file as it was.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            throw SheetError(QStringLiteral("فایل قابل نوشتن نیست ."), file.errorString());
        QByteArray line;
        for (const qint64 key : FKeys) {
            // Keys lack the leading zero, so it is put back: 9120000000 is written as 09120000000.
            line = '0' + QByteArray::number(key) + "\r\n";
            file.write(line);
        }
        // A failed write() above also makes commit() return false, so checking here covers every
        // line.
        if (!file.commit())
            throw SheetError(QStringLiteral("فایل قابل نوشتن نیست ."), file.errorString());
        return;
    }
    SheetFormat format = SheetFormat::Csv;
    sheetFormatFromPath(path, &format);
    SheetSource source;
    source.Headings = {QStringLiteral("Mobile")};
    source.rowCount = std::int64_t(FKeys.size());
    // Reads straight from FKeys, which must not change until writeSheetFile() returns.
    source.ReadRow = [this](std::int64_t row, std::vector<QVariant>& cells) {
        cells[0] = mobileFromKey(FKeys[size_t(row)]);
    };
    SheetWriteOptions options;
    options.Csv.Encoding = TextEncoding::Utf8;
    writeSheetFile(format, path, source, options);
}

std::vector<qint64> DoNotSendList::matching(QStringView query) const
{
    const QByteArray digits = queryDigits(query);
    // A query without digits, such as "abc", filters nothing and returns the whole list.
    if (digits.isEmpty())
        return FKeys;
    std::vector<qint64> found;
    char text[24];
    for (const qint64 key : FKeys) {
        // The search runs over the number as written, with its zero, so "0912" finds key
        // 9120000000 and "12" matches at any position. The buffer holds the zero, the longest
        // 64-bit value and the terminator, 22 characters in all.
        const int n = std::snprintf(text, sizeof text, "0%lld", static_cast<long long>(key));
        if (n > 0 && std::search(text, text + n, digits.cbegin(), digits.cend()) != text + n)
            found.push_back(key);
    }
    return found;
}
