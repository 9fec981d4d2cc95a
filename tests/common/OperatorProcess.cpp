#include "tests/common/OperatorProcess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {
constexpr int kStartTimeoutMs = 15000;
constexpr int kAdminTimeoutMs = 10000;
}   // namespace

OperatorProcess::OperatorProcess() = default;

OperatorProcess::~OperatorProcess()
{
    // Ends the process before the members go, so that it is not still using the data folder when
    // FData removes it.
    stop();
}

QString OperatorProcess::dataDir() const
{
    return FData ? FData->path() : QString();
}

bool OperatorProcess::isRunning() const
{
    if (FRemoteId)
        return const_cast<OperatorProcess*>(this)
            ->launcherCall(QStringLiteral("state"), {})
            .value(QStringLiteral("running"))
            .toBool();
    return FProcess && FProcess->state() == QProcess::Running;
}

bool OperatorProcess::start(const QStringList& extraArgs)
{
    // The old process must end before its folder is replaced, since assigning FData deletes the
    // previous folder with its contents.
    stop();
    FData = std::make_unique<QTemporaryDir>();
    if (!FData->isValid()) {
        FError = QStringLiteral("cannot create a temporary data folder");
        return false;
    }
    return launch(extraArgs);
}

qint64 OperatorProcess::processId() const
{
    if (FRemoteId)
        return FRemotePid;
    return FProcess ? FProcess->processId() : 0;
}

bool OperatorProcess::restart(const QStringList& extraArgs, bool samePort)
{
    // Read before stop(), which sets FPort to 0. Port 0 makes the operator take a free one.
    const int port = samePort ? FPort : 0;
    stop();
    // Without a data folder there was no earlier start to continue, so this becomes a first start
    // and samePort has no effect.
    if (!FData)
        return start(extraArgs);
    return launch(extraArgs, port);
}

void OperatorProcess::kill()
{
    if (FRemoteId) {
        launcherCall(QStringLiteral("kill"), {});
        FRemoteId = 0;
        FRemotePid = 0;
    }
    if (FProcess && FProcess->state() != QProcess::NotRunning) {
        FProcess->kill();
        FProcess->waitForFinished(5000);
    }
}

bool OperatorProcess::launch(const QStringList& extraArgs, int port)
{
    if (!launcherUrl().isEmpty())
        return launchRemote(extraArgs, port);
    const QString program = QString::fromUtf8(VELMORA_OPERATOR_BIN);
    if (!QFileInfo(program).isExecutable()) {
        FError = QStringLiteral("velmora-operator not built at %1").arg(program);
        return false;
    }
    FProcess = std::make_unique<QProcess>();
    FProcess->setProcessChannelMode(QProcess::SeparateChannels);
    FProcess->start(
        program, QStringList{QStringLiteral("--port"), QString::number(port), QStringLiteral("--data"), FData->path()}
                     + extraArgs);
    if (!FProcess->waitForStarted(kStartTimeoutMs)) {
        FError = QStringLiteral("velmora-operator did not start: %1").arg(FProcess->errorString());
        return false;
    }
    // The first line of its output names the address it listens on.
    static const QRegularExpression re(QStringLiteral("listening on (https?://127\\.0\\.0\\.1:(\\d+)/)"));
    QDeadlineTimer deadline(kStartTimeoutMs);
    QByteArray out;
    while (!deadline.hasExpired() && FProcess->state() == QProcess::Running) {
        if (FProcess->canReadLine() || FProcess->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))) {
            out += FProcess->readLine();
            const auto m = re.match(QString::fromUtf8(out));
            if (m.hasMatch())
                return started(m.captured(1), m.captured(2).toInt());
        }
    }
    FError = QStringLiteral("velmora-operator did not report its address: %1 %2")
                 .arg(QString::fromUtf8(out), QString::fromUtf8(FProcess->readAllStandardError()));
    stop();
    return false;
}

bool OperatorProcess::started(const QString& baseUrl, int port)
{
    FBaseUrl = baseUrl;
    FPort = port;
    setSettings(settings());
    return true;
}

QString OperatorProcess::launcherUrl()
{
    return qEnvironmentVariable("VELMORA_OPERATOR_LAUNCHER");
}

namespace {
// The Unix path of a local folder, for the Linux operator (the folder itself when not under Wine).
QString unixPath(const QString& path)
{
#ifdef Q_OS_WIN
    using ToUnix = char*(CDECL*)(LPCWSTR);
    const auto toUnix = reinterpret_cast<ToUnix>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name"));
    if (toUnix) {
        const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
        if (char* unix = toUnix(native.c_str())) {
            const QString result = QString::fromUtf8(unix);
            HeapFree(GetProcessHeap(), 0, unix);
            return result;
        }
    }
#endif
    return path;
}
}   // namespace

QJsonObject OperatorProcess::launcherCall(const QString& path, const QJsonObject& body)
{
    QJsonObject request = body;
    if (FRemoteId)
        request.insert(QStringLiteral("id"), FRemoteId);
    QNetworkAccessManager nam;
    nam.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest r(QUrl(launcherUrl() + path));
    r.setTransferTimeout(2 * kStartTimeoutMs);
    r.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    QNetworkReply* reply = nam.post(r, QJsonDocument(request).toJson(QJsonDocument::Compact));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
    if (reply->error() != QNetworkReply::NoError)
        FError = QStringLiteral("operator launcher: %1").arg(reply->errorString());
    else if (answer.contains(QStringLiteral("error")))
        FError = answer.value(QStringLiteral("error")).toString();
    delete reply;
    return answer;
}

