#include "foundation/FreedMemory.h"

#include <QFile>
#include <QTest>
#include <memory>
#include <vector>

namespace {
long RssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}
}   // namespace

class TestFreedMemory final : public QObject
{
    Q_OBJECT

private slots:
    // 96 MB of small blocks freed beneath one block that stays (as a closed table's memory lies
    // beneath what the program still uses): the allocator keeps it until it is asked to give it back.
    void freedBlocksGoBackToTheSystem()
    {
        if (RssKb() < 0)
            QSKIP("no /proc/self/status");
        std::vector<std::unique_ptr<char[]>> blocks;
        for (int i = 0; i < 96 * 1024; ++i) {
            blocks.emplace_back(new char[1000]);
            std::fill_n(blocks.back().get(), 1000, char(i));
        }
        std::unique_ptr<char[]> stays(new char[1000]);
        stays[0] = 1;
        blocks.clear();
        const long before = RssKb();
        releaseFreedMemory();
        const long after = RssKb();
        QVERIFY2(before - after > 64 * 1024, qPrintable(QStringLiteral("%1 kB -> %2 kB").arg(before).arg(after)));
    }
};

QTEST_GUILESS_MAIN(TestFreedMemory)
#include "tst_freedmemory.moc"
