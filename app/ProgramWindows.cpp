#include "app/ProgramWindows.h"

#include "account/ui/untChangePassword.h"
#include "account/ui/untGetUsername.h"
#include "account/ui/untNews.h"
#include "account/ui/untNewsDet.h"
#include "account/ui/untRegister.h"
#include "account/ui/untWebsite.h"
#include "app/untLogin.h"
#include "app/untMain.h"
#include "foundation/AppDir.h"
#include "foundation/Settings.h"
#include "messaging/core/Regional.h"
#include "messaging/core/SMSBankDownload.h"
#include "messaging/ui/RegionalPage.h"
#include "messaging/ui/untDeliveryReport.h"
#include "messaging/ui/untSMSQueueStep.h"
#include "messaging/ui/untSMSStep.h"
#include "shell/FormCreation.h"
#include "shell/MessageDlgFa.h"
#include "shell/Seams.h"
#include "tables/ui/untDataStep.h"

#include <QTimer>

ProgramWindows::ProgramWindows(QStringList documentArguments)
    : FArguments(std::move(documentArguments))
    , FLogin(std::make_unique<Tfrmlogin>(FServices))
    , FSession(*FLogin, FServices)
{
    // Created in this order after the sign-in window, each living until the program ends.
    FGetUsername = createForm<TfrmGetUsername>(FServices);
    FRegister = createForm<TfrmRegister>(FServices);
    FWebsite = createForm<TfrmWebsite>();
    // The news window is handed the detail window that shows a chosen item, so that one comes first.
    FNewsDet = createForm<TfrmNewsDet>();
    FNews = createForm<TfrmNews>(FServices, FNewsDet.get());
    FChangePassword = createForm<TfrmChangePassword>(FServices);

    connect(FLogin.get(), &Tfrmlogin::registerRequested, this, [this] {
        if (FRegister)
            FRegister->exec();
    });
    connect(FLogin.get(), &Tfrmlogin::recoveryRequested, this, [this] {
        if (FGetUsername)
            FGetUsername->exec();
    });
    connect(FLogin.get(), &Tfrmlogin::signInSucceeded, this, &ProgramWindows::signedIn);
    // Queued: the change window's modal loop has ended before the main window is closed.
    if (FChangePassword)
        connect(FChangePassword.get(), &TfrmChangePassword::passwordChanged, this, &ProgramWindows::passwordChanged,
                Qt::QueuedConnection);
}

ProgramWindows::~ProgramWindows() = default;

void ProgramWindows::show()
{
    FLogin->show();
}

void ProgramWindows::passwordChanged(const QString& userName, const QString& newPassword)
{
    FLogin->passwordChanged(userName, newPassword);
    if (FMain)
        FMain->close();
    else
        quitNow(0);
}

void ProgramWindows::openSentLog(SentLog& log)
{
    try {
        log.open(SentLog::defaultPath());
    } catch (const SentLogError& e) {
        showStandardError(e.text());
    }
}

void ProgramWindows::connectSteps(TfrmMain& main, TfrmSMSQueueStep& queueStep)
{
    connect(&queueStep, &TfrmSMSQueueStep::windowLockChanged, &main, &TfrmMain::lockForSending);
    connect(&queueStep, &TfrmSMSQueueStep::stepRequested, &main, &TfrmMain::showStep);
}

void ProgramWindows::signedIn()
{
    // The main window's chart reads the log as the window is made.
    openSentLog(FSentLog);
    auto* dataStep = new TfrmDataStep;
    auto* queueStep = new TfrmSMSQueueStep(FSession, FSentLog);
    auto* smsStep = new TfrmSMSStep(FSession, *dataStep, *queueStep);
    FMain = std::make_unique<TfrmMain>(FArguments, MainWindowSteps{*dataStep, *dataStep, *smsStep, *queueStep},
                                       FSentLog, FSession, FChangePassword.get());
    connectSteps(*FMain, *queueStep);
    FMain->show();
    if (FWebsite) {
        FWebsite->show();
        FWebsite->loadUrl(Settings().OperatorSiteUrl);
    }
    if (FNews)
        FNews->show();

    FSimTable = std::make_unique<SMSBankDownload>();
    RegionalRequestPage* regional = smsStep->RegionalPage;
    connect(FSimTable.get(), &SMSBankDownload::finished, regional, [regional](SMSBankDownload::Outcome outcome) {
        if (outcome == SMSBankDownload::Outcome::Updated)
            regional->reloadBank();
    });
    FSimTable->start(SMSBankDownload::urlOf(Settings().OperatorSiteUrl), AppDir() + SMSBank::overrideFileName(),
                     Settings().ServiceTimeoutMs);

    // The delivery report, from the main window and from the queue step after a run; made per
    // request, shown modally and freed. Its failed numbers open in the data step.
    auto openDeliveryReport = [this, dataStep](qint64 run) {
        TfrmDeliveryReport report(FSession, *dataStep, run, SendJournal::defaultPath(), FMain.get());
        connect(&report, &TfrmDeliveryReport::failedTableOpened, FMain.get(), [this] { FMain->showStep(0); });
        report.exec();
    };
    connect(FMain.get(), &TfrmMain::deliveryReportRequested, this, openDeliveryReport);
    connect(queueStep, &TfrmSMSQueueStep::deliveryReportRequested, this, openDeliveryReport);

    // A run the end of the program cut off is offered once the windows are up.
    QTimer::singleShot(0, queueStep, &TfrmSMSQueueStep::offerUnfinishedRuns);
}
