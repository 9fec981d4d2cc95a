#pragma once

#include <QString>
#include <functional>

// The signed-in user's name and password live only in the sign-in window's edits; the
// account windows read them through this source, which the sign-in installs. Values are
// returned as they stand in the edits (untrimmed); callers trim where they send them.
struct CredentialsSource
{
    std::function<QString()> userName;
    std::function<QString()> password;
};

void SetCredentialsSource(CredentialsSource source);
QString SignedInUserName();
QString SignedInPassword();
