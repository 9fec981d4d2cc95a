// velmora-cli send: a text to a document's column (all rows or ticked rows), to a range of
// numbers, or per-row texts, through the same queue builders and send engine as the program.

#include "cli/CliCommands.h"
#include "foundation/Console.h"
#include "foundation/Settings.h"
#include "messaging/core/DoNotSendList.h"
#include "messaging/core/QueueBuild.h"
#include "messaging/core/QueueSheet.h"
#include "messaging/core/RunTakeUp.h"
#include "messaging/core/SMSTexts.h"
#include "messaging/core/SendEngine.h"
#include "messaging/core/SendJournal.h"
#include "messaging/core/SendServiceSoap.h"
#include "messaging/core/SentLog.h"
#include "messaging/core/TableQueueSource.h"
#include "services/ServiceError.h"
#include "tables/core/ExportWriters.h"
#include "tables/core/SheetTypes.h"
#include "tables/core/TableCore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

namespace {

// Ctrl+C, a kill (SIGTERM) and a closed terminal (SIGHUP), or on Windows Ctrl+C and a closed
// console, all stop a send after the call under way; a closed pipe on stderr must not end the
// program before it writes what is left.
using StopSignals = StopRequests;

// The engine's host on a terminal: progress on stderr, every question answered for automation.
class CliHost final : public ISendEngineHost
{
public:
    CliHost(QString user, QString password) : FUser(std::move(user)), FPassword(std::move(password))
    {
        FTty = isTerminal(StdStream::Err);
        FLastLine.start();
    }

    SendEngine* engine = nullptr;
    // Set when a signal has been passed on to the engine; runToEnd() reads it to choose
    // ExitStopped.
    bool StopAsked = false;
    bool ResendUncertain = false;
    // The last message of the engine. runToEnd() compares its beginning with known texts to tell a
    // failed connection or journal from a refusal.
    QString LastMessage;
    MessageKind LastKind = MessageKind::Information;

    QString userName() override { return FUser; }
    QString password() override { return FPassword; }
    void setWindowLocked(bool) override {}
    void showCurrent(const QString&, const QString&) override {}
    void showProgress(qint64 total, qint64 sent) override
    {
        FTotal = total;
        FSent = sent;
        if (FTty)
            drawBar();
        else
            progressLine();
    }
    void showSpeed(double thousandsPerHour) override
    {
        FSpeed = thousandsPerHour;
        if (FTty)
            drawBar();
    }
    void processEvents() override
    {
        QCoreApplication::processEvents();
        if (StopRequests::requested() && !StopAsked && engine) {
            StopAsked = true;
            engine->EngStatusStateChanged(0);
        }
    }
    void showMessage(const QString& text, MessageKind kind) override
    {
        LastMessage = text;
        LastKind = kind;
        endBar();
        if (kind != MessageKind::Information)
            cliErr(text);
    }
    // Yes to the stop question (the user pressed Ctrl+C); the unsent and uncertain rows are
    // written by the command itself, so the Excel questions are answered No.
    bool confirm(const QString& text) override { return text == SMSTexts::msgConfirmStop(); }
    void exportUnsent(const SMSQueue&) override {}
    std::optional<UncertainChoice> askAboutUncertain(const RunSummary&) override
    {
        return ResendUncertain ? UncertainChoice::Resend : UncertainChoice::Keep;
    }
    bool exportUncertain(const QList<SMSQueueRow>&) override { return false; }

