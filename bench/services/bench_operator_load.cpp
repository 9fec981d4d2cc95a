// velmora-operator under a hostile load: 20 clients call GetRemainingCredit over keep-alive
// connections for 30 s; after 5 quiet seconds 1,000 idle connections are opened and a 300 MB
// body is posted. Reports the calls answered and the slowest answer in the quiet phase (the
// baseline) and under attack, what happened to the idle connections and the post, and the
// operator's resident memory (at rest and at its peak).

#include "tests/common/OperatorProcess.h"

#include <QCoreApplication>
#include <QFile>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int connectTo(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(quint16(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    timeval tv{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    return fd;
}

// Reads one figure in kB from Linux's /proc status file. For the key "VmRSS:" the line "VmRSS:
// 12345 kB" is cut to "12345 kB" and yields 12345. The result is -1 when the file cannot be
// opened, as after the process has ended, or when the key is absent.
long rssKb(qint64 pid, const char* key)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(std::strlen(key))).trimmed().split(' ').first().toLong();
    return -1;
}

// The tallies of one phase. All client threads update the same object, hence the atomics.
struct Phase
{
    std::atomic<long> answered{0};
    std::atomic<long> failed{0};
    std::atomic<long> slowestMs{0};
};

}   // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    rlimit lim{};
    ::getrlimit(RLIMIT_NOFILE, &lim);
    lim.rlim_cur = lim.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &lim);

    OperatorProcess op;
    if (!op.start({"--demo"})) {
        std::fprintf(stderr, "operator: %s\n", qPrintable(op.lastError()));
        return 1;
    }
    const int port = op.port();
    const qint64 pid = op.processId();
    const QByteArray body =
        "<?xml version=\"1.0\"?><soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
        "<GetRemainingCredit xmlns=\"http://tempuri.org/\"><UserName>demo</UserName><Password>demo1234</Password>"
        "</GetRemainingCredit></soap:Body></soap:Envelope>";
    const QByteArray request =
        "POST /Service.asmx HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/soap+xml; charset=utf-8\r\n"
        "Content-Length: "
        + QByteArray::number(body.size()) + "\r\n\r\n" + body;

    Phase quiet, attack;
    std::atomic<int> phase{0};   // 0 quiet, 1 attack, 2 stop
    const long restKb = rssKb(pid, "VmRSS:");

    std::vector<std::thread> clients;
    for (int c = 0; c < 20; ++c) {
        clients.emplace_back([&] {
            int fd = -1;
            char buf[8192];
            while (phase.load() < 2) {
                Phase& p = phase.load() == 0 ? quiet : attack;
                if (fd < 0 && (fd = connectTo(port)) < 0) {
                    ++p.failed;
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    continue;
                }
                const auto start = Clock::now();
                bool ok = ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) == request.size();
                QByteArray got;
                while (ok && !got.contains("</soap:Envelope>")) {
                    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
                    if (n <= 0)
                        ok = false;
                    else
                        got.append(buf, n);
                }
                if (ok && got.contains("GetRemainingCreditResult")) {
                    ++p.answered;
                    const long ms = long(
                        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
                    long prev = p.slowestMs.load();
                    while (ms > prev && !p.slowestMs.compare_exchange_weak(prev, ms)) {}
                } else {
                    ++p.failed;
                    ::close(fd);
                    fd = -1;
                }
            }
            if (fd >= 0)
                ::close(fd);
        });
    }

    long peakKb = restKb;
    auto watch = [&](int seconds) {
        const auto end = Clock::now() + std::chrono::seconds(seconds);
        while (Clock::now() < end) {
            peakKb = std::max(peakKb, rssKb(pid, "VmRSS:"));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    };
    watch(5);
    phase = 1;

    // 1,000 connections that never send a byte.
    std::vector<int> idle;
    for (int i = 0; i < 1000; ++i) {
        const int fd = connectTo(port);
        if (fd >= 0)
            idle.push_back(fd);
    }
    // A 300 MB body, sent as fast as the operator takes it.
    std::atomic<long long> postSent{0};
    QByteArray postAnswer;
    std::thread poster([&] {
        const int fd = connectTo(port);
        if (fd < 0)
            return;
        const long long size = 300ll * 1024 * 1024;
        const QByteArray head =
            "POST /Service.asmx HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/soap+xml\r\n"
            "Content-Length: "
            + QByteArray::number(size) + "\r\n\r\n";
        ::send(fd, head.constData(), size_t(head.size()), MSG_NOSIGNAL);
        const QByteArray chunk(1 << 20, 'x');
        while (postSent < size) {
            const ssize_t n = ::send(fd, chunk.constData(), size_t(chunk.size()), MSG_NOSIGNAL);
            if (n <= 0)
                break;
            postSent += n;
        }
        char buf[512];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n > 0)
            postAnswer = QByteArray(buf, int(n)).split('\r').first();
        ::close(fd);
    });
    watch(25);
    phase = 2;
    for (auto& t : clients)
        t.join();
    poster.join();

    int idleClosed = 0;
    for (const int fd : idle) {
        char c;
        timeval tv{0, 1000};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        if (::recv(fd, &c, 1, 0) == 0)
            ++idleClosed;
        ::close(fd);
    }
    const long hwmKb = rssKb(pid, "VmHWM:");

    std::printf("quiet 5 s (baseline): %ld calls answered (%.0f/s), %ld failed, slowest %ld ms\n",
                quiet.answered.load(), quiet.answered.load() / 5.0, quiet.failed.load(), quiet.slowestMs.load());
    std::printf("under attack 25 s:    %ld calls answered (%.0f/s), %ld failed, slowest %ld ms\n",
                attack.answered.load(), attack.answered.load() / 25.0, attack.failed.load(), attack.slowestMs.load());
    std::printf("idle connections: %zu opened, %d closed by the operator by the end\n", idle.size(), idleClosed);
    std::printf("300 MB post: %.1f MB sent before the operator answered \"%s\"\n", postSent.load() / 1048576.0,
                postAnswer.constData());
    std::printf("operator memory: %.1f MB at rest, %.1f MB peak sampled, %.1f MB high-water mark\n", restKb / 1024.0,
                peakKb / 1024.0, hwmKb / 1024.0);
    return 0;
}
