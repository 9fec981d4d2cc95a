// velmora-cli: sign in, credit, account information, news and version from the command line.

#include "cli/CliCommands.h"
#include "foundation/AppDir.h"
#include "foundation/Console.h"
#include "foundation/Settings.h"

#include <QCoreApplication>
#include <QUrl>

#include <cstdio>

const QList<CliCommand>& cliCommandTable()
{
    static const QList<CliCommand> commands = {
        {"login", "", "sign in (checks the program version), then show the credit", cmdLogin, nullptr},
        {"credit", "", "show the remaining credit", cmdCredit, nullptr},
        {"info", "", "show the account's information", cmdInfo, nullptr},
        {"news", "[--count N]", "list the operator's latest news (title, tab, text)", cmdNews, newsHelp},
        {"version", "", "show this build and the version the service offers", cmdVersion, nullptr},
        {"send", "column DOC COL | range FROM TO | rows DOC NUMCOL TEXTCOL",
         "send a text to a document's column or a range, or per-row texts", cmdSend, sendHelp},
        {"runs", "[--clear]", "list the runs of the send journal with their counts; --clear removes finished ones",
         cmdRuns, runsHelp},
        {"resume", "RUN [--resend-uncertain]",
         "send what a journalled run has left; with --resend-uncertain also its uncertain rows", cmdResume, resumeHelp},
        {"status", "RUN [--export FILE] [--wait]",
         "what became of a run's messages: counts per status, the table exported, --wait until none is pending",
         cmdStatus, statusHelp},
        {"table", "info FILE.VDC | convert IN OUT | clean-numbers DOC COL [--out DOC]",
         "a table document's columns and rows; converts between .VDC, CSV, xls, xlsx, ods and others; clean mobile numbers",
         cmdTable, tableHelp},
        {"optout", "add|remove NUMBER... | list | import FILE | export FILE",
         "the do-not-send list every send leaves out", cmdOptOut, optOutHelp},
    };
    return commands;
}

