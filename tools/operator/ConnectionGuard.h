#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSslServer>
#include <QTcpServer>
#include <QTimer>

class QTcpSocket;

// What one connection may do before the operator closes it.
struct ConnectionLimits
{
    qint64 maxBodyBytes = 16 * 1024 * 1024;   // a SendBulkSMS of 100,000 numbers is about 4 MB
    int maxHeadBytes = 64 * 1024;
    int idleTimeoutMs = 30000;       // nothing received and nothing to answer
    int requestTimeoutMs = 120000;   // a request must arrive whole within this
    int maxConnections = 512;        // well below the usual limit of 1,024 open files
};

// Watches the connections of an HTTP server from before the server reads them: a request whose
// body is larger than allowed is answered 413 and its connection closed before the body is
// taken in, idle and endless requests are closed, and at the connection cap the connection that
// has been idle longest makes room for the new one. The server's own reading and answering are
// untouched, so the other clients keep being answered.
class ConnectionGuard final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConnectionGuard)

public:
    ConnectionGuard(const ConnectionLimits& limits, QObject* httpServer);

    const ConnectionLimits& limits() const { return FLimits; }
    int connectionCount() const { return int(FConns.size()); }

    // A connection the server is about to take; call before the server connects to it.
    void adopt(QTcpSocket* socket);
    // The answer to the connection's current request is being written.
    void answered(QTcpSocket* socket);

private:
    struct Conn
    {
        qint64 lastActivity = 0;
        qint64 requestStart = -1;   // first byte of the request under way, -1 between requests
        qint64 requestBytes = 0;
        qint64 bodyExpected = -1;   // from Content-Length; -1 unknown
        int headBytes = -1;         // size of the head once complete
        QByteArray head;            // collected until the blank line
        bool waiting = false;       // a whole request waits for its answer
    };
    void received(QTcpSocket* socket);
    void refuse(QTcpSocket* socket, int status, const QByteArray& reason);
    void sweep();
    void makeRoom();

    ConnectionLimits FLimits;
    QPointer<QObject> FServer;
    QHash<QTcpSocket*, Conn> FConns;
    QElapsedTimer FClock;
    QTimer FSweep;
};

// A listening server whose every connection passes through a ConnectionGuard.
template <class Base>
class GuardedServer final : public Base
{
public:
    GuardedServer(ConnectionGuard& guard, QObject* parent) : Base(parent), FGuard(guard) {}
    QTcpSocket* nextPendingConnection() override
    {
        QTcpSocket* socket = Base::nextPendingConnection();
        if (socket)
            FGuard.adopt(socket);
        return socket;
    }

private:
    ConnectionGuard& FGuard;
};
