#include "tables/core/CompoundFileWriter.h"

#include <QIODevice>
#include <QtEndian>

#include <cstring>

namespace {

constexpr qint64 Sector = 512;
constexpr qint64 PerFat = Sector / 4;     // FAT entries in one sector
constexpr qint64 PerDifat = PerFat - 1;   // FAT sector numbers in one DIFAT sector (+ next)
constexpr int HeaderFatSlots = 109;
constexpr quint32 DifSect = 0xFFFFFFFC;
constexpr quint32 FatSect = 0xFFFFFFFD;
constexpr quint32 EndOfChain = 0xFFFFFFFE;
constexpr quint32 FreeSect = 0xFFFFFFFF;
constexpr quint32 NoStream = 0xFFFFFFFF;

void put16(char* p, quint16 v)
{
    qToLittleEndian(v, p);
}
void put32(char* p, quint32 v)
{
    qToLittleEndian(v, p);
}

// A 128-byte directory entry: name, type (5 root, 2 stream), the red-black tree's links.
QByteArray DirEntry(const QString& name, int type, quint32 child, quint32 start, quint32 size)
{
    QByteArray e(128, '\0');
    if (type != 0) {
        const QString n = name.left(31);
        for (qsizetype i = 0; i < n.size(); ++i)
            put16(e.data() + 2 * i, n.at(i).unicode());
        put16(e.data() + 64, quint16((n.size() + 1) * 2));
        e[66] = char(type);
        e[67] = 1;   // black
    }
    put32(e.data() + 68, NoStream);   // left sibling
    put32(e.data() + 72, NoStream);   // right sibling
    put32(e.data() + 76, child);
    put32(e.data() + 116, start);
    put32(e.data() + 120, size);
    return e;
}

}   // namespace

CompoundFileWriter::CompoundFileWriter(QIODevice& out, const QString& streamName, qint64 streamSize)
    : FOut(out)
    , FName(streamName)
    , FSize(streamSize)
{
    if (FSize < MinStreamSize || FSize > MaxStreamSize) {
        FOk = false;
        return;
    }
    FStreamSectors = (FSize + Sector - 1) / Sector;
    // The FAT covers every sector, its own and the DIFAT's included: grow both until they fit.
    qint64 fat = 1, difat = 0;
    for (;;) {
        const qint64 total = FStreamSectors + 1 + fat + difat;   // + 1: the directory
        const qint64 needFat = (total + PerFat - 1) / PerFat;
        const qint64 needDifat = needFat > HeaderFatSlots ? (needFat - HeaderFatSlots + PerDifat - 1) / PerDifat : 0;
        if (needFat == fat && needDifat == difat)
            break;
        fat = needFat;
        difat = needDifat;
    }
    FFatSectors = fat;
    FDifatSectors = difat;

    const quint32 dirSector = quint32(FStreamSectors);
    const quint32 firstFat = dirSector + 1;
    QByteArray h(Sector, '\0');
    std::memcpy(h.data(), "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    put16(h.data() + 24, 0x003E);   // minor version
    put16(h.data() + 26, 0x0003);   // major version 3
    put16(h.data() + 28, 0xFFFE);   // little-endian
    put16(h.data() + 30, 9);        // 512-byte sectors
    put16(h.data() + 32, 6);        // 64-byte mini sectors
    put32(h.data() + 44, quint32(fat));
    put32(h.data() + 48, dirSector);
    put32(h.data() + 56, quint32(MinStreamSize));   // mini stream cut-off
    put32(h.data() + 60, EndOfChain);               // no mini FAT
    put32(h.data() + 68, difat ? firstFat + quint32(fat) : EndOfChain);
    put32(h.data() + 72, quint32(difat));
    for (int i = 0; i < HeaderFatSlots; ++i)
        put32(h.data() + 76 + 4 * i, i < fat ? firstFat + quint32(i) : FreeSect);
    FOk = put(h);
}

bool CompoundFileWriter::put(QByteArrayView bytes)
{
    return FOut.write(bytes.data(), bytes.size()) == bytes.size();
}

bool CompoundFileWriter::write(QByteArrayView bytes)
{
    if (!FOk || FWritten + bytes.size() > FSize)
        return FOk = false;
    FWritten += bytes.size();
    return FOk = put(bytes);
}

bool CompoundFileWriter::finish()
{
    if (!FOk || FWritten != FSize)
        return false;
    const qint64 tail = FStreamSectors * Sector - FSize;
    if (tail > 0 && !put(QByteArray(tail, '\0')))
        return FOk = false;

    QByteArray dir;
    dir += DirEntry(QStringLiteral("Root Entry"), 5, 1, EndOfChain, 0);
    dir += DirEntry(FName, 2, NoStream, 0, quint32(FSize));
    dir += DirEntry({}, 0, NoStream, 0, 0);
    dir += DirEntry({}, 0, NoStream, 0, 0);
    if (!put(dir))
        return FOk = false;

    const quint32 firstFat = quint32(FStreamSectors) + 1;
    const quint32 firstDifat = firstFat + quint32(FFatSectors);
    const qint64 used = FStreamSectors + 1 + FFatSectors + FDifatSectors;
    // The FAT, a sector at a time: the stream's chain, the directory, the tables' own sectors.
    QByteArray fat(Sector, '\0');
    for (qint64 s = 0, at = 0; s < FFatSectors * PerFat; ++s) {
        quint32 v = FreeSect;
        if (s < FStreamSectors - 1)
            v = quint32(s + 1);
        else if (s == FStreamSectors - 1 || s == FStreamSectors)
            v = EndOfChain;
        else if (s < firstDifat)
            v = FatSect;
        else if (s < used)
            v = DifSect;
        put32(fat.data() + 4 * at, v);
        if (++at == PerFat) {
            if (!put(fat))
                return FOk = false;
            at = 0;
        }
    }
    QByteArray difat(Sector, '\0');
    for (qint64 d = 0; d < FDifatSectors; ++d) {
        for (qint64 i = 0; i < PerDifat; ++i) {
            const qint64 fatIndex = HeaderFatSlots + d * PerDifat + i;
            put32(difat.data() + 4 * i, fatIndex < FFatSectors ? firstFat + quint32(fatIndex) : FreeSect);
        }
        put32(difat.data() + 4 * PerDifat, d + 1 < FDifatSectors ? firstDifat + quint32(d + 1) : EndOfChain);
        if (!put(difat))
            return FOk = false;
    }
    return true;
}
