#pragma once

#include <QHash>
#include <QString>

// What becomes of an accepted message over time. Each message moves from "Queued" to "Sent"
// (handed to the mobile network) to a final status: "Delivered", "Failed" or "Expired". The way
// and the moments follow from the message id and a seed alone, so a test that knows both knows
// every answer; an id the user never received gets "NotFound".
namespace DeliveryStatus {
inline const QString Queued = QStringLiteral("Queued");
inline const QString Sent = QStringLiteral("Sent");
inline const QString Delivered = QStringLiteral("Delivered");
inline const QString Failed = QStringLiteral("Failed");
inline const QString Expired = QStringLiteral("Expired");
inline const QString NotFound = QStringLiteral("NotFound");
}   // namespace DeliveryStatus

struct DeliveryRules
{
    quint64 seed = 1;
    double failShare = 0.05;            // of the messages, those that fail
    double expireShare = 0.02;          // of the messages, those that expire
    qint64 clockOffsetMs = 0;           // added to the age of every message ("time passes")
    bool settled = false;               // every message at its final status at once
    QHash<QString, QString> byNumber;   // mobile number -> the status it always has
};

// The status of message id sent to mobile ageMs milliseconds ago.
QString deliveryStatusAt(qint64 id, const QString& mobile, qint64 ageMs, const DeliveryRules& rules);
