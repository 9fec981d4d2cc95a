#pragma once

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>

// The operator's state in SQLite: accounts, accepted messages, news, registrations,
// opinions, regional requests and control-centre admission codes.
class OperatorStore final
{
public:
    OperatorStore() = default;
    ~OperatorStore();
    Q_DISABLE_COPY_MOVE(OperatorStore)

    // Opens (creating when needed) DIR/operator.sqlite. Returns false with *error set.
    bool open(const QString& dir, QString* error);

    struct Account
    {
        qint64 id = 0;
        QString userName;
        QString salt;
        QString passwordHash;
        bool active = false;
        qint64 credit = 0;      // tomans
        int farsiPrice = 120;   // tomans a part
        int englishPrice = 100;
        QString kind = QStringLiteral("hagigi");   // or "hogogi"
        QString mobile, email, codeMelli, companyRegNumber;
        QString internetLineNumber, shared;
        QDateTime registered, lastConnect, lastCharge;
        qint64 sentCount = 0, receivedCount = 0;
        int activationCode = 0;
        QJsonObject details;   // everything else given at registration
    };

    std::optional<Account> account(const QString& userName);
    bool passwordMatches(const Account& a, const QString& password) const;
    // Creates or replaces the account (matched by user name).
    void saveAccount(Account& a);
    void setPassword(Account& a, const QString& password);
    bool existsWhere(const QString& column, const QString& value);
    std::optional<Account> accountWhere(const QString& column, const QString& value);

    // Accepts a batch: stores one message per number, charges the account, counts them sent;
    // all in one transaction. Returns the new message ids, in order.
    QList<qint64> acceptMessages(Account& a, const QStringList& numbers, const QString& text, int parts, qint64 cost);
    // A message of the user as stored: its number, when it was accepted and the status an admin
    // set for it (empty: it moves with time).
    struct StoredMessage
    {
        qint64 id = 0;
        QString mobile;
        QString status;
        qint64 createdSecs = 0;
    };
    // The user's messages among ids, in the order of ids (nullopt for an id that is not theirs).
    QList<std::optional<StoredMessage>> userMessages(const QString& userName, const QList<qint64>& ids);
    void setMessageStatus(qint64 id, const QString& status);
    QJsonArray messages(const QString& userName, qint64 afterId, int limit);

    void addNews(const QString& title, const QString& text);
    QStringList lastNews(int count);
    int newsCount();

    void addOpinion(const QString& userName, const QString& text);
    void addRecovery(const QString& userName, const QString& mobile);
    void addRegionalRequest(const QString& userName, int count, const QString& text, const QString& codePosti,
                            const QString& city, const QString& ostan);
    QJsonArray regionalRequests(const QString& userName);

    void addWebCode(int code, const QString& userName);
    // The user a code admits, while it is fresh.
    QString webCodeUser(int code);

    // A whole small table as JSON (opinions, recoveries, regional, news).
    QJsonArray dump(const QString& table);

private:
    void exec(const QString& sql);
    QSqlDatabase db() const;

    QString FConnection;
    QHash<QString, Account> FCache;
};
