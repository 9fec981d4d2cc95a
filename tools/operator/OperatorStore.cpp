#include "tools/operator/OperatorStore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <stdexcept>

namespace {

// Being noreturn, it can end a branch in a function that must return a value. The text is the
// driver's own, and open hands it on as *error.
[[noreturn]] void fail(const QSqlQuery& q)
{
    throw std::runtime_error(q.lastError().text().toStdString());
}

// For statements already prepared and bound; OperatorStore::exec takes plain SQL text instead.
void run(QSqlQuery& q)
{
    if (!q.exec())
        fail(q);
}

// SHA-256 over the UTF-8 bytes of "salt:password", as 64 lowercase hex digits. Stored hashes
// depend on this exact layout, so changing it would make passwords already saved stop matching.
QString hashPassword(const QString& salt, const QString& password)
{
    return QString::fromLatin1(
        QCryptographicHash::hash((salt + QLatin1Char(':') + password).toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Four 32-bit words from the system generator give 16 bytes, written as 32 hex digits.
QString randomSalt()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex());
}

qint64 toSecs(const QDateTime& t)
{
    return t.isValid() ? t.toSecsSinceEpoch() : 0;
}
QDateTime fromSecs(qint64 s)
{
    return s ? QDateTime::fromSecsSinceEpoch(s) : QDateTime();
}

const QStringList kAccountColumns = {
    QStringLiteral("user_name"),      QStringLiteral("salt"),
    QStringLiteral("password_hash"),  QStringLiteral("active"),
    QStringLiteral("credit"),         QStringLiteral("farsi_price"),
    QStringLiteral("english_price"),  QStringLiteral("kind"),
    QStringLiteral("mobile"),         QStringLiteral("email"),
    QStringLiteral("code_melli"),     QStringLiteral("company_reg"),
    QStringLiteral("line_number"),    QStringLiteral("shared"),
    QStringLiteral("registered"),     QStringLiteral("last_connect"),
    QStringLiteral("last_charge"),    QStringLiteral("sent_count"),
    QStringLiteral("received_count"), QStringLiteral("activation_code"),
    QStringLiteral("details"),
};

}   // namespace

OperatorStore::~OperatorStore()
{
    // The name is empty when open never got as far as adding the connection.
    if (!FConnection.isEmpty()) {
        // The handle here is a temporary that is gone before the next line; Qt warns when a
        // connection is removed while handles to it still exist.
        QSqlDatabase::database(FConnection, false).close();
        QSqlDatabase::removeDatabase(FConnection);
    }
}

// The false keeps Qt from opening a closed connection by itself. Qt allows a connection to be used
// only in the thread that created it, so the store belongs to the thread that called open.
QSqlDatabase OperatorStore::db() const
{
    return QSqlDatabase::database(FConnection, false);
}

void OperatorStore::exec(const QString& sql)
{
    QSqlQuery q(db());
    if (!q.exec(sql))
        fail(q);
}

bool OperatorStore::open(const QString& dir, QString* error)
{
    if (!QDir().mkpath(dir)) {
        *error = QStringLiteral("cannot create the data folder %1").arg(dir);
        return false;
    }
    FConnection = QStringLiteral("operator");
    QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FConnection);
    d.setDatabaseName(QDir(dir).filePath(QStringLiteral("operator.sqlite")));
    if (!d.open()) {
        *error = d.lastError().text();
        return false;
    }
    try {
        exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
        exec(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS accounts (id INTEGER PRIMARY KEY, user_name TEXT UNIQUE NOT NULL,"
            " salt TEXT, password_hash TEXT, active INTEGER, credit INTEGER, farsi_price INTEGER,"
            " english_price INTEGER, kind TEXT, mobile TEXT, email TEXT, code_melli TEXT,"
            " company_reg TEXT, line_number TEXT, shared TEXT, registered INTEGER,"
            " last_connect INTEGER, last_charge INTEGER, sent_count INTEGER, received_count INTEGER,"
            " activation_code INTEGER, details TEXT)"));
        exec(QStringLiteral("CREATE TABLE IF NOT EXISTS messages (id INTEGER PRIMARY KEY, user_name TEXT, mobile TEXT,"
                            " text TEXT, parts INTEGER, cost INTEGER, status TEXT, created INTEGER)"));
        exec(QStringLiteral("CREATE INDEX IF NOT EXISTS messages_user ON messages(user_name, id)"));
        // Messages accepted before statuses moved with time were all stored as "Sent"; they move on too.
        QSqlQuery v(db());
        if (!v.exec(QStringLiteral("PRAGMA user_version")) || !v.next())
            fail(v);
        if (v.value(0).toInt() < 1) {
            exec(QStringLiteral("UPDATE messages SET status = NULL WHERE status = 'Sent'"));
            exec(QStringLiteral("PRAGMA user_version = 1"));
        }
        exec(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS news (id INTEGER PRIMARY KEY, title TEXT, text TEXT, created INTEGER)"));
        exec(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS opinions (id INTEGER PRIMARY KEY, user_name TEXT, text TEXT, created INTEGER)"));
        exec(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS recoveries (id INTEGER PRIMARY KEY, user_name TEXT, mobile TEXT, created INTEGER)"));
        exec(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS regional (id INTEGER PRIMARY KEY, user_name TEXT, sms_count INTEGER,"
            " text TEXT, code_posti TEXT, city TEXT, ostan TEXT, status TEXT, created INTEGER)"));
        exec(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS web_codes (code INTEGER PRIMARY KEY, user_name TEXT, created INTEGER)"));
    } catch (const std::exception& e) {
        *error = QString::fromUtf8(e.what());
        return false;
    }
    return true;
}

// Returns a copy: changes to it reach the store only through saveAccount. A name that is not found
// is not cached, so an account created later is seen at once.
std::optional<OperatorStore::Account> OperatorStore::account(const QString& userName)
{
    const auto it = FCache.constFind(userName);
    if (it != FCache.constEnd())
        return *it;
    auto a = accountWhere(QStringLiteral("user_name"), userName);
    if (a)
        FCache.insert(a->userName, *a);
    return a;
}

std::optional<OperatorStore::Account> OperatorStore::accountWhere(const QString& column, const QString& value)
{
    if (!kAccountColumns.contains(column))
        return std::nullopt;
    QSqlQuery q(db());
    q.prepare(
        QStringLiteral("SELECT id, %1 FROM accounts WHERE %2 = ?").arg(kAccountColumns.join(QLatin1Char(',')), column));
    q.addBindValue(value);
    run(q);
    if (!q.next())
        return std::nullopt;
    Account a;
    int i = 0;
    a.id = q.value(i++).toLongLong();
    a.userName = q.value(i++).toString();
    a.salt = q.value(i++).toString();
    a.passwordHash = q.value(i++).toString();
    a.active = q.value(i++).toBool();
    a.credit = q.value(i++).toLongLong();
    a.farsiPrice = q.value(i++).toInt();
    a.englishPrice = q.value(i++).toInt();
    a.kind = q.value(i++).toString();
    a.mobile = q.value(i++).toString();
    a.email = q.value(i++).toString();
    a.codeMelli = q.value(i++).toString();
    a.companyRegNumber = q.value(i++).toString();
    a.internetLineNumber = q.value(i++).toString();
    a.shared = q.value(i++).toString();
    a.registered = fromSecs(q.value(i++).toLongLong());
    a.lastConnect = fromSecs(q.value(i++).toLongLong());
    a.lastCharge = fromSecs(q.value(i++).toLongLong());
    a.sentCount = q.value(i++).toLongLong();
    a.receivedCount = q.value(i++).toLongLong();
    a.activationCode = q.value(i++).toInt();
    a.details = QJsonDocument::fromJson(q.value(i++).toString().toUtf8()).object();
    return a;
}

// Unlike accountWhere it ignores case, so "Ali" is found when "ali" is stored. SQLite's built-in
// lower() folds ASCII letters only; other scripts must match exactly.
bool OperatorStore::existsWhere(const QString& column, const QString& value)
{
    if (!kAccountColumns.contains(column))
        return false;
    QSqlQuery q(db());
    q.prepare(QStringLiteral("SELECT 1 FROM accounts WHERE lower(%1) = lower(?) LIMIT 1").arg(column));
    q.addBindValue(value);
    run(q);
    return q.next();
}

// Hashes the given password with the account's own salt and compares. An account with no hash
// stored matches no password, not even an empty one.
bool OperatorStore::passwordMatches(const Account& a, const QString& password) const
{
    return !a.passwordHash.isEmpty() && hashPassword(a.salt, password) == a.passwordHash;
}

// Draws a new salt each time, so the same password gives a different hash. Only the struct
// changes; saveAccount has to follow.
void OperatorStore::setPassword(Account& a, const QString& password)
{
    a.salt = randomSalt();
    a.passwordHash = hashPassword(a.salt, password);
}

void OperatorStore::saveAccount(Account& a)
{
    QStringList marks;
    for (int i = 0; i < kAccountColumns.size(); ++i)
        marks << QStringLiteral("?");
    QSqlQuery q(db());
    q.prepare(QStringLiteral("INSERT INTO accounts (%1) VALUES (%2) ON CONFLICT(user_name) DO UPDATE SET %3")
                  .arg(kAccountColumns.join(QLatin1Char(',')), marks.join(QLatin1Char(',')), [] {
                      QStringList sets;
                      for (const QString& c : kAccountColumns)
                          if (c != QLatin1String("user_name"))
                              sets << c + QStringLiteral("=excluded.") + c;
                      return sets.join(QLatin1Char(','));
                  }()));
    q.addBindValue(a.userName);
    q.addBindValue(a.salt);
    q.addBindValue(a.passwordHash);
    q.addBindValue(a.active ? 1 : 0);
    q.addBindValue(a.credit);
    q.addBindValue(a.farsiPrice);
    q.addBindValue(a.englishPrice);
    q.addBindValue(a.kind);
    q.addBindValue(a.mobile);
    q.addBindValue(a.email);
    q.addBindValue(a.codeMelli);
    q.addBindValue(a.companyRegNumber);
    q.addBindValue(a.internetLineNumber);
    q.addBindValue(a.shared);
    q.addBindValue(toSecs(a.registered));
    q.addBindValue(toSecs(a.lastConnect));
    q.addBindValue(toSecs(a.lastCharge));
    q.addBindValue(a.sentCount);
    q.addBindValue(a.receivedCount);
    q.addBindValue(a.activationCode);
    q.addBindValue(QString::fromUtf8(QJsonDocument(a.details).toJson(QJsonDocument::Compact)));
    run(q);
    FCache.remove(a.userName);
}

QList<qint64> OperatorStore::acceptMessages(Account& a, const QStringList& numbers, const QString& text, int parts,
                                            qint64 cost)
{
    QSqlDatabase d = db();
    d.transaction();
    QList<qint64> ids;
    ids.reserve(numbers.size());
    try {
        QSqlQuery q(d);
        q.prepare(QStringLiteral("INSERT INTO messages (user_name, mobile, text, parts, cost, status, created)"
                                 " VALUES (?, ?, ?, ?, ?, NULL, ?)"));
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        const qint64 each = numbers.isEmpty() ? 0 : cost / numbers.size();
        for (const QString& n : numbers) {
            q.bindValue(0, a.userName);
            q.bindValue(1, n);
            q.bindValue(2, text);
            q.bindValue(3, parts);
            q.bindValue(4, each);
            q.bindValue(5, now);
            run(q);
            ids.append(q.lastInsertId().toLongLong());
        }
        QSqlQuery u(d);
        u.prepare(
            QStringLiteral("UPDATE accounts SET credit = credit - ?, sent_count = sent_count + ? WHERE user_name = ?"));
        u.addBindValue(cost);
        u.addBindValue(qint64(numbers.size()));
        u.addBindValue(a.userName);
        run(u);
        if (!d.commit())
            throw std::runtime_error(d.lastError().text().toStdString());
    } catch (...) {
        d.rollback();
        FCache.remove(a.userName);
        throw;
    }
    a.credit -= cost;
    a.sentCount += numbers.size();
    FCache.insert(a.userName, a);
    return ids;
}

QList<std::optional<OperatorStore::StoredMessage>> OperatorStore::userMessages(const QString& userName,
                                                                               const QList<qint64>& ids)
{
    QSqlQuery q(db());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT mobile, status, created FROM messages WHERE id = ? AND user_name = ?"));
    QList<std::optional<StoredMessage>> out;
    out.reserve(ids.size());
    for (const qint64 id : ids) {
        q.bindValue(0, id);
        q.bindValue(1, userName);
        run(q);
        if (q.next())
            out.append(StoredMessage{id, q.value(0).toString(), q.value(1).toString(), q.value(2).toLongLong()});
        else
            out.append(std::nullopt);
        q.finish();
    }
    return out;
}

// Takes effect whoever owns the message; an unknown id changes nothing and raises no error.
void OperatorStore::setMessageStatus(qint64 id, const QString& status)
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("UPDATE messages SET status = ? WHERE id = ?"));
    q.addBindValue(status);
    q.addBindValue(id);
    run(q);
}

// Lists in id order, for reading page by page: if the last id returned was 250, pass 250 as
// afterId to go on. An empty user name lists the messages of all users, and SQLite takes a
// negative limit as no limit.
QJsonArray OperatorStore::messages(const QString& userName, qint64 afterId, int limit)
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("SELECT id, user_name, mobile, text, parts, cost, status, created FROM messages"
                             " WHERE id > ? AND (? = '' OR user_name = ?) ORDER BY id LIMIT ?"));
    q.addBindValue(afterId);
    q.addBindValue(userName);
    q.addBindValue(userName);
    q.addBindValue(limit);
    run(q);
    QJsonArray out;
    while (q.next()) {
        out.append(QJsonObject{{QStringLiteral("id"), q.value(0).toLongLong()},
                               {QStringLiteral("user"), q.value(1).toString()},
                               {QStringLiteral("mobile"), q.value(2).toString()},
                               {QStringLiteral("text"), q.value(3).toString()},
                               {QStringLiteral("parts"), q.value(4).toInt()},
                               {QStringLiteral("cost"), q.value(5).toLongLong()},
                               {QStringLiteral("status"), q.value(6).toString()},
                               {QStringLiteral("created"), q.value(7).toLongLong()}});
    }
    return out;
}

