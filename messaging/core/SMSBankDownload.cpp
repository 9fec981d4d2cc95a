#include "messaging/core/SMSBankDownload.h"

#include "messaging/core/Regional.h"
#include "services/SoapTransport.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QUrl>
#include <stdexcept>

namespace {

// Larger than any SIM table; a reply beyond it is abandoned.
constexpr qint64 MaxTableBytes = 16 * 1024 * 1024;

}   // namespace

void installSMSBank(const QByteArray& data, const QString& targetPath, const QDateTime& lastModified)
{
    SMSBank::parseComplete(data);
    QSaveFile file(targetPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        throw std::runtime_error(
            QStringLiteral("cannot write %1: %2").arg(targetPath, file.errorString()).toStdString());
    // The copy's time is the operator's, so the next If-Modified-Since asks for anything newer.
    QFile written(targetPath);
    if (lastModified.isValid() && written.open(QIODevice::ReadWrite))
        written.setFileTime(lastModified, QFileDevice::FileModificationTime);
}

SMSBankDownload::SMSBankDownload(QObject* parent) : QObject(parent) {}

SMSBankDownload::~SMSBankDownload()
{
    if (FReply) {
        // abort() emits finished() at once, so without disconnecting first replyFinished() would
        // run on an object being destroyed.
        FReply->disconnect(this);
        FReply->abort();
    }
}

void SMSBankDownload::start(const QString& url, const QString& targetPath, int timeoutMs)
{
    if (FOutcome == Outcome::Running)
        return;
    FTarget = targetPath;
    FDetail.clear();
    if (!FManager) {
        FManager = std::make_unique<QNetworkAccessManager>();
        useServiceProxies(*FManager);
    }
    QNetworkRequest request{QUrl(url)};
    // Qt takes a timeout of 0 as none at all, so zero and negative values become 30 seconds.
    request.setTransferTimeout(timeoutMs > 0 ? timeoutMs : 30000);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // Only a copy that reads is worth keeping when the operator has nothing newer.
    QFile copy(targetPath);
    if (copy.open(QIODevice::ReadOnly) && copy.size() <= MaxTableBytes) {
        try {
            // When this throws, no time is sent with the request and the whole table is asked for
            // again.
            SMSBank::parse(copy.readAll());
            request.setHeader(QNetworkRequest::IfModifiedSinceHeader, QFileInfo(targetPath).lastModified().toUTC());
        } catch (const std::exception&) {
        }
    }
    FOutcome = Outcome::Running;
    FReply = FManager->get(request);
    connect(FReply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
        if (received > MaxTableBytes && FReply)
            FReply->abort();
    });
    connect(FReply, &QNetworkReply::finished, this, &SMSBankDownload::replyFinished);
}

void SMSBankDownload::replyFinished()
{
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(FReply, [](QNetworkReply* r) { r->deleteLater(); });
    FReply = nullptr;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError)
        return finish(Outcome::Failed, reply->errorString());
    if (status == 304)
        return finish(Outcome::NotModified);
    if (status != 200)
        return finish(Outcome::Failed, QStringLiteral("HTTP status %1").arg(status));
    const QByteArray data = reply->readAll();
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() != data.size())
        return finish(Outcome::Failed,
                      QStringLiteral("%1 of %2 bytes arrived").arg(data.size()).arg(length.toLongLong()));
    QDateTime time = reply->header(QNetworkRequest::LastModifiedHeader).toDateTime();
    if (!time.isValid())
        time = QDateTime::currentDateTimeUtc();
    try {
        installSMSBank(data, FTarget, time);
    } catch (const std::exception& e) {
        return finish(Outcome::Failed, QString::fromUtf8(e.what()));
    }
    finish(Outcome::Updated);
}

void SMSBankDownload::finish(Outcome outcome, const QString& detail)
{
    // Both fields are set before the signal, so a slot can read them or call start() again.
    FOutcome = outcome;
    FDetail = detail;
    emit finished(outcome);
}
