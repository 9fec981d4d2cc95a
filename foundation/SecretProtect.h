#pragma once

#include "foundation/Error.h"

#include <QString>
#include <optional>

// User-bound protection of the remembered password. On Windows the value is sealed with the
// system's data protection (DPAPI, CryptProtectData in the user's scope). Elsewhere it is sealed
// with libsodium's secretbox under a random key kept in a per-user key file created with mode
// 0600; the sealed form is text: the marker below, then base64 of nonce + box (a Windows value
// has a marker of its own and base64 of DPAPI's blob).
inline constexpr const char* ProtectedSecretMarker = "{VLMP1}";

class SecretProtectError : public VelmoraError
{
public:
    using VelmoraError::VelmoraError;
};

enum class SecretForm { Empty, Plain, Protected };

// Raises SecretProtectError (text() in Persian, with the key file's path) when the key file can
// be neither read nor created. A damaged key file is replaced by a new key.
QString protectSecret(const QString& plain);
// The plain text of a protected value; nullopt when it cannot be unprotected (another
// user's key, a damaged value). A value that is not in the protected form is returned as it is.
std::optional<QString> unprotectSecret(const QString& stored);
SecretForm classifySecret(const QString& stored);

// A warning for the user from the last use of the key file (it was readable by others and has
// been made private), once; empty when there is none.
QString takeSecretKeyWarning();

// Whether sealing uses the key file below (not on Windows, where the functions about it do
// nothing and the path is empty).
bool secretsUseKeyFile();

// The key file: $VELMORA_KEYFILE, else the user's configuration folder + "velmora/secret.key".
QString secretKeyFilePath();
// Tests point the key file elsewhere; an empty path restores the default.
void setSecretKeyFile(const QString& path);
