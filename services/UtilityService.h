#pragma once

#include "services/ArrayOfString.h"
#include "services/ServiceError.h"
#include "services/SoapTransport.h"

#include <QString>
#include <memory>

// The utility service. Synchronous calls that return the result or raise ServiceError.
class UtilityServiceSoap
{
public:
    virtual ~UtilityServiceSoap() = default;

    virtual ArrayOfString GetLastNews(int NumberOfNews) = 0;
    virtual bool GetUserNamePasswordHagigi(const QString& Mobile, const QString& CodeMelli, const QString& EMail) = 0;
    virtual bool GetUserNamePasswordHogogi(const QString& Mobile, const QString& CompanyCode, const QString& EMail) = 0;
    virtual bool SaveUsersOpinions(const QString& UserName, const QString& Text) = 0;
    virtual bool ChangePassword(const QString& Username, const QString& OldPass, const QString& NewPass) = 0;
    virtual bool SendSMSCodePosti(const QString& Username, int SMSCount, const QString& SMSText,
                                  const QString& CodePosti, const QString& City, const QString& Ostan) = 0;
    virtual int ConnectToWebsite(const QString& UserName, const QString& Password, const QString& LogPass) = 0;
    virtual int GetActiveProgrammVersion() = 0;

    virtual SoapTransport& transport() = 0;
};

// A proxy of the utility service; the arguments work as for GetServiceSoap, with
// UtilityServiceWsdl / UtilityServiceUrl and service "UtilityService", port "UtilityServiceSoap12".
std::unique_ptr<UtilityServiceSoap> GetUtilityServiceSoap(bool useWsdl = false, const QString& addr = {},
                                                          SoapTransport* transport = nullptr);
