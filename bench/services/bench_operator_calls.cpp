// Calls per second that velmora-operator answers on loopback, through the real client.
// Baseline: plain HTTP GETs of a small admin page on the same server and connection reuse.

#include "services/Service.h"
#include "services/UtilityService.h"
#include "tests/common/OperatorProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <cstdio>

namespace {

// Runs f again and again until the time is up. The clock is checked before a call and not during
// it, so the last call may run past the limit; f is expected to block until its answer is there,
// otherwise only the starting of calls would be measured.
template <typename F>
double callsPerSecond(double seconds, F&& f, int* count)
{
    QElapsedTimer t;
    t.start();
    int n = 0;
    while (t.elapsed() < seconds * 1000) {
        f();
        ++n;
    }
    *count = n;
    // Dividing by the time really taken, overrun included, keeps a slow last call from inflating
    // the rate: 3,000 calls in 3,002 ms give 999.3 and not 1,000.
    return n * 1000.0 / double(t.elapsed());
}

// Several requests in flight at once over up to six connections, as a busy server sees them.
double parallelCalls(const QString& url, const QByteArray& body, const QByteArray& contentType, int total)
{
    QNetworkAccessManager nam;
    QEventLoop loop;
    int sent = 0, done = 0;
    // A std::function rather than auto, because the lambda has to call itself by name. It and the
    // counters are captured by reference, so they must stay alive until loop.exec() returns.
    std::function<void()> sendOne = [&] {
        QNetworkRequest req{QUrl(url)};
        req.setRawHeader("Content-Type", contentType);
        QNetworkReply* reply = nam.post(req, body);
        ++sent;
        // Each finished reply starts the next request, which holds the number in flight at six
        // until all are sent. The signal also comes for failed requests, so an error counts
        // towards done and cannot leave the loop waiting.
        QObject::connect(reply, &QNetworkReply::finished, [&, reply] {
            // The reply is still emitting its signal here, so it may only be deleted once control
            // is back in the event loop.
            reply->deleteLater();
            if (++done == total)
                loop.quit();
            else if (sent < total)
                sendOne();
        });
    };
    QElapsedTimer t;
    t.start();
    // Six requests start whatever total is, so total must be at least six for the count to end
    // with nothing in flight.
    for (int i = 0; i < 6; ++i)
        sendOne();
    loop.exec();
    return total * 1000.0 / double(t.elapsed());
}

}   // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    OperatorProcess op;
    if (!op.start({"--demo"})) {
        std::fprintf(stderr, "%s\n", qPrintable(op.lastError()));
        return 1;
    }
    op.setAccount("bench", "bench-pass-1", 2000000000);
    const double seconds = 3.0;
    int n = 0;

    // Baseline: a small JSON page, no SOAP, no database.
    QNetworkAccessManager nam;
    const double baseline = callsPerSecond(
        seconds,
        [&] {
            QNetworkReply* r = nam.get(QNetworkRequest(QUrl(op.baseUrl() + "admin/switches")));
            QEventLoop loop;
            QObject::connect(r, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            loop.exec();
            delete r;
        },
        &n);
    std::printf("baseline GET /admin/switches:          %8.0f calls/s (%d calls)\n", baseline, n);

    SoapTransport t;
    auto service = GetServiceSoap(false, {}, &t);
    const double credit = callsPerSecond(
        seconds, [&] { service->GetRemainingCredit("bench", "bench-pass-1"); }, &n);
    std::printf("GetRemainingCredit, one client:        %8.0f calls/s (%d calls)  ratio to baseline %.2f\n", credit, n,
                credit / baseline);

    auto util = GetUtilityServiceSoap();
    const double version = callsPerSecond(
        seconds, [&] { util->GetActiveProgrammVersion(); }, &n);
    std::printf("GetActiveProgrammVersion, one client:  %8.0f calls/s (%d calls)\n", version, n);

    QStringList batch;
    for (int i = 0; i < 80; ++i)
        batch << QStringLiteral("0912%1").arg(2000000 + i);
    const double bulk = callsPerSecond(
        seconds,
        [&] {
            QString err;
            service->SendBulkSMS("bench", "bench-pass-1", batch, QStringLiteral("پیام آزمایشی"), err);
        },
        &n);
    std::printf("SendBulkSMS of 80, one client:         %8.0f calls/s (%d calls, %.0f messages/s)\n", bulk, n,
                bulk * 80);

    const QByteArray body =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap12:Envelope xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\">"
        "<soap12:Body><GetRemainingCredit xmlns=\"http://tempuri.org/\"><UserName>bench</UserName>"
        "<Password>bench-pass-1</Password></GetRemainingCredit></soap12:Body></soap12:Envelope>";
    const double parallel = parallelCalls(
        op.settings().MainServiceUrl, body,
        "application/soap+xml; charset=\"utf-8\";action=\"http://tempuri.org/GetRemainingCredit\"", 6000);
    std::printf("GetRemainingCredit, 6 in flight:       %8.0f calls/s (6000 calls)\n", parallel);
    std::printf("target: over 1,000 calls/s\n");
    return 0;
}
