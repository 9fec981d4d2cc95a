#pragma once

#include <QByteArrayView>
#include <QString>

class QIODevice;

// An OLE2 compound file (version 3, 512-byte sectors) holding one stream in its root storage,
// written straight to a device as the stream's bytes arrive: the stream's sectors first, then
// the directory, the FAT and, for a stream past the reach of the header's 109 FAT sectors
// (about 6.8 MB), the DIFAT sectors that list the rest. The stream's size is fixed beforehand
// and must be at least the mini-stream cut-off (4096 bytes), so it lives in big sectors.
class CompoundFileWriter
{
public:
    static constexpr qint64 MinStreamSize = 4096;
    static constexpr qint64 MaxStreamSize = 0xFFFFFFFFLL;

    // Writes the header. streamName: at most 31 characters.
    CompoundFileWriter(QIODevice& out, const QString& streamName, qint64 streamSize);

    // False when the device refused the bytes or the stream would grow past its size.
    bool write(QByteArrayView bytes);
    // Ends the stream's last sector and writes the directory and the allocation tables. False
    // when the device failed or fewer bytes came than the size announced.
    bool finish();

    // Where the layout puts things, for the tests of large files.
    qint64 fatSectors() const { return FFatSectors; }
    qint64 difatSectors() const { return FDifatSectors; }

private:
    bool put(QByteArrayView bytes);

    QIODevice& FOut;
    QString FName;
    qint64 FSize = 0;
    qint64 FWritten = 0;
    qint64 FStreamSectors = 0;
    qint64 FFatSectors = 0;
    qint64 FDifatSectors = 0;
    bool FOk = true;
};
