#include "shell/Seams.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QUrl>

#include <cstdio>
#include <cstdlib>

namespace {

FileDialogResponder& fileResponder()
{
    static FileDialogResponder r;
    return r;
}

FileFilterChooser& filterChooser()
{
    static FileFilterChooser c;
    return c;
}

ShellOpenHandler& shellHandler()
{
    static ShellOpenHandler h;
    return h;
}

QuitNowHandler& quitHandler()
{
    static QuitNowHandler h;
    return h;
}

} // namespace

void setFileDialogResponder(FileDialogResponder responder)
{
    fileResponder() = std::move(responder);
}

void setFileFilterChooser(FileFilterChooser chooser)
{
    filterChooser() = std::move(chooser);
}

QString getOpenFileNameFa(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    if (fileResponder())
        return fileResponder()(FileDialogKind::Open, caption, filter);
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString getSaveFileNameFa(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                          const QString& defaultSuffix, QString* selectedFilter)
{
    if (fileResponder()) {
        const QString path = fileResponder()(FileDialogKind::Save, caption, filter);
        if (selectedFilter && filterChooser() && !path.isEmpty())
            *selectedFilter = filterChooser()(filter, *selectedFilter);
        return path;
    }
    QFileDialog dlg(parent, caption, dir, filter);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    if (!defaultSuffix.isEmpty())
        dlg.setDefaultSuffix(defaultSuffix);
    if (selectedFilter && !selectedFilter->isEmpty())
        dlg.selectNameFilter(*selectedFilter);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    if (selectedFilter)
        *selectedFilter = dlg.selectedNameFilter();
    return dlg.selectedFiles().constFirst();
}

void setShellOpenHandler(ShellOpenHandler handler)
{
    shellHandler() = std::move(handler);
}

bool shellOpen(const QString& url)
{
    if (shellHandler())
        return shellHandler()(url);
    return QDesktopServices::openUrl(QUrl(url));
}

void setQuitNowHandler(QuitNowHandler handler)
{
    quitHandler() = std::move(handler);
}

void quitNow(int exitCode)
{
    if (quitHandler()) {
        quitHandler()(exitCode);
        throw QuitNowCalled{exitCode};
    }
    std::fflush(nullptr);
    std::_Exit(exitCode);
}
