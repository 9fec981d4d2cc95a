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
        if (args.at(i) == flag && i + 1 < args.size()) {
            const QString v = args.at(i + 1);
            args.remove(i, 2);
            return v;
        }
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
    case FilePrivacy::Private:
        return {};
    case FilePrivacy::Missing:
        return QStringLiteral("cannot read the password file %1").arg(path);
    case FilePrivacy::NotAFile:
        return QStringLiteral("the password file %1 is not a regular file").arg(path);
    case FilePrivacy::NotOwned:
        return QStringLiteral("the password file %1 does not belong to you").arg(path);
    case FilePrivacy::OpenToOthers:
        return QStringLiteral("the password file %1 is readable by others; make it readable only by you (chmod 600)").arg(path);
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

} // namespace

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
    if (!ctx.userName.trimmed().isEmpty())
        return ctx.userName;
    cliErr(QStringLiteral("no user name: give --user NAME or set VELMORA_USER"));
    return std::nullopt;
}
