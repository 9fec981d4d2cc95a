#pragma once

#include "messaging/core/SendEngine.h"
#include "services/ServiceFactory.h"

#include <QString>

class QObject;
class QThread;

// The engine's service over a main-service proxy.
//
// SendBulkSMS calls on the caller's thread, as every service call does. startSendBulkSMS (the
// engine's several calls at once) runs the proxy's call on a thread of this sender's own, with its
// own connection, and hands the outcome back through the caller's event loop; the journal, the
// queue and the window are only ever touched on the caller's thread. A sender serves one call at
// a time, and once it has started one that way it makes no call on the caller's thread; ending it
// while a call is under way abandons that call (its outcome is not reported).
class ServiceSoapSender final : public ISendService
{
public:
    explicit ServiceSoapSender(std::unique_ptr<ServiceSoap> proxy);
    ~ServiceSoapSender() override;
    Q_DISABLE_COPY_MOVE(ServiceSoapSender)

    QStringList SendBulkSMS(const QString& UserName, const QString& Password, const QStringList& MobNum,
                            const QString& SMS, QString& Error) override;
    void startSendBulkSMS(const QString& UserName, const QString& Password, const QStringList& MobNum,
                          const QString& SMS, const QString& Error, SendCallDone done) override;

private:
    std::unique_ptr<ServiceSoap> FProxy;
    // From the first startSendBulkSMS on: the thread, the object there that owns the proxy, and
    // the object on the caller's thread the outcomes are delivered to.
    std::unique_ptr<QThread> FThread;
    QObject* FWorker = nullptr;
    std::unique_ptr<QObject> FReceiver;
};

// One proxy per run from the factory (the main service at the settings' endpoint, with the
// factory's receive time-out); a run with several calls at once makes one per call under way.
// With processUserInput the window keeps answering during a call (the stop switch); the transport
// refuses a second call while one is under way.
SendServiceFactory mainServiceSender(const ServiceFactory& services, bool processUserInput);