    // Moves off the bar's line; does nothing when no bar is on the screen, so it can be called at
    // will.
    void endBar()
    {
        if (FBarShown)
            std::fputc('\n', stderr);
        FBarShown = false;
    }

private:
    // Starts with a carriage return and no line feed, so the next drawing lands on the same line.
    // A total of 0 is left out because it is the divisor below.
    void drawBar()
    {
        if (FTotal <= 0)
            return;
        const int width = 40;
        // Multiplied before dividing, as whole-number division would otherwise give 0 until the
        // end: 25 of 100 gives 40 * 25 / 100 = 10.
        const int filled = int(width * FSent / FTotal);
        QByteArray bar(width, '.');
        bar.fill('#', filled);
        std::fprintf(stderr, "\r[%s] %lld/%lld  %.2f thousand/hour", bar.constData(), qlonglong(FSent),
                     qlonglong(FTotal), FSpeed);
        std::fflush(stderr);
        FBarShown = true;
    }
    // Not a terminal (a log file, a pipe): a line at every tenth of the run and at least once a
    // minute.
    void progressLine()
    {
        if (FTotal <= 0)
            return;
        // 95 of 300 gives 950 / 300 = 3. A line is due when this passes the last printed tenth, so
        // 96 of 300 prints nothing until a minute has gone by.
        const qint64 tenth = FSent * 10 / FTotal;
        if (tenth <= FLastTenth && FLastLine.elapsed() < 60000)
            return;
        FLastTenth = tenth;
        FLastLine.restart();
        std::fprintf(stderr, "velmora-cli: progress %lld of %lld (%lld%%)\n", qlonglong(FSent), qlonglong(FTotal),
                     qlonglong(FSent * 100 / FTotal));
        std::fflush(stderr);
    }

    QString FUser;
    QString FPassword;
    qint64 FTotal = 0;
    qint64 FSent = 0;
    double FSpeed = 0;
    bool FBarShown = false;
    bool FTty = false;
    qint64 FLastTenth = 0;
    QElapsedTimer FLastLine;
};

// Returns false with the reason already reported. std::bad_alloc has a clause of its own because a
// very large document can run out of memory.
bool loadOrReport(TableCore& table, const QString& path)
{
    try {
        loadDocument(table, path);
        return true;
    } catch (const VelmoraError& e) {
        cliErr(QStringLiteral("cannot read the document %1: %2").arg(path, e.detail()));
        return false;
    } catch (const std::bad_alloc&) {
        cliErr(QStringLiteral("not enough memory to read %1").arg(path));
        return false;
    }
}

// The engine's service, keeping the technical reason of a failed call: the engine itself only
// says that the connection failed, which the command line can say more exactly.
class ReasonKeepingSender final : public ISendService
{
public:
    ReasonKeepingSender(std::unique_ptr<ISendService> inner, QString* reason)
        : FInner(std::move(inner))
        , FReason(reason)
    {
    }
    QStringList SendBulkSMS(const QString& UserName, const QString& Password, const QStringList& MobNum,
                            const QString& SMS, QString& Error) override
    {
        try {
            return FInner->SendBulkSMS(UserName, Password, MobNum, SMS, Error);
        } catch (const ServiceError& e) {
            *FReason = e.detail();
            throw;
        }
    }
    void startSendBulkSMS(const QString& UserName, const QString& Password, const QStringList& MobNum,
                          const QString& SMS, const QString& Error, SendCallDone done) override
    {
        QString* reason = FReason;
        FInner->startSendBulkSMS(UserName, Password, MobNum, SMS, Error,
                                 [reason, done = std::move(done)](const SendCallResult& result) {
                                     if (result.Failure) {
                                         try {
                                             std::rethrow_exception(result.Failure);
                                         } catch (const ServiceError& e) {
                                             *reason = e.detail();
                                         } catch (...) {
                                         }
                                     }
                                     done(result);
                                 });
    }

private:
    std::unique_ptr<ISendService> FInner;
    QString* FReason;
};

// Excel 97-2003 when the name ends in .xls (or another sheet format by its extension), else CSV.
bool writeRows(const QString& path, const QList<SMSQueueRow>& rows)
{
    const SheetSource source = queueRowsSheet(rows);
    SheetFormat format = SheetFormat::Csv;
    sheetFormatFromPath(path, &format);
    SheetWriteOptions options;
    options.Csv.Encoding = TextEncoding::Utf8;
    try {
        writeSheetFile(format, path, source, options);
        return true;
    } catch (const std::exception& e) {
        cliErr(QStringLiteral("%1: %2").arg(path, QString::fromUtf8(e.what())));
        return false;
    }
}

}   // namespace

