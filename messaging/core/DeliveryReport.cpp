#include "messaging/core/DeliveryReport.h"

#include "services/Service.h"
#include "services/ServiceError.h"

#include <QCalendar>
#include <QHash>

// The order matters: counts() lists its results by it.
const QStringList& DeliveryStatuses::known()
{
    static const QStringList list = {Delivered, Sent, Queued, Failed, Expired, NotFound};
    return list;
}

// The comparison is exact, case included, so "queued" would be shown as it came and not as Queued.
QString deliveryStatusLabel(const QString& status)
{
    using namespace DeliveryStatuses;
    if (status.isEmpty())
        return QStringLiteral("بررسی نشده");
    if (status == Queued)
        return QStringLiteral("در صف ارسال");
    if (status == Sent)
        return QStringLiteral("ارسال شده به مخابرات");
    if (status == Delivered)
        return QStringLiteral("رسیده به گوشی");
    if (status == Failed)
        return QStringLiteral("نرسیده");
    if (status == Expired)
        return QStringLiteral("منقضی شده");
    if (status == NotFound)
        return QStringLiteral("شناسه نامعتبر");
    return status;
}

// NotFound and values the program does not know count as final, so a refresh with onlyPending does
// not ask for them again.
bool deliveryStatusPending(const QString& status)
{
    return status.isEmpty() || status == DeliveryStatuses::Queued || status == DeliveryStatuses::Sent;
}

// NotFound is neither pending nor failed, which keeps such messages out of failedNumbers() and
// failedSheet().
bool deliveryStatusFailed(const QString& status)
{
    return status == DeliveryStatuses::Failed || status == DeliveryStatuses::Expired;
}

QStringList deliveryReportHeadings()
{
    return {QStringLiteral("شماره همراه"), QStringLiteral("وضعیت"), QStringLiteral("آخرین بررسی")};
}

QString deliveryCheckedText(const QDateTime& checked)
{
    if (!checked.isValid())
        return QString();
    // Converted before date and time are split, since the day can change: 22:00 UTC is 01:30 on
    // the next day at UTC+3:30.
    const QDateTime local = checked.toLocalTime();
    return local.date().toString(QStringLiteral("yyyy/MM/dd"), QCalendar(QCalendar::System::Jalali)) + QLatin1Char(' ')
           + local.time().toString(QStringLiteral("HH:mm:ss"));
}

DeliveryReport::DeliveryReport(SendJournal& journal, qint64 run) : FJournal(journal), FRun(run) {}

void DeliveryReport::load()
{
    FRows = FJournal.deliveries(FRun);
}

QList<QPair<QString, qint64>> DeliveryReport::counts() const
{
    QHash<QString, qint64> by;
    QStringList unknown;
    for (const JournalDelivery& d : FRows) {
        // Looking up a new status inserts it with 0, so n == 0 below marks its first appearance
        // and each unknown value is noted once.
        qint64& n = by[d.Status];
        if (n == 0 && !d.Status.isEmpty() && !DeliveryStatuses::known().contains(d.Status))
            unknown.append(d.Status);
        ++n;
    }
    QList<QPair<QString, qint64>> out;
    // Rows with Sent, "X", "" and Sent again give Sent 2, "" 1, "X" 1.
    for (const QString& s : DeliveryStatuses::known() + QStringList{QString()} + unknown)
        if (by.value(s) > 0)
            out.append({s, by.value(s)});
    return out;
}

qint64 DeliveryReport::pendingCount() const
{
    // A message the operator gave no id for cannot be asked about, so it waits for nothing.
    return std::count_if(FRows.cbegin(), FRows.cend(), [](const JournalDelivery& d) {
        // The same test as in refresh() with onlyPending, so this number is the Total such a
        // refresh would start with.
        return !d.MessageId.trimmed().isEmpty() && deliveryStatusPending(d.Status);
    });
}

