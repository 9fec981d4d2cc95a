#include "tables/core/SheetXmlScanner.h"

namespace {

constexpr qsizetype ChunkSize = 512 * 1024;
constexpr qsizetype MaxToken = 64 * 1024 * 1024;   // one tag or text run
constexpr std::size_t maxDepth = 256;

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Cuts a namespace prefix, so "x:row" and "row" both give "row". The result is a view into the
// argument's bytes, not a copy.
QByteArrayView LocalName(QByteArrayView name)
{
    const qsizetype colon = name.lastIndexOf(':');
    return colon >= 0 ? name.sliced(colon + 1) : name;
}

// Expects a code point that decode has already checked: no surrogate and nothing above 0x10FFFF.
// The first byte carries the top bits and each further byte six more, so U+20AC takes the
// three-byte branch and gives E2 82 AC.
void AppendUtf8(QByteArray& out, char32_t cp)
{
    if (cp < 0x80) {
        out.append(char(cp));
    } else if (cp < 0x800) {
        out.append(char(0xC0 | (cp >> 6)));
        out.append(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.append(char(0xE0 | (cp >> 12)));
        out.append(char(0x80 | ((cp >> 6) & 0x3F)));
        out.append(char(0x80 | (cp & 0x3F)));
    } else {
        out.append(char(0xF0 | (cp >> 18)));
        out.append(char(0x80 | ((cp >> 12) & 0x3F)));
        out.append(char(0x80 | ((cp >> 6) & 0x3F)));
        out.append(char(0x80 | (cp & 0x3F)));
    }
}

}   // namespace

SheetXmlScanner::SheetXmlScanner(ReadFn read, std::function<void(const QString&)> fail)
    : FRead(std::move(read))
    , FFail(std::move(fail))
{
}

// Callers go on as if a failed check cannot return, so a handler that does come back is stopped by
// the logic_error.
void SheetXmlScanner::fail(const QString& why) const
{
    FFail(why);
    throw std::logic_error("SheetXmlScanner: the fail handler must throw");
}

// Drops the bytes before FPos, then appends up to one chunk. An absolute index into FBuf is stale
// afterwards; only distances from FPos survive. False means that no byte was added.
bool SheetXmlScanner::more()
{
    if (FEof)
        return false;
    if (FPos > 0) {
        FBuf.remove(0, FPos);
        FPos = 0;
    }
    // Measured after the consumed part is gone, so the limit applies to the one unfinished token
    // and not to the whole document.
    if (FBuf.size() > MaxToken)
        fail(QStringLiteral("an element or text is too long"));
    const qsizetype old = FBuf.size();
    FBuf.resize(old + ChunkSize);
    const std::int64_t n = FRead(FBuf.data() + old, ChunkSize);
    FBuf.resize(old + qsizetype(n));
    if (n == 0)
        FEof = true;
    return n > 0;
}

// Position of `what` at or after FPos + from, reading more as needed; -1 at the end of input.
qsizetype SheetXmlScanner::Find(QByteArrayView what, qsizetype from)
{
    for (;;) {
        const qsizetype at = QByteArrayView(FBuf).indexOf(what, FPos + from);
        if (at >= 0)
            return at;
        const qsizetype searched = FBuf.size() - FPos;
        if (!more())
            return -1;
        // FPos is 0 now, and the search steps back what.size() - 1 bytes to catch a match split
        // between two chunks. With 10 unread bytes ending in "--", the search for "-->" resumes at
        // 8.
        from = std::max<qsizetype>(0, searched - what.size() + 1);
    }
}

bool SheetXmlScanner::Next()
{
    if (FPendingEnd) {
        FPendingEnd = false;
        FKind = End;
        FStack.pop_back();
        return true;
    }
    for (;;) {
        if (FPos >= FBuf.size() && !more()) {
            if (!FStack.empty() || !FSeenRoot)
                fail(QStringLiteral("the document ends early"));
            return false;
        }
        const char first = FBuf[FPos];
        if (first != '<') {
            const qsizetype lt = Find("<", 0);
            const qsizetype end = lt < 0 ? FBuf.size() : lt;
            FText = QByteArrayView(FBuf).sliced(FPos, end - FPos);
            FCData = false;
            FPos = end;
            if (FStack.empty()) {
                for (char c : FText)
                    if (!IsSpace(c))
                        fail(QStringLiteral("text outside the document element"));
                continue;
            }
            FKind = Text;
            return true;
        }
        // Markup: make sure the first few characters are there to tell its kind.
        while (FBuf.size() - FPos < 9 && more()) {}
        const QByteArrayView rest = QByteArrayView(FBuf).sliced(FPos);
        if (rest.startsWith("<?")) {
            const qsizetype end = Find("?>", 2);
            if (end < 0)
                fail(QStringLiteral("an unclosed processing instruction"));
            FPos = end + 2;
            continue;
        }
        if (rest.startsWith("<!--")) {
            const qsizetype end = Find("-->", 4);
            if (end < 0)
                fail(QStringLiteral("an unclosed comment"));
            FPos = end + 3;
            continue;
        }
        if (rest.startsWith("<![CDATA[")) {
            const qsizetype end = Find("]]>", 9);
            if (end < 0 || FStack.empty())
                fail(QStringLiteral("a misplaced or unclosed CDATA section"));
            FText = QByteArrayView(FBuf).sliced(FPos + 9, end - FPos - 9);
            FCData = true;
            FPos = end + 3;
            FKind = Text;
            return true;
        }
        if (rest.startsWith("<!"))
            fail(QStringLiteral("a document type declaration is not accepted"));

        // A tag: find its '>' outside quoted attribute values.
        qsizetype i = FPos + 1;
        char quote = 0;
        for (;;) {
            if (i >= FBuf.size()) {
                const qsizetype offset = i - FPos;
                if (!more())
                    fail(QStringLiteral("an unclosed tag"));
                i = FPos + offset;
                continue;
            }
            const char c = FBuf[i];
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                break;
            }
            ++i;
        }
        const QByteArrayView tag = QByteArrayView(FBuf).sliced(FPos + 1, i - FPos - 1);
        FPos = i + 1;
        if (tag.startsWith('/')) {
            QByteArrayView name = tag.sliced(1);
            while (!name.isEmpty() && IsSpace(name.back()))
                name.chop(1);
            if (FStack.empty() || QByteArrayView(FStack.back()) != name)
                fail(QStringLiteral("the end tag </%1> does not match").arg(QString::fromUtf8(name)));
            FStack.pop_back();
            FName = LocalName(name);
            FKind = End;
            FSelfClosing = false;
            return true;
        }
        FSelfClosing = tag.endsWith('/');
        const QByteArrayView body = FSelfClosing ? tag.chopped(1) : tag;
        qsizetype n = 0;
        while (n < body.size() && !IsSpace(body[n]))
            ++n;
        const QByteArrayView name = body.first(n);
        if (name.isEmpty())
            fail(QStringLiteral("a tag without a name"));
        if (FStack.empty() && FSeenRoot)
            fail(QStringLiteral("a second document element"));
        if (FStack.size() >= maxDepth)
            fail(QStringLiteral("elements nest too deeply"));
        FSeenRoot = true;
        FStack.emplace_back(name.data(), std::size_t(name.size()));
        FName = LocalName(name);
        FAttrs = body.sliced(n);
        FKind = Start;
        FPendingEnd = FSelfClosing;
        return true;
    }
}