CliHelp sendHelp()
{
    return {{"send column DOC.VDC COLUMN (--text TEXT | --text-file FILE) [--ticked]",
             "send range FROM TO (--text TEXT | --text-file FILE) [--random N] [--plus98]",
             "send rows DOC.VDC NUMBER-COLUMN TEXT-COLUMN [--ticked]"},
            {{"--text", "TEXT", "the message's text"},
             {"--text-file", "FILE",
              "the text from FILE instead: UTF-8 (with or without a byte-order mark) or\n"
              "UTF-16 with one (Notepad's \"Unicode\"); a file that is not such text,\n"
              "or holds a NUL or another control character, is refused with the\n"
              "line and column of the first fault"},
             {"--ticked", "", "only the document's ticked rows (column and rows)"},
             {"--random", "N", "range: N numbers drawn at random from the range instead of all"},
             {"--plus98", "", "range: write the numbers as +98... instead of 0..."},
             {"--dry-run", "", "print the recipients, parts, prices, cost and credit; send nothing"},
             {"--unsent", "FILE",
              "on a stop, a refusal or a failure, write the rows never handed over\n"
              "(Mobile, SMS) to FILE: Excel 97-2003 when it ends in .xls, else\n"
              "CSV (UTF-8, ';')"},
             {"--uncertain", "FILE",
              "write the rows whose call ended without an answer (the operator\n"
              "may or may not have taken them) to FILE, in the same formats"},
             {"--in-flight", "N",
              "calls under way at once, 1 to 8 (default: the setting\n"
              "SendCallsInFlight, else 1); batches still go out in queue order"},
             {"--no-journal", "", "send even when the send journal cannot be opened"}},
            {"Numbers on the do-not-send list (velmora-cli optout) are left out.",
             "Every run is written to the send journal in the program folder: see 'runs' and 'resume'.",
             "Ctrl+C, SIGTERM and SIGHUP start no further call and stop after the calls under way;",
             "during the sign-in before the first batch they stop before anything is sent.",
             "exit status: 0 all sent, 1 bad input, 2 service failure, 3 refused, 4 no password,",
             "             6 stopped, 7 uncertain rows left, 9 the send journal could not be written"}};
}

