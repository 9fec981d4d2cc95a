#pragma once

#include "messaging/core/SendEngine.h"

#include <QCoreApplication>
#include <QStringList>

// A send engine host for the benchmarks: no window, questions answered "no", messages kept.
class QuietHost final : public ISendEngineHost
{
public:
    QuietHost(QString user, QString password) : FUser(std::move(user)), FPassword(std::move(password)) {}

    QStringList Messages;
    QString userName() override { return FUser; }
    QString password() override { return FPassword; }
    void setWindowLocked(bool) override {}
    void showCurrent(const QString&, const QString&) override {}
    void showProgress(qint64, qint64) override {}
    void showSpeed(double) override {}
    void processEvents() override { QCoreApplication::processEvents(); }
    void showMessage(const QString& text, MessageKind) override { Messages.append(text); }
    bool confirm(const QString&) override { return false; }
    void exportUnsent(const SMSQueue&) override {}
    std::optional<UncertainChoice> askAboutUncertain(const RunSummary&) override { return UncertainChoice::Keep; }
    bool exportUncertain(const QList<SMSQueueRow>&) override { return false; }

private:
    QString FUser;
    QString FPassword;
};