namespace {

// The options every command takes, before or after it.
const QList<CliOption>& globalOptions()
{
    static const QList<CliOption> options = {
        {"--user", "NAME", "the account's user name (or $VELMORA_USER)"},
        {"--password-file", "FILE",
         "read the password from FILE, which must be readable only by you;\n"
         "else $VELMORA_PASSWORD, else a prompt without echo"},
        {"--server", "URL", "the operator's address, e.g. http://127.0.0.1:8731/"},
        {"--appdir", "DIR", "read Settings.ini from DIR"},
        {"--timeout", "MS", "receive time-out of each call"},
        {"--version", "", "show the program's version"},
        {"--help", "", "this help; after a command, the command's own help"},
    };
    return options;
}

void printLine(const QString& line, bool toErr)
{
    writeText(toErr ? StdStream::Err : StdStream::Out, line + QLatin1Char('\n'));
}

// "  --name VALUE   text", the text's further lines under its first.
void printOptions(const QList<CliOption>& options, bool toErr)
{
    constexpr int column = 25;
    for (const CliOption& o : options) {
        QString head = QStringLiteral("  %1").arg(QString::fromUtf8(o.name));
        if (*o.value)
            head += QLatin1Char(' ') + QString::fromUtf8(o.value);
        const QStringList lines = QString::fromUtf8(o.text).split(QLatin1Char('\n'));
        if (head.size() < column - 1) {
            printLine(head.leftJustified(column) + lines.first(), toErr);
        } else {
            printLine(head, toErr);
            printLine(QString(column, QLatin1Char(' ')) + lines.first(), toErr);
        }
        for (qsizetype i = 1; i < lines.size(); ++i)
            printLine(QString(column, QLatin1Char(' ')) + lines.at(i), toErr);
    }
}

void usage()
{
    cliOut(QStringLiteral("usage: velmora-cli [options] COMMAND [arguments]"));
    cliOut(QString());
    cliOut(QStringLiteral("commands:"));
    for (const CliCommand& c : cliCommandTable()) {
        const QString head =
            QStringLiteral("%1 %2").arg(QString::fromLatin1(c.name), QString::fromLatin1(c.usage)).trimmed();
        // A long synopsis gets its own line, the summary the next one.
        if (head.size() < 24)
            cliOut(QStringLiteral("  %1%2").arg(head, -24).arg(QString::fromLatin1(c.summary)));
        else
            cliOut(QStringLiteral("  %1\n  %2%3")
                       .arg(head, QString(24, QLatin1Char(' ')), QString::fromLatin1(c.summary)));
    }
    cliOut(QString());
    cliOut(QStringLiteral("velmora-cli COMMAND --help shows a command's own forms and options."));
    cliOut(QString());
    cliOut(QStringLiteral("options:"));
    printOptions(globalOptions(), false);
    cliOut(QString());
    cliOut(
        QStringLiteral("exit status: 0 done, 1 bad input (usage, or a file that cannot be read), 2 service failure,"));
    cliOut(QStringLiteral(
        "             3 refused by the service, 4 missing password or user, 5 a newer program version is required,"));
    cliOut(QStringLiteral("             6 a send stopped by the user, 7 a send left rows of unknown fate,"));
    cliOut(QStringLiteral("             8 status --wait ended with messages still pending,"));
    cliOut(QStringLiteral("             9 a send stopped because the send journal could not be written"));
}

const CliCommand* findCommand(const QString& name)
{
    for (const CliCommand& c : cliCommandTable())
        if (name == QLatin1String(c.name))
            return &c;
    return nullptr;
}

// Whether option is one of the program's or of any command's, and whether it takes a value.
bool knownOption(QStringView option, bool* takesValue)
{
    auto find = [&](const QList<CliOption>& options) {
        for (const CliOption& o : options) {
            if (option == QLatin1String(o.name)) {
                *takesValue = *o.value;
                return true;
            }
        }
        return false;
    };
    if (find(globalOptions()))
        return true;
    for (const CliCommand& c : cliCommandTable())
        if (c.help && find(c.help().options))
            return true;
    return false;
}

// An option that looks meant to carry a password ("--password", "--pass=...", "-p"). There is
// none: a password on the command line is seen by every user of the machine (ps, the shell's
// history). Said without the argument after it, which is likely the password itself.
std::optional<QString> passwordLikeOption(const QStringList& args)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (!arg.startsWith(QLatin1Char('-')) || arg == QLatin1String("-") || arg == QLatin1String("--"))
            continue;
        const QString option = arg.section(QLatin1Char('='), 0, 0);
        // The argument after an option that takes a value is that value, whatever it looks like.
        if (bool takesValue = false; knownOption(option, &takesValue)) {
            i += takesValue && !arg.contains(QLatin1Char('='));
            continue;
        }
        QString name = option;
        while (name.startsWith(QLatin1Char('-')))
            name.remove(0, 1);
        name = name.toLower();
        if (name.contains(QLatin1String("pass")) || name.contains(QLatin1String("pwd"))
            || name.contains(QLatin1String("secret")) || name == QLatin1String("pw") || name == QLatin1String("p"))
            return option;
    }
    return std::nullopt;
}

}   // namespace

void printCommandHelp(const QString& command, bool asked)
{
    const CliCommand* c = findCommand(command);
    if (!c)
        return;
    const bool toErr = !asked;
    const CliHelp help = c->help ? c->help() : CliHelp{{}, {}, {}};
    QStringList forms;
    for (const char* f : help.forms)
        forms << QString::fromUtf8(f);
    if (forms.isEmpty())
        forms << QStringLiteral("%1 %2").arg(QString::fromLatin1(c->name), QString::fromLatin1(c->usage)).trimmed();
    for (qsizetype i = 0; i < forms.size(); ++i)
        printLine(QStringLiteral("%1velmora-cli [options] %2")
                      .arg(i == 0 ? QStringLiteral("usage: ") : QStringLiteral("       "), forms.at(i)),
                  toErr);
    printLine(QString::fromLatin1(c->summary), toErr);
    if (!help.options.isEmpty()) {
        printLine(QString(), toErr);
        printLine(QStringLiteral("options:"), toErr);
        printOptions(help.options, toErr);
    }
    if (!help.notes.isEmpty())
        printLine(QString(), toErr);
    for (const char* n : help.notes)
        printLine(QString::fromUtf8(n), toErr);
    printLine(QString(), toErr);
    printLine(
        QStringLiteral("The options of every command (--user, --password-file, --server, ...): velmora-cli --help"),
        toErr);
}