void OperatorStore::addNews(const QString& title, const QString& text)
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("INSERT INTO news (title, text, created) VALUES (?, ?, ?)"));
    q.addBindValue(title);
    q.addBindValue(text);
    q.addBindValue(QDateTime::currentSecsSinceEpoch());
    run(q);
}

// Newest first, each as "title;text". Semicolons are not escaped, so the title can be split off
// reliably only if it has none.
QStringList OperatorStore::lastNews(int count)
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("SELECT title, text FROM news ORDER BY id DESC LIMIT ?"));
    q.addBindValue(count);
    run(q);
    QStringList out;
    while (q.next())
        out << q.value(0).toString() + QLatin1Char(';') + q.value(1).toString();
    return out;
}

int OperatorStore::newsCount()
{
    QSqlQuery q(db());
    // count(*) gives one row even for an empty table, so a missing row means an error.
    if (!q.exec(QStringLiteral("SELECT count(*) FROM news")) || !q.next())
        fail(q);
    return q.value(0).toInt();
}

void OperatorStore::addOpinion(const QString& userName, const QString& text)
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("INSERT INTO opinions (user_name, text, created) VALUES (?, ?, ?)"));
    q.addBindValue(userName);
    q.addBindValue(text);
    q.addBindValue(QDateTime::currentSecsSinceEpoch());
    run(q);
}

