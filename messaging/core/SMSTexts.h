#pragma once

#include "foundation/CommonTexts.h"

#include <QString>

// The texts the message step and the send engine show (message dialogs, warnings, questions).
namespace SMSTexts {

inline QString msgEnterText()
{
    return QStringLiteral("لطفا متن پیامک خود را وارد نمائید .");
}
inline QString msgEnterNumber()
{
    return QStringLiteral("لطفا شماره موبایل مورد نظر را وارد کنید .");
}
inline QString msgChooseNumberColumn()
{
    return QStringLiteral("لطفا ستونی را که شامل شماره موبایلها است ، انتخاب کنید .");
}
inline QString msgEnterRangeStart()
{
    return QStringLiteral("لطفا شماره ابتدای بازه را وارد کنید .");
}
inline QString msgEnterRangeEnd()
{
    return QStringLiteral("لطفا شماره انتهای بازه را وارد کنید .");
}
inline QString msgRangeReversed()
{
    return QStringLiteral("ابتدای بازه نمیتواند از انتهای بازه بزرگتر باشد .");
}
inline QString msgEnterRandomCount()
{
    return QStringLiteral("لطفا تعداد ارسال پیامک ها را مشخص کنید .");
}
inline QString msgRandomCountPrefix()
{
    return QStringLiteral("در بازه مشخص شده به تعداد ");
}
inline QString msgRandomCountSuffix()
{
    return QStringLiteral(" عدد شماره وجود ندارد .");
}
inline QString msgChooseRecipientColumn()
{
    return QStringLiteral("لطفا ستونی را که شماره موبایل دریافت کنندگان پیامک در آن هستند را مشخص کنید .");
}
inline QString msgChooseTextColumn()
{
    return QStringLiteral("لطفا ستونی را که متن پیامک ها در آن است را مشخص کنید .");
}
inline QString msgAllSent()
{
    return QStringLiteral("تمام پیامکها با موفقیت ارسال شد .");
}
inline QString msgConnectionError()
{
    return connectionErrorText();
}
inline QString msgAccountDisabled()
{
    return QStringLiteral("حساب کاربری شما غیر فعال است .");
}
inline QString msgNoCredit()
{
    return QStringLiteral("اعتبار شما پایان یافته است .");
}
inline QString msgSaveUnsentToExcel()
{
    return QStringLiteral("هنوز تعدادی از پیامکها ارسال نشده است ، آیا میخواهید آنها را در فایل اکسل ذخیره کنید ؟");
}
inline QString msgConfirmStop()
{
    return QStringLiteral("آیا واقعا میخواهید عملیات ارسال را لغو کنید ؟");
}
// Every send writes its row to the sent-message log first.
inline QString msgSentLogFailed(const QString& path)
{
    return QStringLiteral("فایل پیامکهای ارسالی خوانده یا نوشته نمیشود و تا درست نشود ارسال پیامک ممکن نیست :\n")
           + path;
}

// Rows whose call ended without an answer (the operator may or may not have taken them), and
// the send journal.
inline QString msgUncertainRows(qint64 n)
{
    return QStringLiteral("پاسخ سرور پس از ارسال درخواست دریافت نشد و معلوم نیست ") + QString::number(n)
           + QStringLiteral(
               " پیامک این درخواست ارسال شده اند یا نه ؛ این پیامکها جدا از پیامکهای ارسال نشده نگه داشته میشوند و بدون اجازه شما دوباره ارسال نمیشوند .");
}
inline QString msgUncertainLeft(qint64 n)
{
    return QStringLiteral("تمام پیامکهای ارسال نشده ارسال شد ، اما وضعیت ") + QString::number(n)
           + QStringLiteral(" پیامک نامعلوم است .");
}
inline QString msgSaveUncertainToExcel(qint64 n)
{
    return QStringLiteral("وضعیت ") + QString::number(n)
           + QStringLiteral(" پیامک از ارسال قبلی نامعلوم است ، آیا میخواهید آنها را در فایل اکسل ذخیره کنید ؟");
}
inline QString msgJournalFailed()
{
    return QStringLiteral("ثبت ارسال در دفتر ارسال ممکن نشد و ارسال متوقف شد .");
}
// A run stopped because its journal could not be written; pending: rows whose answer is known
// but not yet written.
inline QString msgJournalStopped(qint64 run, qint64 pending)
{
    return QStringLiteral("ثبت ارسال شماره ") + QString::number(run)
           + QStringLiteral(
               " در دفتر ارسال ممکن نشد ( دیسک پر است ، فقط خواندنی شده است یا پرونده دفتر ارسال پاک شده است ) و ارسال متوقف شد ؛ درخواست تازه ایی فرستاده نمیشود ")
           + (pending > 0
                  ? QStringLiteral("و پاسخ اپراتور به ") + QString::number(pending)
                        + QStringLiteral(
                            " پیامک هنوز ثبت نشده است ، اما نگه داشته میشود و با باز شدن دوباره دفتر ارسال ثبت میشود ")
                  : QStringLiteral("و پاسخ اپراتور به درخواستهای در راه ثبت شد "))
           + QStringLiteral(
               ". هیچ پیامکی دو بار ارسال نمیشود . پس از رفع مشکل ، سیستم ارسال را دوباره فعال کنید تا ارسال ادامه یابد .");
}

inline QString countCaptionChars()
{
    return QStringLiteral("تعداد کاراکترها ");
}
inline QString countCaptionParts()
{
    return QStringLiteral(" و تعداد پیامک ها ");
}
inline QString countCaptionEnd()
{
    return QStringLiteral(" عدد");
}

// Our own bounds on mode 1: the queue of a range is held in memory.
inline QString msgRangeTooLarge(qint64 limit)
{
    return QStringLiteral("بازه مشخص شده بیش از ") + QString::number(limit)
           + QStringLiteral(" شماره دارد ، لطفا بازه کوچکتری انتخاب کنید .");
}
inline QString msgRandomCountTooLarge(qint64 limit)
{
    return QStringLiteral("تعداد ارسال تصادفی نمیتواند بیشتر از ") + QString::number(limit)
           + QStringLiteral(" عدد باشد .");
}

}   // namespace SMSTexts
