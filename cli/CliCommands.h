#pragma once

#include "cli/CliCommon.h"

#include <QList>

// One option of a command, as its help lists it.
struct CliOption
{
    const char* name;    // with its dashes: "--text"
    const char* value;   // what it takes ("TEXT"), "" for a flag
    const char* text;    // what it does; a '\n' continues it on the next line
};

// A command's own help (velmora-cli COMMAND --help): its forms, its options, what else to know.
struct CliHelp
{
    QList<const char*> forms;   // each after "velmora-cli ", starting with the command's name
    QList<CliOption> options;
    QList<const char*> notes;
};

// One subcommand of velmora-cli. New commands are one line in cliCommandTable() (main.cpp)
// and a function of this shape.
struct CliCommand
{
    const char* name;
    const char* usage;   // arguments, after the name
    const char* summary;
    int (*run)(CliContext& ctx);
    CliHelp (*help)();   // nullptr: a command without options, its usage and summary say it all
};

const QList<CliCommand>& cliCommandTable();
// The command's help: on stdout when asked for, on stderr after a command line it cannot run.
void printCommandHelp(const QString& command, bool asked);

// Account commands (AccountCommands.cpp).
int cmdLogin(CliContext& ctx);
CliHelp newsHelp();
int cmdCredit(CliContext& ctx);
int cmdInfo(CliContext& ctx);
int cmdNews(CliContext& ctx);
int cmdVersion(CliContext& ctx);
// The program's sign-in sequence (version check, sign-in, credit) before another command:
// ExitOk when signed in, else the exit status after the reason has been reported.
int cliSignInCheck(CliContext& ctx, const QString& user, const QString& password);

// Table documents (TableCommands.cpp): table info FILE.VDC, table convert IN OUT.
int cmdTable(CliContext& ctx);
CliHelp tableHelp();
class TableCore;
// Reads a document into a table as the program holds it (FileFormatError on damage).
void loadDocument(TableCore& table, const QString& path);

// Sending (SendCommands.cpp): a document's column, a range, or per-row texts; the runs of the
// send journal and their resumption.
int cmdSend(CliContext& ctx);
int cmdRuns(CliContext& ctx);
int cmdResume(CliContext& ctx);
CliHelp sendHelp();
CliHelp runsHelp();
CliHelp resumeHelp();
class SendJournal;
struct JournalRun;
// Opens the send journal and reads its run id; none (the reason said) when either fails.
std::optional<JournalRun> cliJournalRun(SendJournal& journal, qint64 id);
// A command on a journalled run acts for the run's user: the one named, or the run's own when
// none is; false (said) for another.
bool cliRunsUser(CliContext& ctx, const JournalRun& run);

// Delivery reports (StatusCommands.cpp): status RUN [--export FILE] [--wait].
int cmdStatus(CliContext& ctx);
CliHelp statusHelp();

// The do-not-send list (OptOutCommands.cpp): optout add|remove|list|import|export.
int cmdOptOut(CliContext& ctx);
CliHelp optOutHelp();
class SMSQueue;
// send --dry-run: the queue's parts, prices, cost and credit; nothing is sent.
int printSendCost(CliContext& ctx, const SMSQueue& queue, int sendType, const QString& user, const QString& password);
// A document's column named by its field name (any letter case) or its title; "" when none.
QString resolveColumn(TableCore& table, const QString& nameOrTitle);
