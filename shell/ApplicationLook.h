#pragma once

class QApplication;

// Right-to-left layout, Tahoma with fallbacks that hold Persian glyphs, the program's title.
void SetupApplicationLook(QApplication& app);

inline constexpr const char* ApplicationTitle = "Velmora Small 2012";
