#include "services/SoapEnvelope.h"

#include "services/ServiceError.h"

#include <QXmlStreamReader>
#include <memory>

namespace {

const QString kEnvelopeNs = QString::fromLatin1(Soap12EnvelopeNamespace);
const QString kXsiNs = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
const QString kString = QStringLiteral("string");

[[noreturn]] void badReply(const QString& why)
{
    throw ServiceError(ServiceError::Kind::BadReply, QStringLiteral("Unreadable reply: ") + why);
}

// Text of the current element and everything below it; the reader ends on its end element.
// Iterative, so a hostile nesting cannot exhaust the stack; the reader itself refuses nesting
// deeper than SoapMaxDepth (see checkDepth).
QString readText(QXmlStreamReader& xml)
{
    QString text;
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::EntityReference: text += xml.text(); break;
        case QXmlStreamReader::StartElement:
            if (++depth + 4 > SoapMaxDepth)
                badReply(QStringLiteral("elements nested deeper than %1").arg(SoapMaxDepth));
            break;
        case QXmlStreamReader::EndElement: --depth; break;
        case QXmlStreamReader::DTD: badReply(QStringLiteral("document type declarations are not accepted"));
        default: break;
        }
    }
    return text;
}

// Reads a Fault element (SOAP 1.2, or the 1.1 form some servers send) and raises it.
[[noreturn]] void raiseFault(QXmlStreamReader& xml)
{
    QString code, reason;
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement && depth + 3 > SoapMaxDepth)
            badReply(QStringLiteral("elements nested deeper than %1").arg(SoapMaxDepth));
        if (token == QXmlStreamReader::StartElement) {
            const auto name = xml.name();
            if (name == QLatin1String("Value") && code.isEmpty()) {
                code = readText(xml).trimmed();
            } else if ((name == QLatin1String("Text") || name == QLatin1String("faultstring")) && reason.isEmpty()) {
                reason = readText(xml).trimmed();
            } else if (name == QLatin1String("faultcode") && code.isEmpty()) {
                code = readText(xml).trimmed();
            } else {
                ++depth;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    if (reason.isEmpty())
        reason = QStringLiteral("SOAP fault");
    throw ServiceError(ServiceError::Kind::Fault, reason, 0, code);
}

bool declaresOtherEncoding(const QByteArray& body)
{
    if (body.startsWith("\xFE\xFF") || body.startsWith("\xFF\xFE"))
        return true;
    const QByteArray head = body.left(128).toLower();
    if (!head.startsWith("<?xml"))
        return false;
    const qsizetype at = head.indexOf("encoding=");
    if (at < 0 || at > head.indexOf("?>"))
        return false;
    return head.mid(at + 10, 5) != "utf-8";
}

}   // namespace

