#include "tools/operator/OperatorServer.h"

#include "tools/operator/ConnectionGuard.h"
#include "tools/operator/OperatorPages.h"
#include "tools/operator/SimTable.h"
#include "tools/operator/SmsCounting.h"

#include <QHttpServerRequest>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

namespace {

// These two texts go to the client in the Error value of SendBulkSMS, not as a SOAP fault.
const QString kNoCredit = QStringLiteral("No credit");
const QString kDisabled = QStringLiteral("User account is disabled");
// The number of requests is limited besides their bytes, as small bodies alone would let the log
// grow long.
constexpr int kMaxRecordedRequests = 50;
// What the request log keeps: each body up to 1 MB, all of them up to 8 MB.
constexpr qsizetype kMaxRecordedBody = 1024 * 1024;
// Eight bodies of the full 1 MB just fit; a ninth pushes out the oldest.
constexpr qsizetype kMaxRecordedBytes = 8 * 1024 * 1024;
// Bounds the numbers of one SendBulkSMS and likewise the ids of one GetSMSStatus.
constexpr int kMaxNumbersPerCall = 100000;

// Reason phrases for the status line. The http_status switch allows anything from 400 to 599, so a
// code not listed, such as 502, gets the word "Status"; clients go by the number.
QByteArray statusText(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Payload Too Large";
    case 415: return "Unsupported Media Type";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

QString sanitizeOp(const QString& s)
{
    return s.trimmed();
}

// Accepts 4 to 20 digits after an optional leading plus, ignoring spaces around them:
// "+989120000000" passes, "123" and "0912-000" don't. isDigit takes any Unicode decimal digit, so
// Persian digits pass too. SendBulkSMS applies this test twice to the same list and relies on
// getting the same answer.
bool isDigitsNumber(const QString& n)
{
    const QString t = n.trimmed();
    int start = t.startsWith(QLatin1Char('+')) ? 1 : 0;
    if (t.size() - start < 4 || t.size() - start > 20)
        return false;
    for (int i = start; i < t.size(); ++i)
        if (!t.at(i).isDigit())
            return false;
    return true;
}

// The account as the admin interface shows it. The activation code is included, so a test can read
// it and post it to /admin/activate; no password field is.
QJsonObject accountJson(const OperatorStore::Account& a)
{
    return QJsonObject{{QStringLiteral("user"), a.userName},
                       {QStringLiteral("active"), a.active},
                       {QStringLiteral("credit"), a.credit},
                       {QStringLiteral("farsi_price"), a.farsiPrice},
                       {QStringLiteral("english_price"), a.englishPrice},
                       {QStringLiteral("kind"), a.kind},
                       {QStringLiteral("mobile"), a.mobile},
                       {QStringLiteral("email"), a.email},
                       {QStringLiteral("code_melli"), a.codeMelli},
                       {QStringLiteral("company_reg"), a.companyRegNumber},
                       {QStringLiteral("sent_count"), a.sentCount},
                       {QStringLiteral("activation_code"), a.activationCode},
                       {QStringLiteral("details"), a.details}};
}

}   // namespace

// Asking uses the trigger up, so ask once per request and only when the answer will be acted on. A
// count of 2 fires for the next two matching operations, 0 is off, and a negative count is never
// reduced and keeps firing. An empty op matches any operation.
bool OperatorSwitches::Trigger::fires(const QString& operation)
{
    if (count == 0 || (!op.isEmpty() && op != operation))
        return false;
    if (count > 0)
        --count;
    return true;
}

void OperatorSwitches::apply(const QJsonObject& j)
{
    auto trigger = [&](const char* key, Trigger& t) {
        const QString k = QString::fromLatin1(key);
        if (j.contains(k + QStringLiteral("_next")))
            t.count = j.value(k + QStringLiteral("_next")).toInt();
        if (j.contains(k + QStringLiteral("_op")))
            t.op = sanitizeOp(j.value(k + QStringLiteral("_op")).toString());
    };
    if (j.contains(QStringLiteral("latency_ms")))
        latencyMs = qBound(0, j.value(QStringLiteral("latency_ms")).toInt(), 600000);
    if (j.contains(QStringLiteral("jitter_ms")))
        jitterMs = qBound(0, j.value(QStringLiteral("jitter_ms")).toInt(), 600000);
    if (j.contains(QStringLiteral("latency_op")))
        latencyOp = sanitizeOp(j.value(QStringLiteral("latency_op")).toString());
    trigger("fault", fault);
    trigger("drop", drop);
    trigger("http_error", httpError);
    trigger("garbage", garbage);
    if (j.contains(QStringLiteral("fault_text")))
        faultText = j.value(QStringLiteral("fault_text")).toString();
    if (j.contains(QStringLiteral("http_status")))
        httpStatus = qBound(400, j.value(QStringLiteral("http_status")).toInt(), 599);
    const QJsonObject fr = j.value(QStringLiteral("force_result")).toObject();
    for (auto it = fr.begin(); it != fr.end(); ++it) {
        if (it.value().isNull())
            forceResult.remove(it.key());
        else
            forceResult.insert(it.key(),
                               it.value().isString() ? it.value().toString() : QString::number(it.value().toInteger()));
    }
    const QJsonObject fi = j.value(QStringLiteral("force_inout")).toObject();
    for (auto it = fi.begin(); it != fi.end(); ++it) {
        if (it.value().isNull()) {
            forceInOut.remove(it.key());
            continue;
        }
        const QJsonObject values = it.value().toObject();
        for (auto v = values.begin(); v != values.end(); ++v)
            forceInOut[it.key()].insert(v.key(), v.value().toString());
    }
    const QJsonObject fa = j.value(QStringLiteral("force_items")).toObject();
    for (auto it = fa.begin(); it != fa.end(); ++it) {
        if (it.value().isNull()) {
            forceItems.remove(it.key());
            continue;
        }
        QStringList items;
        for (const QJsonValue& item : it.value().toArray())
            items << item.toString();
        forceItems.insert(it.key(), items);
    }
    const QJsonObject rn = j.value(QStringLiteral("result_name")).toObject();
    for (auto it = rn.begin(); it != rn.end(); ++it) {
        if (it.value().toString().isEmpty())
            resultName.remove(it.key());
        else
            resultName.insert(it.key(), it.value().toString());
    }
    if (j.contains(QStringLiteral("inout_first")))
        inOutFirst = j.value(QStringLiteral("inout_first")).toBool();
    if (j.contains(QStringLiteral("version")))
        version = j.value(QStringLiteral("version")).toInt();
    if (j.contains(QStringLiteral("status_seed")))
        delivery.seed = quint64(j.value(QStringLiteral("status_seed")).toInteger());
    if (j.contains(QStringLiteral("status_fail_share")))
        delivery.failShare = qBound(0.0, j.value(QStringLiteral("status_fail_share")).toDouble(), 1.0);
    if (j.contains(QStringLiteral("status_expire_share")))
        delivery.expireShare = qBound(0.0, j.value(QStringLiteral("status_expire_share")).toDouble(), 1.0);
    if (j.contains(QStringLiteral("status_advance_ms")))
        delivery.clockOffsetMs += qMax<qint64>(0, j.value(QStringLiteral("status_advance_ms")).toInteger());
    if (j.contains(QStringLiteral("status_settle")))
        delivery.settled = j.value(QStringLiteral("status_settle")).toBool();
    const QJsonObject sf = j.value(QStringLiteral("status_force")).toObject();
    for (auto it = sf.begin(); it != sf.end(); ++it) {
        if (it.value().isNull() || it.value().toString().isEmpty())
            delivery.byNumber.remove(it.key().trimmed());
        else
            delivery.byNumber.insert(it.key().trimmed(), it.value().toString());
    }
    trigger("status_short", statusShort);
    trigger("status_long", statusLong);
    trigger("status_empty", statusEmpty);
}

QJsonObject OperatorSwitches::toJson() const
{
    QJsonObject fr, fi, rn;
    for (auto it = forceResult.begin(); it != forceResult.end(); ++it)
        fr.insert(it.key(), it.value());
    for (auto it = forceInOut.begin(); it != forceInOut.end(); ++it) {
        QJsonObject v;
        for (auto x = it.value().begin(); x != it.value().end(); ++x)
            v.insert(x.key(), x.value());
        fi.insert(it.key(), v);
    }
    for (auto it = resultName.begin(); it != resultName.end(); ++it)
        rn.insert(it.key(), it.value());
    QJsonObject sf;
    for (auto it = delivery.byNumber.begin(); it != delivery.byNumber.end(); ++it)
        sf.insert(it.key(), it.value());
    return QJsonObject{
        {QStringLiteral("latency_ms"), latencyMs},
        {QStringLiteral("jitter_ms"), jitterMs},
        {QStringLiteral("latency_op"), latencyOp},
        {QStringLiteral("fault_next"), fault.count},
        {QStringLiteral("fault_op"), fault.op},
        {QStringLiteral("fault_text"), faultText},
        {QStringLiteral("drop_next"), drop.count},
        {QStringLiteral("drop_op"), drop.op},
        {QStringLiteral("http_error_next"), httpError.count},
        {QStringLiteral("http_error_op"), httpError.op},
        {QStringLiteral("http_status"), httpStatus},
        {QStringLiteral("garbage_next"), garbage.count},
        {QStringLiteral("garbage_op"), garbage.op},
        {QStringLiteral("force_result"), fr},
        {QStringLiteral("force_inout"), fi},
        {QStringLiteral("result_name"), rn},
        {QStringLiteral("inout_first"), inOutFirst},
        {QStringLiteral("version"), version},
        {QStringLiteral("status_seed"), qint64(delivery.seed)},
        {QStringLiteral("status_fail_share"), delivery.failShare},
        {QStringLiteral("status_expire_share"), delivery.expireShare},
        {QStringLiteral("status_clock_offset_ms"), delivery.clockOffsetMs},
        {QStringLiteral("status_settle"), delivery.settled},
        {QStringLiteral("status_force"), sf},
        {QStringLiteral("status_short_next"), statusShort.count},
        {QStringLiteral("status_long_next"), statusLong.count},
        {QStringLiteral("status_empty_next"), statusEmpty.count},
    };
}

OperatorServer::OperatorServer(OperatorStore& store, const OperatorOptions& options, QObject* parent)
    : QAbstractHttpServer(parent)
    , FStore(store)
    , FOptions(options)
{
}

// Builds the whole answer as one block and writes it now or after delayMs. The length is taken
// from body itself, so the header matches what is sent, which a connection kept open needs to find
// the start of the next answer.
void OperatorServer::respond(const QHttpServerRequest& request, QTcpSocket* socket, const QByteArray& body,
                             const QByteArray& contentType, int status, int delayMs)
{
    QByteArray out;
    out.reserve(body.size() + 160);
    out += "HTTP/1.1 " + QByteArray::number(status) + ' ' + statusText(status) + "\r\n";
    out += "Content-Type: " + contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    out += "Cache-Control: private\r\n";
    out += "Connection: keep-alive\r\n\r\n";
    // A HEAD request gets the same headers, including the length of the body it would have
    // received, but no body.
    if (request.method() != QHttpServerRequest::Method::Head)
        out += body;
    if (delayMs <= 0) {
        // The guard is optional. It is told when the answer is really written, so during a delay
        // it still counts the request as waiting for one.
        if (FGuard)
            FGuard->answered(socket);
        socket->write(out);
        return;
    }
    // The socket is the timer's context: a connection closed meanwhile gets nothing.
    QPointer<ConnectionGuard> guard(FGuard);
    // The block is copied into the timer's function because the request and body may be gone when
    // it runs. The QPointer becomes null if the guard is deleted first.
    QTimer::singleShot(delayMs, socket, [socket, out, guard] {
        if (guard)
            guard->answered(socket);
        socket->write(out);
    });
}

// Returns true in every case, since unknown paths are answered too, by handlePage. The service
// paths ignore case, while "/admin/" must be in small letters. An exception escaping from a
// handler becomes a 500 page; errors thrown by the SOAP operations are turned into faults earlier,
// in handleSoap.
bool OperatorServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    const QString path = request.url().path();
    try {
        if (path.compare(QLatin1String("/Service.asmx"), Qt::CaseInsensitive) == 0)
            handleSoap(request, socket, true);
        else if (path.compare(QLatin1String("/UtilityService.asmx"), Qt::CaseInsensitive) == 0)
            handleSoap(request, socket, false);
        else if (path.startsWith(QLatin1String("/admin/")))
            handleAdmin(request, socket);
        else
            handlePage(request, socket);
    } catch (const std::exception& e) {
        respond(request, socket, ErrorPage(QString::fromUtf8(e.what())), "text/html; charset=utf-8", 500);
    }
    return true;
}

void OperatorServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket)
{
    respond(request, socket, ErrorPage(QStringLiteral("صفحه مورد نظر یافت نشد")), "text/html; charset=utf-8", 404);
}

void OperatorServer::handlePage(const QHttpServerRequest& request, QTcpSocket* socket)
{
    const QString path = request.url().path();
    const QByteArray html = "text/html; charset=utf-8";
    auto is = [&](const char* p) { return path.compare(QLatin1String(p), Qt::CaseInsensitive) == 0; };
    if (is("/") || is("/default.aspx") || is("/index.html")) {
        respond(request, socket, HomePage(FOptions.baseUrl), html, 200);
    } else if (is("/Download.aspx")) {
        respond(request, socket, DownloadPage(FSwitches.version), html, 200);
    } else if (is("/echarge.aspx")) {
        respond(request, socket, ChargePage(), html, 200);
    } else if (is("/Social.aspx")) {
        respond(request, socket, SocialPage(), html, 200);
    } else if (is("/SMSBank.tsv")) {
        serveSimTable(request, socket);
    } else if (is("/ESCtrlCenter.aspx")) {
        const QUrlQuery q(request.url());
        bool ok = false;
        const int code = q.queryItemValue(QStringLiteral("RCode")).toInt(&ok);
        const QString type = q.queryItemValue(QStringLiteral("RType"));
        const QString user = ok && code > 1000 ? FStore.webCodeUser(code) : QString();
        if (user.isEmpty()) {
            respond(request, socket, ErrorPage(QStringLiteral("کد دسترسی نامعتبر است یا منقضی شده است .")), html, 403);
        } else if (type == QLatin1String("Post")) {
            respond(request, socket, ControlCentrePage(user, type, FStore.regionalRequests(user)), html, 200);
        } else if (type == QLatin1String("SMSList")) {
            respond(request, socket, ControlCentrePage(user, type, withStatuses(FStore.messages(user, 0, 1000))), html,
                    200);
        } else {
            respond(request, socket, ErrorPage(QStringLiteral("نوع گزارش نامعتبر است .")), html, 400);
        }
    } else {
        missingHandler(request, socket);
    }
}

