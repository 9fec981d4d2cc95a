#pragma once

#include "foundation/Error.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <atomic>
#include <condition_variable>
#include <mutex>

class DataTable;
class ProgressReporter;

// A file that is not what it claims to be: damaged, truncated, of another kind.
class FileFormatError : public VelmoraError
{
public:
    using VelmoraError::VelmoraError;
};

// The table file format: a version, the field definitions, (field objects,) the rows.
// Little-endian throughout. Version 3 is written; versions 0 to 3 are read.
namespace TableFile {

inline constexpr int CurrentVersion = 3;
// Type code of a text field holding UTF-16LE values. Text fields whose values all fit the
// Windows-1256 code page keep code 1 so older readers still take them; a field with even one
// value outside it is written with this code so nothing is lost.
inline constexpr int WideStringTypeCode = 24;
// Type codes of a memo field (a text field of MemoFieldSize) holding a value longer than a
// declared size can say, with size 0: in the code page, or in UTF-16LE. A memo field whose values
// all fit 65,535 characters is written as a text field of that size, which older readers take.
inline constexpr int MemoTypeCode = 16;
inline constexpr int WideMemoTypeCode = 38;

// The whole file. Rows in dataset order (only the first `rows` of them when it is not -1); the
// table's cursor and state are left alone.
QByteArray Write(const DataTable& table, ProgressReporter* progress = nullptr, int rows = -1);

// Replaces the table's fields and rows with those of `data`. Throws FileFormatError on damage
// (the table is then left empty, without fields). Every length and count is checked against what
// remains before anything is allocated for it.
void Read(DataTable& table, QByteArrayView data, ProgressReporter* progress = nullptr);

// A buffer another thread is still filling from the front (an entry being unpacked), so that
// reading the table can go on while the rest arrives.
class IncomingBytes
{
public:
    explicit IncomingBytes(QByteArrayView whole) : FWhole(whole) {}
    QByteArrayView whole() const { return FWhole; }
    // Producer: bytes [0, total) are final / no more bytes will come.
    void arrived(qsizetype total);
    void fail();
    // Consumer: waits until at least `upTo` bytes are final; returns how many are, or -1 when
    // they never will be.
    qsizetype waitFor(qsizetype upTo) const;

private:
    QByteArrayView FWhole;
    std::atomic<qsizetype> FAvailable{0};
    bool FFailed = false;
    mutable std::mutex FLock;
    mutable std::condition_variable FMore;
};

// Reads while the bytes arrive; the same checks and results as Read.
void Read(DataTable& table, const IncomingBytes& incoming, ProgressReporter* progress = nullptr);

// The same through a file; Save writes through QSaveFile. Both throw FileFormatError.
void Save(const DataTable& table, const QString& path, ProgressReporter* progress = nullptr);
void Load(DataTable& table, const QString& path, ProgressReporter* progress = nullptr);

}   // namespace TableFile

// The Windows-1256 code page, the single-byte code page of the table files' text.
namespace Cp1256 {

// True when every character of `text` has a byte in the code page (so decoding gives it back).
bool canEncode(QStringView text);
// Characters without a byte become "?".
QByteArray encode(QStringView text);
QString decode(QByteArrayView bytes);
// The character of a byte.
char16_t toUnicode(unsigned char byte);

}   // namespace Cp1256
