#include "messaging/core/RunTakeUp.h"

RunSummary RunTakeUp::summary() const
{
    RunSummary s;
    s.Run = Run.Id;
    s.Accepted = Run.Counts.Accepted;
    s.Unsent = Unsent.size();
    s.Uncertain = Uncertain.size();
    s.Text = Run.Text;
    return s;
}

void RunTakeUp::adoptInto(SendEngine& engine) const
{
    engine.adoptRun(Run, Unsent, Uncertain);
}

RunTakeUp takeUpRun(SendJournal& journal, const JournalRun& listed)
{
    SendJournal::RunRows rows = journal.takeUp(listed.Id);
    RunTakeUp t;
    t.Run = journal.run(listed.Id).value_or(listed);
    t.Unsent = std::move(rows.Unsent);
    t.Uncertain = std::move(rows.Uncertain);
    return t;
}
