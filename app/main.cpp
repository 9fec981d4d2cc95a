// The program entry: the windows that live for the whole run, then the sign-in window.

#include "account/core/Credentials.h"
#include "account/ui/untChangePassword.h"
#include "account/ui/untGetUsername.h"
#include "account/ui/untNews.h"
#include "account/ui/untNewsDet.h"
#include "account/ui/untNorvik.h"
#include "account/ui/untRegister.h"
#include "account/ui/untReports.h"
#include "account/ui/untWebsite.h"
#include "foundation/AppDir.h"
#include "foundation/Settings.h"
#include "shell/ApplicationLook.h"
#include "shell/MessageDlgFa.h"
#include "app/MainWindowSteps.h"
#include "app/untLogin.h"
#include "app/untMain.h"

#include <QApplication>
#include <QLineEdit>
#include <memory>

#include <unistd.h>

namespace {

// A window whose creation fails is reported with its own text and left out; the program goes on.
template <typename T, typename... Args>
std::unique_ptr<T> CreateForm(Args&&... args)
{
    try {
        return std::make_unique<T>(std::forward<Args>(args)...);
    } catch (const std::exception& e) {
        ShowStandardError(QString::fromUtf8(e.what()));
        return nullptr;
    }
}

// The program's parameters without the program name and the options the entry itself reads.
QStringList DocumentArguments()
{
    QStringList args = QCoreApplication::arguments().mid(1);
    for (qsizetype i = 0; i < args.size();) {
        if (args.at(i) == QLatin1String("--appdir"))
            args.remove(i, qMin<qsizetype>(2, args.size() - i));
        else if (args.at(i).startsWith(QLatin1String("--appdir=")))
            args.remove(i);
        else
            ++i;
    }
    return args;
}

} // namespace

int main(int argc, char* argv[])
{
    // The embedded browser's sandbox cannot start for root and would end the program; as root
    // (containers, CI) the browser runs without it rather than not at all.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication app(argc, argv);
    InitAppDirFromArguments(QCoreApplication::arguments());
    SetupApplicationLook(app);
    // The sign-in window hides itself on success; the main window decides when the run ends.
    QApplication::setQuitOnLastWindowClosed(false);

    // Created in this order, each living until the program ends; only the sign-in is shown.
    Tfrmlogin frmlogin;
    auto frmGetUsername = CreateForm<TfrmGetUsername>();
    auto frmRegister = CreateForm<TfrmRegister>();
    auto frmWebsite = CreateForm<TfrmWebsite>();
    auto frmNews = CreateForm<TfrmNews>();
    auto frmNewsDet = CreateForm<TfrmNewsDet>();
    auto frmChangePassword = CreateForm<TfrmChangePassword>();
    if (frmNews && frmNewsDet)
        frmNews->setDetail(frmNewsDet.get());

    // The signed-in credentials stay in the sign-in window's edits; the other windows read them there.
    SetCredentialsSource({[&] { return frmlogin.edtUserName->text(); }, [&] { return frmlogin.edtPassword->text(); }});

    InstallMainWindowSteps();
    Tfrmlogin::Hooks& hooks = Tfrmlogin::hooks();
    hooks.ShowRegister = [&] {
        if (frmRegister)
            frmRegister->exec();
    };
    hooks.ShowGetUsername = [&] {
        if (frmGetUsername)
            frmGetUsername->exec();
    };
    // The report and about windows are made per click, shown modally over the main window and freed.
    TfrmMain::ShowReportWindow = [&](QWidget* parent) {
        if (auto report = CreateForm<TfrmReports>(frmChangePassword.get(), parent))
            report->exec();
    };
    TfrmMain::ShowAboutWindow = [](QWidget* parent) {
        if (auto about = CreateForm<TfrmNorvik>(parent))
            about->exec();
    };
    // The main window has no owner; closing it ends the program.
    std::unique_ptr<TfrmMain> frmMain;
    hooks.SignedIn = [&] {
        frmMain = std::make_unique<TfrmMain>(DocumentArguments());
        frmMain->show();
        if (frmWebsite) {
            frmWebsite->show();
            frmWebsite->LoadUrl(Settings().OperatorSiteUrl);
        }
        if (frmNews)
            frmNews->show();
    };

    frmlogin.show();
    return app.exec();
}
