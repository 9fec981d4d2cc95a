// velmora-cli: sign in, credit, account information, news and version from the command line.

#include "foundation/AppDir.h"
#include "foundation/Settings.h"
#include "cli/CliCommands.h"

#include <QCoreApplication>
#include <QUrl>

const QList<CliCommand>& CliCommandTable()
{
    static const QList<CliCommand> commands = {
        {"login", "", "sign in (checks the program version), then show the credit", CmdLogin},
        {"credit", "", "show the remaining credit", CmdCredit},
        {"info", "", "show the account's information", CmdInfo},
        {"news", "[--count N]", "list the operator's latest news (title, tab, text)", CmdNews},
        {"version", "", "show this build and the version the service offers", CmdVersion},
        {"send", "column DOC COL | range FROM TO | rows DOC NUMCOL TEXTCOL",
         "send a text to a document's column or a range, or per-row texts (send --help)", CmdSend},
        {"table", "info FILE.VDC | convert IN OUT", "a table document's columns and rows; .VDC <-> CSV, xls, xlsx, ods and others", CmdTable},
    };
    return commands;
}

namespace {

void usage()
{
    CliOut(QStringLiteral("usage: velmora-cli [options] COMMAND [arguments]"));
    CliOut(QString());
    CliOut(QStringLiteral("commands:"));
    for (const CliCommand& c : CliCommandTable()) {
        const QString head = QStringLiteral("%1 %2").arg(QString::fromLatin1(c.name), QString::fromLatin1(c.usage)).trimmed();
        // A long synopsis gets its own line, the summary the next one.
        if (head.size() < 24)
            CliOut(QStringLiteral("  %1%2").arg(head, -24).arg(QString::fromLatin1(c.summary)));
        else
            CliOut(QStringLiteral("  %1\n  %2%3").arg(head, QString(24, QLatin1Char(' ')), QString::fromLatin1(c.summary)));
    }
    CliOut(QString());
    CliOut(QStringLiteral("options:"));
    CliOut(QStringLiteral("  --user NAME            the account's user name (or $VELMORA_USER)"));
    CliOut(QStringLiteral("  --password-file FILE   read the password from FILE, which must be readable only by you;"));
    CliOut(QStringLiteral("                         else $VELMORA_PASSWORD, else a prompt without echo"));
    CliOut(QStringLiteral("  --server URL           the operator's address, e.g. http://127.0.0.1:8731/"));
    CliOut(QStringLiteral("  --appdir DIR           read Settings.ini from DIR"));
    CliOut(QStringLiteral("  --timeout MS           receive time-out of each call"));
    CliOut(QString());
    CliOut(QStringLiteral("exit status: 0 done, 1 usage, 2 service failure, 3 refused by the service,"));
    CliOut(QStringLiteral("             4 missing password or user, 5 a newer program version is required,"));
    CliOut(QStringLiteral("             6 a send stopped by the user"));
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

    CliContext ctx;
    ctx.args = QCoreApplication::arguments().mid(1);
    if (ctx.args.isEmpty() || ctx.takeFlag(QStringLiteral("help")) || ctx.takeFlag(QStringLiteral("h"))
        || ctx.args.removeAll(QStringLiteral("-h")) > 0) {
        usage();
        return ctx.args.isEmpty() ? ExitUsage : ExitOk;
    }
    if (const auto dir = ctx.takeOption(QStringLiteral("appdir")))
        SetAppDir(*dir);
    ctx.userName = ctx.takeOption(QStringLiteral("user")).value_or(QString::fromUtf8(qgetenv("VELMORA_USER")));
    ctx.passwordFile = ctx.takeOption(QStringLiteral("password-file")).value_or(QString());
    if (const auto t = ctx.takeOption(QStringLiteral("timeout"))) {
        bool ok = false;
        ctx.timeoutMs = t->toInt(&ok);
        if (!ok || ctx.timeoutMs <= 0) {
            CliErr(QStringLiteral("--timeout takes a positive number of milliseconds"));
            return ExitUsage;
        }
    }
    if (const auto server = ctx.takeOption(QStringLiteral("server"))) {
        const QUrl url(*server);
        if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
            CliErr(QStringLiteral("--server takes an http:// or https:// address"));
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
        CliErr(QStringLiteral("no command given; see velmora-cli --help"));
        return ExitUsage;
    }
    ctx.command = ctx.args.takeAt(at);
    for (const CliCommand& c : CliCommandTable())
        if (ctx.command == QLatin1String(c.name))
            return c.run(ctx);
    CliErr(QStringLiteral("unknown command %1; see velmora-cli --help").arg(ctx.command));
    return ExitUsage;
}