namespace {

void sendUsage()
{
    printCommandHelp(QStringLiteral("send"), false);
}

// --in-flight N: calls under way at once; the setting SendCallsInFlight (1 unless set) without it.
// nullopt after saying what is wrong.
std::optional<int> takeCallsInFlight(CliContext& ctx)
{
    // Without the option the setting is used. With it, "0", "9x" and numbers above
    // MaxCallsInFlight are refused, not brought into range.
    const std::optional<QString> value = ctx.takeOption(QStringLiteral("in-flight"));
    if (!value)
        return Settings().SendCallsInFlight;
    bool ok = false;
    const int n = value->toInt(&ok);
    if (!ok || n < 1 || n > SendEngine::MaxCallsInFlight) {
        cliErr(QStringLiteral("--in-flight takes a number from 1 to %1").arg(SendEngine::MaxCallsInFlight));
        return std::nullopt;
    }
    return n;
}

// The send journal and the sent-message log of the program folder.
struct SendRecords
{
    SendJournal Journal;
    SentLog Log;
    // False when a send goes on without the journal; cmdSend() then gives the engine a null
    // journal.
    bool Journalled = false;
};

// Opens the journal (a damaged one is moved aside and a new one started). Without it a send goes
// on only when allowed (--no-journal); returns false after saying why.
bool openJournal(SendRecords& records, bool allowWithout)
{
    const SendJournal::OpenOutcome opened = records.Journal.openOrSetAside(SendJournal::defaultPath());
    switch (opened.Result) {
    case SendJournal::OpenResult::SetAside:
        cliErr(QStringLiteral("the send journal was damaged (%1); it was moved to %2 and a new one started")
                   .arg(opened.Error, opened.SetAsideAs));
        [[fallthrough]];
    case SendJournal::OpenResult::Opened: records.Journalled = true; return true;
    case SendJournal::OpenResult::Failed: break;
    }
    if (allowWithout) {
        cliErr(QStringLiteral("sending without the send journal (%1)").arg(opened.Error));
        return true;
    }
    cliErr(QStringLiteral("cannot open the send journal %1: %2 (--no-journal sends without it)")
               .arg(SendJournal::defaultPath(), opened.Error));
    return false;
}

// Runs the engine until it is idle, then reports and writes what is left.
int runToEnd(SendEngine& engine, CliHost& host, const QString& unsentPath, const QString& uncertainPath,
             const QString& failure)
{
    engine.EngStatusStateChanged(1);
    // No wait before the first call on a terminal.
    while (engine.timer().isActive())
        engine.TimerTimer();
    host.endBar();

    const qint64 left = engine.queue().count();
    const qint64 uncertain = engine.uncertainRows().size();
    const RunSummary summary = engine.summary();
    const qint64 run = engine.lastJournalRun();
    if (run)
        cliOut(QStringLiteral("run %1").arg(run));
    cliOut(QStringLiteral("sent %1 of %2").arg(summary.Accepted).arg(summary.Accepted + left + uncertain));
    if (uncertain > 0) {
        cliOut(QStringLiteral("uncertain: %1 (the operator may or may not have taken them; not sent again "
                              "without --resend-uncertain)")
                   .arg(uncertain));
        if (!uncertainPath.isEmpty()) {
            if (writeRows(uncertainPath, engine.uncertainRows()))
                cliOut(QStringLiteral("uncertain rows: %1 (%2)").arg(uncertain).arg(uncertainPath));
            else
                cliErr(QStringLiteral("the uncertain rows could not be written to %1").arg(uncertainPath));
        }
    }
    if (left > 0 && !unsentPath.isEmpty()) {
        if (writeRows(unsentPath, engine.queue().rows()))
            cliOut(QStringLiteral("unsent rows: %1 (%2)").arg(left).arg(unsentPath));
        else
            cliErr(QStringLiteral("the unsent rows could not be written to %1").arg(unsentPath));
    }
    if (engine.journalStopped()) {
        // Said on stdout with the counts: a script reads why the run stopped beside what it sent.
        SendJournal* journal = engine.journal();
        cliOut(QStringLiteral("the send journal failed: %1").arg(engine.journalTrouble()));
        const qint64 pending = journal ? journal->pendingRows() : 0;
        if (pending > 0) {
            journal->close();
            if (journal->lastRescueFile().isEmpty())
                cliOut(QStringLiteral("no further call was made; the operator's answers for %1 rows could not be "
                                      "written anywhere: the journal will show them as uncertain")
                           .arg(pending));
            else
                cliOut(QStringLiteral("no further call was made; the operator's answers for %1 rows could not be "
                                      "written to the journal yet: kept in %2, they go into it when it is next opened")
                           .arg(pending)
                           .arg(journal->lastRescueFile()));
        } else {
            cliOut(QStringLiteral("no further call was made; the answers to the calls under way are recorded"));
        }
    }
    if (run && (left > 0 || uncertain > 0))
        cliOut(QStringLiteral("resume with: velmora-cli resume %1%2")
                   .arg(run)
                   .arg(uncertain > 0 ? QStringLiteral(" [--resend-uncertain]") : QString()));
    if (engine.journalStopped())
        return ExitJournal;
    if (left == 0 && uncertain == 0)
        return ExitOk;
    if (host.StopAsked)
        return ExitStopped;
    if (host.LastMessage.startsWith(SMSTexts::msgConnectionError())) {
        if (!failure.isEmpty())
            cliErr(QStringLiteral("the service could not be reached or failed: %1").arg(failure));
        return ExitService;
    }
    if (left == 0)
        return ExitUncertain;
    return ExitRefused;
}

// The main service's sender, keeping the technical reason of a failed call in failure.
SendServiceFactory reasonKeeping(SendServiceFactory inner, QString& failure)
{
    // Wraps each sender the inner factory makes. failure is held by reference, so the commands
    // declare it before the engine that keeps this factory.
    return [inner = std::move(inner), &failure]() -> std::unique_ptr<ISendService> {
        return std::make_unique<ReasonKeepingSender>(inner(), &failure);
    };
}

}   // namespace

