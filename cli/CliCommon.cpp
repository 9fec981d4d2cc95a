#include "cli/CliCommon.h"

#include "foundation/Console.h"
#include "foundation/PlatformFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>

std::optional<QString> CliContext::takeOption(const QString& name)
{
    const QString flag = QStringLiteral("--") + name;
    for (int i = 0; i < args.size(); ++i) {
        // The next argument is taken whatever it looks like, even "--other". A flag at the very
        // end has no value and stays in args.
        if (args.at(i) == flag && i + 1 < args.size()) {
            const QString v = args.at(i + 1);
            args.remove(i, 2);
            return v;
        }
        // "--count=5" gives "5" and "--count=" an empty string, which is still a value, not
        // nullopt.
        if (args.at(i).startsWith(flag + QLatin1Char('='))) {
            const QString v = args.at(i).mid(flag.size() + 1);
            args.remove(i);
            return v;
        }
    }
    return std::nullopt;
}

bool CliContext::takeFlag(const QString& name)
{
    // Repeated flags are removed together, so none is left over as an argument.
    return args.removeAll(QStringLiteral("--") + name) > 0;
}

void cliOut(const QString& line)
{
    writeText(StdStream::Out, line + QLatin1Char('\n'));
}

void cliErr(const QString& line)
{
    writeText(StdStream::Err, QStringLiteral("velmora-cli: ") + line + QLatin1Char('\n'));
}

QString checkPasswordFile(const QString& path)
{
    switch (filePrivacy(path)) {
    case FilePrivacy::Private: return {};
    case FilePrivacy::Missing: return QStringLiteral("cannot read the password file %1").arg(path);
    case FilePrivacy::NotAFile: return QStringLiteral("the password file %1 is not a regular file").arg(path);
    case FilePrivacy::NotOwned: return QStringLiteral("the password file %1 does not belong to you").arg(path);
    case FilePrivacy::OpenToOthers:
        return QStringLiteral("the password file %1 is readable by others; make it readable only by you (chmod 600)")
            .arg(path);
    }
    return {};
}

namespace {

std::optional<QString> promptPassword()
{
    if (!isTerminal(StdStream::In))
        return std::nullopt;
    std::fputs("Password: ", stderr);
    std::fflush(stderr);
    const std::optional<QByteArray> line = readLineWithoutEcho(4096);
    std::fputs("\n", stderr);
    if (!line)
        return std::nullopt;
    return QString::fromUtf8(*line);
}

}   // namespace

