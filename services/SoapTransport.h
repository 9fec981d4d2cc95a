#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <exception>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;
class SoapPendingCall;

// The HTTP carrier of the SOAP proxies: an endpoint address, a receive time-out and one
// network manager (so connections are kept alive between calls). A call waits in a local
// event loop; by default that loop leaves user input queued, so the window does not respond
// while a call is under way. The send engine lets input through (setProcessUserInput) so its
// stop switch answers; a second call on the same transport while one is under way raises
// ServiceError::Kind::Busy instead of nesting. start() does not wait at all: the window goes on
// as usual and the call reports when it is done; several of those may be under way at once.
class SoapTransport final
{
public:
    // The receive time-out starts as the settings' ServiceTimeoutMs, for a transport of a window
    // and a fresh one alike.
    explicit SoapTransport(const QString& url = {});
    ~SoapTransport();
    Q_DISABLE_COPY_MOVE(SoapTransport)

    QString url() const { return FUrl; }
    void setUrl(const QString& url) { FUrl = url; }

    // Milliseconds without receiving anything after which the call fails with Kind::Timeout.
    int receiveTimeout() const { return FReceiveTimeout; }
    // ms of 0 or less: the settings' ServiceTimeoutMs.
    void setReceiveTimeout(int ms);

    bool processUserInput() const { return FProcessUserInput; }
    void setProcessUserInput(bool on) { FProcessUserInput = on; }

    bool isBusy() const { return FBusy; }

    struct Reply
    {
        int httpStatus = 0;
        QByteArray body;
    };

    // POSTs a SOAP 1.2 envelope to url(). Returns the status and body of any HTTP reply
    // (a fault comes with status 400 or 500); raises ServiceError for everything else.
    Reply post(const QString& soapAction, const QByteArray& envelope);
    // The same POST without waiting for it (see SoapPendingCall). The transport must outlive it.
    std::unique_ptr<SoapPendingCall> start(const QString& soapAction, const QByteArray& envelope);
    // GETs a document (the service description). Raises unless the status is 200.
    QByteArray get(const QString& url);

    // The one content header of a request, for the given SOAP action.
    static QByteArray contentType(const QString& soapAction);

private:
    Reply run(const QString& url, const QByteArray* body, const QString& soapAction);
    QNetworkAccessManager& manager();

    QString FUrl;
    int FReceiveTimeout;
    bool FProcessUserInput = false;
    bool FBusy = false;
    std::unique_ptr<QNetworkAccessManager> FManager;
};

// One request under way that nobody waits for (SoapTransport::start): finished() comes once, from
// the event loop of the thread that started it, when the reply is in or the call has failed;
// reply() then gives what SoapTransport::post() returns or raises what it raises. Deleting a call
// that has not finished aborts it, and finished() does not come.
class SoapPendingCall final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SoapPendingCall)

public:
    ~SoapPendingCall() override;

    bool isFinished() const { return FFinished; }
    SoapTransport::Reply reply() const;

Q_SIGNALS:
    void finished();

private:
    friend class SoapTransport;
    class OnceDevice;
    SoapPendingCall(QNetworkAccessManager* manager, const QString& url, const QByteArray* body,
                    const QString& soapAction, int receiveTimeout);
    void replyFinished();

    QString FUrl;
    int FReceiveTimeout;
    qint64 FRequestSize = 0;
    std::unique_ptr<OnceDevice> FUpload;   // outlives the reply that reads it
    QPointer<QNetworkReply> FReply;
    QTimer* FTimer = nullptr;
    bool FFinished = false;
    bool FInReplySignal = false;
    bool FTimedOut = false;
    bool FTooLarge = false;
    // Whether the whole request went out: after that, a call that ends without an answer may
    // have been carried out by the peer.
    bool FRequestSent = false;
    QStringList FTlsReasons;
    SoapTransport::Reply FResult;
    std::exception_ptr FFailure;
};

// The proxy rules of the service calls, for other requests to the operator (its files): the
// system's proxy settings, never a proxy for the loopback peer.
void useServiceProxies(QNetworkAccessManager& manager);
