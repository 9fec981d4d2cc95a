#pragma once

#include "foundation/CommonTexts.h"

#include <QString>

// Texts shared by the account windows.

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

// The web page window's navigation buttons.
inline QString webBackText()
{
    return QStringLiteral("برگشت");
}

inline QString webForwardText()
{
    return QStringLiteral("جلو");
}

inline QString webReloadText()
{
    return QStringLiteral("بارگیری مجدد");
}

inline QString webHomeText()
{
    return QStringLiteral("صفحه اصلی");
}