// The SIM table with its time: 304 when the caller's copy is as new (If-Modified-Since). The drop
// switch with the op "SMSBank.tsv" sends half of the body and closes the connection.
void OperatorServer::serveSimTable(const QHttpServerRequest& request, QTcpSocket* socket)
{
    const QString httpDate = QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'");
    const SimTableFile table = CurrentSimTable(FOptions.dataDir);
    QDateTime since = QLocale::c().toDateTime(QString::fromLatin1(request.value("If-Modified-Since")).trimmed(),
                                              httpDate);
    since.setTimeSpec(Qt::UTC);
    const bool current = since.isValid() && table.LastModified <= since;
    const QByteArray body = current ? QByteArray() : table.Body;
    QByteArray out = current ? "HTTP/1.1 304 Not Modified\r\n" : "HTTP/1.1 200 OK\r\n";
    out += "Content-Type: text/tab-separated-values; charset=utf-8\r\n";
    out += "Last-Modified: " + QLocale::c().toString(table.LastModified, httpDate).toLatin1() + "\r\n";
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    out += "Connection: keep-alive\r\n\r\n";
    if (request.method() == QHttpServerRequest::Method::Head)
        return void(socket->write(out));
    if (!current && FSwitches.drop.op == QLatin1String("SMSBank.tsv") && FSwitches.drop.fires(FSwitches.drop.op)) {
        socket->write(out + body.left(body.size() / 2));
        socket->flush();
        socket->disconnectFromHost();
        return;
    }
    socket->write(out + body);
}

