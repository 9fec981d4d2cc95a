// velmora-cli: sign in, credit, account information, news and version from the command line.

#include "foundation/AppDir.h"
#include "foundation/Console.h"
#include "foundation/Settings.h"
#include "cli/CliCommands.h"

#include <QCoreApplication>
#include <QUrl>

const QList<CliCommand>& cliCommandTable()
{
    static const QList<CliCommand> commands = {
        {"login", "", "sign in (checks the program version), then show the credit", cmdLogin},
        {"credit", "", "show the remaining credit", cmdCredit},
        {"info", "", "show the account's information", cmdInfo},
        {"news", "[--count N]", "list the operator's latest news (title, tab, text)", cmdNews},
        {"version", "", "show this build and the version the service offers", cmdVersion},
        {"send", "column DOC COL | range FROM TO | rows DOC NUMCOL TEXTCOL",
         "send a text to a document's column or a range, or per-row texts (send --help)", cmdSend},
        {"runs", "[--clear]", "list the runs of the send journal with their counts; --clear removes finished ones", cmdRuns},
        {"resume", "RUN [--resend-uncertain]", "send what a journalled run has left; with --resend-uncertain also its uncertain rows", cmdResume},
        {"status", "RUN [--export FILE] [--wait]",
         "what became of a run's messages: counts per status, the table exported, --wait until none is pending", cmdStatus},
        {"table", "info FILE.VDC | convert IN OUT | clean-numbers DOC COL [--out DOC]",
         "a table document's columns and rows; converts between .VDC, CSV, xls, xlsx, ods and others; clean mobile numbers", cmdTable},
        {"optout", "add|remove NUMBER... | list | import FILE | export FILE",
         "the do-not-send list every send leaves out", cmdOptOut},
    };
    return commands;
}

namespace {

void usage()
{
    cliOut(QStringLiteral("usage: velmora-cli [options] COMMAND [arguments]"));
    cliOut(QString());
    cliOut(QStringLiteral("commands:"));
    for (const CliCommand& c : cliCommandTable()) {
        const QString head = QStringLiteral("%1 %2").arg(QString::fromLatin1(c.name), QString::fromLatin1(c.usage)).trimmed();
        // A long synopsis gets its own line, the summary the next one.
        if (head.size() < 24)
            cliOut(QStringLiteral("  %1%2").arg(head, -24).arg(QString::fromLatin1(c.summary)));
        else
            cliOut(QStringLiteral("  %1\n  %2%3").arg(head, QString(24, QLatin1Char(' ')), QString::fromLatin1(c.summary)));
    }
    cliOut(QString());
    cliOut(QStringLiteral("options:"));
    cliOut(QStringLiteral("  --user NAME            the account's user name (or $VELMORA_USER)"));
    cliOut(QStringLiteral("  --password-file FILE   read the password from FILE, which must be readable only by you;"));
    cliOut(QStringLiteral("                         else $VELMORA_PASSWORD, else a prompt without echo"));
    cliOut(QStringLiteral("  --server URL           the operator's address, e.g. http://127.0.0.1:8731/"));
    cliOut(QStringLiteral("  --appdir DIR           read Settings.ini from DIR"));
    cliOut(QStringLiteral("  --timeout MS           receive time-out of each call"));
    cliOut(QStringLiteral("  --version              show the program's version"));
    cliOut(QString());
    cliOut(QStringLiteral("exit status: 0 done, 1 bad input (usage, or a file that cannot be read), 2 service failure,"));
    cliOut(QStringLiteral("             3 refused by the service, 4 missing password or user, 5 a newer program version is required,"));
    cliOut(QStringLiteral("             6 a send stopped by the user, 7 a send left rows of unknown fate,"));
    cliOut(QStringLiteral("             8 status --wait ended with messages still pending"));
}

// Points every service address at one operator address.
void useServer(const QString& base)
{
    QString b = base;
    if (!b.endsWith(QLatin1Char('/')))
        b += QLatin1Char('/');
    AppSettings s = Settings();
    s.MainServiceUrl = b + QStringLiteral("Service.asmx");
    s.UtilityServiceUrl = b + QStringLiteral("UtilityService.asmx");
    s.MainServiceWsdl = b + QStringLiteral("Service.asmx?WSDL");
    s.UtilityServiceWsdl = b + QStringLiteral("UtilityService.asmx?WSDL");
    s.OperatorSiteUrl = b;
    setSettings(s);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velmora-cli"));
    useUtf8Console();

    CliContext ctx;
    ctx.args = QCoreApplication::arguments().mid(1);
    if (ctx.args.isEmpty()) {
        usage();
        return ExitUsage;
    }
    if (ctx.takeFlag(QStringLiteral("help")) || ctx.takeFlag(QStringLiteral("h"))
        || ctx.args.removeAll(QStringLiteral("-h")) > 0) {
        usage();
        return ExitOk;
    }
    if (ctx.takeFlag(QStringLiteral("version"))) {
        cliOut(QStringLiteral("velmora-cli %1 (client build %2)").arg(QStringLiteral(VELMORA_VERSION)).arg(ClientBuildNumber));
        return ExitOk;
    }
    // The same program folder as the window's: $VELMORA_APPDIR, and --appdir above it.
    if (const QString envDir = qEnvironmentVariable("VELMORA_APPDIR"); !envDir.isEmpty())
        setAppDir(envDir);
    if (const auto dir = ctx.takeOption(QStringLiteral("appdir")))
        setAppDir(*dir);
    ctx.userName = ctx.takeOption(QStringLiteral("user")).value_or(QString::fromUtf8(qgetenv("VELMORA_USER")));
    ctx.passwordFile = ctx.takeOption(QStringLiteral("password-file")).value_or(QString());
    if (const auto t = ctx.takeOption(QStringLiteral("timeout"))) {
        bool ok = false;
        ctx.timeoutMs = t->toInt(&ok);
        if (!ok || ctx.timeoutMs <= 0) {
            cliErr(QStringLiteral("--timeout takes a positive number of milliseconds"));
            return ExitUsage;
        }
    }
    if (const auto server = ctx.takeOption(QStringLiteral("server"))) {
        const QUrl url(*server);
        if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
            cliErr(QStringLiteral("--server takes an http:// or https:// address"));
            return ExitUsage;
        }
        useServer(*server);
    }

    qsizetype at = -1;
    for (qsizetype i = 0; i < ctx.args.size(); ++i) {
        if (!ctx.args.at(i).startsWith(QLatin1Char('-'))) {
            at = i;
            break;
        }
    }
    if (at < 0) {
        cliErr(QStringLiteral("no command given; see velmora-cli --help"));
        return ExitUsage;
    }
    ctx.command = ctx.args.takeAt(at);
    for (const CliCommand& c : cliCommandTable())
        if (ctx.command == QLatin1String(c.name))
            return c.run(ctx);
    cliErr(QStringLiteral("unknown command %1; see velmora-cli --help").arg(ctx.command));
    return ExitUsage;
}
