#pragma once

#include <QString>

// The texts of the send journal as the windows show them: the question about an unfinished
// run and its uncertain rows, and the journal's own troubles.
namespace SendJournalTexts {

inline QString dialogTitle()
{
    return QStringLiteral("ارسال ناتمام");
}
inline QString interruptedHeading()
{
    return QStringLiteral("ارسال زیر در میانه کار متوقف شده است ( برنامه بسته شد یا از کار افتاد ) :");
}
inline QString uncertainHeading()
{
    return QStringLiteral("پیش از ادامه ارسال ، درباره پیامکهایی که وضعیت آنها نامعلوم است تصمیم بگیرید :");
}
inline QString started()
{
    return QStringLiteral("زمان شروع : ");
}
inline QString text()
{
    return QStringLiteral("متن پیامک : ");
}
inline QString accepted()
{
    return QStringLiteral("پذیرفته شده توسط اپراتور : ");
}
inline QString unsent()
{
    return QStringLiteral("ارسال نشده : ");
}
inline QString uncertain()
{
    return QStringLiteral("نامعلوم : ");
}
inline QString uncertainExplained()
{
    return QStringLiteral(
        "درخواست ارسال پیامکهای نامعلوم در راه بود که ارتباط قطع شد یا برنامه متوقف شد ؛ ممکن است اپراتور آنها را پذیرفته باشد و ارسال دوباره ، پیامک تکراری به گیرنده برساند .");
}
inline QString uncertainGroup()
{
    return QStringLiteral("پیامکهای نامعلوم");
}
inline QString resend()
{
    return QStringLiteral("دوباره ارسال شوند");
}
inline QString exportRows()
{
    return QStringLiteral("در فایل اکسل ذخیره شوند و ارسال نشوند");
}
inline QString drop()
{
    return QStringLiteral("کنار گذاشته شوند و ارسال نشوند");
}
inline QString resume()
{
    return QStringLiteral("ادامه ارسال");
}
inline QString later()
{
    return QStringLiteral("بعدا");
}
inline QString uncertainLabel()
{
    return QStringLiteral("پیامکهای نامعلوم : ");
}

inline QString journalSetAside(const QString& file)
{
    return QStringLiteral("دفتر ارسال آسیب دیده بود ؛ با نام زیر کنار گذاشته شد و دفتر تازه ایی آغاز شد :\n") + file;
}
inline QString sendWithoutJournal(const QString& error)
{
    return QStringLiteral("دفتر ارسال باز نشد ( ") + error
           + QStringLiteral(
               " ) .\nبدون دفتر ارسال ، اگر برنامه در میانه ارسال بسته شود معلوم نخواهد بود کدام پیامکها ارسال شده اند . آیا میخواهید بدون دفتر ارسال ادامه دهید ؟");
}
inline QString journalUnavailable(const QString& error)
{
    return QStringLiteral("دفتر ارسال باز نشد ( ") + error + QStringLiteral(" ) .");
}
inline QString closeWhileSending()
{
    return QStringLiteral(
        "ارسال پیامک در جریان است و تا پایان آن برنامه بسته نمیشود . آیا میخواهید ارسال را متوقف کنید ؟");
}

}   // namespace SendJournalTexts
