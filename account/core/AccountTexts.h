#pragma once

#include <QString>

// Texts shared by the account windows.

// Shown by every handler whose service call failed.
inline QString connectionErrorText()
{
    return QStringLiteral("سیستم در هنگام اتصال به سرور با خطا مواجه شد ، لطفا اینترنت خود را چک و سپس دوباره امتحان کنید و");
}

// Shown when ConnectToWebsite gives no admission code.
inline QString websiteConnectFailedText()
{
    return QStringLiteral("در اتصال به سرور خطایی رخ داده است .");
}

// A value label whose figure could not be had.
inline QString errorFigureText()
{
    return QStringLiteral("خطا");
}

// The web page window without an embedded browser: the page is in the default browser.
inline QString webPageInBrowserText()
{
    return QStringLiteral("صفحه سایت در مرورگر شما باز می شود :");
}

inline QString openInBrowserText()
{
    return QStringLiteral("باز کردن در مرورگر");
}
