#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QList>
#include <QString>

// The operations of the two services: their parameters and result types, in order.
struct OperatorParam
{
    const char* name;
    char type;   // 's' string, 'i' int, 'a' ArrayOfString
    bool inOut;
};

struct OperatorOp
{
    const char* name;
    QList<OperatorParam> params;
    char resultType;   // 's', 'i', 'b' boolean, 'a'
};

const QList<OperatorOp>& MainServiceOps();
const QList<OperatorOp>& UtilityServiceOps();
const OperatorOp* FindOp(const QList<OperatorOp>& ops, const QString& name);

// The service description of one service: main ("Service", port "ServiceSoap12") or
// utility ("UtilityService", port "UtilityServiceSoap12").
QByteArray ServiceWsdl(bool mainService, const QString& endpoint, const QString& targetNamespace);

// The operator's web pages (HTML, UTF-8, right to left).
QByteArray HomePage(const QString& baseUrl);
QByteArray DownloadPage(int version);
QByteArray ChargePage();
QByteArray SocialPage();
QByteArray ControlCentrePage(const QString& userName, const QString& type, const QJsonArray& rows);
QByteArray ErrorPage(const QString& text);
QString HtmlEscape(const QString& text);
