#pragma once

#include <QString>

class ServiceFactory;

// Where the signed-in user name and password are kept: the sign-in window's two edits, read as
// they stand at every call (nothing is copied, so what the user typed is what every later call
// sends). Values come untrimmed; callers trim where they send them.
class CredentialSource
{
public:
    virtual ~CredentialSource() = default;
    virtual QString userName() const = 0;
    virtual QString password() const = 0;
};

// Who is signed in, and the services to call for them. Handed to every window that calls a
// service on the user's behalf and to the send engine's window.
class Session final
{
public:
    Session(const CredentialSource& credentials, const ServiceFactory& services)
        : fCredentials(credentials)
        , FServices(services)
    {
    }

    QString userName() const { return fCredentials.userName(); }
    QString password() const { return fCredentials.password(); }
    const ServiceFactory& services() const { return FServices; }

private:
    const CredentialSource& fCredentials;
    const ServiceFactory& FServices;
};
