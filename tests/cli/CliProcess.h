#pragma once

// velmora-cli as the command-line tests run it: a child process with the test account in its
// environment and no terminal on its standard input.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>

struct CliRun
{
    int exitCode = -1;   // -1: still running at the limit, -2: crashed or killed
    QString out;
    QString err;
};

// extra: further environment variables, over the test account's.
inline std::unique_ptr<QProcess> startCli(const QString& user, const QString& password, const QStringList& args,
                                          const QProcessEnvironment& extra = {})
{
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELMORA_PASSWORD"), password);
    env.insert(QStringLiteral("VELMORA_USER"), user);
    env.insert(extra);
    p->setProcessEnvironment(env);
    p->setStandardInputFile(QProcess::nullDevice());
    p->start(QStringLiteral(VELMORA_BIN_DIR "/velmora-cli"), args);
    return p;
}

inline CliRun finishCli(QProcess& p, int waitMs = 60000)
{
    CliRun r;
    if (!p.waitForFinished(waitMs))
        return r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}
