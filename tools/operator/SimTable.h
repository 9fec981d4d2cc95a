#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// The operator's table of active SIM cards by province and city, which the program downloads
// after sign-in ("SMSBank.tsv" beside the web pages). The stand-in serves a file of that name
// from its data folder when there is one, else its demo table: the program's own list of
// provinces and cities with made-up counts, marked as demo figures in the file.
struct SimTableFile
{
    QByteArray Body;
    QDateTime LastModified;   // UTC, whole seconds
};

SimTableFile CurrentSimTable(const QString& dataDir);
// The demo table; the same bytes and time on every run.
SimTableFile DemoSimTable();
