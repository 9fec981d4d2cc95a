#pragma once

#include "foundation/Settings.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// A velmora-operator for one test: started on a free loopback port with a fresh data folder,
// stopped when the object goes. start() also points setSettings() at it.
//
//   OperatorProcess op;
//   QVERIFY2(op.start({"--demo"}), qPrintable(op.lastError()));
//   op.setAccount("ali", "secret1234", 5000);
//   op.setSwitches({{"fault_next", 1}});
class OperatorProcess final
{
public:
    static constexpr const char* DemoUser = "demo";
    static constexpr const char* DemoPassword = "demo1234";

    OperatorProcess();
    ~OperatorProcess();
    Q_DISABLE_COPY_MOVE(OperatorProcess)

    // Starts the operator (extra arguments such as "--demo", "--latency", "200") and waits
    // until it listens. Returns false with lastError() set when it did not come up.
    bool start(const QStringList& extraArgs = {});
    void stop();
    // Ends the operator at once (SIGKILL), as a crash would; its data folder stays.
    void kill();
    // Stops and starts again on the same data folder, on a new port or on the same one (so a
    // client that is running goes on reaching it).
    bool restart(const QStringList& extraArgs = {}, bool samePort = false);
    bool isRunning() const;

    QString baseUrl() const { return FBaseUrl; }   // "http://127.0.0.1:PORT/"
    int port() const { return FPort; }
    qint64 processId() const;   // 0 when not running
    QString dataDir() const;
    QString lastError() const { return FError; }

    // The deployment settings that point at this operator (defaults otherwise).
    AppSettings settings() const;

    // Admin endpoint. Each call waits at most 10 s; failures return an empty value and set lastError().
    QJsonObject setSwitches(const QJsonObject& switches);   // partial update, see the operator's --help
    bool reset();                                           // switches off, recorded requests cleared
    // Creates or updates an account (active unless told otherwise).
    bool setAccount(const QString& user, const QString& password, qint64 credit, bool active = true);
    bool setAccountFields(const QJsonObject& fields);   // {"user": ..., "credit": ..., "active": ...}
    QJsonObject account(const QString& user);
    QJsonArray sent(const QString& user = {}, qint64 afterId = 0);   // every accepted message, oldest first
    QJsonArray requests();                                           // the last SOAP requests, oldest first
    QJsonArray table(const QString& name);                           // "opinions", "recoveries", "regional", "news"
    bool addNews(const QString& title, const QString& text);

    // A raw admin call: GET when body is null, else POST of the JSON object.
    QJsonValue admin(const QString& path, const QJsonObject* body = nullptr, int* status = nullptr);

private:
    bool launch(const QStringList& extraArgs, int port = 0);
    // Under Wine the operator is a Linux program that a launcher on loopback starts for us
    // (VELMORA_OPERATOR_LAUNCHER, scripts/windows/operator-launcher): Wine gives a Windows process
    // neither a Unix child's output nor a handle to it.
    static QString launcherUrl();
    bool launchRemote(const QStringList& extraArgs, int port);
    QJsonObject launcherCall(const QString& path, const QJsonObject& body);
    bool started(const QString& baseUrl, int port);

    std::unique_ptr<QTemporaryDir> FData;
    std::unique_ptr<QProcess> FProcess;
    QString FBaseUrl;
    int FPort = 0;
    QString FError;
    int FRemoteId = 0;
    qint64 FRemotePid = 0;
};
