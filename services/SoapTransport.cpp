#include "services/SoapTransport.h"

#include "foundation/Settings.h"
#include "services/ServiceError.h"
#include "services/SoapEnvelope.h"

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
        if (host == QLatin1String("localhost") || host.startsWith(QLatin1String("127.")) || host == QLatin1String("::1")
            || host == QLatin1String("[::1]"))
            return {QNetworkProxy(QNetworkProxy::NoProxy)};
        return systemProxyForQuery(query);
    }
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
    case QNetworkReply::SslHandshakeFailedError: return ServiceError::Kind::Tls;
    case QNetworkReply::TimeoutError: return ServiceError::Kind::Timeout;
    default: return ServiceError::Kind::Network;
    }
}

// What became of a call that got no HTTP answer, in words that say what happened: Qt's own text
// for a connection closed under a request that cannot be sent twice is only "Unknown error".
QString networkFailure(const QNetworkReply& reply, const QUrl& target)
{
    const QString peer = target.port() > 0 ? QStringLiteral("%1:%2").arg(target.host()).arg(target.port())
                                           : target.host();
    switch (reply.error()) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("Connection refused by %1: no service is listening there").arg(peer);
    case QNetworkReply::NoError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ContentReSendError:
        return QStringLiteral("The connection to %1 was closed before an answer came").arg(peer);
    case QNetworkReply::HostNotFoundError: return QStringLiteral("Host %1 not found").arg(target.host());
    case QNetworkReply::TimeoutError: return QStringLiteral("The connection to %1 timed out").arg(peer);
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError: return QStringLiteral("The network is not available");
    default: break;
    }
    const QString qt = reply.errorString();
    if (qt.isEmpty() || qt == QLatin1String("Unknown error"))
        return QStringLiteral("Network error %1 on the connection to %2").arg(int(reply.error())).arg(peer);
    return qt;
}

}   // namespace

// The request body as a device that cannot be read twice. Qt's HTTP layer resends a request
// on its own when a connection closes before the reply; a SendBulkSMS must never go out twice
// behind the caller's back, so a resend fails (ContentReSendError) and the call raises.
// (Not a QBuffer: Qt reads a QBuffer's bytes directly and could resend them.)
class SoapPendingCall::OnceDevice final : public QIODevice
{
public:
    explicit OnceDevice(const QByteArray& data) : FData(data) { open(QIODevice::ReadOnly); }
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

SoapTransport::SoapTransport(const QString& url) : FUrl(url), FReceiveTimeout(Settings().ServiceTimeoutMs) {}

void SoapTransport::setReceiveTimeout(int ms)
{
    FReceiveTimeout = ms > 0 ? ms : Settings().ServiceTimeoutMs;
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

std::unique_ptr<SoapPendingCall> SoapTransport::start(const QString& soapAction, const QByteArray& envelope)
{
    return std::unique_ptr<SoapPendingCall>(
        new SoapPendingCall(&manager(), FUrl, &envelope, soapAction, FReceiveTimeout));
}

SoapTransport::Reply SoapTransport::run(const QString& url, const QByteArray* body, const QString& soapAction)
{
    if (FBusy)
        throw ServiceError(ServiceError::Kind::Busy, QStringLiteral("A call on this connection is still under way"));
    BusyGuard guard(FBusy);
    SoapPendingCall call(&manager(), url, body, soapAction, FReceiveTimeout);
    if (!call.isFinished()) {
        QEventLoop loop;
        QObject::connect(&call, &SoapPendingCall::finished, &loop, &QEventLoop::quit);
        loop.exec(FProcessUserInput ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    }
    return call.reply();
}

SoapPendingCall::SoapPendingCall(QNetworkAccessManager* manager, const QString& url, const QByteArray* body,
                                 const QString& soapAction, int receiveTimeout)
    : FUrl(url)
    , FReceiveTimeout(receiveTimeout)
    , FRequestSize(body ? body->size() : 0)
{
    const QUrl target(url);
    if (!target.isValid() || (target.scheme() != QLatin1String("http") && target.scheme() != QLatin1String("https"))) {
        FFailure = std::make_exception_ptr(
            ServiceError(ServiceError::Kind::Network, QStringLiteral("Invalid service address: %1").arg(url)));
        FFinished = true;
        QMetaObject::invokeMethod(this, &SoapPendingCall::finished, Qt::QueuedConnection);
        return;
    }

    QNetworkRequest request(target);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("Velmora Small 2012"));
    QNetworkReply* reply = nullptr;
    if (body) {
        request.setRawHeader(QByteArrayLiteral("Content-Type"), SoapTransport::contentType(soapAction));
        request.setHeader(QNetworkRequest::ContentLengthHeader, body->size());
        request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        FUpload = std::make_unique<OnceDevice>(*body);
        reply = manager->post(request, FUpload.get());
    } else {
        reply = manager->get(request);
    }
    FReply = reply;

    FTimer = new QTimer(this);
    FTimer->setSingleShot(true);
    // A reply that has arrived is never a time-out, even when the caller's loop can only return
    // later (a modal window opened over the call runs its own loop above it).
    connect(reply, &QNetworkReply::finished, this, &SoapPendingCall::replyFinished);
    // Qt's own text for a refused certificate is only "SSL handshake failed"; the reason a user
    // can act on (expired, self-signed, another host's name) comes separately.
    connect(reply, &QNetworkReply::sslErrors, this, [this](const QList<QSslError>& errors) {
        for (const QSslError& e : errors)
            FTlsReasons << e.errorString();
    });
    connect(FTimer, &QTimer::timeout, this, [this] {
        if (!FReply || FReply->isFinished())
            return;
        FTimedOut = true;
        FReply->abort();
    });
    // The time-out counts from the last byte sent or received, as a receive time-out does.
    connect(reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64) {
        if (sent >= FRequestSize)
            FRequestSent = true;
        FTimer->start(FReceiveTimeout);
    });
    connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
        // A reply the parser would refuse is not held in memory either.
        if (received > SoapMaxReplyBytes) {
            FTooLarge = true;
            FReply->abort();
            return;
        }
        FTimer->start(FReceiveTimeout);
    });
    FTimer->start(FReceiveTimeout);
    // Told from the event loop, so that whoever started the call has connected to it by then.
    if (reply->isFinished())
        QMetaObject::invokeMethod(this, &SoapPendingCall::replyFinished, Qt::QueuedConnection);
}

