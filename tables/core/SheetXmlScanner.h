#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A small, fast pull scanner for the XML of a worksheet part (which holds nearly every byte of a
// workbook): elements, attributes, text with the five predefined and numeric character
// references, CDATA; comments and processing instructions are skipped; a document type
// declaration is refused (no entity can expand), and so are mismatched tags and a missing end.
// QXmlStreamReader reads the small parts; this one keeps a 100,000-row sheet within a second.
class SheetXmlScanner
{
public:
    enum TokenKind { Start, End, Text };
    // Reads the next piece of raw bytes into buffer; 0 at the end.
    using ReadFn = std::function<std::int64_t(char* buffer, std::int64_t size)>;
    // fail throws for a malformed document (its argument says why).
    SheetXmlScanner(ReadFn read, std::function<void(const QString&)> fail);

    // The next event; false at the end of a well-formed document. Views stay valid until the
    // next call.
    bool Next();
    TokenKind Kind() const { return FKind; }
    QByteArrayView name() const { return FName; }   // local name, without a prefix
    bool selfClosing() const { return FSelfClosing; }
    // The raw value of an attribute by local name (empty when missing), and decoded.
    QByteArrayView rawAttribute(QByteArrayView localName) const;
    QString attribute(QByteArrayView localName) const { return decode(rawAttribute(localName)); }
    // The text of a Text event, references resolved.
    QString textValue() const { return FCData ? QString::fromUtf8(FText) : decode(FText); }

    QString decode(QByteArrayView raw) const;

private:
    bool more();
    qsizetype Find(QByteArrayView what, qsizetype from);
    [[noreturn]] void fail(const QString& why) const;

    ReadFn FRead;
    std::function<void(const QString&)> FFail;
    QByteArray FBuf;
    qsizetype FPos = 0;
    bool FEof = false;
    TokenKind FKind = Text;
    QByteArrayView FName;
    QByteArrayView FAttrs;
    QByteArrayView FText;
    bool FCData = false;
    bool FSelfClosing = false;
    bool FPendingEnd = false;   // the End of a self-closing element comes next
    bool FSeenRoot = false;
    std::vector<std::string> FStack;
};
