#pragma once

#include <QString>

// The table texts the user sees, exactly as the program shows them.

inline const QString TxtTickTitle = QStringLiteral("انتخاب");
inline const QString TxtInputCaption = QStringLiteral("اطلاعات");
inline const QString TxtInputLabel = QStringLiteral("لطفا اطلاعات خود را وارد نمائید :");
inline const QString TxtOk = QStringLiteral("قبول");
inline const QString TxtCancel = QStringLiteral("لغو");
inline const QString TxtSelColCaption = QStringLiteral("انتخاب ستونها");
inline const QString TxtSelColLabel = QStringLiteral("لطفا ستونهای مورد نظر را انتخاب نمائید :");
inline const QString TxtNewTableChanged = QStringLiteral("* جدول جدید");
inline const QString TxtEmptyGrid = QStringLiteral("هیچ اطلاعاتی برای نمایش وجود ندارد");
inline const QString TxtNavFirst = QStringLiteral("برو به اولین سطر");
inline const QString TxtNavPriorPage = QStringLiteral("برو به صفحه قبلی");
inline const QString TxtNavPrior = QStringLiteral("برو به سطر قبلی");
inline const QString TxtNavNext = QStringLiteral("برو به سطر بعدی");
inline const QString TxtNavNextPage = QStringLiteral("برو به صفحه بعدی");
inline const QString TxtNavLast = QStringLiteral("برو به آخرین سطر");
inline const QString TxtNavInsert = QStringLiteral("وارد کردن");
inline const QString TxtNavAppend = QStringLiteral("جدید");
inline const QString TxtNavDelete = QStringLiteral("حذف سطر");
inline const QString TxtNavEdit = QStringLiteral("ویرایش");
inline const QString TxtNavPost = QStringLiteral("ثبت");
inline const QString TxtNavCancel = QStringLiteral("لغو تغییرات");
inline const QString TxtNavRefresh = QStringLiteral("باز سازی");
inline const QString TxtNavSaveBookmark = QStringLiteral("نشانه گذاری");
inline const QString TxtNavGotoBookmark = QStringLiteral("برو به سطر نشانه گذاری شده");
inline const QString TxtNavFilter = QStringLiteral("فیلتر");
inline const QString TxtMnTicks = QStringLiteral("تیکها");
inline const QString TxtCheckTicks = QStringLiteral("انتخاب همه");
inline const QString TxtUnCheckTicks = QStringLiteral("لغو انتخابها");
inline const QString TxtInvertTicks = QStringLiteral("معکوس سازی انتخابها");
inline const QString TxtCopyCheckedRows = QStringLiteral("کپی سطرهای تیک خورده");
inline const QString TxtCutCheckedRows = QStringLiteral("برش سطرهای تیک خورده");
inline const QString TxtDeleteCheckedRows = QStringLiteral("حذف سطرهای تیک خورده");
inline const QString TxtCut = QStringLiteral("برش");
inline const QString TxtCopy = QStringLiteral("کپی");
inline const QString TxtPaste = QStringLiteral("چسباندن");
inline const QString TxtDelRow = QStringLiteral("حذف سطرهای انتخابی");
inline const QString TxtClear = QStringLiteral("حذف موارد انتخاب شده");
inline const QString TxtSelRow = QStringLiteral("انتخاب سطر");
inline const QString TxtSelCol = QStringLiteral("انتخاب ستون");
inline const QString TxtSearch = QStringLiteral("جستجو");
inline const QString TxtSearchPanel = QStringLiteral("... جستجو");
inline const QString TxtSearchNext = QStringLiteral("بعدی");
inline const QString TxtSearchBack = QStringLiteral("قبلی");
inline const QString TxtSearchClose = QStringLiteral("خروج");
// The switch between a search that takes ی and ي, ک and ك, and the digits of the three scripts
// as the same letters (on) and one that matches letters exactly (off).
inline const QString TxtSearchLetters = QStringLiteral("ی=ي");
inline const QString TxtSearchLettersHint = QStringLiteral(
    "روشن : ی و ي ، ک و ك و ارقام فارسی ، عربی و انگلیسی یکسان دیده می شوند ؛ خاموش : جستجوی دقیق");
inline const QString TxtFilterLetters = QStringLiteral("ی و ي ، ک و ك و ارقام یکسان");
inline const QString TxtAreYouSure = QStringLiteral("آیا مطمئن هستید ؟");
// Caption of a never-saved table is TxtNewTableChanged without its "* ".
inline const QString TxtNavInfo = QStringLiteral("[RecordIndex] Of [RecordCount]");
// The save and load windows' messages.
inline const QString TxtNoSavePath = QStringLiteral("لطفا مسیر ذخیره سازی را مشخص نمائید .");
inline const QString TxtOverwriteQuestion = QStringLiteral(
    "قابلا فایلی با این نام ایجاد شده ، آیا میخواهید اطلاعات بر روی آن ذخیره شود ؟");
inline const QString TxtSaved = QStringLiteral("اطلاعات با موفقیت ذخیره شد .");
inline const QString TxtSaveFailed = QStringLiteral("خطا در عملیات ذخیره سازی فایل");
inline const QString TxtFileMissing = QStringLiteral("فایل مورد نظر وجود ندارد .");
inline const QString TxtFileUnreadable = QStringLiteral("فایل مورد نظر قابل خواندن نیست .");
inline const QString DateMask = QStringLiteral(
    "([123][0-9])? [0-9][0-9] / (0[1-9] | 1[012]) / ([012][1-9] | [123]0 |31)");

// Our own messages (not texts of the original program).
inline const QString TxtTooManyColumns = QStringLiteral(
    "جدول بیش از %1 ستون نمی‌تواند داشته باشد .");
inline const QString TxtOutOfMemory = QStringLiteral(
    "حافظه کافی برای این کار نیست ؛ لطفا برنامه های دیگر را ببندید یا فایل کوچکتری را انتخاب کنید .");
inline const QString TxtSheetsJoined = QStringLiteral("%1 سطر از %2 برگه فایل اکسل خوانده شد .");
// Why a table document cannot be opened.
inline const QString TxtDocNotATable = QStringLiteral("این فایل ، فایل جدول برنامه نیست .");
inline const QString TxtDocDamaged = QStringLiteral("فایل جدول آسیب دیده است و خوانده نمی شود .");
inline const QString TxtDocTooLarge = QStringLiteral("فایل جدول بزرگتر از آن است که برنامه بتواند آن را باز کند .");
// %1: the name of a column the document's column list has and its rows do not.
inline const QString TxtDocColumnMissing = QStringLiteral(
    "فهرست ستونهای جدول ستون «%1» را نام می برد که سطرهای جدول آن را ندارند .");
inline const QString TxtDocCannotOpen = QStringLiteral("فایل جدول باز نمی شود ؛ لطفا دسترسی به آن را بررسی کنید .");
