#pragma once

#include <QString>

// The texts the shell itself shows.
namespace ShellTexts {

// The default browser could not be started for an address; the user can open it by hand.
inline QString noBrowser(const QString& url)
{
    return QStringLiteral("مرورگر پیش فرض سیستم باز نشد ؛ لطفا نشانی زیر را در مرورگر خود باز کنید :\n%1").arg(url);
}

// An error no handler expected; the operation stopped, the window stays as it was.
inline QString unexpectedError()
{
    return QStringLiteral(
        "در اجرای این عملیات خطای پیش بینی نشده ای رخ داد و عملیات انجام نشد ؛ برنامه همچنان در دسترس است .");
}

}   // namespace ShellTexts
