#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QThread>
#include <QTimer>

// Watches the window's event loop from inside with a 5 ms timer that fires whenever events go
// through. longestPauseMs: the longest time without any turn (no paint, no timer). longestHeldMs:
// the longest time without a turn of the loop the watch was made in; a nested wait (a blocking
// service call's, which leaves the user's input queued) counts as held, and so does a modal
// window, so open none while this is read.
class LoopWatch final : public QObject
{
public:
    LoopWatch() : FLevel(QThread::currentThread()->loopLevel())
    {
        FTimer.setInterval(5);
        connect(&FTimer, &QTimer::timeout, this, &LoopWatch::tick);
        FClock.start();
        FTimer.start();
    }

    qint64 longestPauseMs() const { return qMax(FLongest, FClock.elapsed() - FLast); }
    qint64 longestHeldMs() const { return qMax(FLongestHeld, FClock.elapsed() - FLastOwn); }

private:
    void tick()
    {
        const qint64 now = FClock.elapsed();
        FLongest = qMax(FLongest, now - FLast);
        FLast = now;
        if (QThread::currentThread()->loopLevel() <= FLevel) {
            FLongestHeld = qMax(FLongestHeld, now - FLastOwn);
            FLastOwn = now;
        }
    }

    int FLevel;
    QTimer FTimer;
    QElapsedTimer FClock;
    qint64 FLast = 0;
    qint64 FLastOwn = 0;
    qint64 FLongest = 0;
    qint64 FLongestHeld = 0;
};
