#pragma once

#include <QString>

// The texts the message step and the send engine show (message dialogs, warnings, questions).
namespace SMSTexts {

inline QString MsgEnterText() { return QStringLiteral("لطفا متن پیامک خود را وارد نمائید ."); }
inline QString MsgEnterNumber() { return QStringLiteral("لطفا شماره موبایل مورد نظر را وارد کنید ."); }
inline QString MsgChooseNumberColumn() { return QStringLiteral("لطفا ستونی را که شامل شماره موبایلها است ، انتخاب کنید ."); }
inline QString MsgEnterRangeStart() { return QStringLiteral("لطفا شماره ابتدای بازه را وارد کنید ."); }
inline QString MsgEnterRangeEnd() { return QStringLiteral("لطفا شماره انتهای بازه را وارد کنید ."); }
inline QString MsgRangeReversed() { return QStringLiteral("ابتدای بازه نمیتواند از انتهای بازه بزرگتر باشد ."); }
inline QString MsgEnterRandomCount() { return QStringLiteral("لطفا تعداد ارسال پیامک ها را مشخص کنید ."); }
inline QString MsgRandomCountPrefix() { return QStringLiteral("در بازه مشخص شده به تعداد "); }
inline QString MsgRandomCountSuffix() { return QStringLiteral(" عدد شماره وجود ندارد ."); }
inline QString MsgChooseRecipientColumn() { return QStringLiteral("لطفا ستونی را که شماره موبایل دریافت کنندگان پیامک در آن هستند را مشخص کنید ."); }
inline QString MsgChooseTextColumn() { return QStringLiteral("لطفا ستونی را که متن پیامک ها در آن است را مشخص کنید ."); }
inline QString MsgAllSent() { return QStringLiteral("تمام پیامکها با موفقیت ارسال شد ."); }
inline QString MsgConnectionError() { return QStringLiteral("سیستم در هنگام اتصال به سرور با خطا مواجه شد ، لطفا اینترنت خود را چک و سپس دوباره امتحان کنید و"); }
inline QString MsgAccountDisabled() { return QStringLiteral("حساب کاربری شما غیر فعال است ."); }
inline QString MsgNoCredit() { return QStringLiteral("اعتبار شما پایان یافته است ."); }
inline QString MsgSaveUnsentToExcel() { return QStringLiteral("هنوز تعدادی از پیامکها ارسال نشده است ، آیا میخواهید آنها را در فایل اکسل ذخیره کنید ؟"); }
inline QString MsgConfirmStop() { return QStringLiteral("آیا واقعا میخواهید عملیات ارسال را لغو کنید ؟"); }

inline QString CountCaptionChars() { return QStringLiteral("تعداد کاراکترها "); }
inline QString CountCaptionParts() { return QStringLiteral(" و تعداد پیامک ها "); }
inline QString CountCaptionEnd() { return QStringLiteral(" عدد"); }

// Our own bounds on mode 1: the queue of a range is held in memory.
inline QString MsgRangeTooLarge(qint64 limit)
{
    return QStringLiteral("بازه مشخص شده بیش از ") + QString::number(limit)
        + QStringLiteral(" شماره دارد ، لطفا بازه کوچکتری انتخاب کنید .");
}
inline QString MsgRandomCountTooLarge(qint64 limit)
{
    return QStringLiteral("تعداد ارسال تصادفی نمیتواند بیشتر از ") + QString::number(limit)
        + QStringLiteral(" عدد باشد .");
}

} // namespace SMSTexts