namespace {

// Where the reading of a text has come to: line and column (in characters) from 1.
struct TextPosition
{
    qsizetype Line = 1;
    qsizetype Column = 1;
    void advance(char32_t c)
    {
        if (c == U'\n') {
            ++Line;
            Column = 1;
        } else {
            ++Column;
        }
    }
};

// The code point of the UTF-8 sequence at p and its length, or 0 when the bytes there are no
// valid sequence (a stray continuation byte, a cut or overlong sequence, a surrogate).
int utf8Sequence(const uchar* p, qsizetype left, char32_t* cp)
{
    const uchar b = p[0];
    if (b < 0x80) {
        *cp = b;
        return 1;
    }
    int n = 0;
    char32_t least = 0;
    if ((b & 0xE0) == 0xC0) {
        n = 2, *cp = b & 0x1F, least = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        n = 3, *cp = b & 0x0F, least = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        n = 4, *cp = b & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (left < n)
        return 0;
    for (int i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        *cp = (*cp << 6) | (p[i] & 0x3F);
    }
    if (*cp < least || *cp > 0x10FFFF || (*cp >= 0xD800 && *cp <= 0xDFFF))
        return 0;
    return n;
}

}   // namespace

std::optional<QString> cliTextFile(const QString& path)
{
    // Far beyond any message; a larger file is no message text, and is not read into memory.
    constexpr qint64 MaxTextFileBytes = 1 << 20;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        cliErr(QStringLiteral("cannot read %1: %2").arg(path, f.errorString()));
        return std::nullopt;
    }
    const QByteArray bytes = f.read(MaxTextFileBytes + 1);
    if (f.error() != QFileDevice::NoError) {
        cliErr(QStringLiteral("cannot read %1: %2").arg(path, f.errorString()));
        return std::nullopt;
    }
    if (bytes.size() > MaxTextFileBytes) {
        cliErr(QStringLiteral("%1 is too large for a message's text (more than %2 bytes)")
                   .arg(path)
                   .arg(MaxTextFileBytes));
        return std::nullopt;
    }
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype size = bytes.size();
    const bool bom8 = bytes.startsWith("\xEF\xBB\xBF");
    const bool le = bytes.startsWith("\xFF\xFE");
    const bool be = bytes.startsWith("\xFE\xFF");
    QString text;
    TextPosition at;
    auto refuse = [&](const QString& what, const QString& hint = {}) {
        cliErr(QStringLiteral("%1: %2 at line %3, column %4%5")
                   .arg(path, what)
                   .arg(at.Line)
                   .arg(at.Column)
                   .arg(hint.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(hint)));
        return std::nullopt;
    };
    // Characters no message can carry, as no XML request can: NUL, the other control characters
    // but tab and the line ends, and the noncharacters U+FFFE and U+FFFF. A NUL in a file without
    // a byte-order mark is most likely a UTF-16 file saved without one.
    const bool marked = le || be || bom8;
    auto fits = [&](char32_t c) {
        if (c == 0)
            refuse(QStringLiteral("a NUL character, which no message can carry,"),
                   marked ? QString() : QStringLiteral("a UTF-16 file must begin with its byte-order mark"));
        else if ((c < 0x20 && c != U'\t' && c != U'\n' && c != U'\r') || c == 0xFFFE || c == 0xFFFF)
            refuse(QStringLiteral("the control character U+%1, which no message can carry,")
                       .arg(QString::number(uint(c), 16).toUpper().rightJustified(4, QLatin1Char('0'))));
        else
            return true;
        return false;
    };
    auto take = [&](char32_t c) {
        if (QChar::requiresSurrogates(c)) {
            text.append(QChar(QChar::highSurrogate(c)));
            text.append(QChar(QChar::lowSurrogate(c)));
        } else {
            text.append(QChar(char16_t(c)));
        }
        at.advance(c);
    };
    if (le || be) {
        // The UTF-16 code unit at byte i, 0 past the end.
        auto unitAt = [&](qsizetype i) {
            if (i + 1 >= size)
                return char32_t(0);
            return le ? char32_t(p[i] | (p[i + 1] << 8)) : char32_t((p[i] << 8) | p[i + 1]);
        };
        qsizetype i = 2;
        for (; i + 1 < size; i += 2) {
            char32_t unit = unitAt(i);
            if (QChar::isLowSurrogate(unit))
                return refuse(QStringLiteral("not valid UTF-16 (a lone low surrogate)"));
            if (QChar::isHighSurrogate(unit)) {
                const char32_t next = unitAt(i + 2);
                if (!QChar::isLowSurrogate(next))
                    return refuse(QStringLiteral("not valid UTF-16 (a lone high surrogate)"));
                unit = QChar::surrogateToUcs4(char16_t(unit), char16_t(next));
                i += 2;
            }
            if (!fits(unit))
                return std::nullopt;
            take(unit);
        }
        if (i < size)
            return refuse(QStringLiteral("not valid UTF-16 (the file ends in half a character)"));
        return text;
    }
    for (qsizetype i = bom8 ? 3 : 0; i < size;) {
        char32_t c = 0;
        const int n = utf8Sequence(p + i, size - i, &c);
        if (n == 0)
            return refuse(QStringLiteral("not valid UTF-8"),
                          QStringLiteral("save it as UTF-8, or as UTF-16 with a byte-order mark"));
        if (!fits(c))
            return std::nullopt;
        take(c);
        i += n;
    }
    return text;
}

std::optional<QString> cliPassword(const CliContext& ctx)
{
    if (!ctx.passwordFile.isEmpty()) {
        const QString why = checkPasswordFile(ctx.passwordFile);
        if (!why.isEmpty()) {
            cliErr(why);
            return std::nullopt;
        }
        QFile f(ctx.passwordFile);
        if (!f.open(QIODevice::ReadOnly)) {
            cliErr(QStringLiteral("cannot read the password file %1").arg(ctx.passwordFile));
            return std::nullopt;
        }
        QByteArray line = f.readLine(4096);
        // Line ends go, blanks stay; callers trim those.
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        return QString::fromUtf8(line);
    }
    const QByteArray env = qgetenv("VELMORA_PASSWORD");
    if (!env.isEmpty())
        return QString::fromUtf8(env);
    if (auto typed = promptPassword())
        return typed;
    cliErr(QStringLiteral("no password: set VELMORA_PASSWORD, give --password-file FILE, or run on a terminal"));
    return std::nullopt;
}

std::optional<QString> cliUserName(const CliContext& ctx)
{
    // The name is returned untrimmed; callers trim it themselves.
    if (!ctx.userName.trimmed().isEmpty())
        return ctx.userName;
    cliErr(QStringLiteral("no user name: give --user NAME or set VELMORA_USER"));
    return std::nullopt;
}