void OperatorStore::addRecovery(const QString& userName, const QString& mobile)
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("INSERT INTO recoveries (user_name, mobile, created) VALUES (?, ?, ?)"));
    q.addBindValue(userName);
    q.addBindValue(mobile);
    q.addBindValue(QDateTime::currentSecsSinceEpoch());
    run(q);
}

void OperatorStore::addRegionalRequest(const QString& userName, int count, const QString& text,
                                       const QString& codePosti, const QString& city, const QString& ostan)
{
    QSqlQuery q(db());
    q.prepare(
        QStringLiteral("INSERT INTO regional (user_name, sms_count, text, code_posti, city, ostan, status, created)"
                       " VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    q.addBindValue(userName);
    q.addBindValue(count);
    q.addBindValue(text);
    q.addBindValue(codePosti);
    q.addBindValue(city);
    q.addBindValue(ostan);
    q.addBindValue(QStringLiteral("در انتظار تایید مخابرات"));
    q.addBindValue(QDateTime::currentSecsSinceEpoch());
    run(q);
}

QJsonArray OperatorStore::regionalRequests(const QString& userName)
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("SELECT id, sms_count, text, code_posti, city, ostan, status, created FROM regional"
                             " WHERE user_name = ? ORDER BY id DESC"));
    q.addBindValue(userName);
    run(q);
    QJsonArray out;
    while (q.next()) {
        out.append(QJsonObject{{QStringLiteral("id"), q.value(0).toLongLong()},
                               {QStringLiteral("count"), q.value(1).toInt()},
                               {QStringLiteral("text"), q.value(2).toString()},
                               {QStringLiteral("code_posti"), q.value(3).toString()},
                               {QStringLiteral("city"), q.value(4).toString()},
                               {QStringLiteral("ostan"), q.value(5).toString()},
                               {QStringLiteral("status"), q.value(6).toString()},
                               {QStringLiteral("created"), q.value(7).toLongLong()}});
    }
    return out;
}

