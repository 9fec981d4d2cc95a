#pragma once

#include "messaging/core/SendEngine.h"

#include <QString>

class ServiceSoap;

// The engine's service over a main-service proxy.
class TServiceSoapSender final : public ISendService
{
public:
    explicit TServiceSoapSender(std::unique_ptr<ServiceSoap> proxy);
    ~TServiceSoapSender() override;
    Q_DISABLE_COPY_MOVE(TServiceSoapSender)

    QStringList SendBulkSMS(const QString& UserName, const QString& Password, const QStringList& MobNum,
                            const QString& SMS, QString& Error) override;

private:
    std::unique_ptr<ServiceSoap> FProxy;
};

// One proxy per run at the main service's default endpoint (or at url when given), waiting up to
// receiveTimeoutMs for each reply. With processUserInput the window keeps answering during a call
// (the stop switch); the transport refuses a second call while one is under way.
SendServiceFactory MainServiceSender(int receiveTimeoutMs, bool processUserInput, const QString& url = {});
