#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

class QNetworkAccessManager;

// The HTTP carrier of the SOAP proxies: an endpoint address, a receive time-out and one
// network manager (so connections are kept alive between calls). A call waits in a local
// event loop; by default that loop leaves user input queued, so the window does not respond
// while a call is under way. The send engine lets input through (setProcessUserInput) so its
// stop switch answers; a second call on the same transport while one is under way raises
// ServiceError::Kind::Busy instead of nesting.
class SoapTransport final
{
public:
    // Receive time-out of a fresh transport. The windows set their own (60000 ms).
    static constexpr int DefaultReceiveTimeout = 30000;
    // Replies larger than this are refused rather than held in memory.
    static constexpr qint64 MaxReplySize = 64ll * 1024 * 1024;

    explicit SoapTransport(const QString& url = {});
    ~SoapTransport();
    Q_DISABLE_COPY_MOVE(SoapTransport)

    QString url() const { return FUrl; }
    void setUrl(const QString& url) { FUrl = url; }

    // Milliseconds without receiving anything after which the call fails with Kind::Timeout.
    int receiveTimeout() const { return FReceiveTimeout; }
    void setReceiveTimeout(int ms) { FReceiveTimeout = ms > 0 ? ms : DefaultReceiveTimeout; }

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
    // GETs a document (the service description). Raises unless the status is 200.
    QByteArray get(const QString& url);

    // The one content header of a request, for the given SOAP action.
    static QByteArray contentType(const QString& soapAction);

private:
    Reply run(const QString& url, const QByteArray* body, const QString& soapAction);
    QNetworkAccessManager& manager();

    QString FUrl;
    int FReceiveTimeout = DefaultReceiveTimeout;
    bool FProcessUserInput = false;
    bool FBusy = false;
    std::unique_ptr<QNetworkAccessManager> FManager;
};

// The proxy rules of the service calls, for other requests to the operator (its files): the
// system's proxy settings, never a proxy for the loopback peer.
void useServiceProxies(QNetworkAccessManager& manager);
