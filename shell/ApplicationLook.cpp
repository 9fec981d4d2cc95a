#include "shell/ApplicationLook.h"

#include "foundation/PlatformFiles.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QWidget>

namespace {

// The platform's look, with "*" for every character of a password box, as the sign-in has
// always shown it, and one-line text boxes of right-to-left windows aligned to the right.
class ProgramStyle final : public QProxyStyle
{
public:
    void polish(QWidget* widget) override
    {
        QProxyStyle::polish(widget);
        // A text box of a right-to-left window starts at its right edge and keeps its text there,
        // also when the text begins with Latin letters or digits (a user name, a number); Qt would
        // align such a text, and an empty box, to the left. Spin boxes and boxes set to another
        // alignment or direction keep theirs.
        auto* edit = qobject_cast<QLineEdit*>(widget);
        if (edit && edit->layoutDirection() == Qt::RightToLeft
            && edit->alignment() == (Qt::AlignLeft | Qt::AlignVCenter)
            && !qobject_cast<QAbstractSpinBox*>(edit->parentWidget()))
            edit->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return u'*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Enter on a focused push or tool button presses it, as Space does, in every window: Qt presses
// it only in dialogs (and there, a button that is not an automatic default passes Enter on to
// the dialog's default button instead).
class EnterPressesButtons final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button || !(qobject_cast<QPushButton*>(button) || qobject_cast<QToolButton*>(button))
            || !button->hasFocus() || !button->isEnabled())
            return false;
        if (!key->isAutoRepeat())
            button->click();
        return true;
    }
};

}   // namespace

void setupApplicationLook(QApplication& app)
{
    // No display name: the window system would append it to every title ("پيغام — Velmora ...").
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setLayoutDirection(Qt::RightToLeft);
    QApplication::setStyle(new ProgramStyle);
    app.installEventFilter(new EnterPressesButtons(&app));
    // The installed menu entry and icon (packaging/): task bars match windows to the entry.
    QApplication::setDesktopFileName(QStringLiteral("example.velmora.Velmora"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("velmora")));
    // Tahoma where installed; otherwise faces that carry Persian glyphs and read alike. Latin
    // letters and digits, which the first face lacks, come from a sans face too, not from the
    // serif Latin of the Persian faces further down.
    QFont::insertSubstitutions(QStringLiteral("Tahoma"),
                               {QStringLiteral("Noto Sans Arabic"), QStringLiteral("DejaVu Sans"),
                                QStringLiteral("Noto Naskh Arabic"), QStringLiteral("Nazli"), QStringLiteral("Titr")});
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(9);
    app.setFont(font);
}

void setTitleButtons(QWidget* window, TitleButtons buttons)
{
    Qt::WindowFlags type = window->windowFlags() & Qt::WindowType_Mask;
    if (type != Qt::Window && type != Qt::Dialog)
        type = Qt::Dialog;
    // Without CustomizeWindowHint the window manager picks the boxes itself.
    Qt::WindowFlags flags = type | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (buttons != TitleButtons::None)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (buttons == TitleButtons::All)
        flags |= Qt::WindowMinMaxButtonsHint;
    window->setWindowFlags(flags);
}

void fitToScreen(QWidget* window, QSize wanted)
{
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Before the window system has framed the window its frame is not known: allow at least for
    // a title bar and borders of the usual size.
    const QSize frame = (window->frameGeometry().size() - window->size()).expandedTo(QSize(8, 38));
    const QRect area = screen->availableGeometry();
    const QSize smallest = window->minimumSize().expandedTo(window->minimumSizeHint());
    window->resize(wanted.boundedTo(area.size() - frame).expandedTo(smallest));
    // A window not yet framed is placed by its inside: below the title bar, inside the border.
    const QPoint frameTopLeft = area.center() - QRect(QPoint(), window->size() + frame).center();
    window->move(frameTopLeft + QPoint(frame.width() / 2, frame.height() - frame.width() / 2));
}

void prepareEmbeddedBrowser()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (runningAsSuperUser() && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}
