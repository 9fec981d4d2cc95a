#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>

class QXmlStreamReader;
struct zip;

// Read-only access to the ZIP container of an .xlsx or .ods file, with every entry's size
// checked and XML parts streamed in chunks, so a damaged or hostile archive gives SheetError
// instead of a crash or a huge allocation.
class SheetZip
{
public:
    // what: the name the messages use (the file's name).
    SheetZip(const QString& path, const QString& what);
    SheetZip(const QByteArray& data, const QString& what);
    ~SheetZip();
    SheetZip(const SheetZip&) = delete;
    SheetZip& operator=(const SheetZip&) = delete;

    bool has(const QString& name) const;
    // The whole entry, at most maxBytes uncompressed (SheetError beyond, or when missing).
    QByteArray Read(const QString& name, std::int64_t maxBytes = 64 * 1024 * 1024) const;
    // Streams the entry through reader: onToken is called after every readNext() that gave a
    // token. XML errors become SheetError. onToken returns false to stop early.
    void streamXml(const QString& name, const std::function<bool(QXmlStreamReader&)>& onToken) const;

    [[noreturn]] void fail(const QString& detail) const;

    // An entry read in pieces by the caller. Read returns 0 at the end; errors throw.
    class Entry
    {
    public:
        Entry(const SheetZip& zip, const QString& name);
        ~Entry();
        Entry(const Entry&) = delete;
        Entry& operator=(const Entry&) = delete;
        std::int64_t Read(char* buffer, std::int64_t size);
        // Bytes read so far, and the size the archive gives for the entry (-1 unknown): for
        // progress only.
        std::int64_t bytesRead() const { return FTotal; }
        std::int64_t declaredSize() const { return FSize; }

    private:
        const SheetZip& FZip;
        QString FName;
        struct zip_file* FFile = nullptr;
        std::int64_t FTotal = 0;
        std::int64_t FSize = -1;
    };

private:
    void Open(struct zip_source* source);
    std::int64_t Index(const QString& name) const;

    struct zip* FZip = nullptr;
    QByteArray FData;   // the archive when opened from memory (the source does not copy it)
    QString FWhat;
};

// Resolves a relationship target ("worksheets/sheet1.xml", "/xl/worksheets/sheet1.xml",
// "../x.xml") against the folder of the part that refers to it ("xl/").
QString sheetZipResolve(const QString& baseFolder, const QString& target);
