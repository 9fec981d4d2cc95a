#pragma once

#include "cli/CliCommon.h"

#include <QList>

// One subcommand of velmora-cli. New commands are one line in CliCommandTable() (main.cpp)
// and a function of this shape.
struct CliCommand
{
    const char* name;
    const char* usage;     // arguments, after the name
    const char* summary;
    int (*run)(CliContext& ctx);
};

const QList<CliCommand>& CliCommandTable();

// Account commands (AccountCommands.cpp).
int CmdLogin(CliContext& ctx);
int CmdCredit(CliContext& ctx);
int CmdInfo(CliContext& ctx);
int CmdNews(CliContext& ctx);
int CmdVersion(CliContext& ctx);

// Table documents (TableCommands.cpp): table info FILE.VDC, table convert IN OUT.
int CmdTable(CliContext& ctx);
class TableCore;
// Reads a document into a table as the program holds it (FileFormatError on damage).
void LoadDocument(TableCore& table, const QString& path);

// Sending (SendCommands.cpp): a document's column, a range, or per-row texts.
int CmdSend(CliContext& ctx);
