#include "messaging/core/SendServiceSoap.h"

#include "services/ServiceError.h"

#include <QObject>
#include <QThread>

namespace {

// Owns the proxy on the sender's thread, so that its connection is made, used and closed there.
class ProxyHolder final : public QObject
{
public:
    explicit ProxyHolder(std::unique_ptr<ServiceSoap> proxy) : FProxy(std::move(proxy)) {}
    ServiceSoap* proxy() const { return FProxy.get(); }

private:
    std::unique_ptr<ServiceSoap> FProxy;
};

}   // namespace

ServiceSoapSender::ServiceSoapSender(std::unique_ptr<ServiceSoap> proxy) : FProxy(std::move(proxy)) {}

ServiceSoapSender::~ServiceSoapSender()
{
    if (FThread) {
        // Quitting ends also the wait of a call under way; the proxy goes with the thread.
        FThread->quit();
        FThread->wait();
    }
}

QStringList ServiceSoapSender::SendBulkSMS(const QString& UserName, const QString& Password, const QStringList& MobNum,
                                           const QString& SMS, QString& Error)
{
    // Once its proxy has moved to the sender's thread, the proxy is used there only.
    if (!FProxy)
        throw ServiceError(ServiceError::Kind::Busy, QStringLiteral("This sender makes its calls on its own thread"));
    return FProxy->SendBulkSMS(UserName, Password, MobNum, SMS, Error);
}

void ServiceSoapSender::startSendBulkSMS(const QString& UserName, const QString& Password, const QStringList& MobNum,
                                         const QString& SMS, const QString& Error, SendCallDone done)
{
    if (!FThread) {
        FReceiver = std::make_unique<QObject>();
        FThread = std::make_unique<QThread>();
        FThread->setObjectName(QStringLiteral("SendBulkSMS"));
        auto* holder = new ProxyHolder(std::move(FProxy));
        holder->moveToThread(FThread.get());
        QObject::connect(FThread.get(), &QThread::finished, holder, &QObject::deleteLater);
        FWorker = holder;
        FThread->start();
    }
    ServiceSoap* proxy = static_cast<ProxyHolder*>(FWorker)->proxy();
    QObject* receiver = FReceiver.get();
    QMetaObject::invokeMethod(
        FWorker,
        [proxy, receiver, UserName, Password, MobNum, SMS, Error, done = std::move(done)] {
            SendCallResult result;
            result.Error = Error;
            try {
                result.Ids = proxy->SendBulkSMS(UserName, Password, MobNum, SMS, result.Error);
            } catch (...) {
                result.Error = Error;
                result.Failure = std::current_exception();
            }
            // The receiver lives until this thread has ended; an outcome still queued for it then
            // is dropped with it.
            QMetaObject::invokeMethod(
                receiver, [done, result] { done(result); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

SendServiceFactory mainServiceSender(const ServiceFactory& services, bool processUserInput)
{
    return [services, processUserInput]() -> std::unique_ptr<ISendService> {
        std::unique_ptr<ServiceSoap> proxy = services.mainService();
        proxy->transport().setProcessUserInput(processUserInput);
        return std::make_unique<ServiceSoapSender>(std::move(proxy));
    };
}