// The code is the primary key: issuing one again hands it to the new user and restarts its hour. A
// user may hold several codes.
void OperatorStore::addWebCode(int code, const QString& userName)
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("INSERT OR REPLACE INTO web_codes (code, user_name, created) VALUES (?, ?, ?)"));
    q.addBindValue(code);
    q.addBindValue(userName);
    q.addBindValue(QDateTime::currentSecsSinceEpoch());
    run(q);
}

// A code lasts under 3600 seconds: one made at 10:00:00 works until 10:59:59. Looking it up does
// not use it up, and an unknown or expired code gives an empty name.
QString OperatorStore::webCodeUser(int code)
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("SELECT user_name FROM web_codes WHERE code = ? AND created > ?"));
    q.addBindValue(code);
    q.addBindValue(QDateTime::currentSecsSinceEpoch() - 3600);
    run(q);
    return q.next() ? q.value(0).toString() : QString();
}

QJsonArray OperatorStore::dump(const QString& table)
{
    // The table name becomes part of the SQL text, so only these pass; accounts, with its salts
    // and hashes, is not among them. Other names give an empty array.
    static const QStringList allowed = {QStringLiteral("opinions"), QStringLiteral("recoveries"),
                                        QStringLiteral("regional"), QStringLiteral("news")};
    QJsonArray out;
    if (!allowed.contains(table))
        return out;
    QSqlQuery q(db());
    if (!q.exec(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(table)))
        fail(q);
    while (q.next()) {
        QJsonObject row;
        const QSqlRecord r = q.record();
        // Column names become the JSON keys, so a column added to one of these tables shows up
        // without a change here.
        for (int i = 0; i < r.count(); ++i)
            row.insert(r.fieldName(i), QJsonValue::fromVariant(q.value(i)));
        out.append(row);
    }
    return out;
}
