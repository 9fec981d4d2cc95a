#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QXmlStreamWriter>

// SOAP 1.2 document/literal messages of the two services.

inline constexpr const char* Soap12EnvelopeNamespace = "http://www.w3.org/2003/05/soap-envelope";

// Builds one request: the operation's element in the service's namespace with one child per
// parameter, in the order they are added.
class SoapRequestWriter
{
public:
    SoapRequestWriter(const QString& serviceNamespace, const QString& operation);
    Q_DISABLE_COPY_MOVE(SoapRequestWriter)

    void add(const QString& name, const QString& value);
    void add(const QString& name, int value);
    void add(const QString& name, bool value);
    // ArrayOfString: one "string" child per item, in the service's namespace.
    void add(const QString& name, const QStringList& items);

    QByteArray finish();

private:
    QString FBuffer;   // UTF-16 while writing, encoded once at the end
    QXmlStreamWriter FWriter;
};

// One child of the reply element: its text, or its items when it holds child elements.
struct SoapReplyPart
{
    QString name;   // local name
    QString text;
    QStringList items;
    bool hasChildElements = false;
    bool nil = false;
};

struct SoapReply
{
    QList<SoapReplyPart> parts;

    // The part named as given (exact name first, then ignoring case), or nullptr.
    const SoapReplyPart* part(const QString& name) const;
};

// What a reply may be: the largest a real reply comes to (a SendBulkSMS of 100,000 numbers is
// about 5 MB) with room to spare, and far more nesting than any SOAP message has.
inline constexpr qsizetype SoapMaxReplyBytes = 64 * 1024 * 1024;
inline constexpr int SoapMaxDepth = 64;

// Reads the reply to an operation. Raises ServiceError: Kind::Fault for a SOAP fault,
// Kind::BadReply for anything that is not a reply element named operation + "Response",
// or is larger or nested deeper than the limits above.
SoapReply parseSoapReply(const QByteArray& body, const QString& operation);

// Readers of the values of a part; they raise ServiceError(Kind::BadReply) for a value that
// is not of the type.
int soapPartToInt(const SoapReplyPart& part);
bool soapPartToBool(const SoapReplyPart& part);