SoapRequestWriter::SoapRequestWriter(const QString& serviceNamespace, const QString& operation) : FWriter(&FBuffer)
{
    FBuffer.reserve(2048);
    FWriter.writeStartDocument(QStringLiteral("1.0"));
    FWriter.writeNamespace(QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"), QStringLiteral("xsi"));
    FWriter.writeNamespace(QStringLiteral("http://www.w3.org/2001/XMLSchema"), QStringLiteral("xsd"));
    FWriter.writeNamespace(kEnvelopeNs, QStringLiteral("soap12"));
    FWriter.writeStartElement(kEnvelopeNs, QStringLiteral("Envelope"));
    FWriter.writeStartElement(kEnvelopeNs, QStringLiteral("Body"));
    // The default namespace declared on the operation element puts it and every parameter
    // in the service's namespace without prefixes.
    FWriter.writeStartElement(operation);
    FWriter.writeDefaultNamespace(serviceNamespace);
}

namespace {

// XML readers turn a carriage return into a line feed; written as a character reference it
// arrives as typed (a message's line breaks are counted and charged).
void writeText(QXmlStreamWriter& w, const QString& name, const QString& value)
{
    if (!value.contains(QLatin1Char('\r'))) {
        w.writeTextElement(name, value);
        return;
    }
    w.writeStartElement(name);
    qsizetype from = 0;
    for (qsizetype cr = value.indexOf(QLatin1Char('\r')); cr >= 0; cr = value.indexOf(QLatin1Char('\r'), from)) {
        if (cr > from)
            w.writeCharacters(value.mid(from, cr - from));
        w.writeEntityReference(QStringLiteral("#13"));
        from = cr + 1;
    }
    if (from < value.size())
        w.writeCharacters(value.mid(from));
    w.writeEndElement();
}

}   // namespace

void SoapRequestWriter::add(const QString& name, const QString& value)
{
    writeText(FWriter, name, value);
}

void SoapRequestWriter::add(const QString& name, int value)
{
    FWriter.writeTextElement(name, QString::number(value));
}

void SoapRequestWriter::add(const QString& name, bool value)
{
    FWriter.writeTextElement(name, value ? QStringLiteral("true") : QStringLiteral("false"));
}

void SoapRequestWriter::add(const QString& name, const QStringList& items)
{
    FWriter.writeStartElement(name);
    for (const QString& item : items)
        writeText(FWriter, kString, item);
    FWriter.writeEndElement();
}

QByteArray SoapRequestWriter::finish()
{
    FWriter.writeEndDocument();   // closes the operation, Body and Envelope
    // The declaration written to a string names no encoding; the bytes sent are UTF-8, as
    // the content header says.
    static const QString plainDecl = QStringLiteral("<?xml version=\"1.0\"?>");
    static const QString utf8Decl = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>");
    if (FBuffer.startsWith(plainDecl))
        FBuffer.replace(0, plainDecl.size(), utf8Decl);
    return FBuffer.toUtf8();
}

const SoapReplyPart* SoapReply::part(const QString& name) const
{
    for (const SoapReplyPart& p : parts)
        if (p.name == name)
            return &p;
    for (const SoapReplyPart& p : parts)
        if (p.name.compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

SoapReply parseSoapReply(const QByteArray& body, const QString& operation)
{
    if (body.size() > SoapMaxReplyBytes)
        badReply(QStringLiteral("%1 bytes, more than the %2 a reply may have").arg(body.size()).arg(SoapMaxReplyBytes));
    // Decoding a UTF-8 reply at once is much cheaper than the reader's incremental decoder;
    // a reply in another encoding is left to the reader.
    const bool utf8 = !declaresOtherEncoding(body);
    const QString text = utf8 ? QString::fromUtf8(body) : QString();
    std::unique_ptr<QXmlStreamReader> reader = utf8 ? std::make_unique<QXmlStreamReader>(text)
                                                    : std::make_unique<QXmlStreamReader>(body);
    QXmlStreamReader& xml = *reader;
    // The prolog: a document type declaration could define entities, so none is accepted.
    bool haveRoot = false;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::DTD)
            badReply(QStringLiteral("document type declarations are not accepted"));
        if (token == QXmlStreamReader::StartElement) {
            haveRoot = true;
            break;
        }
    }
    if (!haveRoot)
        badReply(xml.hasError() ? xml.errorString() : QStringLiteral("empty"));
    if (xml.name() != QLatin1String("Envelope"))
        badReply(QStringLiteral("no Envelope"));
    // Header (skipped) and Body
    bool inBody = false;
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("Body")) {
            inBody = true;
            break;
        }
        xml.skipCurrentElement();
    }
    if (!inBody)
        badReply(xml.hasError() ? xml.errorString() : QStringLiteral("no Body"));
    if (!xml.readNextStartElement())
        badReply(xml.hasError() ? xml.errorString() : QStringLiteral("empty Body"));
    if (xml.name() == QLatin1String("Fault"))
        raiseFault(xml);
    const QString responseName = operation + QLatin1String("Response");
    if (xml.name() != responseName)
        badReply(QStringLiteral("expected %1, got %2").arg(responseName, xml.name().toString()));

    SoapReply reply;
    while (xml.readNextStartElement()) {
        SoapReplyPart part;
        part.name = xml.name().toString();
        part.nil = xml.attributes().value(kXsiNs, QLatin1String("nil")) == QLatin1String("true");
        // Either text or child elements (the items of an array); deeper levels are flattened
        // into the item's text.
        while (!xml.atEnd()) {
            const auto token = xml.readNext();
            if (token == QXmlStreamReader::Characters) {
                if (!part.hasChildElements)
                    part.text += xml.text();
            } else if (token == QXmlStreamReader::StartElement) {
                part.hasChildElements = true;
                part.items.append(readText(xml));
            } else if (token == QXmlStreamReader::EndElement) {
                break;
            } else if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference) {
                badReply(QStringLiteral("document type declarations are not accepted"));
            }
        }
        if (part.hasChildElements)
            part.text.clear();
        reply.parts.append(std::move(part));
    }
    if (xml.hasError())
        badReply(xml.errorString());
    // The rest of the document must be well formed too.
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference)
            badReply(QStringLiteral("document type declarations are not accepted"));
    }
    if (xml.hasError())
        badReply(xml.errorString());
    return reply;
}

int soapPartToInt(const SoapReplyPart& part)
{
    bool ok = false;
    const int v = part.text.trimmed().toInt(&ok);
    if (!ok || part.hasChildElements)
        badReply(QStringLiteral("%1 is not an integer").arg(part.name));
    return v;
}

bool soapPartToBool(const SoapReplyPart& part)
{
    const QString t = part.text.trimmed();
    if (t == QLatin1String("true") || t == QLatin1String("1"))
        return true;
    if (t == QLatin1String("false") || t == QLatin1String("0"))
        return false;
    badReply(QStringLiteral("%1 is not a boolean").arg(part.name));
}
