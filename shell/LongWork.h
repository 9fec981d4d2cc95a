#pragma once

// Long work on the window thread: the wait cursor while it runs, and the window's pending events
// let through now and then so that it repaints and answers.

// The wait cursor for the lifetime of the object (nested ones are fine).
struct BusyCursor
{
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// Lets pending events through (paints, timers, the window system's questions; never the user's
// input) when at least intervalMs have passed since the last time. Cheap to call often.
void keepWindowsAnswering(int intervalMs = 50);
