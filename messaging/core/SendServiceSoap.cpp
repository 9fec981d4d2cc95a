#include "messaging/core/SendServiceSoap.h"


ServiceSoapSender::ServiceSoapSender(std::unique_ptr<ServiceSoap> proxy)
    : FProxy(std::move(proxy))
{
}

ServiceSoapSender::~ServiceSoapSender() = default;

QStringList ServiceSoapSender::SendBulkSMS(const QString& UserName, const QString& Password,
                                            const QStringList& MobNum, const QString& SMS, QString& Error)
{
    return FProxy->SendBulkSMS(UserName, Password, MobNum, SMS, Error);
}

SendServiceFactory mainServiceSender(const ServiceFactory& services, bool processUserInput)
{
    return [services, processUserInput]() -> std::unique_ptr<ISendService> {
        std::unique_ptr<ServiceSoap> proxy = services.mainService();
        proxy->transport().setProcessUserInput(processUserInput);
        return std::make_unique<ServiceSoapSender>(std::move(proxy));
    };
}
