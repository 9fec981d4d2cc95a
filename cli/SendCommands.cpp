// velmora-cli send: a text to a document's column (all rows or ticked rows), to a range of
// numbers, or per-row texts, through the same queue builders and send engine as the program.

#include "cli/CliCommands.h"
#include "messaging/core/DoNotSendList.h"
#include "messaging/core/QueueBuild.h"
#include "messaging/core/SMSTexts.h"
#include "messaging/core/SendEngine.h"
#include "messaging/core/SendServiceSoap.h"
#include "messaging/core/TableQueueSource.h"
#include "foundation/Settings.h"
#include "services/ServiceError.h"
#include "tables/core/ExportWriters.h"
#include "tables/core/SheetTypes.h"
#include "tables/core/TableCore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t GInterrupted = 0;

void onInterrupt(int)
{
    GInterrupted = 1;
}

// The engine's host on a terminal: progress on stderr, every question answered for automation.
class CliHost final : public ISendEngineHost
{
public:
    CliHost(QString user, QString password) : FUser(std::move(user)), FPassword(std::move(password)) {}

    SendEngine* engine = nullptr;
    bool TimerPending = false;
    bool StopAsked = false;
    QString LastMessage;
    MessageKind LastKind = MessageKind::Information;

    QString userName() override { return FUser; }
    QString password() override { return FPassword; }
    void setWindowLocked(bool) override {}
    void startTimer() override { TimerPending = true; }
    void stopTimer() override { TimerPending = false; }
    void setSwitch(bool) override {}
    void showCurrent(const QString&, const QString&) override {}
    void showProgress(qint64 total, qint64 sent) override
    {
        FTotal = total;
        FSent = sent;
        drawBar();
    }
    void showSpeed(double thousandsPerHour) override
    {
        FSpeed = thousandsPerHour;
        drawBar();
    }
    void processEvents() override
    {
        QCoreApplication::processEvents();
        if (GInterrupted && !StopAsked && engine) {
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
    // Yes to the stop question (the user pressed Ctrl+C); the unsent rows are written by the
    // command itself, so the Excel question is answered No.
    bool confirm(const QString& text) override { return text == SMSTexts::msgConfirmStop(); }
    void exportUnsent(const SMSQueue&) override {}

    void endBar()
    {
        if (FBarShown)
            std::fputc('\n', stderr);
        FBarShown = false;
    }

private:
    void drawBar()
    {
        if (!::isatty(STDERR_FILENO) || FTotal <= 0)
            return;
        const int width = 40;
        const int filled = int(width * FSent / FTotal);
        QByteArray bar(width, '.');
        bar.fill('#', filled);
        std::fprintf(stderr, "\r[%s] %lld/%lld  %.2f thousand/hour", bar.constData(), qlonglong(FSent),
                     qlonglong(FTotal), FSpeed);
        std::fflush(stderr);
        FBarShown = true;
    }

    QString FUser;
    QString FPassword;
    qint64 FTotal = 0;
    qint64 FSent = 0;
    double FSpeed = 0;
    bool FBarShown = false;
};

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
    ReasonKeepingSender(std::unique_ptr<ISendService> inner, QString* reason) : FInner(std::move(inner)), FReason(reason) {}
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

private:
    std::unique_ptr<ISendService> FInner;
    QString* FReason;
};

// Excel 97-2003 when the name ends in .xls (or another sheet format by its extension), else CSV.
bool writeUnsent(const QString& path, const SMSQueue& queue)
{
    SheetSource source;
    source.Headings = {QStringLiteral("Mobile"), QStringLiteral("SMS")};
    source.rowCount = queue.count();
    source.ReadRow = [&queue](std::int64_t row, std::vector<QVariant>& cells) {
        cells[0] = queue.at(qsizetype(row)).Mobile;
        cells[1] = queue.at(qsizetype(row)).SMS;
    };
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

void sendUsage()
{
    cliErr(QStringLiteral("usage: velmora-cli send column DOC.VDC COLUMN --text TEXT [--ticked]"));
    cliErr(QStringLiteral("       velmora-cli send range FROM TO --text TEXT [--random N] [--plus98]"));
    cliErr(QStringLiteral("       velmora-cli send rows DOC.VDC NUMBER-COLUMN TEXT-COLUMN [--ticked]"));
    cliErr(QStringLiteral("  --text-file FILE   the text from a UTF-8 file instead of --text"));
    cliErr(QStringLiteral("  --dry-run          print the recipients, parts, prices, cost and credit; send nothing"));
    cliErr(QStringLiteral("  --unsent FILE      on a stop, a refusal or a failure, write the unsent rows (Mobile, SMS)"));
    cliErr(QStringLiteral("                     to FILE: Excel 97-2003 when it ends in .xls, else CSV (UTF-8, ';')"));
    cliErr(QStringLiteral("numbers on the do-not-send list (velmora-cli optout) are left out"));
    cliErr(QStringLiteral("exit status: 0 all sent, 1 bad input, 2 service failure, 3 refused, 4 no password, 6 stopped (Ctrl+C)"));
}

} // namespace

int cmdSend(CliContext& ctx)
{
    std::optional<QString> text = ctx.takeOption(QStringLiteral("text"));
    if (const auto file = ctx.takeOption(QStringLiteral("text-file"))) {
        QFile f(*file);
        if (!f.open(QIODevice::ReadOnly)) {
            cliErr(QStringLiteral("cannot read %1").arg(*file));
            return ExitUsage;
        }
        text = QString::fromUtf8(f.readAll());
    }
    const QString unsentPath = ctx.takeOption(QStringLiteral("unsent")).value_or(QString());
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
    // account is a refusal with its reason, not a failed call.
    if (const int status = cliSignInCheck(ctx, user->trimmed(), password->trimmed()); status != ExitOk)
        return status;
    auto host = std::make_unique<CliHost>(user->trimmed(), password->trimmed());
    QString failure;
    SendServiceFactory sender = [inner = mainServiceSender(ctx.services(), true), &failure]() -> std::unique_ptr<ISendService> {
        return std::make_unique<ReasonKeepingSender>(inner(), &failure);
    };
    SendEngine engine(*host, sender);
    host->engine = &engine;
    for (qsizetype i = 0; i < queue.count(); ++i)
        engine.queue().append(queue.at(i).Mobile, queue.at(i).SMS);
    engine.setSendType(built.SendType);
    const qint64 total = engine.queue().count();

    GInterrupted = 0;
    std::signal(SIGINT, onInterrupt);
    engine.EngStatusStateChanged(1);
    while (host->TimerPending) {
        host->TimerPending = false;
        engine.TimerTimer();
    }
    std::signal(SIGINT, SIG_DFL);
    host->endBar();

    const qint64 left = engine.queue().count();
    cliOut(QStringLiteral("sent %1 of %2").arg(total - left).arg(total));
    if (left == 0)
        return ExitOk;
    if (!unsentPath.isEmpty()) {
        if (writeUnsent(unsentPath, engine.queue()))
            cliOut(QStringLiteral("unsent rows: %1 (%2)").arg(left).arg(unsentPath));
        else
            cliErr(QStringLiteral("the unsent rows could not be written to %1").arg(unsentPath));
    }
    if (host->StopAsked)
        return ExitStopped;
    if (host->LastMessage == SMSTexts::msgConnectionError()) {
        if (!failure.isEmpty())
            cliErr(QStringLiteral("the service could not be reached or failed: %1").arg(failure));
        return ExitService;
    }
    return ExitRefused;
}