void OperatorServer::handleSoap(const QHttpServerRequest& request, QTcpSocket* socket, bool mainService)
{
    const QString ns = mainService ? FOptions.mainNamespace : FOptions.utilityNamespace;
    const QString endpoint = FOptions.baseUrl
                             + (mainService ? QStringLiteral("Service.asmx") : QStringLiteral("UtilityService.asmx"));
    const QByteArray xml = "application/soap+xml; charset=utf-8";
    if (request.method() == QHttpServerRequest::Method::Get) {
        if (request.url().query().compare(QLatin1String("WSDL"), Qt::CaseInsensitive) == 0)
            respond(request, socket, ServiceWsdl(mainService, endpoint, ns), "text/xml; charset=utf-8", 200);
        else
            respond(request, socket, HomePage(FOptions.baseUrl), "text/html; charset=utf-8", 200);
        return;
    }
    if (request.method() != QHttpServerRequest::Method::Post) {
        respond(request, socket, {}, "text/plain", 405);
        return;
    }

    const QByteArray contentType = request.value("Content-Type");
    const QByteArray& fullBody = request.body();
    FRequests.append({request.url().path(), request.headers(), fullBody.left(kMaxRecordedBody), fullBody.size()});
    FRecordedBytes += FRequests.last().body.size();
    while (FRequests.size() > kMaxRecordedRequests || FRecordedBytes > kMaxRecordedBytes) {
        FRecordedBytes -= FRequests.first().body.size();
        FRequests.removeFirst();
    }

    if (!contentType.startsWith("application/soap+xml")) {
        respond(request, socket, BuildSoapFault(QStringLiteral("Sender"), QStringLiteral("Unsupported content type")),
                xml, 415);
        return;
    }
    SoapServerRequest r;
    QString error;
    if (!ParseSoapServerRequest(request.body(), &r, &error)) {
        respond(request, socket, BuildSoapFault(QStringLiteral("Sender"), error), xml, 400);
        return;
    }
    const QList<OperatorOp>& ops = mainService ? MainServiceOps() : UtilityServiceOps();
    if (r.ns != ns || !FindOp(ops, r.operation)) {
        respond(
            request, socket,
            BuildSoapFault(QStringLiteral("Sender"), QStringLiteral("Unknown operation {%1}%2").arg(r.ns, r.operation)),
            xml, 400);
        return;
    }
    static const QRegularExpression actionRe(QStringLiteral("action=\"([^\"]*)\""));
    const auto m = actionRe.match(QString::fromLatin1(contentType));
    if (m.hasMatch() && m.captured(1) != ns + r.operation) {
        respond(request, socket,
                BuildSoapFault(QStringLiteral("Sender"),
                               QStringLiteral("The action %1 does not match the operation").arg(m.captured(1))),
                xml, 400);
        return;
    }

    int delay = 0;
    if (FSwitches.latencyOp.isEmpty() || FSwitches.latencyOp == r.operation) {
        delay = FSwitches.latencyMs;
        if (FSwitches.jitterMs > 0)
            delay = qMax(0, delay + int(QRandomGenerator::global()->bounded(2 * FSwitches.jitterMs + 1))
                                - FSwitches.jitterMs);
    }
    if (FSwitches.drop.fires(r.operation)) {
        QTimer::singleShot(delay, socket, [socket] { socket->abort(); });
        return;
    }
    if (FSwitches.httpError.fires(r.operation)) {
        respond(request, socket, "<html><body>Service Unavailable</body></html>", "text/html", FSwitches.httpStatus,
                delay);
        return;
    }
    if (FSwitches.garbage.fires(r.operation)) {
        respond(request, socket, "<html><body>not a SOAP message", xml, 200, delay);
        return;
    }
    if (FSwitches.fault.fires(r.operation)) {
        respond(request, socket, BuildSoapFault(QStringLiteral("Receiver"), FSwitches.faultText), xml, 500, delay);
        return;
    }

    SoapServerReply reply;
    try {
        reply = mainService ? mainOperation(r) : utilityOperation(r);
    } catch (const OperatorFault& f) {
        respond(request, socket, BuildSoapFault(f.code, f.reason), xml, f.code == QLatin1String("Sender") ? 400 : 500,
                delay);
        return;
    } catch (const std::exception& e) {
        respond(request, socket, BuildSoapFault(QStringLiteral("Receiver"), QString::fromUtf8(e.what())), xml, 500,
                delay);
        return;
    }
    const auto forced = FSwitches.forceResult.constFind(r.operation);
    if (forced != FSwitches.forceResult.constEnd()) {
        reply.result = *forced;
        reply.resultIsArray = false;
    }
    const auto forcedItems = FSwitches.forceItems.constFind(r.operation);
    if (forcedItems != FSwitches.forceItems.constEnd()) {
        reply.resultItems = *forcedItems;
        reply.resultIsArray = true;
    }
    const auto forcedInOut = FSwitches.forceInOut.constFind(r.operation);
    if (forcedInOut != FSwitches.forceInOut.constEnd()) {
        for (auto& p : reply.inOut)
            if (forcedInOut->contains(p.first))
                p.second = forcedInOut->value(p.first);
    }
    SoapReplyStyle style;
    style.resultName = FSwitches.resultName.value(r.operation);
    style.inOutFirst = FSwitches.inOutFirst;
    respond(request, socket, BuildSoapServerReply(ns, r.operation, reply, style), xml, 200, delay);
}

