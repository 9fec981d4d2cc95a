#include "services/Service.h"

#include "foundation/Settings.h"
#include "services/SoapClient.h"

namespace {

[[noreturn]] void noResult(const QString& operation)
{
    throw ServiceError(ServiceError::Kind::BadReply,
                       QStringLiteral("Unreadable reply: no result in %1Response").arg(operation));
}

// One child: it is the result whatever its name. Several: the first named as one of the
// service's result names, ignoring case.
const SoapReplyPart* findResult(const SoapReply& reply)
{
    // The returned pointer points into the reply, so it is valid only as long as the reply lives.
    if (reply.parts.size() == 1)
        return &reply.parts.first();
    // The outer loop runs over the reply, so its order decides between several matches, not the
    // order of the name list. With the children Description and UserLogInResult, the first matches
    // no name and the second is returned. Any listed name counts, not just the one belonging to
    // the operation called.
    for (const SoapReplyPart& p : reply.parts)
        for (const QString& n : serviceSoapResultNames())
            if (p.name.compare(n, Qt::CaseInsensitive) == 0)
                return &p;
    // Reached with no children at all, or with several of which none has a listed name. Each
    // caller decides what that means.
    return nullptr;
}

// Strict, unlike the array and string versions: a number has no empty value that could stand for a
// missing result. The operation name serves only the error message. Callers may pass a temporary
// reply, since the number is extracted before the temporary is destroyed.
int intResult(const SoapReply& reply, const QString& operation)
{
    const SoapReplyPart* p = findResult(reply);
    if (!p)
        noResult(operation);
    return soapPartToInt(*p);
}

// A missing or nil array is an empty one (the service leaves out a null result).
ArrayOfString arrayResult(const SoapReply& reply)
{
    const SoapReplyPart* p = findResult(reply);
    return p ? p->items : ArrayOfString();
}

// A missing result comes back as a null string, for which isEmpty() is true just as for empty
// text, so callers testing that way cannot tell the two apart.
QString stringResult(const SoapReply& reply)
{
    const SoapReplyPart* p = findResult(reply);
    return p ? p->text : QString();
}

// The reply's value of an in-out parameter; a parameter the reply leaves out keeps its value.
QString inOut(const SoapReply& reply, const QString& name, const QString& current)
{
    // Looked up by the parameter's own name, separately from the search for the result.
    const SoapReplyPart* p = reply.part(name);
    return p ? p->text : current;
}

const QString kGetRemainingCredit = QStringLiteral("GetRemainingCredit");
const QString kGetUserInfo = QStringLiteral("GetUserInfo");
// GetUserInfo's in-out parameters, in order.
const char* const kUserInfoParams[] = {"InternetLineNumber", "LastConnect",    "RegisterDate",
                                       "AppChargeDate",      "Shared",         "FarsiSMSPrice",
                                       "EnglishSMSPrice",    "SendedSMSCount", "RecivedSMSCount"};
using UserInfoValues = QString* (&)[std::size(kUserInfoParams)];

void writeCredentials(SoapRequestWriter& w, const QString& UserName, const QString& Password)
{
    w.add(QStringLiteral("UserName"), UserName);
    w.add(QStringLiteral("Password"), Password);
}

void writeUserInfoRequest(SoapRequestWriter& w, const QString& UserName, const QString& Password, UserInfoValues values)
{
    writeCredentials(w, UserName, Password);
    for (size_t i = 0; i < std::size(kUserInfoParams); ++i)
        w.add(QString::fromLatin1(kUserInfoParams[i]), *values[i]);
}

int readUserInfo(const SoapReply& reply, UserInfoValues values)
{
    const int result = intResult(reply, kGetUserInfo);
    // Read every value before changing any, so a bad reply leaves all nine as they were.
    QString read[std::size(kUserInfoParams)];
    for (size_t i = 0; i < std::size(kUserInfoParams); ++i)
        read[i] = inOut(reply, QString::fromLatin1(kUserInfoParams[i]), *values[i]);
    for (size_t i = 0; i < std::size(kUserInfoParams); ++i)
        *values[i] = read[i];
    return result;
}

class ServiceSoapProxy final : public ServiceSoap
{
public:
    ServiceSoapProxy(SoapTransport* transport, const QString& ns) : FClient(transport, ns) {}

