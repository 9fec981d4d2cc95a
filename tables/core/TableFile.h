#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <stdexcept>

class DataTable;
class TProgressReporter;

// A file that is not what it claims to be: damaged, truncated, of another kind.
class FileFormatError : public std::runtime_error
{
public:
    explicit FileFormatError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// The table file format: a version, the field definitions, (field objects,) the rows.
// Little-endian throughout. Version 3 is written; versions 0 to 3 are read.
namespace TableFile {

inline constexpr int CurrentVersion = 3;
// Type code of a text field holding UTF-16LE values. Text fields whose values all fit the
// Windows-1256 code page keep code 1 so older readers still take them; a field with even one
// value outside it is written with this code so nothing is lost.
inline constexpr int WideStringTypeCode = 24;

// The whole file. Rows in dataset order; the table's cursor and state are left alone.
QByteArray Write(const DataTable& table, TProgressReporter* progress = nullptr);

// Replaces the table's fields and rows with those of `data`. Throws FileFormatError on damage
// (the table is then left empty, without fields). Every length and count is checked against what
// remains before anything is allocated for it.
void Read(DataTable& table, QByteArrayView data, TProgressReporter* progress = nullptr);

// The same through a file; Save writes through QSaveFile. Both throw FileFormatError.
void Save(const DataTable& table, const QString& path, TProgressReporter* progress = nullptr);
void Load(DataTable& table, const QString& path, TProgressReporter* progress = nullptr);

} // namespace TableFile

// The Windows-1256 code page, the single-byte code page of the table files' text.
namespace Cp1256 {

// True when every character of `text` has a byte in the code page (so decoding gives it back).
bool CanEncode(QStringView text);
// Characters without a byte become "?".
QByteArray Encode(QStringView text);
QString Decode(QByteArrayView bytes);
// The character of a byte.
char16_t ToUnicode(unsigned char byte);

} // namespace Cp1256