bool OperatorProcess::launchRemote(const QStringList& extraArgs, int port)
{
    const QJsonObject answer = launcherCall(QStringLiteral("start"),
                                            QJsonObject{{QStringLiteral("args"), QJsonArray::fromStringList(extraArgs)},
                                                        {QStringLiteral("port"), port},
                                                        {QStringLiteral("data"), unixPath(FData->path())}});
    if (!answer.contains(QStringLiteral("id")))
        return false;
    FRemoteId = answer.value(QStringLiteral("id")).toInt();
    FRemotePid = answer.value(QStringLiteral("pid")).toInteger();
    return started(answer.value(QStringLiteral("url")).toString(), answer.value(QStringLiteral("port")).toInt());
}

void OperatorProcess::stop()
{
    if (FRemoteId) {
        launcherCall(QStringLiteral("stop"), {});
        FRemoteId = 0;
        FRemotePid = 0;
    }
    if (FProcess) {
        if (FProcess->state() != QProcess::NotRunning) {
            FProcess->terminate();
            if (!FProcess->waitForFinished(5000)) {
                FProcess->kill();
                FProcess->waitForFinished(5000);
            }
        }
        FProcess.reset();
    }
    FBaseUrl.clear();
    FPort = 0;
}

AppSettings OperatorProcess::settings() const
{
    AppSettings s = AppSettings::defaults(FPort);
    if (!FBaseUrl.isEmpty() && FBaseUrl.startsWith(QLatin1String("https"))) {
        for (QString* url : {&s.MainServiceUrl, &s.UtilityServiceUrl, &s.MainServiceWsdl, &s.UtilityServiceWsdl,
                             &s.OperatorSiteUrl, &s.OperatorSocialPageUrl})
            url->replace(0, 4, QStringLiteral("https"));
    }
    return s;
}

// Blocks the caller in a local event loop until the reply or the time limit. Status is 0 when no
// HTTP answer came. An answer other than 200 sets FError, yet its body is still parsed and
// returned, so callers that need certainty check the status.
QJsonValue OperatorProcess::admin(const QString& path, const QJsonObject* body, int* status)
{
    if (status)
        *status = 0;
    if (FBaseUrl.isEmpty()) {
        FError = QStringLiteral("velmora-operator is not running");
        return {};
    }
    QNetworkAccessManager nam;
    // Keeps loopback calls from going through a proxy set for the application or the system.
    nam.setProxy(QNetworkProxy::NoProxy);
    // FBaseUrl ends with a slash, so one at the start of the path is dropped: "/admin/reset" and
    // "admin/reset" give the same address.
    QNetworkRequest request(QUrl(FBaseUrl + (path.startsWith(QLatin1Char('/')) ? path.mid(1) : path)));
    request.setTransferTimeout(kAdminTimeoutMs);
    QNetworkReply* reply = nullptr;
    if (body) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        reply = nam.post(request, QJsonDocument(*body).toJson(QJsonDocument::Compact));
    } else {
        reply = nam.get(request);
    }
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The transfer timeout starts again whenever data moves; this timer bounds the whole wait.
    QTimer::singleShot(kAdminTimeoutMs, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    const int code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status)
        *status = code;
    const QByteArray data = reply->readAll();
    // Taken before abort(), which itself finishes a running reply and would hide a timeout.
    const bool finished = reply->isFinished();
    reply->abort();
    delete reply;
    if (!finished || code == 0) {
        FError = QStringLiteral("admin call %1 failed").arg(path);
        return {};
    }
    const QJsonDocument doc = QJsonDocument::fromJson(data);
    if (code != 200)
        FError = QStringLiteral("admin call %1: HTTP %2 %3").arg(path).arg(code).arg(QString::fromUtf8(data));
    if (doc.isArray())
        return doc.array();
    return doc.object();
}

QJsonObject OperatorProcess::setSwitches(const QJsonObject& switches)
{
    return admin(QStringLiteral("admin/switches"), &switches).toObject();
}

bool OperatorProcess::reset()
{
    const QJsonObject none;
    int status = 0;
    admin(QStringLiteral("admin/reset"), &none, &status);
    return status == 200;
}

bool OperatorProcess::setAccount(const QString& user, const QString& password, qint64 credit, bool active)
{
    return setAccountFields(QJsonObject{{QStringLiteral("user"), user},
                                        {QStringLiteral("password"), password},
                                        {QStringLiteral("credit"), credit},
                                        {QStringLiteral("active"), active}});
}

bool OperatorProcess::setAccountFields(const QJsonObject& fields)
{
    int status = 0;
    admin(QStringLiteral("admin/account"), &fields, &status);
    return status == 200;
}

QJsonObject OperatorProcess::account(const QString& user)
{
    // Encoding keeps a name such as "a&b" in one query value, as "a%26b".
    return admin(QStringLiteral("admin/account?user=") + QString::fromUtf8(QUrl::toPercentEncoding(user))).toObject();
}

QJsonArray OperatorProcess::sent(const QString& user, qint64 afterId)
{
    return admin(QStringLiteral("admin/sent?user=%1&after=%2")
                     .arg(QString::fromUtf8(QUrl::toPercentEncoding(user)))
                     .arg(afterId))
        .toArray();
}

QJsonArray OperatorProcess::requests()
{
    return admin(QStringLiteral("admin/requests")).toArray();
}

QJsonArray OperatorProcess::table(const QString& name)
{
    return admin(QStringLiteral("admin/") + name).toArray();
}

bool OperatorProcess::addNews(const QString& title, const QString& text)
{
    const QJsonObject body{{QStringLiteral("title"), title}, {QStringLiteral("text"), text}};
    int status = 0;
    admin(QStringLiteral("admin/news"), &body, &status);
    return status == 200;
}
