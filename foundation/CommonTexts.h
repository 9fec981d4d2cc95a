#pragma once

#include <QString>

// Phrases more than one layer shows.

// Shown by every handler whose service call failed.
inline QString connectionErrorText()
{
    return QStringLiteral(
        "سیستم در هنگام اتصال به سرور با خطا مواجه شد ، لطفا اینترنت خود را چک و سپس دوباره امتحان کنید و");
}
