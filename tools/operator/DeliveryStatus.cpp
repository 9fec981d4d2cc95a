#include "tools/operator/DeliveryStatus.h"

namespace {

// splitmix64: a well-mixed 64-bit value from any 64-bit input.
quint64 mix(quint64 x)
{
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

}   // namespace

QString deliveryStatusAt(qint64 id, const QString& mobile, qint64 ageMs, const DeliveryRules& rules)
{
    // A status forced for the number wins at once, whatever the age.
    const auto forced = rules.byNumber.constFind(mobile.trimmed());
    if (forced != rules.byNumber.constEnd())
        return *forced;
    const quint64 h = mix(rules.seed * 0x100000001b3ULL ^ quint64(id));
    // The low 24 bits scaled to 0 up to, not including, 1. With the default shares 0.03 fails,
    // 0.06 expires and 0.5 is delivered.
    const double fate = double(h & 0xffffff) / double(0x1000000);
    const QString final = fate < rules.failShare                       ? DeliveryStatus::Failed
                          : fate < rules.failShare + rules.expireShare ? DeliveryStatus::Expired
                                                                       : DeliveryStatus::Delivered;
    if (rules.settled)
        return final;
    // Queued for 1 to 3 s, then with the network for 2 to 22 s more.
    const qint64 queuedUntil = 1000 + qint64((h >> 24) % 2000);
    const qint64 sentUntil = queuedUntil + 2000 + qint64((h >> 40) % 20000);
    const qint64 age = ageMs + rules.clockOffsetMs;
    if (age < queuedUntil)
        return DeliveryStatus::Queued;
    if (age < sentUntil)
        return DeliveryStatus::Sent;
    return final;
}
