#include "shell/Seams.h"

#include "shell/ApplicationLook.h"
#include "shell/MessageDlgFa.h"
#include "shell/ShellTexts.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QUrl>

#include <cstdio>
#include <cstdlib>

namespace {

// A function-local static exists from its first use, so a setter can run at any time, even during
// static initialisation. The three accessors below work the same way.
FileDialogResponder& fileResponder()
{
    static FileDialogResponder r;
    return r;
}

// Consulted only when a file responder is installed too; a real dialog reports its own filter.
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

// The column of the file dialog's detail list that holds the date of the last change.
constexpr int kDateColumn = 3;

// Shows a text of the left-to-right kind (a date and a time) in its own order inside a
// right-to-left list: "12/15/26 1:41 PM", not "PM 1:41 12/15/26".
class LeftToRightTextDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QString displayText(const QVariant& value, const QLocale& locale) const override
    {
        // U+2066 and U+2069 open and close a left-to-right isolate. Only the displayed text gets
        // them; the model's value stays as it was.
        return QChar(0x2066) + QStyledItemDelegate::displayText(value, locale) + QChar(0x2069);
    }
};

// Kinds of file in Persian: Qt's Persian texts leave "Folder" and "File" in English.
class PersianFileTypes final : public QFileIconProvider
{
public:
    QString type(const QFileInfo& info) const override
    {
        // Folders are settled first, so a dot in a folder's name is not taken for a suffix. For
        // files the last suffix counts: "a.tar.gz" shows GZ.
        if (info.isDir())
            return QStringLiteral("پوشه");
        const QString suffix = info.suffix();
        return suffix.isEmpty() ? QStringLiteral("پرونده") : QStringLiteral("پرونده ") + suffix.toUpper();
    }
};

QFileIconProvider* persianFileTypes()
{
    // The dialog does not take ownership of its icon provider, so one shared object outlives the
    // dialogs that use it.
    static PersianFileTypes provider;
    return &provider;
}

}   // namespace

void setFileDialogResponder(FileDialogResponder responder)
{
    fileResponder() = std::move(responder);
}

void setFileFilterChooser(FileFilterChooser chooser)
{
    filterChooser() = std::move(chooser);
}

std::unique_ptr<QFileDialog> createFileDialogFa(QWidget* parent, FileDialogKind kind, const QString& caption,
                                                const QString& dir, const QString& filter, const QString& defaultSuffix,
                                                OverwriteQuestion overwrite)
{
    auto dlg = std::make_unique<QFileDialog>(parent, caption, dir, filter);
    dlg->setOption(QFileDialog::DontUseNativeDialog);
    setTitleButtons(dlg.get(), TitleButtons::Close);
    dlg->setIconProvider(persianFileTypes());
    if (kind == FileDialogKind::Save) {
        dlg->setAcceptMode(QFileDialog::AcceptSave);
        if (!defaultSuffix.isEmpty())
            dlg->setDefaultSuffix(defaultSuffix);
        dlg->setOption(QFileDialog::DontConfirmOverwrite, overwrite == OverwriteQuestion::Caller);
    } else {
        dlg->setFileMode(QFileDialog::ExistingFile);
    }
    // A date and a time keep their order in the right-to-left list, and show whole.
    if (auto* details = dlg->findChild<QTreeView*>(QStringLiteral("treeView"))) {
        details->setItemDelegateForColumn(kDateColumn, new LeftToRightTextDelegate(details));
        details->header()->setSectionResizeMode(kDateColumn, QHeaderView::ResizeToContents);
    }
    // Wide enough for the name, size, type and date columns side by side.
    dlg->resize(dlg->sizeHint().expandedTo(QSize(780, 440)));
    return dlg;
}

QString getOpenFileNameFa(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    if (fileResponder())
        return fileResponder()(FileDialogKind::Open, caption, filter);
    const std::unique_ptr<QFileDialog> dlg = createFileDialogFa(parent, FileDialogKind::Open, caption, dir, filter);
    if (dlg->exec() != QDialog::Accepted || dlg->selectedFiles().isEmpty())
        return {};
    return dlg->selectedFiles().constFirst();
}

QString getSaveFileNameFa(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                          const QString& defaultSuffix, QString* selectedFilter, OverwriteQuestion overwrite)
{
    if (fileResponder()) {
        const QString path = fileResponder()(FileDialogKind::Save, caption, filter);
        if (selectedFilter && filterChooser() && !path.isEmpty())
            *selectedFilter = filterChooser()(filter, *selectedFilter);
        return path;
    }
    const std::unique_ptr<QFileDialog> dlg = createFileDialogFa(parent, FileDialogKind::Save, caption, dir, filter,
                                                                defaultSuffix, overwrite);
    if (selectedFilter && !selectedFilter->isEmpty())
        dlg->selectNameFilter(*selectedFilter);
    if (dlg->exec() != QDialog::Accepted || dlg->selectedFiles().isEmpty())
        return {};
    if (selectedFilter)
        *selectedFilter = dlg->selectedNameFilter();
    return dlg->selectedFiles().constFirst();
}

void setShellOpenHandler(ShellOpenHandler handler)
{
    shellHandler() = std::move(handler);
}

bool shellOpen(const QString& url)
{
    const bool opened = shellHandler() ? shellHandler()(url) : QDesktopServices::openUrl(QUrl(url));
    if (!opened)
        MessageDlgFa(ShellTexts::noBrowser(url), mtError, mbOKOnly);
    return opened;
}

void setQuitNowHandler(QuitNowHandler handler)
{
    quitHandler() = std::move(handler);
}

void quitNow(int exitCode)
{
    if (quitHandler()) {
        quitHandler()(exitCode);
        // The function is declared noreturn, so a handler that comes back must still not let
        // control reach the caller; the exception unwinds to the test with the exit code.
        throw QuitNowCalled{exitCode};
    }
    // _Exit runs no destructors or atexit handlers and need not flush C streams, so their buffered
    // output is written out first.
    std::fflush(nullptr);
    std::_Exit(exitCode);
}
