#include "tests/tables/core/fuzz/FuzzTargets.h"

#include "tables/core/DataTable.h"
#include "tables/core/TableDocument.h"
#include "tables/core/TableFile.h"

#include <exception>

namespace {

void RoundTrip(const DataTable& table)
{
    const QByteArray once = TableFile::Write(table);
    DataTable back;
    TableFile::Read(back, once);
    if (TableFile::Write(back) != once)
        __builtin_trap();
}

}   // namespace

int FuzzTableFile(const std::uint8_t* data, std::size_t size)
{
    DataTable table;
    try {
        TableFile::Read(table, QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    } catch (const FileFormatError&) {
        return 0;
    }
    // Stands outside the try, so a FileFormatError on bytes that Write() itself made is not
    // mistaken for rejected input.
    RoundTrip(table);
    return 0;
}

int FuzzTableDocument(const std::uint8_t* data, std::size_t size)
{
    DataTable rows, schema;
    try {
        const std::optional<GridLayout> layout = TableDocument::loadBytes(
            QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)), rows, schema);
        if (layout && GridLayoutIni::Read(GridLayoutIni::Write(*layout)) != *layout)
            __builtin_trap();
    } catch (const FileFormatError&) {
        return 0;
    }
    RoundTrip(rows);
    RoundTrip(schema);
    return 0;
}
