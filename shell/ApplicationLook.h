#pragma once

#include <QSize>

class QApplication;
class QWidget;

// Right-to-left layout, Tahoma with fallbacks that hold Persian glyphs, "*" in password boxes,
// Enter on a focused button presses it in every window.
void setupApplicationLook(QApplication& app);

// Before the application object exists: what the embedded browser needs to start. Its sandbox
// cannot start for root and would end the program, so as root (containers, CI) the browser runs
// without it rather than not at all.
void prepareEmbeddedBrowser();

// What a window's title bar offers beside its caption. A program window that is not its main
// window or its web page window has no minimise or maximise box.
enum class TitleButtons {
    None,    // caption only: the window closes through its own buttons
    Close,   // system menu and close box
    All      // system menu, minimise, maximise and close boxes
};
// Call while the window is being built (it hides a shown window).
void setTitleButtons(QWidget* window, TitleButtons buttons);

// Sizes a window for the screen it is on, before it is first shown: the wanted size, but never more
// than the screen leaves free beside the task bar with room for the title bar (nor less than the
// window's smallest size), and centres it on that free area.
void fitToScreen(QWidget* window, QSize wanted);

inline constexpr const char* ApplicationTitle = "Velmora Small 2012";
