#pragma once

#include "services/ArrayOfString.h"
#include "services/ServiceError.h"
#include "services/SoapTransport.h"

#include <QString>
#include <memory>

// The main service. Every operation is a synchronous call: it returns the result and
// replaces the in-out parameters (passed by reference) with the values of the reply, or
// raises ServiceError and leaves them as they were. Nothing is retried.
class ServiceSoap
{
public:
    virtual ~ServiceSoap() = default;

    virtual int HagigiRegisterNewUser(const QString& FName, const QString& LName, const QString& BDate,
                                      const QString& CodeMelli, const QString& EMail, const QString& Mobile,
                                      const QString& CityCode, const QString& Tel, const QString& Fax, int Sex,
                                      const QString& Ostan, const QString& City, const QString& Address,
                                      const QString& CodePosti, const QString& job, const QString& JobTitle,
                                      const QString& UserName, const QString& Password) = 0;
    virtual int HogogiRegisterNewUser(const QString& FName, const QString& LName, const QString& BDate,
                                      const QString& EMail, const QString& Mobile, int Sex, const QString& CompanyName,
                                      const QString& CompanyJob, const QString& CompanyRegNumber,
                                      const QString& WebSite, const QString& CityCode, const QString& Tel,
                                      const QString& Fax, const QString& Ostan, const QString& City,
                                      const QString& Address, const QString& CodePosti, const QString& UserName,
                                      const QString& Password) = 0;
    virtual int UserLogIn(const QString& UserName, const QString& Password, QString& Description) = 0;
    virtual int GetRemainingCredit(const QString& UserName, const QString& Password) = 0;
    virtual int GetUserInfo(const QString& UserName, const QString& Password, QString& InternetLineNumber,
                            QString& LastConnect, QString& RegisterDate, QString& AppChargeDate, QString& Shared,
                            QString& FarsiSMSPrice, QString& EnglishSMSPrice, QString& SendedSMSCount,
                            QString& RecivedSMSCount) = 0;
    virtual ArrayOfString SendBulkSMS(const QString& UserName, const QString& Password, const ArrayOfString& MobNum,
                                      const QString& SMS, QString& Error) = 0;
    virtual ArrayOfString GetSMSStatus(const QString& UserName, const QString& Password, const ArrayOfString& SMSIDs,
                                       QString& Error) = 0;
    virtual QString GetOneSMSStatus(const QString& UserName, const QString& Password, const QString& SMSID) = 0;

    // GetRemainingCredit and GetUserInfo without waiting, for a window that answers meanwhile: the
    // request goes out at once through this proxy's transport (which must outlive the call), the
    // in-out values of GetUserInfo empty. Once the call has finished, readGetRemainingCredit and
    // readGetUserInfo give what the waiting calls give, or raise their ServiceError.
    virtual std::unique_ptr<SoapPendingCall> startGetRemainingCredit(const QString& UserName,
                                                                     const QString& Password) = 0;
    virtual std::unique_ptr<SoapPendingCall> startGetUserInfo(const QString& UserName, const QString& Password) = 0;

    // The transport the proxy calls through (its own or the caller's).
    virtual SoapTransport& transport() = 0;
};

int readGetRemainingCredit(const SoapPendingCall& call);
int readGetUserInfo(const SoapPendingCall& call, QString& InternetLineNumber, QString& LastConnect,
                    QString& RegisterDate, QString& AppChargeDate, QString& Shared, QString& FarsiSMSPrice,
                    QString& EnglishSMSPrice, QString& SendedSMSCount, QString& RecivedSMSCount);

// A proxy of the main service.
// useWsdl: bind through the service description (service "Service", port "ServiceSoap12").
// addr: empty means MainServiceWsdl when binding through the description, else MainServiceUrl.
// transport: absent means a fresh transport with default settings owned by the proxy; a given
// transport stays the caller's and must outlive the proxy.
std::unique_ptr<ServiceSoap> GetServiceSoap(bool useWsdl = false, const QString& addr = {},
                                            SoapTransport* transport = nullptr);

// Names of the main service's result elements; a reply whose element has several children
// takes the first child with one of these names (ignoring case) as the result.
const QStringList& serviceSoapResultNames();
