// The client's CPU per call of `velmora-cli send` (batches of 80 numbers, one text, one call at
// a time, the send journal as it always is) to a velmora-operator on loopback, against a bare
// http.client loop posting the same envelope (bare_post_loop.py), all in the same run.
// Ours is the whole process (start, sign-in, journal, every call) as wait4 reports it; the
// anchor is its loop alone. The journal lives in the temporary folder (TMPDIR).
//
//   bench_cli_send_cpu [ROWS] [ROUNDS]   (100000 3)

#include "tests/common/OperatorProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

namespace {

const QString User = QStringLiteral("bench");
const QString Pass = QStringLiteral("bench1234");

struct Cost
{
    double CpuMs = -1;
    double WallMs = 0;
};

// Runs the program and returns its user + system CPU; negative when it did not exit with 0.
Cost runChild(const QStringList& args)
{
    std::vector<QByteArray> bytes;
    for (const QString& a : args)
        bytes.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    QElapsedTimer wall;
    wall.start();
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    Cost c;
    c.WallMs = double(wall.elapsed());
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        c.CpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
                  + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    return c;
}

}   // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    const int rounds = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 3;
    const int calls = (rows + 79) / 80;
    const QString cli = QStringLiteral(VELMORA_BIN_DIR "/velmora-cli");
    const QString loop = QStringLiteral(VELMORA_SOURCE_DIR "/bench/messaging/bare_post_loop.py");

    OperatorProcess op;
    if (!op.start()) {
        std::fprintf(stderr, "operator: %s\n", qPrintable(op.lastError()));
        return 2;
    }
    op.setAccount(User, Pass, qint64(rows + 80 * calls) * 2 * rounds * 100 + 100000);
    qputenv("VELMORA_USER", User.toUtf8());
    qputenv("VELMORA_PASSWORD", Pass.toUtf8());

    QTemporaryDir dir;
    double ours = 0, anchor = 0, anchorWall = 0, oursWall = 0;
    bool ok = true;
    qint64 first = 9120000000;
    for (int r = 0; r < rounds; ++r) {
        // Alternating, so that the operator's own growth weighs on both alike.
        {
            const QString appDir = dir.filePath(QStringLiteral("app-%1").arg(r));
            QDir().mkpath(appDir);
            QStringList args{cli,
                             QStringLiteral("--server"),
                             op.baseUrl(),
                             QStringLiteral("--appdir"),
                             appDir,
                             QStringLiteral("send"),
                             QStringLiteral("range"),
                             QString::number(first),
                             QString::number(first + rows - 1),
                             QStringLiteral("--text"),
                             QStringLiteral("Velmora benchmark message")};
            first += rows;
            const Cost c = runChild(args);
            ok = ok && c.CpuMs >= 0;
            ours += qAbs(c.CpuMs) / rounds;
            oursWall += c.WallMs / rounds;
        }
        QProcess py;
        py.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const QString appDir = dir.filePath(QStringLiteral("anchor-%1").arg(r));
        QDir().mkpath(appDir);
        py.start(QStringLiteral("python3"), {loop, op.baseUrl(), cli, appDir, User, Pass, QString::number(calls)});
        py.waitForFinished(-1);
        const QByteArray line = py.readAllStandardOutput().trimmed();
        double cpu = -1, wallMs = 0;
        int n = 0;
        if (py.exitCode() != 0
            || std::sscanf(line.constData(), "calls=%d cpu_ms=%lf wall_ms=%lf", &n, &cpu, &wallMs) != 3) {
            std::fprintf(stderr, "anchor failed: %s\n", line.constData());
            return 2;
        }
        anchor += cpu / rounds;
        anchorWall += wallMs / rounds;
    }

    const double perCall = ours / calls, perCallAnchor = anchor / calls;
    std::printf("%d rows = %d calls of 80 numbers on loopback, %d rounds, CPU per call (wall of the whole run):\n",
                rows, calls, rounds);
    std::printf("  velmora-cli send (journal included):  %.4f ms  (%.0f ms)\n", perCall, oursWall);
    std::printf("  bare http.client POST loop (anchor):  %.4f ms  (%.0f ms)\n", perCallAnchor, anchorWall);
    const double ratio = perCall / qMax(1e-9, perCallAnchor);
    std::printf("ratio %.2fx (target <= 3: %s)\n", ratio, ratio <= 3 ? "met" : "MISSED");
    return ok ? 0 : 1;
}