SoapServerReply OperatorServer::mainOperation(const SoapServerRequest& r)
{
    SoapServerReply reply;
    const QString op = r.operation;
    const QString userName = r.value(QStringLiteral("UserName"));
    const QString password = r.value(QStringLiteral("Password"));
    auto signedIn = [&]() -> std::optional<OperatorStore::Account> {
        auto a = FStore.account(userName);
        if (a && FStore.passwordMatches(*a, password))
            return a;
        return std::nullopt;
    };
    auto setInt = [&](qint64 v) { reply.result = QString::number(v); };

    if (op == QLatin1String("HagigiRegisterNewUser") || op == QLatin1String("HogogiRegisterNewUser")) {
        setInt(registerUser(r, op.startsWith(QLatin1String("Hogogi"))));
    } else if (op == QLatin1String("UserLogIn")) {
        QString description = r.value(QStringLiteral("Description"));
        auto a = signedIn();
        if (!a) {
            setInt(-4000);
        } else if (!a->active) {
            setInt(0);
            description = QStringLiteral("حساب کاربری شما هنوز فعال نشده است ، لطفا کد فعال سازی را پیامک کنید .");
        } else {
            a->lastConnect = QDateTime::currentDateTime();
            FStore.saveAccount(*a);
            setInt(1);
            description.clear();
        }
        reply.inOut = {{QStringLiteral("Description"), description}};
    } else if (op == QLatin1String("GetRemainingCredit")) {
        auto a = signedIn();
        setInt(a ? a->credit : -4000);
    } else if (op == QLatin1String("GetUserInfo")) {
        static const char* names[] = {"InternetLineNumber", "LastConnect",    "RegisterDate",
                                      "AppChargeDate",      "Shared",         "FarsiSMSPrice",
                                      "EnglishSMSPrice",    "SendedSMSCount", "RecivedSMSCount"};
        QStringList values;
        for (const char* n : names)
            values << r.value(QString::fromLatin1(n));
        if (auto a = signedIn()) {
            auto date = [](const QDateTime& t) { return t.isValid() ? PersianDateText(t.date()) : QString(); };
            values = {a->internetLineNumber,
                      date(a->lastConnect),
                      date(a->registered),
                      date(a->lastCharge),
                      a->shared.isEmpty() ? QStringLiteral("اختصاصی") : a->shared,
                      QString::number(a->farsiPrice),
                      QString::number(a->englishPrice),
                      QString::number(a->sentCount),
                      QString::number(a->receivedCount)};
            setInt(1);
        } else {
            setInt(0);
        }
        for (int i = 0; i < 9; ++i)
            reply.inOut.append({QString::fromLatin1(names[i]), values.at(i)});
    } else if (op == QLatin1String("SendBulkSMS")) {
        reply.resultIsArray = true;
        auto a = signedIn();
        if (!a)
            throw OperatorFault{QStringLiteral("Sender"), QStringLiteral("Invalid user name or password")};
        const QStringList numbers = r.arrays.value(QStringLiteral("MobNum"));
        if (numbers.size() > kMaxNumbersPerCall)
            throw OperatorFault{QStringLiteral("Sender"), QStringLiteral("Too many numbers in one call")};
        const QString text = r.value(QStringLiteral("SMS"));
        QString err;
        if (!a->active) {
            err = kDisabled;
        } else {
            QStringList valid;
            for (const QString& n : numbers)
                if (isDigitsNumber(n))
                    valid << n.trimmed();
            const int parts = qMax(1, SmsParts(text));
            const qint64 cost = qint64(parts) * (IsUnicodeSms(text) ? a->farsiPrice : a->englishPrice) * valid.size();
            if (cost > a->credit) {
                err = kNoCredit;
            } else {
                const QList<qint64> ids = FStore.acceptMessages(*a, valid, text, parts, cost);
                int k = 0;
                for (const QString& n : numbers)
                    reply.resultItems << (isDigitsNumber(n) ? QString::number(ids.at(k++)) : QStringLiteral("0"));
            }
        }
        reply.inOut = {{QStringLiteral("Error"), err}};
    } else if (op == QLatin1String("GetSMSStatus")) {
        reply.resultIsArray = true;
        QString err;
        if (auto a = signedIn()) {
            const QStringList ids = r.arrays.value(QStringLiteral("SMSIDs"));
            if (ids.size() > kMaxNumbersPerCall)
                throw OperatorFault{QStringLiteral("Sender"), QStringLiteral("Too many ids in one call")};
            reply.resultItems = statusesOf(a->userName, ids);
            if (FSwitches.statusEmpty.fires(op))
                reply.resultItems.clear();
            else if (FSwitches.statusShort.fires(op) && !reply.resultItems.isEmpty())
                reply.resultItems.removeLast();
            else if (FSwitches.statusLong.fires(op))
                reply.resultItems.append(DeliveryStatus::Delivered);
        } else {
            err = QStringLiteral("Invalid user name or password");
        }
        reply.inOut = {{QStringLiteral("Error"), err}};
    } else if (op == QLatin1String("GetOneSMSStatus")) {
        auto a = signedIn();
        if (!a)
            throw OperatorFault{QStringLiteral("Sender"), QStringLiteral("Invalid user name or password")};
        reply.result = statusesOf(a->userName, {r.value(QStringLiteral("SMSID"))}).constFirst();
    }
    return reply;
}

QJsonArray OperatorServer::withStatuses(QJsonArray messages) const
{
    // A status no admin set is the one the message has reached by now.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (qsizetype i = 0; i < messages.size(); ++i) {
        QJsonObject m = messages.at(i).toObject();
        if (!m.value(QStringLiteral("status")).toString().isEmpty())
            continue;
        m.insert(QStringLiteral("status"),
                 deliveryStatusAt(m.value(QStringLiteral("id")).toInteger(),
                                  m.value(QStringLiteral("mobile")).toString(),
                                  now - m.value(QStringLiteral("created")).toInteger() * 1000, FSwitches.delivery));
        messages[i] = m;
    }
    return messages;
}

