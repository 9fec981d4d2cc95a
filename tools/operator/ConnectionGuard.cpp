#include "tools/operator/ConnectionGuard.h"

#include <QTcpSocket>

#include <algorithm>

ConnectionGuard::ConnectionGuard(const ConnectionLimits& limits, QObject* httpServer)
    : QObject(httpServer)
    , FLimits(limits)
    , FServer(httpServer)
{
    FClock.start();
    FSweep.setInterval(1000);
    connect(&FSweep, &QTimer::timeout, this, &ConnectionGuard::sweep);
    FSweep.start();
}

void ConnectionGuard::adopt(QTcpSocket* socket)
{
    if (FConns.size() >= FLimits.maxConnections)
        makeRoom();
    Conn c;
    c.lastActivity = FClock.elapsed();
    FConns.insert(socket, c);
    // Connected before the server's own handlers, so these run first.
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { received(socket); });
    // Sending counts as activity too, so a slow download of a long answer does not look idle.
    connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] {
        auto it = FConns.find(socket);
        if (it != FConns.end())
            it->lastActivity = FClock.elapsed();
    });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        FConns.remove(socket);
        // The server frees a connection only outside a read transaction; a request cut off
        // half way would otherwise keep its socket and buffer for good.
        if (socket->isTransactionStarted())
            socket->commitTransaction();
    });
    // Drops the key of a socket deleted without a disconnect, so sweep() and makeRoom() never
    // touch a dead pointer.
    connect(socket, &QObject::destroyed, this, [this, socket] { FConns.remove(socket); });
}

// Returns the entry to its state between requests, where -1 means not started or not known.
// Clearing waiting puts the connection back under the idle limit.
void ConnectionGuard::answered(QTcpSocket* socket)
{
    auto it = FConns.find(socket);
    if (it == FConns.end())
        return;
    Conn& c = *it;
    c.lastActivity = FClock.elapsed();
    c.requestStart = -1;
    c.requestBytes = 0;
    c.bodyExpected = -1;
    c.headBytes = -1;
    c.head.clear();
    c.waiting = false;
}

void ConnectionGuard::received(QTcpSocket* socket)
{
    auto it = FConns.find(socket);
    if (it == FConns.end())
        return;
    Conn& c = *it;
    const qint64 now = FClock.elapsed();
    c.lastActivity = now;
    // The server reads inside a transaction, so what it has read is still buffered but no longer
    // available: what is available is what just arrived.
    const qint64 fresh = socket->bytesAvailable();
    if (fresh <= 0)
        return;
    if (c.requestStart < 0)
        c.requestStart = now;
    if (c.headBytes < 0) {
        const qsizetype before = c.head.size();
        // peek() leaves the bytes for the server to read. The extra 4 leave room for the blank
        // line that ends the head: with a limit of 8192 and 8000 bytes held, at most 196 more are
        // copied.
        c.head += socket->peek(std::min<qint64>(fresh, FLimits.maxHeadBytes + 4 - before));
        // The whole collected head is searched, so an end marker split between two arrivals is
        // still found.
        const qsizetype end = c.head.indexOf("\r\n\r\n");
        if (end < 0) {
            if (c.head.size() > FLimits.maxHeadBytes)
                return refuse(socket, 431, "Request Header Fields Too Large");
        } else {
            c.headBytes = int(end + 4);
            // Splitting at '\n' leaves a '\r' on each line, which trimmed() removes before the
            // number is parsed.
            for (const QByteArray& line : c.head.left(end).split('\n')) {
                const qsizetype colon = line.indexOf(':');
                if (colon > 0 && line.left(colon).trimmed().compare("Content-Length", Qt::CaseInsensitive) == 0) {
                    bool ok = false;
                    c.bodyExpected = line.mid(colon + 1).trimmed().toLongLong(&ok);
                    if (!ok || c.bodyExpected < 0)
                        return refuse(socket, 400, "Bad Request");
                }
            }
            if (c.bodyExpected > FLimits.maxBodyBytes)
                return refuse(socket, 413, "Payload Too Large");
        }
    }
    c.requestBytes += fresh;
    if (c.headBytes >= 0) {
        // Example: a 200-byte head announces 50 body bytes. After 230 bytes in all the body stands
        // at 30 and the request is incomplete; at 250 it is complete and waiting is set, which
        // exempts it from the timeouts while the server works.
        const qint64 body = c.requestBytes - c.headBytes;
        if (body > FLimits.maxBodyBytes)
            return refuse(socket, 413, "Payload Too Large");
        if (body >= std::max<qint64>(c.bodyExpected, 0))
            c.waiting = true;
    }
}

// Removes the entry from FConns, which ends the life of the caller's Conn reference; received()
// therefore returns straight after each call.
void ConnectionGuard::refuse(QTcpSocket* socket, int status, const QByteArray& reason)
{
    // The server reads no more of this connection; it hears of it only when it closes.
    if (FServer)
        disconnect(socket, &QTcpSocket::readyRead, FServer, nullptr);
    FConns.remove(socket);
    const QByteArray text = reason + "\n";
    socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reason
                  + "\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(text.size())
                  + "\r\nConnection: close\r\n\r\n" + text);
    if (socket->isTransactionStarted())
        socket->commitTransaction();
    socket->readAll();   // what was sent of the refused body is dropped at once
    // Closes only after the pending answer has been written, unlike abort(), which would discard
    // it.
    socket->disconnectFromHost();
}

void ConnectionGuard::sweep()
{
    const qint64 now = FClock.elapsed();
    // abort() emits disconnected at once and that handler changes FConns, so the sockets are
    // collected first and aborted after the loop.
    QList<QTcpSocket*> stale;
    for (auto it = FConns.cbegin(); it != FConns.cend(); ++it) {
        const Conn& c = it.value();
        const bool idle = !c.waiting && now - c.lastActivity > FLimits.idleTimeoutMs;
        // Catches a client that trickles bytes to stay active: with a limit of 30000 ms, a request
        // begun at 1000 is overdue at 31001 however recent its last byte.
        const bool endless = !c.waiting && c.requestStart >= 0 && now - c.requestStart > FLimits.requestTimeoutMs;
        if (idle || endless)
            stale << it.key();
    }
    for (QTcpSocket* socket : stale)
        socket->abort();
}

// Aborts the connection that has been quiet longest. Those waiting for an answer are passed over,
// so if all are waiting none is closed.
void ConnectionGuard::makeRoom()
{
    QTcpSocket* oldest = nullptr;
    qint64 oldestActivity = 0;
    for (auto it = FConns.cbegin(); it != FConns.cend(); ++it) {
        if (it->waiting)
            continue;
        if (!oldest || it->lastActivity < oldestActivity) {
            oldest = it.key();
            oldestActivity = it->lastActivity;
        }
    }
    if (oldest)
        oldest->abort();
}
