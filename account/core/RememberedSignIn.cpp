#include "account/core/RememberedSignIn.h"

#include "foundation/IniFile.h"
#include "foundation/SecretProtect.h"

namespace {

const QString kSection = QStringLiteral("UserInfo");
const QString kKeyUsername = QStringLiteral("Username");
const QString kKeyPassword = QStringLiteral("Password");
const QString kKeySaveParams = QStringLiteral("SaveParams");

}   // namespace

bool rememberedSignInWanted()
{
    return IniReadBool(kSection, kKeySaveParams);
}

RememberedSignIn readRememberedSignIn()
{
    RememberedSignIn r;
    r.UserName = IniReadString(kSection, kKeyUsername);
    const QString stored = IniReadString(kSection, kKeyPassword);
    switch (classifySecret(stored)) {
    case SecretForm::Empty: break;
    case SecretForm::Plain:
        r.Password = stored;
        r.StoredInClear = true;
        break;
    case SecretForm::Protected: r.Password = unprotectSecret(stored).value_or(QString()); break;
    }
    return r;
}

void protectRememberedPassword(const RememberedSignIn& remembered)
{
    if (remembered.StoredInClear)
        IniWriteString(kSection, kKeyPassword, protectSecret(remembered.Password));
}

void writeRememberedSignIn(const QString& userName, const QString& password)
{
    IniWriteString(kSection, kKeyUsername, userName);
    IniWriteString(kSection, kKeyPassword, password.isEmpty() ? QString() : protectSecret(password));
}

void setSignInRemembered(bool remember, const QString& userName, const QString& password)
{
    if (remember) {
        writeRememberedSignIn(userName, password);
        IniWriteBool(kSection, kKeySaveParams, true);
    } else {
        IniWriteString(kSection, kKeyUsername, QString());
        IniWriteString(kSection, kKeyPassword, QString());
        IniWriteBool(kSection, kKeySaveParams, false);
    }
}
