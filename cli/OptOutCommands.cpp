// velmora-cli optout: the do-not-send list that every send leaves out; and what a send would
// cost (send --dry-run).

#include "account/core/SignIn.h"
#include "cli/CliCommands.h"
#include "messaging/core/DoNotSendList.h"
#include "messaging/core/SendCost.h"
#include "services/Service.h"
#include "services/ServiceError.h"
#include "tables/core/MobileNumber.h"
#include "tables/core/SheetTypes.h"

namespace {

void optOutUsage()
{
    printCommandHelp(QStringLiteral("optout"), false);
}

// Blank entries (c.Empty) have no line here; after "add" they show in the exit status.
void printCounts(const DoNotSendList::AddCounts& c)
{
    cliOut(QStringLiteral("added: %1").arg(c.Added));
    cliOut(QStringLiteral("already listed: %1").arg(c.AlreadyListed));
    cliOut(QStringLiteral("not a mobile number: %1").arg(c.NotMobile));
}

}   // namespace

CliHelp optOutHelp()
{
    return {{"optout add NUMBER...", "optout remove NUMBER...", "optout list [--search DIGITS]", "optout import FILE",
             "optout export FILE"},
            {{"--search", "DIGITS", "list: only the numbers that contain these digits"}},
            {"import reads every cell of a text, CSV, Excel or OpenDocument file (also a pipe:",
             "/dev/stdin, <(...)); export writes one number a line (.txt) or a sheet by the file's",
             "extension (.csv, .xls, .xlsx, ...)."}};
}

int cmdOptOut(CliContext& ctx)
{
    const std::optional<QString> search = ctx.takeOption(QStringLiteral("search"));
    const QString sub = ctx.args.value(0);
    const QStringList rest = ctx.args.mid(1);
    DoNotSendList list;
    try {
        list.refresh();
        if (sub == QLatin1String("add") && !rest.isEmpty()) {
            const DoNotSendList::AddCounts c = list.addAll(rest);
            printCounts(c);
            return c.NotMobile + c.Empty > 0 ? ExitUsage : ExitOk;
        }
        if (sub == QLatin1String("remove") && !rest.isEmpty()) {
            int status = ExitOk;
            for (const QString& number : rest) {
                if (!mobileKey(number)) {
                    cliErr(QStringLiteral("%1 is not a mobile number").arg(number));
                    status = ExitUsage;
                } else if (!list.remove(number)) {
                    cliErr(QStringLiteral("%1 is not on the list").arg(number));
                    status = ExitUsage;
                } else {
                    cliOut(QStringLiteral("removed: %1").arg(cleanMobileNumber(number).Number));
                }
            }
            return status;
        }
        if (sub == QLatin1String("list") && rest.isEmpty()) {
            for (const qint64 key : list.matching(search.value_or(QString())))
                cliOut(mobileFromKey(key));
            return ExitOk;
        }
        if (sub == QLatin1String("import") && rest.size() == 1) {
            printCounts(list.importFile(rest.at(0)));
            return ExitOk;
        }
        if (sub == QLatin1String("export") && rest.size() == 1) {
            list.exportFile(rest.at(0));
            cliOut(QStringLiteral("%1 numbers written to %2").arg(list.count()).arg(rest.at(0)));
            return ExitOk;
        }
    } catch (const DoNotSendError& e) {
        cliErr(QStringLiteral("%1: %2").arg(list.path(), e.detail()));
        return ExitUsage;
    } catch (const SheetError& e) {
        cliErr(e.detail());
        return ExitUsage;
    } catch (const std::bad_alloc&) {
        cliErr(QStringLiteral("not enough memory for this file"));
        return ExitUsage;
    }
    optOutUsage();
    return ExitUsage;
}

int printSendCost(CliContext& ctx, const SMSQueue& queue, int sendType, const QString& user, const QString& password)
{
    const CostPreview preview = previewCost(queue, sendType);
    AccountFigures figures;
    try {
        figures = fetchAccountFigures(*ctx.services().mainService(), user, password);
    } catch (const ServiceError& e) {
        cliErr(QStringLiteral("the prices and the credit could not be read: %1").arg(e.detail()));
        return ExitService;
    }
    const CostCheck check = checkCost(preview, queue, figures);

    cliOut(QStringLiteral("recipients: %1").arg(groupedNumber(double(preview.Recipients))));
    QStringList distribution;
    for (const auto& [parts, rows] : preview.Distribution)
        distribution << QStringLiteral("%1 part%2: %3 row%4")
                            .arg(parts)
                            .arg(parts == 1 ? QString() : QStringLiteral("s"))
                            .arg(groupedNumber(double(rows)))
                            .arg(rows == 1 ? QString() : QStringLiteral("s"));
    cliOut(QStringLiteral("parts per message: %1")
               .arg(preview.Distribution.size() == 1 ? QString::number(preview.Distribution.front().first)
                                                     : distribution.join(QStringLiteral(", "))));
    cliOut(QStringLiteral("total parts: %1").arg(groupedNumber(double(preview.TotalParts))));
    if (!figures.Known) {
        // A wrong password comes back as the credit's result.
        const QString meaning = figures.Credit < -1000 ? accountResultMeaning(int(figures.Credit)) : QString();
        cliOut(meaning.isEmpty()
                   ? QStringLiteral("price per part: unknown (the service gave no account information)")
                   : QStringLiteral("price per part: unknown (the service refused the request: %1 (result %2))")
                         .arg(meaning)
                         .arg(figures.Credit));
        cliOut(QStringLiteral("nothing sent (--dry-run)"));
        return ExitRefused;
    }
    QStringList prices;
    if (preview.WideParts > 0 || preview.LatinParts == 0)
        prices << QStringLiteral("%1 (Persian)").arg(groupedNumber(figures.FarsiPrice));
    if (preview.LatinParts > 0)
        prices << QStringLiteral("%1 (English)").arg(groupedNumber(figures.EnglishPrice));
    cliOut(QStringLiteral("price per part: %1").arg(prices.join(QStringLiteral(", "))));
    cliOut(QStringLiteral("total cost: %1").arg(groupedNumber(check.TotalCost)));
    cliOut(QStringLiteral("credit: %1").arg(groupedNumber(double(figures.Credit))));
    cliOut(QStringLiteral("credit after: %1").arg(groupedNumber(check.CreditAfter)));
    if (check.OverCredit)
        cliOut(QStringLiteral("the credit covers %1 of %2 messages")
                   .arg(groupedNumber(double(check.Covered)), groupedNumber(double(preview.Recipients))));
    cliOut(QStringLiteral("nothing sent (--dry-run)"));
    return ExitOk;
}