namespace {

// Points every service address at one operator address.
void useServer(const QString& base)
{
    // The service names are appended directly, so the base must end in a slash: "host:8731"
    // becomes "host:8731/", and then "host:8731/Service.asmx".
    QString b = base;
    if (!b.endsWith(QLatin1Char('/')))
        b += QLatin1Char('/');
    // Works on a copy and stores it whole, so settings not named here keep their values.
    AppSettings s = Settings();
    s.MainServiceUrl = b + QStringLiteral("Service.asmx");
    s.UtilityServiceUrl = b + QStringLiteral("UtilityService.asmx");
    s.MainServiceWsdl = b + QStringLiteral("Service.asmx?WSDL");
    s.UtilityServiceWsdl = b + QStringLiteral("UtilityService.asmx?WSDL");
    s.OperatorSiteUrl = b;
    setSettings(s);
}

}   // namespace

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
    const bool help = ctx.takeFlag(QStringLiteral("help")) | (ctx.args.removeAll(QStringLiteral("-h")) > 0);
    if (!help && ctx.takeFlag(QStringLiteral("version"))) {
        cliOut(QStringLiteral("velmora-cli %1 (client build %2)")
                   .arg(QStringLiteral(VELMORA_VERSION))
                   .arg(ClientBuildNumber));
        return ExitOk;
    }
    if (const std::optional<QString> option = passwordLikeOption(ctx.args)) {
        cliErr(QStringLiteral("%1 is not an option: the password is read from --password-file FILE, $VELMORA_PASSWORD "
                              "or a prompt, never from the command line")
                   .arg(*option));
        return ExitUsage;
    }
    // The same program folder as the window's: $VELMORA_APPDIR, and --appdir above it.
    if (const QString envDir = qEnvironmentVariable("VELMORA_APPDIR"); !envDir.isEmpty())
        setAppDir(envDir);
    if (const auto dir = ctx.takeOption(QStringLiteral("appdir")))
        setAppDir(*dir);
    ctx.userName = ctx.takeOption(QStringLiteral("user")).value_or(QString::fromUtf8(qgetenv("VELMORA_USER")));
    ctx.passwordFile = ctx.takeOption(QStringLiteral("password-file")).value_or(QString());
    const std::optional<QString> timeout = ctx.takeOption(QStringLiteral("timeout"));
    const std::optional<QString> server = ctx.takeOption(QStringLiteral("server"));

    qsizetype at = -1;
    for (qsizetype i = 0; i < ctx.args.size(); ++i) {
        if (!ctx.args.at(i).startsWith(QLatin1Char('-'))) {
            at = i;
            break;
        }
    }
    const CliCommand* command = at < 0 ? nullptr : findCommand(ctx.args.at(at));
    if (help) {
        if (command)
            printCommandHelp(QString::fromLatin1(command->name), true);
        else
            usage();
        return ExitOk;
    }
    if (timeout) {
        bool ok = false;
        ctx.timeoutMs = timeout->toInt(&ok);
        if (!ok || ctx.timeoutMs <= 0) {
            cliErr(QStringLiteral("--timeout takes a positive number of milliseconds"));
            return ExitUsage;
        }
    }
    if (server) {
        const QUrl url(*server);
        if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
            cliErr(QStringLiteral("--server takes an http:// or https:// address"));
            return ExitUsage;
        }
        useServer(*server);
    }
    if (at < 0) {
        cliErr(QStringLiteral("no command given; see velmora-cli --help"));
        return ExitUsage;
    }
    ctx.command = ctx.args.takeAt(at);
    if (command)
        return command->run(ctx);
    cliErr(QStringLiteral("unknown command %1; see velmora-cli --help").arg(ctx.command));
    return ExitUsage;
}
