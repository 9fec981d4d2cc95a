#pragma once

#include "messaging/core/SendJournal.h"
#include "tables/core/SheetTypes.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class ServiceSoap;

// The statuses the operator gives a message (GetSMSStatus, GetOneSMSStatus), as they come on the
// wire, and what the program shows for them.
namespace DeliveryStatuses {
inline const QString Queued = QStringLiteral("Queued");
inline const QString Sent = QStringLiteral("Sent");
inline const QString Delivered = QStringLiteral("Delivered");
inline const QString Failed = QStringLiteral("Failed");
inline const QString Expired = QStringLiteral("Expired");
inline const QString NotFound = QStringLiteral("NotFound");
// The known values in the order the report shows them.
const QStringList& known();
}   // namespace DeliveryStatuses

// The Persian label of a status; "" (never asked) is "بررسی نشده"; a value the program does not
// know is shown as it came.
QString deliveryStatusLabel(const QString& status);
// Not final yet: never asked, still queued or with the network.
bool deliveryStatusPending(const QString& status);
// The message did not reach its number (failed or expired): worth sending again.
bool deliveryStatusFailed(const QString& status);

// The headings of the report's table and export: number, status, last checked.
QStringList deliveryReportHeadings();
// The last-checked time as the report shows it: the Persian date and the local time.
QString deliveryCheckedText(const QDateTime& checked);

// The delivery report of one journalled run: its accepted messages with the last status asked of
// the operator and when. Statuses are kept in the send journal beside the run's rows.
class DeliveryReport final
{
public:
    static constexpr qsizetype CallSize = 80;

    DeliveryReport(SendJournal& journal, qint64 run);

    qint64 run() const { return FRun; }
    // Reads the run's accepted messages and their statuses from the journal.
    void load();
    const QList<JournalDelivery>& rows() const { return FRows; }

    // Messages per status, in the order of DeliveryStatuses::known(), then "" (never asked), then
    // the unknown values by first appearance; statuses without messages are left out.
    QList<QPair<QString, qint64>> counts() const;
    // Messages not final yet that can be asked about (the operator gave them an id).
    qint64 pendingCount() const;
    // The numbers whose messages failed or expired, in queue order.
    QStringList failedNumbers() const;
    // The same as a table of number and status, ready to send to again.
    Sheet failedSheet() const;
    // Number, status label and last checked, row by row (for the writers of tables/core).
    SheetSource exportSource() const;

    // done of total ids asked so far; false asks to stop after the call under way.
    using Progress = std::function<bool(qint64 done, qint64 total)>;
    struct Outcome
    {
        qint64 Asked = 0;       // ids whose status came back
        qint64 Total = 0;       // ids to ask
        bool Stopped = false;   // the user stopped it
        bool Failed = false;    // a call failed or its answer did not fit the ids asked
        QString Detail;         // why, for logs and the command line
        QString Error;          // the operator's Error text of the failed call, if any
    };
    // Asks the operator for the statuses in calls of up to CallSize ids, keeping each call's
    // answer in the journal as it comes. A failed call or an answer that does not fit (fewer or
    // more statuses than ids, none at all) ends the refresh; what earlier calls brought stays,
    // and no status is replaced by such an answer. onlyPending: ask only for messages that are
    // not final yet.
    Outcome refresh(ServiceSoap& service, const QString& userName, const QString& password,
                    const Progress& progress = {}, bool onlyPending = false);

private:
    SendJournal& FJournal;
    qint64 FRun;
    QList<JournalDelivery> FRows;
};
