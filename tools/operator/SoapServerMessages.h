#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// A request as the operator reads it: the operation element and its children.
struct SoapServerRequest
{
    QString operation;
    QString ns;
    QStringList order;                        // parameter names in the order they came
    QHash<QString, QString> values;           // text of each parameter
    QHash<QString, QStringList> arrays;       // items of each parameter that holds child elements
    QHash<QString, QString> itemNamespaces;   // namespace of the first item of each array

    QString value(const QString& name) const { return values.value(name); }
    bool has(const QString& name) const { return values.contains(name) || arrays.contains(name); }
};

// Reads a SOAP 1.2 request; returns false with *error set when it is not one.
bool ParseSoapServerRequest(const QByteArray& body, SoapServerRequest* request, QString* error);

// What an operation answers: the result (text or array) and the in-out values.
struct SoapServerReply
{
    QString result;
    QStringList resultItems;
    bool resultIsArray = false;
    bool omitResult = false;
    QList<QPair<QString, QString>> inOut;
};

struct SoapReplyStyle
{
    QString resultName;        // empty: operation + "Result"
    bool inOutFirst = false;   // the in-out elements before the result
};

QByteArray BuildSoapServerReply(const QString& ns, const QString& operation, const SoapServerReply& reply,
                                const SoapReplyStyle& style);
// code: "Sender" or "Receiver".
QByteArray BuildSoapFault(const QString& code, const QString& reason);