SoapPendingCall::~SoapPendingCall()
{
    if (!FReply)
        return;
    disconnect(FReply, nullptr, this, nullptr);
    if (!FReply->isFinished())
        FReply->abort();
    // Not from inside the reply's own signal; the request body then goes with the reply.
    if (FInReplySignal) {
        if (FUpload)
            FUpload.release()->setParent(FReply);
        FReply->deleteLater();
    } else
        delete FReply.data();
}

void SoapPendingCall::replyFinished()
{
    if (FFinished)
        return;
    FTimer->stop();
    QNetworkReply* reply = FReply;
    try {
        if (FTimedOut) {
            ServiceError e(ServiceError::Kind::Timeout,
                           QStringLiteral("No reply from %1 within %2 ms (time-out)").arg(FUrl).arg(FReceiveTimeout));
            e.setRequestSent(FRequestSent);
            throw e;
        }
        if (FTooLarge)
            throw ServiceError(ServiceError::Kind::BadReply,
                               QStringLiteral("The reply from %1 is too large").arg(FUrl));
        if (!reply)
            throw ServiceError(ServiceError::Kind::Network,
                               QStringLiteral("The connection to %1 was closed").arg(FUrl));
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        FResult.httpStatus = status.isValid() ? status.toInt() : 0;
        const QNetworkReply::NetworkError error = reply->error();
        // A reply with an HTTP status carries a body worth reading (a SOAP fault comes as 400/500);
        // without one the network itself failed.
        if (FResult.httpStatus == 0) {
            QString why = networkFailure(*reply, QUrl(FUrl));
            if (!FTlsReasons.isEmpty())
                why += QStringLiteral(" (%1)").arg(FTlsReasons.join(QStringLiteral("; ")));
            ServiceError e(error == QNetworkReply::NoError ? ServiceError::Kind::Network : kindOf(error), why);
            e.setRequestSent(FRequestSent);
            throw e;
        }
        FResult.body = reply->readAll();
    } catch (...) {
        FFailure = std::current_exception();
    }
    FFinished = true;
    FInReplySignal = true;
    QPointer<SoapPendingCall> alive(this);
    Q_EMIT finished();
    if (alive)
        FInReplySignal = false;
}

SoapTransport::Reply SoapPendingCall::reply() const
{
    if (FFailure)
        std::rethrow_exception(FFailure);
    return FResult;
}
