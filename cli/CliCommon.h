#pragma once

#include "services/ServiceFactory.h"

#include <QString>
#include <QStringList>
#include <optional>

// Exit statuses of velmora-cli.
enum CliExit : int {
    ExitOk = 0,
    ExitUsage = 1,       // bad input: the command line, or a file it names that cannot be read
    ExitService = 2,     // the service could not be reached or answered with a failure
    ExitRefused = 3,     // the service refused (wrong credentials, inactive account, ...)
    ExitInput = 4,       // no user name or password, unreadable password file
    ExitOutdated = 5,    // the service asks for a newer program version
    ExitStopped = 6,     // the user stopped a send (Ctrl+C, SIGTERM, SIGHUP)
    ExitUncertain = 7,   // a send ended with rows whose call had no answer (see --uncertain, resume)
    ExitPending = 8,     // status --wait: messages still pending when its limit came
    ExitJournal = 9,     // a send stopped because the send journal could not be written
};

// The command line after the global options: the command's own arguments and options.
struct CliContext
{
    QString command;
    QStringList args;       // the command's arguments, options included
    QString userName;       // --user, else $VELMORA_USER
    QString passwordFile;   // --password-file
    int timeoutMs = 0;      // --timeout, 0: the settings' value

    // The value of "--name VALUE" / "--name=VALUE" among args (removed from args when taken).
    std::optional<QString> takeOption(const QString& name);
    bool takeFlag(const QString& name);
    // The services at the settings' endpoints with the --timeout receive time-out.
    ServiceFactory services() const { return ServiceFactory(timeoutMs); }
};

// Lines for the user: stdout for results, stderr for messages. Text is written as UTF-8.
void cliOut(const QString& line);
void cliErr(const QString& line);

// The password: --password-file (a file readable only by its owner), else $VELMORA_PASSWORD,
// else a prompt on the terminal without echo. Never printed. nullopt after reporting why.
std::optional<QString> cliPassword(const CliContext& ctx);
// The user name (required for account commands); reports and returns nullopt when missing.
std::optional<QString> cliUserName(const CliContext& ctx);

// A message's text from a file (send --text-file): UTF-8 with or without a byte-order mark, or
// UTF-16 (LE or BE) with one. Bytes that are not text in that encoding, and a NUL or another
// control character (which no message can carry), are refused with the line and column of the
// first fault.
// nullopt after saying why.
std::optional<QString> cliTextFile(const QString& path);

// Checks the password file's owner and mode; returns an empty string when fit, else why not.
QString checkPasswordFile(const QString& path);