int cmdSend(CliContext& ctx)
{
    std::optional<QString> text = ctx.takeOption(QStringLiteral("text"));
    if (const auto file = ctx.takeOption(QStringLiteral("text-file"))) {
        text = cliTextFile(*file);
        if (!text)
            return ExitUsage;
    }
    const QString unsentPath = ctx.takeOption(QStringLiteral("unsent")).value_or(QString());
    const QString uncertainPath = ctx.takeOption(QStringLiteral("uncertain")).value_or(QString());
    const bool noJournal = ctx.takeFlag(QStringLiteral("no-journal"));
    const std::optional<int> inFlight = takeCallsInFlight(ctx);
    if (!inFlight)
        return ExitUsage;
    const bool ticked = ctx.takeFlag(QStringLiteral("ticked"));
    const bool plus98 = ctx.takeFlag(QStringLiteral("plus98"));
    const std::optional<QString> random = ctx.takeOption(QStringLiteral("random"));
    const bool dryRun = ctx.takeFlag(QStringLiteral("dry-run"));
    const QStringList& a = ctx.args;
    if (a.isEmpty()) {
        sendUsage();
        return ExitUsage;
    }

    DoNotSendList doNotSend;
    try {
        doNotSend.refresh();
    } catch (const DoNotSendError& e) {
        cliErr(QStringLiteral("the do-not-send list %1 cannot be read: %2").arg(doNotSend.path(), e.detail()));
        return ExitUsage;
    }

    TableCore table;
    std::unique_ptr<TableQueueSource> source;
    QueueBuildResult built;
    SMSQueue queue;
    const QString mode = a.at(0);
    if (mode == QLatin1String("column") && a.size() == 3) {
        if (!loadOrReport(table, a.at(1)))
            return ExitUsage;
        Mode0Input in;
        in.Text = text.value_or(QString());
        in.Recipient = ticked ? Mode0Input::Recipients::Ticked : Mode0Input::Recipients::Table;
        in.Blocked = &doNotSend;
        in.NumberField = resolveColumn(table, a.at(2));
        if (in.NumberField.isEmpty()) {
            cliErr(QStringLiteral("no column %1 in %2").arg(a.at(2), a.at(1)));
            return ExitUsage;
        }
        source = std::make_unique<TableQueueSource>(table);
        built = buildQueueMode0(in, source.get(), queue);
    } else if (mode == QLatin1String("range") && a.size() == 3) {
        Mode1Input in;
        in.Text = text.value_or(QString());
        in.fromNum = a.at(1);
        in.toNum = a.at(2);
        in.Random = random.has_value();
        in.RandomNum = random.value_or(QString());
        in.NotSendNotValidNums = !plus98;
        in.Blocked = &doNotSend;
        built = buildQueueMode1(in, queue);
    } else if (mode == QLatin1String("rows") && a.size() == 4) {
        if (!loadOrReport(table, a.at(1)))
            return ExitUsage;
        Mode2Input in;
        in.NumberField = resolveColumn(table, a.at(2));
        in.TextField = resolveColumn(table, a.at(3));
        in.TextFromColumn = true;
        in.TickedOnly = ticked;
        in.Blocked = &doNotSend;
        if (in.NumberField.isEmpty() || in.TextField.isEmpty()) {
            cliErr(QStringLiteral("no such column in %1").arg(a.at(1)));
            return ExitUsage;
        }
        source = std::make_unique<TableQueueSource>(table);
        built = buildQueueMode2(in, source.get(), queue);
    } else {
        sendUsage();
        return ExitUsage;
    }
    source.reset();
    if (!built.built()) {
        cliErr(built.Message.isEmpty() ? QStringLiteral("nothing to send") : built.Message);
        return ExitUsage;
    }
    if (built.LeftOut > 0)
        cliOut(QStringLiteral("left out (do-not-send list): %1").arg(built.LeftOut));
    if (queue.isEmpty()) {
        cliOut(built.LeftOut > 0 ? QStringLiteral("nothing to send: every number is on the do-not-send list")
                                 : QStringLiteral("nothing to send: no row has a number"));
        return ExitOk;
    }

    const auto user = cliUserName(ctx);
    if (!user)
        return ExitInput;
    const auto password = cliPassword(ctx);
    if (!password)
        return ExitInput;
    if (dryRun)
        return printSendCost(ctx, queue, built.SendType, *user, *password);
    // Signed in first, as the program is before it sends: a wrong password or a disabled
    // account is a refusal with its reason, not a failed call. A stop asked for meanwhile lets
    // the call under way finish and sends nothing.
    StopSignals stopSignals;
    const int signedIn = cliSignInCheck(ctx, user->trimmed(), password->trimmed());
    if (StopRequests::requested()) {
        cliErr(QStringLiteral("stopped during the sign-in: nothing was sent"));
        return ExitStopped;
    }
    if (signedIn != ExitOk)
        return signedIn;
    SendRecords records;
    if (!openJournal(records, noJournal))
        return ExitUsage;
    try {
        records.Log.open(SentLog::defaultPath());
    } catch (const SentLogError& e) {
        cliErr(QStringLiteral("cannot open the sent-message log %1: %2").arg(SentLog::defaultPath(), e.detail()));
        return ExitUsage;
    }

    CliHost host(user->trimmed(), password->trimmed());
    QString failure;
    SendEngine engine(host, reasonKeeping(mainServiceSender(ctx.services(), true), failure));
    host.engine = &engine;
    engine.setCallsInFlight(*inFlight);
    engine.setJournal(records.Journalled ? &records.Journal : nullptr, QStringLiteral("cli"));
    engine.setSentLog(&records.Log);
    engine.handOver(queue, built.SendType);
    return runToEnd(engine, host, unsentPath, uncertainPath, failure);
}

