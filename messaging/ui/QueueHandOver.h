#pragma once

#include "messaging/core/SMSQueue.h"

// Where the message step hands a queue it has built: the queue, its send type and how many rows
// were left out of it. The receiver reviews what the queue costs and sends it, or keeps it unsent.
class QueueHandOver
{
public:
    virtual ~QueueHandOver() = default;
    virtual void reviewAndHandOver(SMSQueue queue, int sendType, qint64 leftOut) = 0;
};
