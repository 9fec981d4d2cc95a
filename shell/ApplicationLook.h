#pragma once

class QApplication;

// Right-to-left layout, Tahoma with fallbacks that hold Persian glyphs, the program's title.
void setupApplicationLook(QApplication& app);

// Before the application object exists: what the embedded browser needs to start. Its sandbox
// cannot start for root and would end the program, so as root (containers, CI) the browser runs
// without it rather than not at all.
void prepareEmbeddedBrowser();

inline constexpr const char* ApplicationTitle = "Velmora Small 2012";
