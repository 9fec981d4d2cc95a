#pragma once

#include "messaging/core/SendEngine.h"
#include "services/ServiceFactory.h"

#include <QString>


// The engine's service over a main-service proxy.
class ServiceSoapSender final : public ISendService
{
public:
    explicit ServiceSoapSender(std::unique_ptr<ServiceSoap> proxy);
    ~ServiceSoapSender() override;
    Q_DISABLE_COPY_MOVE(ServiceSoapSender)

    QStringList SendBulkSMS(const QString& UserName, const QString& Password, const QStringList& MobNum,
                            const QString& SMS, QString& Error) override;

private:
    std::unique_ptr<ServiceSoap> FProxy;
};

// One proxy per run from the factory (the main service at the settings' endpoint, with the
// factory's receive time-out). With processUserInput the window keeps answering during a call
// (the stop switch); the transport refuses a second call while one is under way.
SendServiceFactory mainServiceSender(const ServiceFactory& services, bool processUserInput);
