#include "tools/operator/SoapServerMessages.h"

#include <QBuffer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {
// The item element itself is level 1, so 31 more levels may nest inside it and the next one is
// refused.
constexpr int kMaxItemDepth = 32;
const QString kSoap12 = QStringLiteral("http://www.w3.org/2003/05/soap-envelope");

// Carriage returns go out as character references so that readers keep them.
void writeText(QXmlStreamWriter& w, const QString& name, const QString& value)
{
    w.writeStartElement(name);
    const QStringList pieces = value.split(QLatin1Char('\r'));
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            w.writeEntityReference(QStringLiteral("#13"));
        if (!pieces.at(i).isEmpty())
            w.writeCharacters(pieces.at(i));
    }
    w.writeEndElement();
}
}   // namespace

// The request is filled while reading and is not cleared first. Pass a fresh one, and ignore its
// contents after a false return, as it may hold some of the parameters.
bool ParseSoapServerRequest(const QByteArray& body, SoapServerRequest* request, QString* error)
{
    // The clients send UTF-8 (their content header says so); decoding at once is cheaper.
    const QString text = QString::fromUtf8(body);
    QXmlStreamReader xml(text);
    auto failWith = [&](const QString& why) {
        *error = why;
        return false;
    };
    // Passes over the declaration and comments up to the root. A DTD can only stand before the
    // root, so it is refused here. Empty or broken input ends the loop without a start element and
    // fails the next test.
    while (!xml.atEnd()) {
        const auto t = xml.readNext();
        if (t == QXmlStreamReader::DTD)
            return failWith(QStringLiteral("DTD not allowed"));
        if (t == QXmlStreamReader::StartElement)
            break;
    }
    // name() leaves the prefix out, so any prefix is accepted; the namespace test below is what
    // tells SOAP 1.2 from 1.1.
    if (xml.tokenType() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("Envelope"))
        return failWith(QStringLiteral("not a SOAP envelope"));
    if (xml.namespaceUri() != kSoap12)
        return failWith(QStringLiteral("not a SOAP 1.2 envelope"));
    bool body_ = false;
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("Body") && xml.namespaceUri() == kSoap12) {
            body_ = true;
            break;
        }
        // Steps over a Header with all it holds. Without this, the next call would go down into
        // the Header's children instead of on to its sibling.
        xml.skipCurrentElement();
    }
    if (!body_ || !xml.readNextStartElement())
        return failWith(QStringLiteral("empty Body"));
    request->operation = xml.name().toString();
    request->ns = xml.namespaceUri().toString();
    while (xml.readNextStartElement()) {
        const QString name = xml.name().toString();
        // A parameter without a namespace is refused too, unless the operation element has none
        // either.
        if (xml.namespaceUri() != request->ns)
            return failWith(QStringLiteral("parameter %1 is not in the namespace %2").arg(name, request->ns));
        request->order << name;
        QString text;
        QStringList items;
        bool children = false;
        // Each child element is read through its own end tag further down, so an end tag seen by
        // this loop is the parameter's.
        while (!xml.atEnd()) {
            const auto t = xml.readNext();
            if (t == QXmlStreamReader::Characters) {
                text += xml.text();
            } else if (t == QXmlStreamReader::StartElement) {
                if (!children)
                    request->itemNamespaces.insert(name, xml.namespaceUri().toString());
                children = true;
                // The item's text, deeper levels flattened into it; read without recursion so
                // that a hostile nesting cannot exhaust the stack.
                QString item;
                int depth = 1;
                // For <string>a<b>c</b>d</string> the depth goes 1, 2, 1, 0 and the item becomes
                // "acd".
                while (depth > 0 && !xml.atEnd()) {
                    const auto u = xml.readNext();
                    if (u == QXmlStreamReader::Characters) {
                        item += xml.text();
                    } else if (u == QXmlStreamReader::StartElement) {
                        if (++depth > kMaxItemDepth)
                            return failWith(QStringLiteral("elements nested too deeply"));
                    } else if (u == QXmlStreamReader::EndElement) {
                        --depth;
                    } else if (u == QXmlStreamReader::DTD) {
                        return failWith(QStringLiteral("DTD not allowed"));
                    }
                }
                items << item;
            } else if (t == QXmlStreamReader::EndElement) {
                break;
            }
        }
        // Text beside child elements, such as indentation, is dropped. A parameter with no content
        // is stored as an empty text, so has() still finds it. When a name repeats, the later
        // insert replaces the earlier one of the same kind, while order lists both.
        if (children)
            request->arrays.insert(name, items);
        else
            request->values.insert(name, text);
    }
    // The loops above also end on a parse error, so this test is what turns away a document that
    // breaks off midway.
    if (xml.hasError())
        return failWith(xml.errorString());
    return true;
}