    // Not part of the ServiceSoap interface; the factory needs it while it still holds the
    // concrete type.
    SoapClient& client() { return FClient; }
    SoapTransport& transport() override { return FClient.transport(); }

    // The element names are literals, so renaming a C++ parameter leaves the request unchanged.
    // Nearly all arguments are strings, so the compiler will not notice two that are swapped.
    int HagigiRegisterNewUser(const QString& FName, const QString& LName, const QString& BDate,
                              const QString& CodeMelli, const QString& EMail, const QString& Mobile,
                              const QString& CityCode, const QString& Tel, const QString& Fax, int Sex,
                              const QString& Ostan, const QString& City, const QString& Address,
                              const QString& CodePosti, const QString& job, const QString& JobTitle,
                              const QString& UserName, const QString& Password) override
    {
        const QString op = QStringLiteral("HagigiRegisterNewUser");
        SoapRequestWriter w(FClient.serviceNamespace(), op);
        w.add(QStringLiteral("FName"), FName);
        w.add(QStringLiteral("LName"), LName);
        w.add(QStringLiteral("BDate"), BDate);
        w.add(QStringLiteral("CodeMelli"), CodeMelli);
        w.add(QStringLiteral("EMail"), EMail);
        w.add(QStringLiteral("Mobile"), Mobile);
        w.add(QStringLiteral("CityCode"), CityCode);
        w.add(QStringLiteral("Tel"), Tel);
        w.add(QStringLiteral("Fax"), Fax);
        w.add(QStringLiteral("Sex"), Sex);
        w.add(QStringLiteral("Ostan"), Ostan);
        w.add(QStringLiteral("City"), City);
        w.add(QStringLiteral("Address"), Address);
        w.add(QStringLiteral("CodePosti"), CodePosti);
        w.add(QStringLiteral("job"), job);
        w.add(QStringLiteral("JobTitle"), JobTitle);
        w.add(QStringLiteral("UserName"), UserName);
        w.add(QStringLiteral("Password"), Password);
        return intResult(FClient.call(op, w), op);
    }

    // The argument order differs from HagigiRegisterNewUser: here Sex follows Mobile directly, and
    // the city code, telephone and fax come after the company fields.
    int HogogiRegisterNewUser(const QString& FName, const QString& LName, const QString& BDate, const QString& EMail,
                              const QString& Mobile, int Sex, const QString& CompanyName, const QString& CompanyJob,
                              const QString& CompanyRegNumber, const QString& WebSite, const QString& CityCode,
                              const QString& Tel, const QString& Fax, const QString& Ostan, const QString& City,
                              const QString& Address, const QString& CodePosti, const QString& UserName,
                              const QString& Password) override
    {
        const QString op = QStringLiteral("HogogiRegisterNewUser");
        SoapRequestWriter w(FClient.serviceNamespace(), op);
        w.add(QStringLiteral("FName"), FName);
        w.add(QStringLiteral("LName"), LName);
        w.add(QStringLiteral("BDate"), BDate);
        w.add(QStringLiteral("EMail"), EMail);
        w.add(QStringLiteral("Mobile"), Mobile);
        w.add(QStringLiteral("Sex"), Sex);
        w.add(QStringLiteral("CompanyName"), CompanyName);
        w.add(QStringLiteral("CompanyJob"), CompanyJob);
        w.add(QStringLiteral("CompanyRegNumber"), CompanyRegNumber);
        w.add(QStringLiteral("WebSite"), WebSite);
        w.add(QStringLiteral("CityCode"), CityCode);
        w.add(QStringLiteral("Tel"), Tel);
        w.add(QStringLiteral("Fax"), Fax);
        w.add(QStringLiteral("Ostan"), Ostan);
        w.add(QStringLiteral("City"), City);
        w.add(QStringLiteral("Address"), Address);
        w.add(QStringLiteral("CodePosti"), CodePosti);
        w.add(QStringLiteral("UserName"), UserName);
        w.add(QStringLiteral("Password"), Password);
        return intResult(FClient.call(op, w), op);
    }

