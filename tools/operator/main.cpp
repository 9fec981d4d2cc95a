// velmora-operator: a local stand-in for the SMS operator's services and web pages.

#include "tools/operator/ConnectionGuard.h"
#include "tools/operator/OperatorServer.h"
#include "tools/operator/OperatorStore.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTcpServer>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velmora-operator"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VELMORA_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("A local stand-in for the SMS operator: the main and utility SOAP services, their\n"
                       "service descriptions, the operator's web pages and a loopback-only admin endpoint\n"
                       "(/admin/...) with switches for tests and demos. Listens on 127.0.0.1 only.\n"
                       "\n"
                       "Delivery statuses (GetSMSStatus, GetOneSMSStatus): every accepted message is Queued\n"
                       "(1-3 s), then Sent (handed to the network, 2-22 s more), then Delivered, Failed or\n"
                       "Expired; the moments and the outcome follow from the message id and --status-seed.\n"
                       "An id that is not the user's gets NotFound. Admin switches (POST /admin/switches):\n"
                       "status_seed, status_fail_share, status_expire_share (0..1), status_force\n"
                       "{\"number\": \"Failed\", ...} (null removes), status_advance_ms (time passes),\n"
                       "status_settle (every message final at once), and for bad answers of GetSMSStatus\n"
                       "status_short_next / status_long_next / status_empty_next N (one item less, one more,\n"
                       "none), besides fault_next, drop_next, http_error_next, garbage_next with *_op."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption portOpt(QStringLiteral("port"), QStringLiteral("Port to listen on (0: any free port)."),
                                     QStringLiteral("N"), QStringLiteral("8731"));
    const QCommandLineOption dataOpt(QStringLiteral("data"), QStringLiteral("Folder of the SQLite state."),
                                     QStringLiteral("DIR"));
    const QCommandLineOption demoOpt(QStringLiteral("demo"),
                                     QStringLiteral("Seed the demo account (demo / demo1234) and some news."));
    const QCommandLineOption latencyOpt(QStringLiteral("latency"), QStringLiteral("Added latency of every call."),
                                        QStringLiteral("MS"));
    const QCommandLineOption jitterOpt(QStringLiteral("jitter"),
                                       QStringLiteral("Spread of the added latency: each call waits latency ± MS."),
                                       QStringLiteral("MS"));
    const QCommandLineOption faultOpt(QStringLiteral("fault-next"),
                                      QStringLiteral("Answer the next N calls with a SOAP fault."),
                                      QStringLiteral("N"));
    const QCommandLineOption dropOpt(QStringLiteral("drop-next"),
                                     QStringLiteral("Drop the connection of the next N calls."), QStringLiteral("N"));
    const QCommandLineOption versionOpt(QStringLiteral("program-version"),
                                        QStringLiteral("The program version GetActiveProgrammVersion reports."),
                                        QStringLiteral("N"));
    const QCommandLineOption passOpt(QStringLiteral("pass-phrase"),
                                     QStringLiteral("The client pass phrase ConnectToWebsite expects."),
                                     QStringLiteral("TEXT"));
    const QCommandLineOption mainNsOpt(QStringLiteral("main-namespace"),
                                       QStringLiteral("Namespace of the main service."), QStringLiteral("URI"));
    const QCommandLineOption utilNsOpt(QStringLiteral("utility-namespace"),
                                       QStringLiteral("Namespace of the utility service."), QStringLiteral("URI"));
    const QCommandLineOption certOpt(QStringLiteral("tls-cert"),
                                     QStringLiteral("Serve HTTPS with this PEM certificate."), QStringLiteral("FILE"));
    const QCommandLineOption keyOpt(QStringLiteral("tls-key"), QStringLiteral("The PEM private key of --tls-cert."),
                                    QStringLiteral("FILE"));
    const ConnectionLimits defaults;
    const QCommandLineOption maxBodyOpt(
        QStringLiteral("max-body"),
        QStringLiteral("Largest request body in bytes; larger ones are answered 413 (default %1).")
            .arg(defaults.maxBodyBytes),
        QStringLiteral("BYTES"));
    const QCommandLineOption idleOpt(
        QStringLiteral("idle-timeout"),
        QStringLiteral("Close a connection idle this long (default %1).").arg(defaults.idleTimeoutMs),
        QStringLiteral("MS"));
    const QCommandLineOption maxConnOpt(
        QStringLiteral("max-connections"),
        QStringLiteral("Open connections at most; the longest idle one makes room for a new "
                       "one (default %1).")
            .arg(defaults.maxConnections),
        QStringLiteral("N"));
    const QCommandLineOption seedOpt(QStringLiteral("status-seed"),
                                     QStringLiteral("Seed of the delivery statuses (default 1)."), QStringLiteral("N"));
    const QCommandLineOption failShareOpt(QStringLiteral("fail-share"),
                                          QStringLiteral("Share of messages that fail, 0 to 1 (default 0.05)."),
                                          QStringLiteral("F"));
    const QCommandLineOption settleOpt(QStringLiteral("settle"),
                                       QStringLiteral("Every message at its final delivery status at once."));
    parser.addOptions({portOpt, dataOpt, demoOpt, latencyOpt, jitterOpt, faultOpt, dropOpt, versionOpt, passOpt,
                       mainNsOpt, utilNsOpt, certOpt, keyOpt, maxBodyOpt, idleOpt, maxConnOpt, seedOpt, failShareOpt,
                       settleOpt});
    parser.process(app);

    auto fail = [](const QString& text) {
        std::fprintf(stderr, "velmora-operator: %s\n", qPrintable(text));
        return 2;
    };
    if (!parser.isSet(dataOpt))
        return fail(QStringLiteral("--data DIR is required"));
    bool ok = false;
    const int port = parser.value(portOpt).toInt(&ok);
    if (!ok || port < 0 || port > 65535)
        return fail(QStringLiteral("invalid port %1").arg(parser.value(portOpt)));

    OperatorStore store;
    QString error;
    if (!store.open(parser.value(dataOpt), &error))
        return fail(QStringLiteral("cannot open the data folder: %1").arg(error));

    OperatorOptions options;
    options.dataDir = parser.value(dataOpt);
    if (parser.isSet(passOpt))
        options.passPhrase = parser.value(passOpt);
    if (parser.isSet(mainNsOpt))
        options.mainNamespace = parser.value(mainNsOpt);
    if (parser.isSet(utilNsOpt))
        options.utilityNamespace = parser.value(utilNsOpt);

    OperatorServer server(store, options);
    QJsonObject initial;
    if (parser.isSet(latencyOpt))
        initial.insert(QStringLiteral("latency_ms"), parser.value(latencyOpt).toInt());
    if (parser.isSet(jitterOpt))
        initial.insert(QStringLiteral("jitter_ms"), parser.value(jitterOpt).toInt());
    if (parser.isSet(faultOpt))
        initial.insert(QStringLiteral("fault_next"), parser.value(faultOpt).toInt());
    if (parser.isSet(dropOpt))
        initial.insert(QStringLiteral("drop_next"), parser.value(dropOpt).toInt());
    if (parser.isSet(versionOpt))
        initial.insert(QStringLiteral("version"), parser.value(versionOpt).toInt());
    if (parser.isSet(seedOpt))
        initial.insert(QStringLiteral("status_seed"), parser.value(seedOpt).toLongLong());
    if (parser.isSet(failShareOpt))
        initial.insert(QStringLiteral("status_fail_share"), parser.value(failShareOpt).toDouble());
    if (parser.isSet(settleOpt))
        initial.insert(QStringLiteral("status_settle"), true);
    OperatorSwitches switches;
    switches.apply(initial);
    server.setInitialSwitches(switches);

    ConnectionLimits limits;
    if (parser.isSet(maxBodyOpt))
        limits.maxBodyBytes = std::max<qint64>(1024, parser.value(maxBodyOpt).toLongLong());
    if (parser.isSet(idleOpt))
        limits.idleTimeoutMs = std::max(100, parser.value(idleOpt).toInt());
    if (parser.isSet(maxConnOpt))
        limits.maxConnections = std::max(2, parser.value(maxConnOpt).toInt());
    auto* guard = new ConnectionGuard(limits, &server);
    server.setConnectionGuard(guard);

    const bool tls = parser.isSet(certOpt);
    QTcpServer* listener = nullptr;
    if (tls) {
        QFile certFile(parser.value(certOpt)), keyFile(parser.value(keyOpt));
        if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot read --tls-cert / --tls-key"));
        const QSslCertificate cert(&certFile, QSsl::Pem);
        const QSslKey key(&keyFile, QSsl::Rsa, QSsl::Pem);
        if (cert.isNull() || key.isNull())
            return fail(QStringLiteral("invalid --tls-cert / --tls-key"));
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.setLocalCertificate(cert);
        conf.setPrivateKey(key);
        auto* ssl = new GuardedServer<QSslServer>(*guard, &server);
        ssl->setSslConfiguration(conf);
        listener = ssl;
    } else {
        listener = new GuardedServer<QTcpServer>(*guard, &server);
    }
    if (parser.isSet(demoOpt))
        server.seedDemo();

    if (!listener->listen(QHostAddress::LocalHost, quint16(port)))
        return fail(QStringLiteral("cannot listen on 127.0.0.1:%1").arg(port));
    server.bind(listener);
    const quint16 bound = listener->serverPort();
    server.options().baseUrl =
        QStringLiteral("%1://127.0.0.1:%2/").arg(tls ? QStringLiteral("https") : QStringLiteral("http")).arg(bound);
    std::printf("listening on %s\n", qPrintable(server.options().baseUrl));
    std::fflush(stdout);
    return app.exec();
}