// Scans FAttrs from its start on each call, so call it on a Start event, the only one for which
// Next sets FAttrs. The first attribute whose local name fits wins: for "id", both id and r:id
// qualify. Broken syntax on the way ends the scan with an empty result.
QByteArrayView SheetXmlScanner::rawAttribute(QByteArrayView localName) const
{
    const QByteArrayView a = FAttrs;
    qsizetype i = 0;
    while (i < a.size()) {
        while (i < a.size() && IsSpace(a[i]))
            ++i;
        const qsizetype nameStart = i;
        while (i < a.size() && a[i] != '=' && !IsSpace(a[i]))
            ++i;
        const QByteArrayView name = a.sliced(nameStart, i - nameStart);
        while (i < a.size() && IsSpace(a[i]))
            ++i;
        if (i >= a.size() || a[i] != '=')
            return {};
        ++i;
        while (i < a.size() && IsSpace(a[i]))
            ++i;
        if (i >= a.size() || (a[i] != '"' && a[i] != '\''))
            return {};
        const char quote = a[i++];
        const qsizetype valueStart = i;
        while (i < a.size() && a[i] != quote)
            ++i;
        const QByteArrayView value = a.sliced(valueStart, std::min(i, a.size()) - valueStart);
        ++i;
        if (LocalName(name) == localName)
            return value;
    }
    return {};
}

QString SheetXmlScanner::decode(QByteArrayView raw) const
{
    if (!raw.contains('&'))
        return QString::fromUtf8(raw);
    QByteArray out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] != '&') {
            out.append(raw[i]);
            continue;
        }
        const qsizetype semi = raw.indexOf(';', i);
        if (semi < 0 || semi - i > 12)
            fail(QStringLiteral("a broken character reference"));
        const QByteArrayView ref = raw.sliced(i + 1, semi - i - 1);
        if (ref == "amp")
            out.append('&');
        else if (ref == "lt")
            out.append('<');
        else if (ref == "gt")
            out.append('>');
        else if (ref == "quot")
            out.append('"');
        else if (ref == "apos")
            out.append('\'');
        else if (ref.startsWith('#')) {
            bool ok = false;
            const uint cp = ref.startsWith("#x") ? ref.sliced(2).toByteArray().toUInt(&ok, 16)
                                                 : ref.sliced(1).toByteArray().toUInt(&ok, 10);
            if (!ok || cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
                fail(QStringLiteral("a character reference out of range"));
            AppendUtf8(out, char32_t(cp));
        } else {
            fail(QStringLiteral("an unknown entity &%1;").arg(QString::fromUtf8(ref)));
        }
        i = semi;
    }
    return QString::fromUtf8(out);
}