    int UserLogIn(const QString& UserName, const QString& Password, QString& Description) override
    {
        const QString op = QStringLiteral("UserLogIn");
        SoapRequestWriter w(FClient.serviceNamespace(), op);
        w.add(QStringLiteral("UserName"), UserName);
        w.add(QStringLiteral("Password"), Password);
        w.add(QStringLiteral("Description"), Description);
        const SoapReply reply = FClient.call(op, w);
        // Taken before Description is touched, so a reply without a result throws and leaves the
        // caller's text as it was.
        const int result = intResult(reply, op);
        Description = inOut(reply, QStringLiteral("Description"), Description);
        return result;
    }

    int GetRemainingCredit(const QString& UserName, const QString& Password) override
    {
        SoapRequestWriter w(FClient.serviceNamespace(), kGetRemainingCredit);
        writeCredentials(w, UserName, Password);
        return intResult(FClient.call(kGetRemainingCredit, w), kGetRemainingCredit);
    }

    int GetUserInfo(const QString& UserName, const QString& Password, QString& InternetLineNumber, QString& LastConnect,
                    QString& RegisterDate, QString& AppChargeDate, QString& Shared, QString& FarsiSMSPrice,
                    QString& EnglishSMSPrice, QString& SendedSMSCount, QString& RecivedSMSCount) override
    {
        QString* values[] = {&InternetLineNumber, &LastConnect,     &RegisterDate,   &AppChargeDate,  &Shared,
                             &FarsiSMSPrice,      &EnglishSMSPrice, &SendedSMSCount, &RecivedSMSCount};
        SoapRequestWriter w(FClient.serviceNamespace(), kGetUserInfo);
        writeUserInfoRequest(w, UserName, Password, values);
        return readUserInfo(FClient.call(kGetUserInfo, w), values);
    }

    std::unique_ptr<SoapPendingCall> startGetRemainingCredit(const QString& UserName, const QString& Password) override
    {
        SoapRequestWriter w(FClient.serviceNamespace(), kGetRemainingCredit);
        writeCredentials(w, UserName, Password);
        return FClient.start(kGetRemainingCredit, w);
    }

    std::unique_ptr<SoapPendingCall> startGetUserInfo(const QString& UserName, const QString& Password) override
    {
        QString empty[std::size(kUserInfoParams)];
        QString* values[std::size(kUserInfoParams)];
        for (size_t i = 0; i < std::size(kUserInfoParams); ++i)
            values[i] = &empty[i];
        SoapRequestWriter w(FClient.serviceNamespace(), kGetUserInfo);
        writeUserInfoRequest(w, UserName, Password, values);
        return FClient.start(kGetUserInfo, w);
    }

    // If the reply carries no Error, the caller's variable keeps its earlier text, so clear it
    // beforehand to tell a new message from an old one.
    ArrayOfString SendBulkSMS(const QString& UserName, const QString& Password, const ArrayOfString& MobNum,
                              const QString& SMS, QString& Error) override
    {
        const QString op = QStringLiteral("SendBulkSMS");
        SoapRequestWriter w(FClient.serviceNamespace(), op);
        w.add(QStringLiteral("UserName"), UserName);
        w.add(QStringLiteral("Password"), Password);
        w.add(QStringLiteral("MobNum"), MobNum);
        w.add(QStringLiteral("SMS"), SMS);
        w.add(QStringLiteral("Error"), Error);
        const SoapReply reply = FClient.call(op, w);
        ArrayOfString result = arrayResult(reply);
        Error = inOut(reply, QStringLiteral("Error"), Error);
        return result;
    }

