#include "foundation/SecretProtect.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sodium.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString& keyFileOverride()
{
    static QString path;
    return path;
}

void ensureSodium()
{
    static const bool ok = sodium_init() >= 0;
    if (!ok)
        throw SecretProtectError(QStringLiteral("libsodium could not be initialised"));
}

bool readKey(const QString& path, QByteArray* key)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    *key = f.read(crypto_secretbox_KEYBYTES + 1);
    return key->size() == crypto_secretbox_KEYBYTES;
}

// The key of the current user, created on first use.
QByteArray loadOrCreateKey(bool create)
{
    ensureSodium();
    const QString path = secretKeyFilePath();
    QByteArray key;
    if (readKey(path, &key))
        return key;
    if (!create)
        return {};
    QDir().mkpath(QFileInfo(path).absolutePath());
    key.resize(crypto_secretbox_KEYBYTES);
    randombytes_buf(key.data(), key.size());
    const QByteArray native = QFile::encodeName(path);
    // O_EXCL: when another process created the file first, its key wins.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        if (errno == EEXIST && readKey(path, &key))
            return key;
        throw SecretProtectError(QStringLiteral("the key file cannot be created"));
    }
    const ssize_t n = ::write(fd, key.constData(), size_t(key.size()));
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (n != key.size() || !synced) {
        ::unlink(native.constData());
        throw SecretProtectError(QStringLiteral("the key file cannot be written"));
    }
    return key;
}

} // namespace

QString secretKeyFilePath()
{
    if (!keyFileOverride().isEmpty())
        return keyFileOverride();
    const QString env = qEnvironmentVariable("VELMORA_KEYFILE");
    if (!env.isEmpty())
        return env;
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/velmora/secret.key");
}

void setSecretKeyFile(const QString& path)
{
    keyFileOverride() = path;
}

SecretForm classifySecret(const QString& stored)
{
    if (stored.isEmpty())
        return SecretForm::Empty;
    return stored.startsWith(QLatin1String(ProtectedSecretMarker)) ? SecretForm::Protected : SecretForm::Plain;
}

QString protectSecret(const QString& plain)
{
    const QByteArray key = loadOrCreateKey(true);
    const QByteArray message = plain.toUtf8();
    QByteArray out(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + message.size(), Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(message.constData()), size_t(message.size()),
                          nonce, reinterpret_cast<const unsigned char*>(key.constData()));
    return QLatin1String(ProtectedSecretMarker) + QString::fromLatin1(out.toBase64());
}

std::optional<QString> unprotectSecret(const QString& stored)
{
    switch (classifySecret(stored)) {
    case SecretForm::Empty:
        return QString();
    case SecretForm::Plain:
        return stored;
    case SecretForm::Protected:
        break;
    }
    QByteArray key;
    try {
        key = loadOrCreateKey(false);
    } catch (const SecretProtectError&) {
        return std::nullopt;
    }
    if (key.isEmpty())
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(
        stored.mid(int(qstrlen(ProtectedSecretMarker))).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    const QByteArray& box = *decoded;
    const int overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    if (box.size() < overhead)
        return std::nullopt;
    QByteArray message(box.size() - overhead, Qt::Uninitialized);
    const auto* nonce = reinterpret_cast<const unsigned char*>(box.constData());
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(message.data()),
                                   nonce + crypto_secretbox_NONCEBYTES,
                                   size_t(box.size() - crypto_secretbox_NONCEBYTES), nonce,
                                   reinterpret_cast<const unsigned char*>(key.constData()))
        != 0)
        return std::nullopt;
    return QString::fromUtf8(message);
}
