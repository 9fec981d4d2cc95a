#include "foundation/Console.h"

#include <csignal>
#include <cstdio>

#ifdef Q_OS_WIN
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

namespace {

volatile std::sig_atomic_t GStopRequested = 0;
int GDepth = 0;   // StopRequests alive, one inside another: the outermost one installs and restores

#ifdef Q_OS_WIN

HANDLE GReleased = nullptr;   // set when the StopRequests is gone: a closing console may go

BOOL WINAPI onConsoleEvent(DWORD event)
{
    GStopRequested = 1;
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT: return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        // The process ends when this returns: give the send time to stop and write what is left.
        if (GReleased)
            ::WaitForSingleObject(GReleased, 4500);
        return TRUE;
    default: return FALSE;
    }
}

int fileno(StdStream stream)
{
    return stream == StdStream::In ? _fileno(stdin) : stream == StdStream::Out ? _fileno(stdout) : _fileno(stderr);
}

#else

struct sigaction GOld[3]{};
struct sigaction GOldPipe
{
};
constexpr int kStopSignals[3] = {SIGINT, SIGTERM, SIGHUP};

void onStopSignal(int)
{
    GStopRequested = 1;
}

int fileno(StdStream stream)
{
    return stream == StdStream::In ? STDIN_FILENO : stream == StdStream::Out ? STDOUT_FILENO : STDERR_FILENO;
}

#endif

}   // namespace

#ifdef Q_OS_WIN

void useUtf8Console()
{
    ::SetConsoleOutputCP(CP_UTF8);
    ::SetConsoleCP(CP_UTF8);
    // To a file or a pipe go the UTF-8 bytes as they are, lines ending in "\n" as on Linux: the
    // C runtime's text mode would write "\r\n".
    for (const StdStream stream : {StdStream::Out, StdStream::Err}) {
        DWORD mode = 0;
        const HANDLE handle = ::GetStdHandle(stream == StdStream::Err ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
        if (handle != INVALID_HANDLE_VALUE && handle != nullptr && !::GetConsoleMode(handle, &mode))
            ::_setmode(fileno(stream), _O_BINARY);
    }
}

bool isTerminal(StdStream stream)
{
    return ::_isatty(fileno(stream)) != 0;
}

void writeText(StdStream stream, const QString& text)
{
    FILE* file = stream == StdStream::Err ? stderr : stdout;
    const HANDLE console = ::GetStdHandle(stream == StdStream::Err ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (stream != StdStream::In && console != INVALID_HANDLE_VALUE && ::GetConsoleMode(console, &mode)) {
        std::fflush(file);   // what stdio holds comes first
        DWORD written = 0;
        ::WriteConsoleW(console, reinterpret_cast<const wchar_t*>(text.utf16()), DWORD(text.size()), &written, nullptr);
        return;
    }
    std::fputs(text.toUtf8().constData(), file);
}

std::optional<QByteArray> readLineWithoutEcho(int maxBytes)
{
    const HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (in == INVALID_HANDLE_VALUE || !::GetConsoleMode(in, &mode))
        return std::nullopt;
    ::SetConsoleMode(in, (mode & ~DWORD(ENABLE_ECHO_INPUT)) | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT);
    // Read as UTF-16 from the console itself: its byte code pages do not carry Persian input.
    QString line;
    wchar_t buffer[256];
    for (;;) {
        DWORD got = 0;
        if (!::ReadConsoleW(in, buffer, DWORD(std::size(buffer)), &got, nullptr) || got == 0)
            break;
        line += QString::fromWCharArray(buffer, int(got));
        if (line.contains(QLatin1Char('\n')) || line.size() > maxBytes)
            break;
    }
    ::SetConsoleMode(in, mode);
    line = line.section(QLatin1Char('\n'), 0, 0);
    if (line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    return line.toUtf8().left(maxBytes);
}

StopRequests::StopRequests()
{
    if (GDepth++ > 0)
        return;
    GStopRequested = 0;
    GReleased = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

StopRequests::~StopRequests()
{
    if (--GDepth > 0)
        return;
    ::SetConsoleCtrlHandler(onConsoleEvent, FALSE);
    if (GReleased)
        ::SetEvent(GReleased);   // left open: a waiting handler may still hold it
}

#else

void useUtf8Console() {}

void writeText(StdStream stream, const QString& text)
{
    std::fputs(text.toUtf8().constData(), stream == StdStream::Err ? stderr : stdout);
}

bool isTerminal(StdStream stream)
{
    return ::isatty(fileno(stream)) != 0;
}

std::optional<QByteArray> readLineWithoutEcho(int maxBytes)
{
    if (!::isatty(STDIN_FILENO))
        return std::nullopt;
    termios old{};
    const bool haveTerm = ::tcgetattr(STDIN_FILENO, &old) == 0;
    if (haveTerm) {
        termios quiet = old;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    QByteArray line;
    for (int c = std::fgetc(stdin); c != EOF && c != '\n'; c = std::fgetc(stdin)) {
        if (line.size() < maxBytes)
            line.append(char(c));
    }
    if (haveTerm)
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

StopRequests::StopRequests()
{
    if (GDepth++ > 0)
        return;
    GStopRequested = 0;
    struct sigaction sa
    {
    };
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    for (int i = 0; i < 3; ++i)
        sigaction(kStopSignals[i], &sa, &GOld[i]);
    struct sigaction ignore
    {
    };
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &GOldPipe);
}

StopRequests::~StopRequests()
{
    if (--GDepth > 0)
        return;
    for (int i = 0; i < 3; ++i)
        sigaction(kStopSignals[i], &GOld[i], nullptr);
    sigaction(SIGPIPE, &GOldPipe, nullptr);
}

#endif

bool StopRequests::requested()
{
    return GStopRequested != 0;
}