namespace {

// Interrupted is looked at before the state, so such a run is not shown as "sending" or "stopped".
QString stateName(const JournalRun& run)
{
    if (run.Interrupted)
        return QStringLiteral("interrupted");
    switch (run.State) {
    case JournalRunState::Active: return QStringLiteral("sending");
    case JournalRunState::Left: return QStringLiteral("stopped");
    case JournalRunState::Finished: return QStringLiteral("finished");
    }
    return {};
}

// Uses open(), not openOrSetAside() as a new send does: these commands need the runs already
// recorded, and a fresh journal would have none.
bool openExistingJournal(SendJournal& journal)
{
    try {
        journal.open(SendJournal::defaultPath());
        return true;
    } catch (const JournalError& e) {
        cliErr(QStringLiteral("cannot open the send journal %1: %2").arg(SendJournal::defaultPath(), e.detail()));
        return false;
    }
}

}   // namespace

// The caller's journal stays open for further use after a success. An open failure, a read failure
// and an unknown id each give nullopt with their own message, so the caller adds none.
std::optional<JournalRun> cliJournalRun(SendJournal& journal, qint64 id)
{
    if (!openExistingJournal(journal))
        return std::nullopt;
    std::optional<JournalRun> run;
    try {
        run = journal.run(id);
    } catch (const JournalError& e) {
        cliErr(e.detail());
        return std::nullopt;
    }
    if (!run)
        cliErr(QStringLiteral("no run %1 in the send journal (see velmora-cli runs)").arg(id));
    return run;
}

bool cliRunsUser(CliContext& ctx, const JournalRun& run)
{
    // Stored in ctx, so later steps that read the user name from there get the run's own user.
    if (ctx.userName.isEmpty())
        ctx.userName = run.UserName;
    // The given name is trimmed and must then match exactly, letter case included.
    if (ctx.userName.trimmed() == run.UserName)
        return true;
    cliErr(QStringLiteral("run %1 was sent by the user %2").arg(run.Id).arg(run.UserName));
    return false;
}

CliHelp runsHelp()
{
    return {{"runs [--clear]"},
            {{"--clear", "", "remove the finished runs from the journal"}},
            {"Lists every run: its id, start, state, rows, accepted, unsent, uncertain and set-aside",
             "counts and the start of its text."}};
}

CliHelp resumeHelp()
{
    return {{"resume RUN [--resend-uncertain] [--unsent FILE] [--uncertain FILE] [--in-flight N]"},
            {{"--resend-uncertain", "", "also send the rows whose call ended without an answer"},
             {"--unsent", "FILE", "write the rows still never handed over to FILE, as send does"},
             {"--uncertain", "FILE", "write the rows still of unknown fate to FILE, as send does"},
             {"--in-flight", "N", "calls under way at once, 1 to 8"}},
            {"Sends the rows of a journalled run (see 'runs') that were never handed over."}};
}

