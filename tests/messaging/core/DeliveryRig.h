#pragma once

// A journalled run sent through a real velmora-operator, for the delivery report's tests.

#include "messaging/core/SMSQueue.h"
#include "messaging/core/SendJournal.h"
#include "services/Service.h"

#include <QStringList>

namespace DeliveryRig {

inline QStringList numbers(int count, qint64 first = 9121000000)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QStringLiteral("0%1").arg(first + i);
    return out;
}

// Sends numbers with one text in calls of 80 as the engine does, each call in flight in the
// journal before it and accepted with the operator's ids after it. Returns the run's id.
inline qint64 sendRun(SendJournal& journal, ServiceSoap& service, const QString& user, const QString& password,
                      const QStringList& mobiles, const QString& text = QStringLiteral("سلام"))
{
    SMSQueue queue;
    for (const QString& m : mobiles)
        queue.append(m, text);
    const qint64 run = journal.beginRun({user, 1, text, QStringLiteral("cli")}, queue);
    for (qsizetype at = 0; at < mobiles.size(); at += 80) {
        const QStringList batch = mobiles.mid(at, 80);
        const qint64 b = journal.batchInFlight(run, at, batch.size());
        QString error;
        const QStringList ids = service.SendBulkSMS(user, password, batch, text, error);
        journal.batchAccepted(b, error, ids);
    }
    journal.endRun(run, JournalRunState::Finished);
    return run;
}

}   // namespace DeliveryRig