    // Error behaves as in SendBulkSMS: sent with its current text and kept if the reply omits it.
    ArrayOfString GetSMSStatus(const QString& UserName, const QString& Password, const ArrayOfString& SMSIDs,
                               QString& Error) override
    {
        const QString op = QStringLiteral("GetSMSStatus");
        SoapRequestWriter w(FClient.serviceNamespace(), op);
        w.add(QStringLiteral("UserName"), UserName);
        w.add(QStringLiteral("Password"), Password);
        w.add(QStringLiteral("SMSIDs"), SMSIDs);
        w.add(QStringLiteral("Error"), Error);
        const SoapReply reply = FClient.call(op, w);
        ArrayOfString result = arrayResult(reply);
        Error = inOut(reply, QStringLiteral("Error"), Error);
        return result;
    }

    // Has no error parameter and does not throw for a missing result; an empty string is the only
    // sign of one.
    QString GetOneSMSStatus(const QString& UserName, const QString& Password, const QString& SMSID) override
    {
        const QString op = QStringLiteral("GetOneSMSStatus");
        SoapRequestWriter w(FClient.serviceNamespace(), op);
        w.add(QStringLiteral("UserName"), UserName);
        w.add(QStringLiteral("Password"), Password);
        w.add(QStringLiteral("SMSID"), SMSID);
        return stringResult(FClient.call(op, w));
    }

private:
    SoapClient FClient;
};

}   // namespace

const QStringList& serviceSoapResultNames()
{
    static const QStringList names = {
        QStringLiteral("HagigiRegisterNewUserResult"),
        QStringLiteral("HogogiRegisterNewUserResult"),
        QStringLiteral("UserLogInResult"),
        QStringLiteral("GetRemainingCreditResult"),
        QStringLiteral("GetUserInfoResult"),
        QStringLiteral("SendBulkSMSResult"),
        QStringLiteral("GetSMSStatusResult"),
        QStringLiteral("GetOneSMSStatusResult"),
    };
    return names;
}

int readGetRemainingCredit(const SoapPendingCall& call)
{
    return intResult(SoapClient::readReply(kGetRemainingCredit, call), kGetRemainingCredit);
}

int readGetUserInfo(const SoapPendingCall& call, QString& InternetLineNumber, QString& LastConnect,
                    QString& RegisterDate, QString& AppChargeDate, QString& Shared, QString& FarsiSMSPrice,
                    QString& EnglishSMSPrice, QString& SendedSMSCount, QString& RecivedSMSCount)
{
    QString* values[] = {&InternetLineNumber, &LastConnect,     &RegisterDate,   &AppChargeDate,  &Shared,
                         &FarsiSMSPrice,      &EnglishSMSPrice, &SendedSMSCount, &RecivedSMSCount};
    return readUserInfo(SoapClient::readReply(kGetUserInfo, call), values);
}

// An address passed in wins over the settings; only an empty one falls back to the configured WSDL
// or service URL, as useWsdl selects. The flag is passed on for binding in either case.
std::unique_ptr<ServiceSoap> GetServiceSoap(bool useWsdl, const QString& addr, SoapTransport* transport)
{
    const AppSettings& s = Settings();
    QString address = addr;
    if (address.isEmpty())
        address = useWsdl ? s.MainServiceWsdl : s.MainServiceUrl;
    // The proxy owns a fresh transport from here on, so it is released also when binding fails.
    auto proxy = std::make_unique<ServiceSoapProxy>(transport, s.MainServiceNamespace);
    pointProxyAt(proxy->transport(), proxy->client(), useWsdl, address, QStringLiteral("Service"),
                 QStringLiteral("ServiceSoap12"));
    // Converts to a pointer to the interface, so the caller destroys the proxy through
    // ServiceSoap, which therefore needs a virtual destructor.
    return proxy;
}
