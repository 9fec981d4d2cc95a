#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

// The operator's table of active SIM cards, fetched after sign-in from the operator's site
// (OperatorSiteUrl + "SMSBank.tsv") when it is newer than the copy in AppDir: the request carries
// the copy's time as If-Modified-Since (none when there is no copy or it does not read), and the
// copy takes the time the operator gives its table. A download replaces the copy only when it
// arrived whole and passes SMSBank::parseComplete; anything else (an error, a time-out, a damaged
// or partial table) leaves the copy as it was. Runs on the event loop without blocking windows.
class SMSBankDownload final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SMSBankDownload)

public:
    enum class Outcome { Idle, Running, Updated, NotModified, Failed };
    Q_ENUM(Outcome)

    explicit SMSBankDownload(QObject* parent = nullptr);
    ~SMSBankDownload() override;

    static QString urlOf(const QString& siteUrl) { return siteUrl + QStringLiteral("SMSBank.tsv"); }

    // Starts fetching url into targetPath; while a download runs a second start is ignored.
    void start(const QString& url, const QString& targetPath, int timeoutMs);
    Outcome outcome() const { return FOutcome; }
    // Why a download failed, for logs and tests.
    QString detail() const { return FDetail; }

signals:
    void finished(SMSBankDownload::Outcome outcome);

private:
    void replyFinished();
    void finish(Outcome outcome, const QString& detail = {});

    std::unique_ptr<QNetworkAccessManager> FManager;
    QNetworkReply* FReply = nullptr;
    QString FTarget;
    Outcome FOutcome = Outcome::Idle;
    QString FDetail;
};

// Puts a downloaded table in place of targetPath when it passes SMSBank::parseComplete, written
// whole and atomically, with lastModified as its time. Raises std::runtime_error (and leaves the
// old file) otherwise.
void installSMSBank(const QByteArray& data, const QString& targetPath, const QDateTime& lastModified);
