#pragma once

#include "services/Service.h"
#include "services/UtilityService.h"

#include <memory>

// Makes the proxies of the two services, pointed at the endpoints of the settings. A window passes
// its own transport (its HTTPRIO), which is given the receive time-out and must outlive the proxy;
// without one the proxy gets a fresh transport of its own. One factory serves the whole run.
class ServiceFactory
{
public:
    // receiveTimeoutMs: 0 takes the settings' ServiceTimeoutMs (the windows' 60000 ms).
    explicit ServiceFactory(int receiveTimeoutMs = 0) : FReceiveTimeoutMs(receiveTimeoutMs) {}

    std::unique_ptr<ServiceSoap> mainService(SoapTransport* transport = nullptr) const;
    std::unique_ptr<UtilityServiceSoap> utilityService(SoapTransport* transport = nullptr) const;
    int receiveTimeoutMs() const;

private:
    int FReceiveTimeoutMs;
};
