// velmora-cli status RUN: what became of the messages of a journalled run.

#include "cli/CliCommands.h"
#include "messaging/core/DeliveryReport.h"
#include "messaging/core/SendJournal.h"
#include "tables/core/ExportWriters.h"

#include <QElapsedTimer>
#include <QThread>

namespace {

void statusUsage()
{
    printCommandHelp(QStringLiteral("status"), false);
}

// Returns false only when the option was given but is not a positive int. *out then holds the
// rejected value, or 0 for text that is no number, so the caller must not use it.
bool positiveSeconds(CliContext& ctx, const QString& name, int fallback, int* out)
{
    *out = fallback;
    const auto value = ctx.takeOption(name);
    if (!value)
        return true;
    bool ok = false;
    *out = value->toInt(&ok);
    if (ok && *out > 0)
        return true;
    cliErr(QStringLiteral("--%1 takes a positive number of seconds").arg(name));
    return false;
}

void printCounts(const DeliveryReport& report)
{
    for (const auto& [status, n] : report.counts())
        cliOut(QStringLiteral("%1 %2  %3")
                   .arg(status.isEmpty() ? QStringLiteral("unchecked") : status, -12)
                   .arg(n, 7)
                   .arg(deliveryStatusLabel(status)));
    cliOut(QStringLiteral("%1 %2").arg(QStringLiteral("total"), -12).arg(report.rows().size(), 7));
    cliOut(QStringLiteral("%1 %2").arg(QStringLiteral("pending"), -12).arg(report.pendingCount(), 7));
}

}   // namespace

CliHelp statusHelp()
{
    return {{"status RUN [--export FILE] [--wait [--limit S] [--interval S]]"},
            {{"--export", "FILE",
              "write number, status and last check to FILE: .xlsx, .xls, .csv,\n"
              ".html, .xml, .json, .sql or .sqlite by its extension"},
             {"--wait", "", "ask again until no message is pending"},
             {"--limit", "S", "--wait: for at most S seconds (default 900)"},
             {"--interval", "S", "--wait: every S seconds (default 15)"}},
            {"Asks the operator what became of each message of a run (see velmora-cli runs) and",
             "prints the counts per status."}};
}

int cmdStatus(CliContext& ctx)
{
    const bool wait = ctx.takeFlag(QStringLiteral("wait"));
    const QString exportPath = ctx.takeOption(QStringLiteral("export")).value_or(QString());
    int limit = 0, interval = 0;
    if (!positiveSeconds(ctx, QStringLiteral("limit"), 900, &limit)
        || !positiveSeconds(ctx, QStringLiteral("interval"), 15, &interval))
        return ExitUsage;
    bool ok = false;
    const qint64 id = ctx.args.size() == 1 ? ctx.args.at(0).toLongLong(&ok) : 0;
    if (!ok || id <= 0) {
        statusUsage();
        return ExitUsage;
    }
    SheetFormat format = SheetFormat::Csv;
    if (!exportPath.isEmpty() && (!sheetFormatFromPath(exportPath, &format) || !canWriteSheetFormat(format))) {
        cliErr(QStringLiteral("--export cannot write %1: use .xlsx, .xls, .csv, .html, .xml, .json, .sql or .sqlite")
                   .arg(exportPath));
        return ExitUsage;
    }

    SendJournal journal;
    const std::optional<JournalRun> run = cliJournalRun(journal, id);
    if (!run || !cliRunsUser(ctx, *run))
        return ExitUsage;
    const auto password = cliPassword(ctx);
    if (!password)
        return ExitInput;

    DeliveryReport report(journal, id);
    const auto service = ctx.services().mainService();
    QElapsedTimer waited;
    waited.start();
    int exit = ExitOk;
    try {
        report.load();
        bool onlyPending = false;
        for (;;) {
            const DeliveryReport::Outcome outcome = report.refresh(*service, run->UserName, password->trimmed(), {},
                                                                   onlyPending);
            if (outcome.Failed) {
                cliErr(
                    QStringLiteral("the operator's answer could not be used (%1); the statuses known before are kept")
                        .arg(outcome.Detail));
                exit = outcome.Error.isEmpty() ? ExitService : ExitRefused;
                break;
            }
            if (!wait || report.pendingCount() == 0)
                break;
            if (waited.elapsed() + qint64(interval) * 1000 > qint64(limit) * 1000) {
                cliErr(QStringLiteral("%1 messages still pending after %2 s").arg(report.pendingCount()).arg(limit));
                exit = ExitPending;
                break;
            }
            QThread::sleep(static_cast<unsigned long>(interval));
            onlyPending = true;
        }
    } catch (const JournalError& e) {
        cliErr(e.detail());
        return ExitUsage;
    }
    printCounts(report);
    if (!exportPath.isEmpty()) {
        try {
            writeSheetFile(format, exportPath, report.exportSource());
        } catch (const SheetError& e) {
            cliErr(QStringLiteral("cannot write %1: %2").arg(exportPath, e.detail()));
            return ExitUsage;
        }
    }
    return exit;
}