QByteArray BuildSoapServerReply(const QString& ns, const QString& operation, const SoapServerReply& reply,
                                const SoapReplyStyle& style)
{
    QString out;
    out.reserve(512 + int(reply.resultItems.size()) * 32);
    QXmlStreamWriter w(&out);
    w.writeStartDocument();
    w.writeNamespace(kSoap12, QStringLiteral("soap"));
    w.writeNamespace(QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"), QStringLiteral("xsi"));
    w.writeNamespace(QStringLiteral("http://www.w3.org/2001/XMLSchema"), QStringLiteral("xsd"));
    w.writeStartElement(kSoap12, QStringLiteral("Envelope"));
    w.writeStartElement(kSoap12, QStringLiteral("Body"));
    w.writeStartElement(operation + QStringLiteral("Response"));
    w.writeDefaultNamespace(ns);
    auto writeInOut = [&] {
        for (const auto& p : reply.inOut)
            writeText(w, p.first, p.second);
    };
    if (style.inOutFirst)
        writeInOut();
    if (!reply.omitResult) {
        const QString name = style.resultName.isEmpty() ? operation + QStringLiteral("Result") : style.resultName;
        if (reply.resultIsArray) {
            w.writeStartElement(name);
            for (const QString& item : reply.resultItems)
                writeText(w, QStringLiteral("string"), item);
            w.writeEndElement();
        } else {
            writeText(w, name, reply.result);
        }
    }
    if (!style.inOutFirst)
        writeInOut();
    w.writeEndDocument();
    // Written to a string, the declaration names no encoding; the bytes are UTF-8.
    return out
        .replace(0, int(qstrlen("<?xml version=\"1.0\"?>")),
                 QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"))
        .toUtf8();
}

QByteArray BuildSoapFault(const QString& code, const QString& reason)
{
    // Writing to a device makes the writer name the encoding in the declaration itself, so this
    // needs no replacement as in BuildSoapServerReply.
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter w(&buffer);
    w.writeStartDocument();
    w.writeNamespace(kSoap12, QStringLiteral("soap"));
    w.writeStartElement(kSoap12, QStringLiteral("Envelope"));
    w.writeStartElement(kSoap12, QStringLiteral("Body"));
    w.writeStartElement(kSoap12, QStringLiteral("Fault"));
    w.writeStartElement(kSoap12, QStringLiteral("Code"));
    // The value is a qualified name, so its prefix must be the one declared above: "Sender"
    // becomes "soap:Sender".
    w.writeTextElement(kSoap12, QStringLiteral("Value"), QStringLiteral("soap:") + code);
    w.writeEndElement();
    w.writeStartElement(kSoap12, QStringLiteral("Reason"));
    w.writeStartElement(kSoap12, QStringLiteral("Text"));
    // SOAP 1.2 requires a language on each Text; the xml prefix is predefined and needs no
    // declaration.
    w.writeAttribute(QStringLiteral("xml:lang"), QStringLiteral("en"));
    w.writeCharacters(reason);
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}
