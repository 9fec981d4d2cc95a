#include "services/SoapTransport.h"

#include "services/ServiceError.h"

#include <QEventLoop>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslError>
#include <QTimer>
#include <QUrl>

#include <cstring>

namespace {

// The system's proxy settings, except for the loopback peer (the local operator service),
// which is never reached through a proxy.
class SystemProxyFactory final : public QNetworkProxyFactory
{
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override
    {
        const QString host = query.peerHostName();
        if (host == QLatin1String("localhost") || host.startsWith(QLatin1String("127."))
            || host == QLatin1String("::1") || host == QLatin1String("[::1]"))
            return {QNetworkProxy(QNetworkProxy::NoProxy)};
        return systemProxyForQuery(query);
    }
};

// The request body as a device that cannot be read twice. Qt's HTTP layer resends a request
// on its own when a connection closes before the reply; a SendBulkSMS must never go out twice
// behind the caller's back, so a resend fails (ContentReSendError) and the call raises.
// (Not a QBuffer: Qt reads a QBuffer's bytes directly and could resend them.)
class OnceDevice final : public QIODevice
{
public:
    explicit OnceDevice(const QByteArray& data)
        : FData(data)
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    bool reset() override { return FRead == 0; }
    qint64 bytesAvailable() const override { return FData.size() - FRead + QIODevice::bytesAvailable(); }
    qint64 size() const override { return FData.size(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 n = qMin(maxSize, qint64(FData.size()) - FRead);
        if (n <= 0)
            return FRead >= FData.size() ? -1 : 0;
        memcpy(data, FData.constData() + FRead, size_t(n));
        FRead += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray FData;
    qint64 FRead = 0;
};

class BusyGuard
{
public:
    explicit BusyGuard(bool& flag) : FFlag(flag) { FFlag = true; }
    ~BusyGuard() { FFlag = false; }

private:
    bool& FFlag;
};

ServiceError::Kind kindOf(QNetworkReply::NetworkError e)
{
    switch (e) {
    case QNetworkReply::SslHandshakeFailedError:
        return ServiceError::Kind::Tls;
    case QNetworkReply::TimeoutError:
        return ServiceError::Kind::Timeout;
    default:
        return ServiceError::Kind::Network;
    }
}

// What became of a call that got no HTTP answer, in words that say what happened: Qt's own text
// for a connection closed under a request that cannot be sent twice is only "Unknown error".
QString networkFailure(const QNetworkReply& reply, const QUrl& target)
{
    const QString peer = target.port() > 0 ? QStringLiteral("%1:%2").arg(target.host()).arg(target.port()) : target.host();
    switch (reply.error()) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("Connection refused by %1: no service is listening there").arg(peer);
    case QNetworkReply::NoError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ContentReSendError:
        return QStringLiteral("The connection to %1 was closed before an answer came").arg(peer);
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("Host %1 not found").arg(target.host());
    case QNetworkReply::TimeoutError:
        return QStringLiteral("The connection to %1 timed out").arg(peer);
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return QStringLiteral("The network is not available");
    default:
        break;
    }
    const QString qt = reply.errorString();
    if (qt.isEmpty() || qt == QLatin1String("Unknown error"))
        return QStringLiteral("Network error %1 on the connection to %2").arg(int(reply.error())).arg(peer);
    return qt;
}

} // namespace

SoapTransport::SoapTransport(const QString& url)
    : FUrl(url)
{
}

SoapTransport::~SoapTransport() = default;

QByteArray SoapTransport::contentType(const QString& soapAction)
{
    return QByteArrayLiteral("application/soap+xml; charset=\"utf-8\";action=\"") + soapAction.toUtf8() + '"';
}

void useServiceProxies(QNetworkAccessManager& manager)
{
    manager.setProxyFactory(new SystemProxyFactory);
}

QNetworkAccessManager& SoapTransport::manager()
{
    if (!FManager) {
        FManager = std::make_unique<QNetworkAccessManager>();
        useServiceProxies(*FManager);
        FManager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    }
    return *FManager;
}

SoapTransport::Reply SoapTransport::post(const QString& soapAction, const QByteArray& envelope)
{
    return run(FUrl, &envelope, soapAction);
}

QByteArray SoapTransport::get(const QString& url)
{
    Reply r = run(url, nullptr, {});
    if (r.httpStatus != 200)
        throw ServiceError(ServiceError::Kind::Http,
                           QStringLiteral("HTTP status %1 from %2").arg(r.httpStatus).arg(url), r.httpStatus);
    return r.body;
}

SoapTransport::Reply SoapTransport::run(const QString& url, const QByteArray* body, const QString& soapAction)
{
    if (FBusy)
        throw ServiceError(ServiceError::Kind::Busy, QStringLiteral("A call on this connection is still under way"));
    const QUrl target(url);
    if (!target.isValid() || (target.scheme() != QLatin1String("http") && target.scheme() != QLatin1String("https")))
        throw ServiceError(ServiceError::Kind::Network, QStringLiteral("Invalid service address: %1").arg(url));
    BusyGuard guard(FBusy);

    QNetworkRequest request(target);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("Velmora Small 2012"));
    QNetworkReply* reply = nullptr;
    std::unique_ptr<OnceDevice> upload;   // declared before the reply, so it outlives it
    if (body) {
        request.setRawHeader(QByteArrayLiteral("Content-Type"), contentType(soapAction));
        request.setHeader(QNetworkRequest::ContentLengthHeader, body->size());
        request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        upload = std::make_unique<OnceDevice>(*body);
        reply = manager().post(request, upload.get());
    } else {
        reply = manager().get(request);
    }
    std::unique_ptr<QNetworkReply> owner(reply);

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool timedOut = false;
    bool tooLarge = false;
    // Whether the whole request went out: after that, a call that ends without an answer may
    // have been carried out by the peer.
    bool requestSent = false;
    const qint64 requestSize = body ? body->size() : 0;
    // A reply that has arrived is never a time-out, even when the loop can only return later
    // (a modal window opened over the call runs its own loop above this one).
    QObject::connect(reply, &QNetworkReply::finished, &timer, &QTimer::stop);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Qt's own text for a refused certificate is only "SSL handshake failed"; the reason a user
    // can act on (expired, self-signed, another host's name) comes separately.
    QStringList tlsReasons;
    QObject::connect(reply, &QNetworkReply::sslErrors, &loop, [&](const QList<QSslError>& errors) {
        for (const QSslError& e : errors)
            tlsReasons << e.errorString();
    });
    QObject::connect(&timer, &QTimer::timeout, reply, [&] {
        if (reply->isFinished())
            return;
        timedOut = true;
        reply->abort();
    });
    // The time-out counts from the last byte sent or received, as a receive time-out does.
    QObject::connect(reply, &QNetworkReply::uploadProgress, &timer, [&](qint64 sent, qint64) {
        if (sent >= requestSize)
            requestSent = true;
        timer.start(FReceiveTimeout);
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, &timer, [&](qint64 received, qint64) {
        if (received > MaxReplySize) {
            tooLarge = true;
            reply->abort();
            return;
        }
        timer.start(FReceiveTimeout);
    });
    timer.start(FReceiveTimeout);
    if (!reply->isFinished())
        loop.exec(FProcessUserInput ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    timer.stop();

    if (timedOut) {
        ServiceError e(ServiceError::Kind::Timeout,
                       QStringLiteral("No reply from %1 within %2 ms (time-out)").arg(url).arg(FReceiveTimeout));
        e.setRequestSent(requestSent);
        throw e;
    }
    if (tooLarge)
        throw ServiceError(ServiceError::Kind::BadReply, QStringLiteral("The reply from %1 is too large").arg(url));

    Reply result;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    result.httpStatus = status.isValid() ? status.toInt() : 0;
    const QNetworkReply::NetworkError error = reply->error();
    // A reply with an HTTP status carries a body worth reading (a SOAP fault comes as 400/500);
    // without one the network itself failed.
    if (result.httpStatus == 0) {
        QString why = networkFailure(*reply, target);
        if (!tlsReasons.isEmpty())
            why += QStringLiteral(" (%1)").arg(tlsReasons.join(QStringLiteral("; ")));
        ServiceError e(error == QNetworkReply::NoError ? ServiceError::Kind::Network : kindOf(error), why);
        e.setRequestSent(requestSent);
        throw e;
    }
    result.body = reply->readAll();
    return result;
}
