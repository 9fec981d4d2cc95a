#pragma once

#include "messaging/core/SendEngine.h"
#include "messaging/core/SendJournal.h"

#include <QList>

// An unfinished run of the journal, read to be sent on: the window asks about it first, the
// command line sends it at once.
struct RunTakeUp
{
    JournalRun Run;   // as the journal counts it after the take-up
    QList<SMSQueueRow> Unsent;
    QList<SMSQueueRow> Uncertain;

    // Nothing left to send or to decide on.
    bool isEmpty() const { return Unsent.isEmpty() && Uncertain.isEmpty(); }
    // What the question about the run shows.
    RunSummary summary() const;
    // Hands the rows to an idle engine (SendEngine::adoptRun).
    void adoptInto(SendEngine& engine) const;
};

// Takes up a run this process has claimed (SendJournal::takeUp): calls in flight when their
// process ended become uncertain. listed is the run as it was read before; it stands for the
// run if the journal no longer lists it. Throws JournalError.
RunTakeUp takeUpRun(SendJournal& journal, const JournalRun& listed);