int cmdRuns(CliContext& ctx)
{
    const bool clear = ctx.takeFlag(QStringLiteral("clear"));
    if (!ctx.args.isEmpty()) {
        printCommandHelp(QStringLiteral("runs"), false);
        return ExitUsage;
    }
    SendJournal journal;
    if (!openExistingJournal(journal))
        return ExitUsage;
    if (clear) {
        cliOut(QStringLiteral("cleared %1 finished runs").arg(journal.clearFinished()));
        return ExitOk;
    }
    cliOut(QStringLiteral("%1  %2  %3  %4  %5  %6  %7  %8  %9")
               .arg(QStringLiteral("RUN"), -5)
               .arg(QStringLiteral("STARTED"), -19)
               .arg(QStringLiteral("STATE"), -11)
               .arg(QStringLiteral("ROWS"), 7)
               .arg(QStringLiteral("ACCEPTED"), 8)
               .arg(QStringLiteral("UNSENT"), 7)
               .arg(QStringLiteral("UNCERTAIN"), 9)
               .arg(QStringLiteral("SET-ASIDE"), 9)
               .arg(QStringLiteral("TEXT")));
    for (const JournalRun& r : journal.runs()) {
        QString text = r.Text;
        text.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
        if (text.size() > 40)
            text = text.left(40) + QStringLiteral("...");
        cliOut(QStringLiteral("%1  %2  %3  %4  %5  %6  %7  %8  %9")
                   .arg(r.Id, -5)
                   .arg(r.Started.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), -19)
                   .arg(stateName(r), -11)
                   .arg(r.RowCount, 7)
                   .arg(r.Counts.Accepted, 8)
                   .arg(r.Counts.Unsent, 7)
                   .arg(r.Counts.uncertainTotal(), 9)
                   .arg(r.Counts.Dropped + r.Counts.Exported, 9)
                   .arg(text));
    }
    return ExitOk;
}

int cmdResume(CliContext& ctx)
{
    const bool resend = ctx.takeFlag(QStringLiteral("resend-uncertain"));
    const QString unsentPath = ctx.takeOption(QStringLiteral("unsent")).value_or(QString());
    const QString uncertainPath = ctx.takeOption(QStringLiteral("uncertain")).value_or(QString());
    const std::optional<int> inFlight = takeCallsInFlight(ctx);
    bool ok = false;
    const qint64 id = ctx.args.size() == 1 ? ctx.args.at(0).toLongLong(&ok) : 0;
    if (!inFlight || !ok || id <= 0) {
        printCommandHelp(QStringLiteral("resume"), false);
        return ExitUsage;
    }
    SendRecords records;
    std::optional<JournalRun> run = cliJournalRun(records.Journal, id);
    if (!run)
        return ExitUsage;
    records.Journalled = true;
    if (run->State == JournalRunState::Finished) {
        cliOut(QStringLiteral("run %1 is finished: nothing to send").arg(id));
        return ExitOk;
    }
    if (!cliRunsUser(ctx, *run))
        return ExitUsage;
    const auto password = cliPassword(ctx);
    if (!password)
        return ExitInput;
    if (!records.Journal.claimRun(id)) {
        cliErr(QStringLiteral("run %1 is being sent by another process").arg(id));
        return ExitUsage;
    }

    StopSignals stopSignals;
    CliHost host(run->UserName, password->trimmed());
    host.ResendUncertain = resend;
    QString failure;
    SendEngine engine(host, reasonKeeping(mainServiceSender(ctx.services(), true), failure));
    host.engine = &engine;
    engine.setCallsInFlight(*inFlight);
    engine.setJournal(&records.Journal, QStringLiteral("cli"));
    try {
        takeUpRun(records.Journal, *run).adoptInto(engine);
    } catch (const JournalError& e) {
        cliErr(e.detail());
        return ExitUsage;
    }
    if (engine.finishIfDone()) {
        cliOut(QStringLiteral("run %1 is finished: nothing to send").arg(id));
        return ExitOk;
    }
    return runToEnd(engine, host, unsentPath, uncertainPath, failure);
}
