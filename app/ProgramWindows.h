#pragma once

#include "account/core/Session.h"
#include "messaging/core/SentLog.h"
#include "services/ServiceFactory.h"

#include <QObject>
#include <QStringList>
#include <memory>

class SMSBankDownload;
class TfrmSMSQueueStep;
class TfrmChangePassword;
class TfrmGetUsername;
class TfrmMain;
class TfrmNews;
class TfrmNewsDet;
class TfrmRegister;
class TfrmWebsite;
class Tfrmlogin;

// The one place that builds the program's windows and hands each what it needs. At start: the
// sign-in window (the application's main form), then the windows that live for the whole run; a
// window whose creation fails is reported and left out. After a sign-in: the main window with its
// three steps, the web page window at the operator's home page and the news window; in the
// background the operator's newer SIM table, which the regional requests then use.
class ProgramWindows final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProgramWindows)

public:
    // documentArguments: the program's parameters without the program name.
    explicit ProgramWindows(QStringList documentArguments);
    ~ProgramWindows() override;

    // Shows the sign-in window.
    void show();

    const ServiceFactory& services() const { return FServices; }
    const Session& session() const { return FSession; }
    Tfrmlogin& login() const { return *FLogin; }
    TfrmMain* mainWindow() const { return FMain.get(); }
    TfrmNews* news() const { return FNews.get(); }
    TfrmWebsite* website() const { return FWebsite.get(); }
    SMSBankDownload* simTableDownload() const { return FSimTable.get(); }
    TfrmChangePassword* changePassword() const { return FChangePassword.get(); }

    // Opens the sent-message log that the main window's chart shows and the queue step's runs
    // write. Without it only sending is refused (a run writes its row first); the rest of the
    // program is still of use, so the user is told and it goes on.
    static void openSentLog(SentLog& log);
    // The main window and its steps: a run locks the main window's step bar and buttons and
    // keeps the queue step in front; the cost panel's step requests show that step.
    static void connectSteps(TfrmMain& main, TfrmSMSQueueStep& queueStep);

private:
    void signedIn();
    // A password change the operator accepted: the sign-in window takes the new password, then the
    // program ends as closing the main window ends it, unsaved tables asked about first. A Cancel
    // there keeps the program running with the new password in force.
    void passwordChanged(const QString& userName, const QString& newPassword);

    QStringList FArguments;
    ServiceFactory FServices;
    std::unique_ptr<Tfrmlogin> FLogin;
    Session FSession;
    std::unique_ptr<TfrmGetUsername> FGetUsername;
    std::unique_ptr<TfrmRegister> FRegister;
    std::unique_ptr<TfrmWebsite> FWebsite;
    std::unique_ptr<TfrmNews> FNews;
    std::unique_ptr<TfrmNewsDet> FNewsDet;
    std::unique_ptr<TfrmChangePassword> FChangePassword;
    SentLog FSentLog;
    // The operator's SIM table, fetched after sign-in for the regional requests.
    std::unique_ptr<SMSBankDownload> FSimTable;
    // The main window has no owner window; closing it ends the program.
    std::unique_ptr<TfrmMain> FMain;
};
