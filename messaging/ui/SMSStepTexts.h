#pragma once

#include <QString>

// The captions and texts of the message step and the queue step, as the windows show them.
namespace SMSStepTexts {

inline QString stepCaption0()
{
    return QStringLiteral("ارسال سریع");
}
inline QString stepCaption1()
{
    return QStringLiteral("ارسال بازه ایی");
}
inline QString stepCaption2()
{
    return QStringLiteral("ارسال هوشمند");
}
inline QString stepCaption3()
{
    return QStringLiteral("ارسال منطقه ایی");
}
inline QString stepDescription0()
{
    return QStringLiteral("پیامک سریع ارسال");
}
inline QString stepDescription1()
{
    return QStringLiteral("انبوه صورت به پیامک ارسال");
}
inline QString stepDescription2()
{
    return QStringLiteral("متغییر متن با پیامک ارسال");
}
inline QString stepDescription3()
{
    return QStringLiteral("ایی منطقه پیامک ارسال");
}
inline QString countCaptionMode0()
{
    return QStringLiteral("تعداد کاراکتر ها 0 و تعداد پیامک ها 0 عدد");
}
inline QString countCaptionModeX()
{
    return QStringLiteral("تعداد کاراکتر ها X و تعداد پیامک ها X عدد");
}
inline QString gotIt()
{
    return QStringLiteral("متوجه شدم");
}
inline QString modeInfo0()
{
    return QStringLiteral(
        "در این روش شما میتوانید با وارد کردن یک شماره یا لیستی از شماره ها ( از طریق جدول جاری ) اقدام به ارسال پیامک با متن ثابت کنید که در این روش سرعت ارسال پیامک بسیار بالا است");
}
inline QString modeInfo1()
{
    return QStringLiteral(
        "در این روش شما میتوانید به صورت انبوه اقدام به ارسال پیامک کنید .\n\rدر این روش شما میتوانید به پیش شماره های مورد نظر پیامک ارسال کنید که برای انجام این کار باید یک شماره برای ابتدای بازه و یک شماره برای انتهای بازه مشخص کنید سپس نرم افزار اقدام به ارسال پیامک به تمام شماره های موجود در میان این دوشماره خواهد کرد ، در این روش سرعت ارسال پیامک بسیار زیاد خواهد بود");
}
inline QString modeInfo2()
{
    return QStringLiteral(
        "در اين روش شما ميتوانيد اقدام به ارسال پيامک با متون متغيير هوشمند کنيد .\r\nاگر شما ميخواهيد متن پيامک براي هر یک از دريافت کنندگان داراي متن مخصوصي باشد ميتوانيد از اين قسمت اسفاده کنيد .\r\nبه طور مثال نمايندگان بيمه ميتوانند از اين قسمت براي يادآوري تاريخ اتمام بيمه نامه ها استفاده کنند و براي هر يک از مشترکان خود تاريخ اتمام بيمه نامه و مبلغ حق بيمه را اطلاع رساني کنند .\r\nدر اين روش بايد ابتدا اطلاعات خود را در يک جدول وارد کنيد و سپس اقدام به ارسال پيامک کنيد .\r\nدر اين حالت ميتوانيد هر قسمت از متن پيامک را که ميخواهيد براي هر گيرنده تغيير کند ، از ستونهاي جدول وارد کنيد .");
}
inline QString modeInfo3()
{
    return QStringLiteral(
        "در این روش شما میتوانید به سیم کارتهای ثبت شده در شهر یا یک منطقه خاص پیامک ارسال کنید ، توجه کنید این امکان فعلا برای سیم کارتهای اعتباری و دائمی همراه اول وجود دارد .\n\rدر این روش پس از تائید سفارش شما توسط مخابرات پیامک مورد نظر ارسال خواهد شد لذا امکان ارسال پیامک با شماره دیگری به غیر از شماره خودتان امکان دارد ، همچنین ارسال پیامک ها ممکن است تا یک روز کاری به طول انجامد .\n\rدر این روش هزینه ارسال از میزان شارژ شما کم خواهد شد .");
}
inline QString RbSendSMSOne()
{
    return QStringLiteral("میخواهم به یک شماره خاص پیامک ارسال کنم");
}
inline QString RbSendSMSOneBox()
{
    return QStringLiteral("شماره گیرنده پیامک :");
}
inline QString RbSendSMSFromTable()
{
    return QStringLiteral("میخواهم به تمام اطلاعات موجود در جدول جاری پیامک ارسال کنم");
}
inline QString RbSendSMSFromTableBox()
{
    return QStringLiteral("ستون شماره موبایلها :");
}
inline QString RbSendSMSFromTableTick()
{
    return QStringLiteral("میخواهم به مواردی که در جدول جاری تیک خورده اند پیامک ارسال کنم");
}
inline QString RbSendSMSFromTableTickBox()
{
    return QStringLiteral("ستون شماره موبایلها :");
}
inline QString sendButton()
{
    return QStringLiteral("ارسال پیامک");
}
inline QString fromNum()
{
    return QStringLiteral("از شماره :");
}
inline QString toNum()
{
    return QStringLiteral("تا شماره :");
}
inline QString CbRandom()
{
    return QStringLiteral("ارسال به صورت تصادفی          تعداد ارسال :");
}
inline QString CbNotSendNotValidNums()
{
    return QStringLiteral("به شماره های واگذار نشده پیامک ارسال نشود");
}
inline QString numCol2Label()
{
    return QStringLiteral("لطفا نام ستونی را که شماره گیرندگان در آن هستند را وارد نمائید :");
}
inline QString RbSMSTable()
{
    return QStringLiteral("ارسال نظیر به نظیر پیامک");
}
inline QString RbSMSTableBox()
{
    return QStringLiteral("ستونی که شامل متن پیامک ها میباشد :");
}
inline QString RbStaticSMS()
{
    return QStringLiteral("ارسال پیامک با متن متغییر و هوشمند :");
}
inline QString CbTickSend()
{
    return QStringLiteral("فقط به موارد تیک خورده پیامک ارسال شود");
}
inline QString colListHint()
{
    return QStringLiteral("برای افزودن پارامترهای متغییر لطفا بر روی کادر بالا راست کلیک کنید .");
}
inline QString switchOn()
{
    return QStringLiteral("فعال");
}
inline QString switchOff()
{
    return QStringLiteral("غیر فعال");
}
inline QString progressItem()
{
    return QStringLiteral("ارسال شده");
}
inline QString progressItemHint()
{
    return QStringLiteral("تعداد پیامک های ارسال شده");
}
inline QString capacityFormat()
{
    return QStringLiteral("%.0f تعداد پیامکها");
}
inline QString freeFormat()
{
    return QStringLiteral("%.0f عدد");
}
inline QString legendFormat()
{
    return QStringLiteral("%.0f عدد");
}
inline QString capacityDescription()
{
    return QStringLiteral("میزان پیشرفت");
}
inline QString freeDescription()
{
    return QStringLiteral("باقیمانده");
}
inline QString dialText()
{
    return QStringLiteral("NORVIK");
}
inline QString gaugeFormat()
{
    return QStringLiteral("000.00");
}
inline QString speedLabel()
{
    return QStringLiteral("سرعت ارسال ( در ساعت ) :");
}
inline QString speedUnit()
{
    return QStringLiteral("1000X");
}
inline QString enginePanel()
{
    return QStringLiteral("سیستم ارسال پیامک");
}
inline QString engineStatusLabel()
{
    return QStringLiteral("وضعیت سیستم ارسال پیامک :");
}
inline QString sendingToLabel()
{
    return QStringLiteral("در حال ارسال به شماره :");
}
inline QString noMobile()
{
    return QStringLiteral("XXXXXXXXXX");
}
inline QString callsInFlightLabel()
{
    return QStringLiteral("ارسال های همزمان :");
}
inline QString callsInFlightHint()
{
    return QStringLiteral(
        "تعداد درخواست هایی که همزمان به سرور فرستاده می شوند ؛ روی خطوط کند، عدد بیشتر ارسال را سریعتر می کند. "
        "۱ یعنی هر درخواست پس از پایان درخواست قبلی.");
}
inline QString callsInFlightSaveFailed(const QString& path)
{
    return QStringLiteral("تنظیم ارسال های همزمان در فایل زیر ذخیره نشد :\n") + path;
}
// The cost panel while it reads the account's credit and prices.
inline QString costFetching()
{
    return QStringLiteral("در حال دریافت اعتبار و هزینه پیامک از سرور ...");
}
inline QString costFetchingCredit()
{
    return QStringLiteral("در حال دریافت اعتبار از سرور ...");
}
inline QString costFigureAwaited()
{
    return QStringLiteral("در حال دریافت ...");
}
inline QString costCancel()
{
    return QStringLiteral("لغو");
}
inline QString costCancelHint()
{
    return QStringLiteral("ارسال این صف آغاز نشود ؛ صف در مرحله ارسال میماند .");
}
inline QString textLabel()
{
    return QStringLiteral("متن پیامک :");
}
inline QString saveText()
{
    return QStringLiteral("ذخیره این متن");
}
inline QString SavedTexts()
{
    return QStringLiteral("متن های ذخیره شده");
}
inline QString deleteSavedTexts()
{
    return QStringLiteral("حذف متن های ذخیره شده");
}

}   // namespace SMSStepTexts
