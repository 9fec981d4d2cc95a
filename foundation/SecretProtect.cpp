#include "foundation/SecretProtect.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <utility>

#ifdef Q_OS_WIN
#include <windows.h>
#include <dpapi.h>
#else
#include <sodium.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// The marker of a value sealed by Windows' data protection (DPAPI), which libsodium's side
// cannot open (nor the other way round): such a value is treated as absent.
constexpr const char* WindowsSecretMarker = "{VLMW1}";

}   // namespace

SecretForm classifySecret(const QString& stored)
{
    if (stored.isEmpty())
        return SecretForm::Empty;
    return stored.startsWith(QLatin1String(ProtectedSecretMarker))
                   || stored.startsWith(QLatin1String(WindowsSecretMarker))
               ? SecretForm::Protected
               : SecretForm::Plain;
}

#ifdef Q_OS_WIN

namespace {

// Binds the sealed value to this program as well as to the user.
const QByteArray Entropy = QByteArrayLiteral("Velmora Data.ini Password");

DATA_BLOB Blob(const QByteArray& bytes)
{
    return DATA_BLOB{DWORD(bytes.size()), reinterpret_cast<BYTE*>(const_cast<char*>(bytes.constData()))};
}

}   // namespace

QString protectSecret(const QString& plain)
{
    const QByteArray message = plain.toUtf8();
    DATA_BLOB in = Blob(message);
    DATA_BLOB entropy = Blob(Entropy);
    DATA_BLOB out{};
    if (!::CryptProtectData(&in, L"Velmora", &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        throw SecretProtectError(QStringLiteral("رمز عبور ذخیره نشد ؛ ویندوز آن را رمزگذاری نکرد ."),
                                 QStringLiteral("CryptProtectData failed: error %1").arg(::GetLastError()));
    const QByteArray sealed(reinterpret_cast<const char*>(out.pbData), int(out.cbData));
    ::LocalFree(out.pbData);
    return QLatin1String(WindowsSecretMarker) + QString::fromLatin1(sealed.toBase64());
}

std::optional<QString> unprotectSecret(const QString& stored)
{
    switch (classifySecret(stored)) {
    case SecretForm::Empty: return QString();
    case SecretForm::Plain: return stored;
    case SecretForm::Protected: break;
    }
    if (!stored.startsWith(QLatin1String(WindowsSecretMarker)))
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(stored.mid(int(qstrlen(WindowsSecretMarker))).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || (*decoded).isEmpty())
        return std::nullopt;
    DATA_BLOB in = Blob(*decoded);
    DATA_BLOB entropy = Blob(Entropy);
    DATA_BLOB out{};
    // Another user's value, or one from another machine, does not open.
    if (!::CryptUnprotectData(&in, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return std::nullopt;
    const QString plain = QString::fromUtf8(reinterpret_cast<const char*>(out.pbData), int(out.cbData));
    ::SecureZeroMemory(out.pbData, out.cbData);
    ::LocalFree(out.pbData);
    return plain;
}

bool secretsUseKeyFile()
{
    return false;
}

QString takeSecretKeyWarning()
{
    return {};
}

QString secretKeyFilePath()
{
    return {};
}

void setSecretKeyFile(const QString&) {}

#else

namespace {

QString& keyFileOverride()
{
    static QString path;
    return path;
}

void ensureSodium()
{
    // sodium_init() returns 1 when the library was already initialised, so only a negative result
    // is a failure. The static runs it once, and after a failure each later call throws again.
    static const bool ok = sodium_init() >= 0;
    if (!ok)
        throw SecretProtectError(QStringLiteral("libsodium could not be initialised"));
}

QString& pendingWarning()
{
    static QString warning;
    return warning;
}

// A path inside Persian text, marked left to right so that its slashes stay where they are.
QString ltrPath(const QString& path)
{
    return QChar(0x200E) + path + QChar(0x200E);
}

// "what" completes the Persian sentence shown to the user; "detail" goes into the technical text
// for logs.
[[noreturn]] void keyFileError(const QString& path, const QString& what, const QString& detail)
{
    throw SecretProtectError(QStringLiteral("فایل کلید رمز عبور ذخیره شده (%1) %2 ؛ رمز عبور ذخیره نشد . "
                                            "لطفا دسترسی به این مسیر را بررسی کنید .")
                                 .arg(ltrPath(path), what),
                             QStringLiteral("key file %1: %2").arg(path, detail));
}

enum class KeyState { Missing, Good, Damaged };

// Reads the key. A key file that others may read is made private first (with a warning for the
// user); anything in its place that is not a key of the right size is damaged.
KeyState readKey(const QString& path, QByteArray* key)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st
    {
    };
    if (::stat(native.constData(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? KeyState::Missing
                                                   : KeyState::Damaged;   // ENOTDIR: a file where its folder should be
    if (!S_ISREG(st.st_mode) || st.st_size != crypto_secretbox_KEYBYTES)
        return KeyState::Damaged;
    if (st.st_mode & (S_IRWXG | S_IRWXO)) {
        if (::chmod(native.constData(), S_IRUSR | S_IWUSR) == 0)
            pendingWarning() = QStringLiteral(
                                   "فایل کلید رمز عبور ذخیره شده (%1) برای دیگر کاربران این رایانه هم خواندنی بود ؛ "
                                   "دسترسی آن به خود شما محدود شد . اگر دیگران به رایانه دسترسی داشته اند ، "
                                   "بهتر است رمز عبور خود را تغییر دهید .")
                                   .arg(ltrPath(path));
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return KeyState::Damaged;
    *key = f.read(crypto_secretbox_KEYBYTES + 1);
    return key->size() == crypto_secretbox_KEYBYTES ? KeyState::Good : KeyState::Damaged;
}

// The key of the current user, created on first use. A damaged key file is moved aside (as
// "secret.key.damaged") and replaced when a new key is wanted; what was sealed with the old
// key then cannot be opened, and the password is asked for again.
QByteArray loadOrCreateKey(bool create)
{
    ensureSodium();
    const QString path = secretKeyFilePath();
    QByteArray key;
    const KeyState state = readKey(path, &key);
    if (state == KeyState::Good)
        return key;
    if (!create)
        return {};
    const QByteArray native = QFile::encodeName(path);
    if (state == KeyState::Damaged) {
        const QString aside = path + QStringLiteral(".damaged");
        QFile::remove(aside);
        if (::rename(native.constData(), QFile::encodeName(aside).constData()) != 0)
            keyFileError(path, QStringLiteral("خراب است و جایگزین نمی شود"), QString::fromLocal8Bit(strerror(errno)));
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        keyFileError(path, QStringLiteral("ساخته نمی شود چون پوشه آن ساخته نمی شود"),
                     QStringLiteral("cannot create its folder"));
    key.resize(crypto_secretbox_KEYBYTES);
    randombytes_buf(key.data(), key.size());
    // O_EXCL: when another process created the file first, its key wins.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        const int error = errno;
        if (error == EEXIST && readKey(path, &key) == KeyState::Good)
            return key;
        keyFileError(path, QStringLiteral("ساخته نمی شود"), QString::fromLocal8Bit(strerror(error)));
    }
    const ssize_t n = ::write(fd, key.constData(), size_t(key.size()));
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (n != key.size() || !synced) {
        ::unlink(native.constData());
        keyFileError(path, QStringLiteral("نوشته نمی شود"), QStringLiteral("write failed"));
    }
    return key;
}

}   // namespace

QString takeSecretKeyWarning()
{
    // Returns the warning and clears it in one step, so it is shown once.
    return std::exchange(pendingWarning(), QString());
}

QString secretKeyFilePath()
{
    // The override comes first, then the environment variable, then the configuration folder. The
    // path is worked out anew on each call, so a change applies from the next read of the key.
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

bool secretsUseKeyFile()
{
    return true;
}

QString protectSecret(const QString& plain)
{
    const QByteArray key = loadOrCreateKey(true);
    const QByteArray message = plain.toUtf8();
    QByteArray out(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + message.size(), Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(message.constData()), size_t(message.size()), nonce,
                          reinterpret_cast<const unsigned char*>(key.constData()));
    return QLatin1String(ProtectedSecretMarker) + QString::fromLatin1(out.toBase64());
}

std::optional<QString> unprotectSecret(const QString& stored)
{
    switch (classifySecret(stored)) {
    case SecretForm::Empty: return QString();
    case SecretForm::Plain: return stored;
    case SecretForm::Protected: break;
    }
    if (!stored.startsWith(QLatin1String(ProtectedSecretMarker)))
        return std::nullopt;   // sealed by Windows
    QByteArray key;
    try {
        key = loadOrCreateKey(false);
    } catch (const SecretProtectError&) {
        return std::nullopt;
    }
    if (key.isEmpty())
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(stored.mid(int(qstrlen(ProtectedSecretMarker))).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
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

#endif