// Returns the statuses in the order of ids. A status stored with the message comes first, then the
// one computed from its age; the lookup goes by user name, and an id without a match gives
// NotFound.
QStringList OperatorServer::statusesOf(const QString& userName, const QStringList& ids)
{
    QList<qint64> numeric;
    numeric.reserve(ids.size());
    // Unreadable ids keep their place instead of being skipped, since the client matches statuses
    // to ids by position: "12", "abc", "15" becomes 12, 0, 15.
    for (const QString& id : ids) {
        bool ok = false;
        const qint64 n = id.trimmed().toLongLong(&ok);
        numeric.append(ok ? n : 0);   // no message has id 0
    }
    const auto found = FStore.userMessages(userName, numeric);
    // One moment for the whole list, so messages in the same call are judged by the same clock.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QStringList out;
    out.reserve(found.size());
    for (const auto& m : found) {
        if (!m)
            out.append(DeliveryStatus::NotFound);
        else if (!m->status.isEmpty())
            out.append(m->status);
        else
            out.append(deliveryStatusAt(m->id, m->mobile, now - m->createdSecs * 1000, FSwitches.delivery));
    }
    return out;
}

int OperatorServer::registerUser(const SoapServerRequest& r, bool legal)
{
    auto v = [&](const char* n) { return r.value(QString::fromLatin1(n)).trimmed(); };
    const QString userName = v("UserName"), password = v("Password"), mobile = v("Mobile"), email = v("EMail");
    const QString codeMelli = v("CodeMelli"), companyReg = v("CompanyRegNumber");
    // Invalid data first, then duplicates, in the order of the result codes.
    bool ok = !v("FName").isEmpty() && !v("LName").isEmpty() && !userName.isEmpty() && !password.isEmpty()
              && email.contains(QLatin1Char('@')) && isDigitsNumber(mobile);
    static const QRegularExpression dateRe(QStringLiteral("^\\d{4}/\\d{1,2}/\\d{1,2}$"));
    ok = ok && dateRe.match(v("BDate")).hasMatch();
    bool sexOk = false;
    const int sex = v("Sex").toInt(&sexOk);
    ok = ok && sexOk && (sex == 0 || sex == 1);
    if (legal)
        ok = ok && !v("CompanyName").isEmpty() && !companyReg.isEmpty();
    else
        ok = ok && IsValidCodeMelli(codeMelli);
    if (!ok)
        return 10;
    if (FStore.existsWhere(QStringLiteral("mobile"), mobile))
        return 2;
    if (FStore.existsWhere(QStringLiteral("email"), email))
        return 3;
    if (!legal && FStore.existsWhere(QStringLiteral("code_melli"), codeMelli))
        return 4;
    if (legal && FStore.existsWhere(QStringLiteral("company_reg"), companyReg))
        return 4;
    if (FStore.existsWhere(QStringLiteral("user_name"), userName))
        return 5;

    OperatorStore::Account a;
    a.userName = userName;
    FStore.setPassword(a, password);
    a.active = false;
    a.kind = legal ? QStringLiteral("hogogi") : QStringLiteral("hagigi");
    a.mobile = mobile;
    a.email = email;
    a.codeMelli = legal ? QString() : codeMelli;
    a.companyRegNumber = legal ? companyReg : QString();
    a.registered = QDateTime::currentDateTime();
    a.internetLineNumber = QStringLiteral("3000")
                           + QString::number(QRandomGenerator::global()->bounded(1000000, 9999999));
    a.activationCode = int(QRandomGenerator::global()->bounded(10000, 100000));
    for (const QString& name : r.order)
        if (name != QLatin1String("Password"))
            a.details.insert(name, r.value(name));
    FStore.saveAccount(a);
    return a.activationCode;
}

