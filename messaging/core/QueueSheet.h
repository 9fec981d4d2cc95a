#pragma once

#include "messaging/core/SMSQueue.h"
#include "tables/core/SheetTypes.h"

#include <QList>

// The queue's rows as a sheet of two columns, "Mobile" and "SMS", for the exports of the unsent
// and the uncertain rows. An empty number or text is an empty cell (null), as the queue's fields
// hold it. The source reads rows as it goes: rows must outlive it.
SheetSource queueRowsSheet(const QList<SMSQueueRow>& rows);