QStringList DeliveryReport::failedNumbers() const
{
    QStringList out;
    for (const JournalDelivery& d : FRows)
        if (deliveryStatusFailed(d.Status))
            out.append(d.Mobile);
    return out;
}

Sheet DeliveryReport::failedSheet() const
{
    Sheet sheet;
    const QStringList headings = deliveryReportHeadings();
    sheet.Headings = {headings.at(0), headings.at(1)};
    for (const JournalDelivery& d : FRows)
        if (deliveryStatusFailed(d.Status))
            sheet.Rows.push_back({d.Mobile, deliveryStatusLabel(d.Status)});
    return sheet;
}

SheetSource DeliveryReport::exportSource() const
{
    SheetSource source;
    source.Headings = deliveryReportHeadings();
    source.rowCount = FRows.size();
    // The reader holds this report and not a copy of its rows: keep the report alive and do not
    // call load() while the source is in use, as rowCount was fixed above. It assigns by index, so
    // cells must already have room for three values.
    source.ReadRow = [this](std::int64_t row, std::vector<QVariant>& cells) {
        const JournalDelivery& d = FRows.at(row);
        cells[0] = d.Mobile;
        cells[1] = deliveryStatusLabel(d.Status);
        cells[2] = deliveryCheckedText(d.Checked);
    };
    return source;
}

DeliveryReport::Outcome DeliveryReport::refresh(ServiceSoap& service, const QString& userName, const QString& password,
                                                const Progress& progress, bool onlyPending)
{
    // Rows without a message id (the operator returned none) cannot be asked about.
    QList<qsizetype> toAsk;
    for (qsizetype i = 0; i < FRows.size(); ++i)
        if (!FRows.at(i).MessageId.trimmed().isEmpty() && (!onlyPending || deliveryStatusPending(FRows.at(i).Status)))
            toAsk.append(i);
    Outcome outcome;
    outcome.Total = toAsk.size();
    if (progress && !progress(0, outcome.Total)) {
        outcome.Stopped = true;
        return outcome;
    }
    for (qsizetype at = 0; at < toAsk.size(); at += CallSize) {
        const qsizetype n = qMin(CallSize, toAsk.size() - at);
        ArrayOfString ids;
        ids.reserve(n);
        for (qsizetype k = 0; k < n; ++k)
            ids.append(FRows.at(toAsk.at(at + k)).MessageId.trimmed());
        QString error;
        ArrayOfString statuses;
        try {
            statuses = service.GetSMSStatus(userName, password, ids, error);
        } catch (const ServiceError& e) {
            outcome.Failed = true;
            outcome.Detail = e.detail();
            return outcome;
        }
        if (statuses.size() != n) {
            outcome.Failed = true;
            outcome.Error = error;
            outcome.Detail = QStringLiteral("%1 statuses for %2 ids").arg(statuses.size()).arg(n);
            if (!error.isEmpty())
                outcome.Detail += QStringLiteral(": ") + error;
            return outcome;
        }
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QList<JournalDelivery> checked;
        checked.reserve(n);
        for (qsizetype k = 0; k < n; ++k) {
            const QString status = statuses.at(k).trimmed();
            // An item left empty says nothing: the status known before stays.
            if (status.isEmpty())
                continue;
            JournalDelivery d = FRows.at(toAsk.at(at + k));
            d.Status = status;
            d.Checked = now;
            checked.append(d);
        }
        FJournal.storeDeliveries(FRun, checked);
        qsizetype c = 0;
        for (qsizetype k = 0; k < n && c < checked.size(); ++k) {
            JournalDelivery& row = FRows[toAsk.at(at + k)];
            if (row.Seq == checked.at(c).Seq)
                row = checked.at(c++);
        }
        outcome.Asked += n;
        if (progress && !progress(outcome.Asked, outcome.Total)) {
            outcome.Stopped = outcome.Asked < outcome.Total;
            return outcome;
        }
    }
    return outcome;
}
