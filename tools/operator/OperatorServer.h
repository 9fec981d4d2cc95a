#pragma once

#include "tools/operator/DeliveryStatus.h"
#include "tools/operator/OperatorStore.h"
#include "tools/operator/SoapServerMessages.h"

#include <QAbstractHttpServer>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>

class ConnectionGuard;
class QHttpServerResponder;

// Switches for tests and demos: each failure applies to the next `count` SOAP calls of
// `op` (any operation when empty); a count below zero keeps it on until reset.
struct OperatorSwitches
{
    struct Trigger
    {
        int count = 0;
        QString op;
        bool fires(const QString& operation);
    };
    int latencyMs = 0;
    int jitterMs = 0;   // each delay drawn evenly from latencyMs ± jitterMs (never below 0)
    QString latencyOp;
    Trigger fault;
    QString faultText = QStringLiteral("Server was unable to process request.");
    Trigger drop;
    Trigger httpError;
    int httpStatus = 500;
    Trigger garbage;
    QHash<QString, QString> forceResult;                  // op -> result text
    QHash<QString, QHash<QString, QString>> forceInOut;   // op -> in-out name -> value
    QHash<QString, QStringList> forceItems;               // op -> array result, item by item
    QHash<QString, QString> resultName;                   // op -> name of the result element
    bool inOutFirst = false;
    int version = 20111016;
    // Delivery statuses, and answers of GetSMSStatus one item short, one item long or empty.
    DeliveryRules delivery;
    Trigger statusShort;
    Trigger statusLong;
    Trigger statusEmpty;

    void apply(const QJsonObject& json);
    QJsonObject toJson() const;
};

struct OperatorOptions
{
    QString mainNamespace = QStringLiteral("http://tempuri.org/");
    QString utilityNamespace = QStringLiteral("http://sms.velmora.example/");
    QString passPhrase = QStringLiteral("VlmSmall9");
    QString baseUrl;   // filled once listening
    QString dataDir;   // may hold SMSBank.tsv, served in place of the demo SIM table
};

class OperatorServer final : public QAbstractHttpServer
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OperatorServer)

public:
    OperatorServer(OperatorStore& store, const OperatorOptions& options, QObject* parent = nullptr);

    OperatorSwitches& switches() { return FSwitches; }
    // The switches of the command line, which a reset returns to.
    void setInitialSwitches(const OperatorSwitches& s) { FSwitches = FInitialSwitches = s; }
    OperatorOptions& options() { return FOptions; }
    // The guard of the listening connections, told when an answer goes out.
    void setConnectionGuard(ConnectionGuard* guard) { FGuard = guard; }
    void seedDemo();

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    void handleSoap(const QHttpServerRequest& request, QTcpSocket* socket, bool mainService);
    void handleAdmin(const QHttpServerRequest& request, QTcpSocket* socket);
    void handlePage(const QHttpServerRequest& request, QTcpSocket* socket);
    void serveSimTable(const QHttpServerRequest& request, QTcpSocket* socket);
    void respond(const QHttpServerRequest& request, QTcpSocket* socket, const QByteArray& body,
                 const QByteArray& contentType, int status, int delayMs = 0);

    SoapServerReply mainOperation(const SoapServerRequest& r);
    SoapServerReply utilityOperation(const SoapServerRequest& r);
    int registerUser(const SoapServerRequest& r, bool legal);
    // The statuses of the user's messages ids, in order ("NotFound" for an id not theirs).
    QStringList statusesOf(const QString& userName, const QStringList& ids);
    // Messages of the admin listing with the status each has reached by now.
    QJsonArray withStatuses(QJsonArray messages) const;

    OperatorStore& FStore;
    OperatorOptions FOptions;
    OperatorSwitches FSwitches;
    OperatorSwitches FInitialSwitches;   // from the command line; /admin/reset returns to them
    // The last SOAP requests, newest last, kept raw and turned into JSON only when asked for.
    struct RecordedRequest
    {
        QString path;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        qsizetype bodySize = 0;   // before it was cut to what is kept
    };
    QList<RecordedRequest> FRequests;
    qsizetype FRecordedBytes = 0;
    ConnectionGuard* FGuard = nullptr;
};

// Raised by an operation to answer with a SOAP fault.
struct OperatorFault
{
    QString code;
    QString reason;
};
