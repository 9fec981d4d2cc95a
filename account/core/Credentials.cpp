/*
 * Keeps one process-wide pair of credential callbacks; reading through a callback that is not set
 * gives an empty string.
 */
#include "account/core/Credentials.h"

namespace {
CredentialsSource& source()
{
    static CredentialsSource s;
    return s;
}
} // namespace

void SetCredentialsSource(CredentialsSource s)
{
    source() = std::move(s);
}

QString SignedInUserName()
{
    return source().userName ? source().userName() : QString();
}

QString SignedInPassword()
{
    return source().password ? source().password() : QString();
}
