#pragma once

#include "messaging/core/SMSQueue.h"

#include <QList>
#include <QString>

// The first messages of a queue as the engine will send them, for the user to read before any
// credit is spent: a wrong column or a misspelt variable shows in them.
struct PreviewRow
{
    QString Mobile;
    QString SMS;        // the text exactly as it goes out
    qint64 Parts = 0;   // by the counting rule of the count labels
};

inline constexpr qsizetype PreviewRowCount = 5;

// SendType 2: the first `count` rows, each with its own text. SendType 1: every row goes with the
// first row's text, so the one text with the first number.
QList<PreviewRow> previewRows(const SMSQueue& queue, int sendType, qsizetype count = PreviewRowCount);
