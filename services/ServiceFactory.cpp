/*
 * Creates each proxy at its address from the settings, then sets the receive time-out on whichever
 * transport the proxy uses, the caller's included.
 */
#include "services/ServiceFactory.h"

#include "foundation/Settings.h"

std::unique_ptr<ServiceSoap> ServiceFactory::mainService(SoapTransport* transport) const
{
    auto proxy = GetServiceSoap(false, Settings().MainServiceUrl, transport);
    proxy->transport().setReceiveTimeout(receiveTimeoutMs());
    return proxy;
}

std::unique_ptr<UtilityServiceSoap> ServiceFactory::utilityService(SoapTransport* transport) const
{
    auto proxy = GetUtilityServiceSoap(false, Settings().UtilityServiceUrl, transport);
    proxy->transport().setReceiveTimeout(receiveTimeoutMs());
    return proxy;
}

int ServiceFactory::receiveTimeoutMs() const
{
    // A negative value falls back to the settings just as 0 does.
    return FReceiveTimeoutMs > 0 ? FReceiveTimeoutMs : Settings().ServiceTimeoutMs;
}