// Runs an operation of the second service. Refusals are told by the result alone, false or "0",
// without saying which value was wrong.
SoapServerReply OperatorServer::utilityOperation(const SoapServerRequest& r)
{
    SoapServerReply reply;
    const QString op = r.operation;
    auto v = [&](const char* n) { return r.value(QString::fromLatin1(n)); };
    auto setBool = [&](bool b) { reply.result = b ? QStringLiteral("true") : QStringLiteral("false"); };

    if (op == QLatin1String("GetLastNews")) {
        reply.resultIsArray = true;
        // Unreadable or negative numbers give 0 news items, and 500 is cut to 100.
        const int n = qBound(0, v("NumberOfNews").trimmed().toInt(), 100);
        reply.resultItems = FStore.lastNews(n);
    } else if (op == QLatin1String("GetUserNamePasswordHagigi") || op == QLatin1String("GetUserNamePasswordHogogi")) {
        const bool legal = op.endsWith(QLatin1String("Hogogi"));
        const QString code = (legal ? v("CompanyCode") : v("CodeMelli")).trimmed();
        // The identity number finds the account, and mobile and email must then agree with it;
        // only the email is compared without regard to case. An empty code is refused even if the
        // store finds an account that has none.
        auto a = FStore.accountWhere(legal ? QStringLiteral("company_reg") : QStringLiteral("code_melli"), code);
        const bool match = !code.isEmpty() && a && a->mobile == v("Mobile").trimmed()
                           && a->email.compare(v("EMail").trimmed(), Qt::CaseInsensitive) == 0;
        // The request is written down for that account's mobile and can be seen under
        // /admin/recoveries; the answer itself carries only true or false.
        if (match)
            FStore.addRecovery(a->userName, a->mobile);
        setBool(match);
    } else if (op == QLatin1String("SaveUsersOpinions")) {
        const bool known = FStore.account(v("UserName").trimmed()).has_value();
        if (known)
            FStore.addOpinion(v("UserName").trimmed(), v("Text"));
        setBool(known);
    } else if (op == QLatin1String("ChangePassword")) {
        auto a = FStore.account(v("Username"));
        const QString newPass = v("NewPass");
        // A new password of nothing but spaces is refused. It is trimmed only for this test and
        // set as it was sent.
        const bool ok = a && FStore.passwordMatches(*a, v("OldPass")) && !newPass.trimmed().isEmpty();
        if (ok) {
            // setPassword works on the copy of the account, so the change needs the saveAccount
            // that follows.
            FStore.setPassword(*a, newPass);
            FStore.saveAccount(*a);
        }
        setBool(ok);
    } else if (op == QLatin1String("SendSMSCodePosti")) {
        auto a = FStore.account(v("Username").trimmed());
        bool countOk = false;
        // countOk separates unreadable text from a number; zero and negative counts are refused
        // below.
        const int count = v("SMSCount").trimmed().toInt(&countOk);
        const bool ok = a && a->active && countOk && count > 0 && !v("SMSText").isEmpty();
        if (ok)
            FStore.addRegionalRequest(a->userName, count, v("SMSText"), v("CodePosti"), v("City"), v("Ostan"));
        setBool(ok);
    } else if (op == QLatin1String("ConnectToWebsite")) {
        auto a = FStore.account(v("UserName"));
        // Needs the pass phrase of the options besides name and password.
        if (a && FStore.passwordMatches(*a, v("Password")) && v("LogPass") == FOptions.passPhrase) {
            // From 1001 to 1999999999: above 1000, as the control centre page demands, and within
            // an int, as the service description declares. The code is stored with the user, so
            // the page can find out whose lists to show.
            const int code = int(QRandomGenerator::system()->bounded(1001, 2000000000));
            FStore.addWebCode(code, a->userName);
            reply.result = QString::number(code);
        } else {
            reply.result = QStringLiteral("0");
        }
    } else if (op == QLatin1String("GetActiveProgrammVersion")) {
        reply.result = QString::number(FSwitches.version);
    }
    return reply;
}

