#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

// What a command-line program needs of its console, in one place for Linux and Windows.

// Text goes to the console as UTF-8. On Windows the console's code pages are set to UTF-8, so
// that Persian text is readable there; a terminal elsewhere takes UTF-8 as it is. Call once at
// start.
void useUtf8Console();

enum class StdStream { In, Out, Err };
// Whether the stream is a terminal (a console window), not a file or a pipe.
bool isTerminal(StdStream stream);
// Writes text to standard output or error: as UTF-8 to a file, a pipe or a terminal, and to a
// Windows console window as its own UTF-16 text, which shows Persian whole whatever its code page.
void writeText(StdStream stream, const QString& text);

// One line typed on the terminal, not shown as it is typed (a password), as UTF-8 without its
// line end and cut at maxBytes; nullopt when the standard input is not a terminal.
std::optional<QByteArray> readLineWithoutEcho(int maxBytes);

// While one lives, the requests to stop that would end the program ask it to stop instead:
// Ctrl+C, a kill (SIGTERM) and a closed terminal (SIGHUP); on Windows Ctrl+C, Ctrl+Break and
// closing the console window, where the system waits a few seconds for the program, which is
// kept until this object is gone. A closed pipe (SIGPIPE) does not end the program either.
// One may live inside another (the inner one changes nothing).
class StopRequests
{
public:
    StopRequests();
    ~StopRequests();
    Q_DISABLE_COPY_MOVE(StopRequests)

    // A stop was asked for since the outermost living StopRequests was made.
    static bool requested();
};
