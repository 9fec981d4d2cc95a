// The client's own cost of one SendBulkSMS of 80 numbers: building the request envelope and
// reading the reply, without the network. Baseline: the same envelope assembled by plain
// string concatenation (no escaping, no XML writer) and a scan of the reply for its items.

#include "services/SoapEnvelope.h"

#include <QElapsedTimer>
#include <QStringList>
#include <cstdio>

namespace {

const QString kNs = QStringLiteral("http://tempuri.org/");

// Steps of 7919 from 1000000 keep the numbers distinct and seven digits long after the prefix: the
// last is 1000000 + 79 * 7919 = 1625601, so an entry has 11 digits.
QStringList numbers()
{
    QStringList n;
    for (int i = 0; i < 80; ++i)
        n << QStringLiteral("0912%1").arg(1000000 + i * 7919);
    return n;
}

const QString kText = QStringLiteral(
    "مشتری گرامی ، حراج پایان فصل از فردا آغاز میشود . با ارائه این پیامک ۱۰ درصد تخفیف بگیرید .");

// Adds the fields in the same order and with the same values as baselineEnvelope(), down to the
// empty Error element, so that both timings are for the same request. A change to one has to be
// made in the other.
QByteArray buildEnvelope(const QStringList& mobiles)
{
    SoapRequestWriter w(kNs, QStringLiteral("SendBulkSMS"));
    w.add(QStringLiteral("UserName"), QStringLiteral("demo"));
    w.add(QStringLiteral("Password"), QStringLiteral("demo1234"));
    w.add(QStringLiteral("MobNum"), mobiles);
    w.add(QStringLiteral("SMS"), kText);
    w.add(QStringLiteral("Error"), QString());
    return w.finish();
}

QByteArray baselineEnvelope(const QStringList& mobiles)
{
    QString s;
    s.reserve(4096);
    s += QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap12:Envelope xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body><SendBulkSMS xmlns=\"");
    s += kNs;
    s += QStringLiteral("\"><UserName>demo</UserName><Password>demo1234</Password><MobNum>");
    for (const QString& m : mobiles) {
        s += QStringLiteral("<string>");
        s += m;
        s += QStringLiteral("</string>");
    }
    s += QStringLiteral("</MobNum><SMS>");
    s += kText;
    s += QStringLiteral("</SMS><Error></Error></SendBulkSMS></soap12:Body></soap12:Envelope>");
    return s.toUtf8();
}

QByteArray reply()
{
    QByteArray r =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">"
        "<soap:Body><SendBulkSMSResponse xmlns=\"http://tempuri.org/\"><SendBulkSMSResult>";
    for (int i = 0; i < 80; ++i)
        r += "<string>" + QByteArray::number(4000000 + i) + "</string>";
    r += "</SendBulkSMSResult><Error></Error></SendBulkSMSResponse></soap:Body></soap:Envelope>";
    return r;
}

// Relies on the shape reply() produces: string tags without attributes, with a closing tag after
// each item.
QStringList baselineParse(const QByteArray& r)
{
    QStringList items;
    qsizetype at = 0;
    while ((at = r.indexOf("<string>", at)) >= 0) {
        // Steps over the 8 characters of the opening tag. The item ends at the next angle bracket
        // and the search resumes there; the slash in the closing tag keeps it from matching as
        // another item.
        at += 8;
        const qsizetype end = r.indexOf('<', at);
        items << QString::fromUtf8(r.mid(at, end - at));
        at = end;
    }
    return items;
}

// Runs a tenth of the iterations untimed first, so first-use costs stay out of the average: 2000
// calls before the 20000 timed ones. A total of 2,000,000,000 ns then gives 100 us per call.
template <typename F>
double microsPerCall(int iterations, F&& f)
{
    for (int i = 0; i < iterations / 10; ++i)
        f();
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < iterations; ++i)
        f();
    return double(t.nsecsElapsed()) / 1000.0 / iterations;
}

}   // namespace

int main()
{
    const QStringList mobiles = numbers();
    const QByteArray r = reply();
    constexpr int N = 20000;
    // Collects a size from each measured call and is printed at the end, so the compiler cannot
    // drop the work as unused.
    qsizetype sink = 0;

    const double build = microsPerCall(N, [&] { sink += buildEnvelope(mobiles).size(); });
    const double parse = microsPerCall(N, [&] {
        // Taking first() below requires the parsed reply to have at least one part.
        const SoapReply rep = parseSoapReply(r, QStringLiteral("SendBulkSMS"));
        sink += rep.parts.first().items.size();
    });
    const double baseBuild = microsPerCall(N, [&] { sink += baselineEnvelope(mobiles).size(); });
    const double baseParse = microsPerCall(N, [&] { sink += baselineParse(r).size(); });

    std::printf("SendBulkSMS, 80 numbers, Persian text (envelope %lld bytes, reply %lld bytes)\n",
                static_cast<long long>(buildEnvelope(mobiles).size()), static_cast<long long>(r.size()));
    std::printf("  build envelope (QXmlStreamWriter): %8.2f us   baseline concat: %8.2f us   ratio %.2f\n", build,
                baseBuild, build / baseBuild);
    std::printf("  parse reply (QXmlStreamReader):    %8.2f us   baseline scan:   %8.2f us   ratio %.2f\n", parse,
                baseParse, parse / baseParse);
    std::printf("  client cost per call:              %8.2f us   (target under 200 us)\n", build + parse);
    std::printf("(sink %lld)\n", static_cast<long long>(sink));
    return 0;
}
