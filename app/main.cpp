// The program entry: the windows that live for the whole run, then the sign-in window.

#include "account/core/Credentials.h"
#include "account/ui/untChangePassword.h"
#include "account/ui/untGetUsername.h"
#include "account/ui/untNews.h"
#include "account/ui/untNewsDet.h"
#include "account/ui/untRegister.h"
#include "account/ui/untWebsite.h"
#include "app/core/AppDir.h"
#include "app/core/Settings.h"
#include "app/shell/ApplicationLook.h"
#include "app/shell/MessageDlgFa.h"
#include "app/ui/untLogin.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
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

// Stands in for the main window until the main window lands: closing it ends the program.
QWidget* CreateMainWindow()
{
    auto* window = new QMainWindow;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QString::fromLatin1(ApplicationTitle));
    auto* label = new QLabel(window);
    label->setAlignment(Qt::AlignCenter);
    label->setText(QString::fromLatin1(ApplicationTitle));
    window->setCentralWidget(label);
    window->resize(900, 600);
    QObject::connect(window, &QObject::destroyed, qApp, &QCoreApplication::quit);
    return window;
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

    Tfrmlogin::Hooks& hooks = Tfrmlogin::hooks();
    hooks.ShowRegister = [&] {
        if (frmRegister)
            frmRegister->exec();
    };
    hooks.ShowGetUsername = [&] {
        if (frmGetUsername)
            frmGetUsername->exec();
    };
    hooks.SignedIn = [&] {
        CreateMainWindow()->show();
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