void OperatorServer::handleAdmin(const QHttpServerRequest& request, QTcpSocket* socket)
{
    const QByteArray json = "application/json";
    auto send = [&](const QJsonValue& v, int status = 200) {
        const QByteArray body = v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                                            : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
        respond(request, socket, body, json, status);
    };
    if (!request.remoteAddress().isLoopback()) {
        send(QJsonObject{{QStringLiteral("error"), QStringLiteral("forbidden")}}, 403);
        return;
    }
    const QString path = request.url().path();
    const QUrlQuery query(request.url());
    const bool post = request.method() == QHttpServerRequest::Method::Post;
    QJsonObject body;
    if (post && !request.body().isEmpty()) {
        QJsonParseError pe;
        const QJsonDocument d = QJsonDocument::fromJson(request.body(), &pe);
        if (pe.error != QJsonParseError::NoError || !d.isObject()) {
            send(QJsonObject{{QStringLiteral("error"), QStringLiteral("a JSON object is expected")}}, 400);
            return;
        }
        body = d.object();
    }

    if (path == QLatin1String("/admin/switches")) {
        if (post)
            FSwitches.apply(body);
        send(FSwitches.toJson());
    } else if (path == QLatin1String("/admin/reset") && post) {
        FSwitches = FInitialSwitches;
        FSwitches.apply(body);
        FRequests.clear();
        FRecordedBytes = 0;
        send(FSwitches.toJson());
    } else if (path == QLatin1String("/admin/requests")) {
        QJsonArray a;
        for (const RecordedRequest& r : FRequests) {
            QJsonObject headers;
            int contentTypes = 0;
            bool soapAction = false;
            for (const auto& h : r.headers) {
                headers.insert(QString::fromLatin1(h.first), QString::fromLatin1(h.second));
                contentTypes += h.first.compare("Content-Type", Qt::CaseInsensitive) == 0;
                soapAction = soapAction || h.first.compare("SOAPAction", Qt::CaseInsensitive) == 0;
            }
            QString contentType;
            for (const auto& h : r.headers)
                if (h.first.compare("Content-Type", Qt::CaseInsensitive) == 0)
                    contentType = QString::fromLatin1(h.second);
            a.append(QJsonObject{{QStringLiteral("path"), r.path},
                                 {QStringLiteral("headers"), headers},
                                 {QStringLiteral("content_type"), contentType},
                                 {QStringLiteral("header_count_content_type"), contentTypes},
                                 {QStringLiteral("has_soapaction_header"), soapAction},
                                 {QStringLiteral("body"), QString::fromUtf8(r.body)},
                                 {QStringLiteral("body_size"), qint64(r.bodySize)}});
        }
        send(a);
    } else if (path == QLatin1String("/admin/account")) {
        const QString user = post ? body.value(QStringLiteral("user")).toString()
                                  : query.queryItemValue(QStringLiteral("user"));
        if (user.isEmpty()) {
            send(QJsonObject{{QStringLiteral("error"), QStringLiteral("user is missing")}}, 400);
            return;
        }
        auto a = FStore.account(user);
        if (!post) {
            if (a)
                send(accountJson(*a));
            else
                send(QJsonObject{{QStringLiteral("error"), QStringLiteral("no such account")}}, 404);
            return;
        }
        OperatorStore::Account acc = a.value_or(OperatorStore::Account());
        if (!a) {
            acc.userName = user;
            acc.active = true;
            acc.registered = QDateTime::currentDateTime();
            acc.internetLineNumber = QStringLiteral("30007227");
        }
        if (body.contains(QStringLiteral("password")))
            FStore.setPassword(acc, body.value(QStringLiteral("password")).toString());
        if (body.contains(QStringLiteral("credit"))) {
            acc.credit = body.value(QStringLiteral("credit")).toInteger();
            acc.lastCharge = QDateTime::currentDateTime();
        }
        if (body.contains(QStringLiteral("active")))
            acc.active = body.value(QStringLiteral("active")).toBool();
        if (body.contains(QStringLiteral("farsi_price")))
            acc.farsiPrice = body.value(QStringLiteral("farsi_price")).toInt();
        if (body.contains(QStringLiteral("english_price")))
            acc.englishPrice = body.value(QStringLiteral("english_price")).toInt();
        for (const char* k : {"mobile", "email", "code_melli", "company_reg", "kind"}) {
            const QString key = QString::fromLatin1(k);
            if (!body.contains(key))
                continue;
            const QString val = body.value(key).toString();
            if (key == QLatin1String("mobile"))
                acc.mobile = val;
            else if (key == QLatin1String("email"))
                acc.email = val;
            else if (key == QLatin1String("code_melli"))
                acc.codeMelli = val;
            else if (key == QLatin1String("company_reg"))
                acc.companyRegNumber = val;
            else
                acc.kind = val;
        }
        FStore.saveAccount(acc);
        send(accountJson(*FStore.account(user)));
    } else if (path == QLatin1String("/admin/activate") && post) {
        // Stands for the activation code a new user texts from the registered mobile.
        auto a = FStore.accountWhere(QStringLiteral("mobile"), body.value(QStringLiteral("mobile")).toString());
        if (a && a->activationCode != 0 && a->activationCode == body.value(QStringLiteral("code")).toInt()) {
            a->active = true;
            FStore.saveAccount(*a);
            send(accountJson(*a));
        } else {
            send(QJsonObject{{QStringLiteral("error"), QStringLiteral("no account with that mobile and code")}}, 404);
        }
    } else if (path == QLatin1String("/admin/sent")) {
        const int limit = qBound(1,
                                 query.hasQueryItem(QStringLiteral("limit"))
                                     ? query.queryItemValue(QStringLiteral("limit")).toInt()
                                     : 1000000,
                                 1000000);
        send(withStatuses(FStore.messages(query.queryItemValue(QStringLiteral("user")),
                                          query.queryItemValue(QStringLiteral("after")).toLongLong(), limit)));
    } else if (path == QLatin1String("/admin/status") && post) {
        const QString status = body.value(QStringLiteral("status")).toString();
        for (const QJsonValue& id : body.value(QStringLiteral("ids")).toArray())
            FStore.setMessageStatus(id.toInteger(), status);
        send(QJsonObject{{QStringLiteral("ok"), true}});
    } else if (path == QLatin1String("/admin/news")) {
        if (post)
            FStore.addNews(body.value(QStringLiteral("title")).toString(),
                           body.value(QStringLiteral("text")).toString());
        send(FStore.dump(QStringLiteral("news")));
    } else if (path == QLatin1String("/admin/opinions") || path == QLatin1String("/admin/recoveries")
               || path == QLatin1String("/admin/regional")) {
        send(FStore.dump(path.mid(7)));
    } else {
        send(QJsonObject{{QStringLiteral("error"), QStringLiteral("unknown admin path")}}, 404);
    }
}

void OperatorServer::seedDemo()
{
    if (!FStore.account(QStringLiteral("demo"))) {
        OperatorStore::Account a;
        a.userName = QStringLiteral("demo");
        FStore.setPassword(a, QStringLiteral("demo1234"));
        a.active = true;
        a.credit = 600000;
        a.farsiPrice = 120;
        a.englishPrice = 100;
        a.mobile = QStringLiteral("09120000000");
        a.email = QStringLiteral("demo@velmora-sms.example");
        a.codeMelli = QStringLiteral("0010000003");
        a.internetLineNumber = QStringLiteral("30007227");
        a.shared = QStringLiteral("اختصاصی");
        a.registered = QDateTime::currentDateTime().addDays(-30);
        a.lastCharge = QDateTime::currentDateTime().addDays(-3);
        FStore.saveAccount(a);
    }
    if (FStore.newsCount() == 0) {
        const QList<QPair<QString, QString>> news = {
            {QStringLiteral("راه اندازی سامانه جدید"),
             QStringLiteral("سامانه ارسال پیامک ولمورا با سرعت بیشتر و امکانات تازه راه اندازی شد .")},
            {QStringLiteral("تخفیف ویژه شارژ"),
             QStringLiteral("تا پایان ماه ، هر خرید شارژ با ۱۰ درصد اعتبار هدیه همراه است .")},
            {QStringLiteral("ارسال منطقه ای"),
             QStringLiteral("ارسال پیامک به سیم کارت های فعال هر استان و شهر اکنون از داخل نرم افزار ممکن است ;"
                            " درخواست ها پس از تائید مخابرات حداکثر طی یک روز کاری ارسال میشوند .")},
            {QStringLiteral("ساعات پشتیبانی"), QStringLiteral("پشتیبانی همه روزه از ساعت ۸ تا ۲۰ پاسخگوی شما است .")},
            {QStringLiteral("نسخه جدید نرم افزار"),
             QStringLiteral("نسخه Small 2012 با پشتیبانی از جدول های بزرگ منتشر شد .")},
        };
        for (const auto& n : news)
            FStore.addNews(n.first, n.second);
    }
}
