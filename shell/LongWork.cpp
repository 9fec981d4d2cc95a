/*
 * Stacks a wait cursor on construction, pops it on destruction, and throttles event pumping with
 * one shared timer.
 */
#include "shell/LongWork.h"

#include <QApplication>
#include <QElapsedTimer>

BusyCursor::BusyCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyCursor::~BusyCursor()
{
    QApplication::restoreOverrideCursor();
}

void keepWindowsAnswering(int intervalMs)
{
    static QElapsedTimer last;
    // The first call pumps at once, as the timer is still invalid.
    if (last.isValid() && last.elapsed() < intervalMs)
        return;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    last.restart();
}
