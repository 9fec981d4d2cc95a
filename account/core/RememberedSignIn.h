#pragma once

#include <QString>

// The sign-in remembered in Data.ini, section "UserInfo": "Username" exactly as typed,
// "Password" protected (never in clear) and "SaveParams". Writes raise IniWriteError, protecting
// the password SecretProtectError.

bool rememberedSignInWanted();   // SaveParams

struct RememberedSignIn
{
    QString UserName;
    QString Password;             // plain; empty when none is kept or it cannot be unprotected
    bool StoredInClear = false;   // kept in clear by an older version
};
// Reads the remembered user name and password; writes nothing.
RememberedSignIn readRememberedSignIn();
// A password found in clear is protected in the file at once, once it is in use.
void protectRememberedPassword(const RememberedSignIn& remembered);

// Keeps the user name and the password (an empty password stays empty).
void writeRememberedSignIn(const QString& userName, const QString& password);
// The remember box: on keeps the user name and password and sets SaveParams; off empties both
// and clears SaveParams.
void setSignInRemembered(bool remember, const QString& userName, const QString& password);
