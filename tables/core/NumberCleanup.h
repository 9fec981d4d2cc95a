#pragma once

#include <QString>

class TableCore;

// The data step's number clean-up on one text column: every value that cleans to a mobile number
// (MobileNumber.h) is replaced by its clean form; a value that does not is left as it was and its
// row is ticked, every other row unticked, so the user sees what to fix. Works on every record,
// also those a filter hides (the send reads them too), with redrawing off and progress on the
// table's progress bar. Anything it changes marks the table changed, so closing without saving
// undoes it.

struct NumberCleanupResult
{
    enum class Outcome { Done, NoColumn, NotTextColumn };
    Outcome Result = Outcome::NoColumn;
    qint64 Changed = 0;
    qint64 AlreadyRight = 0;
    qint64 NotMobile = 0;   // ticked
    qint64 Empty = 0;
};

NumberCleanupResult cleanNumberColumn(TableCore& table, const QString& fieldName);

namespace NumberCleanupTexts {
inline QString menuItem()
{
    return QStringLiteral("پاکسازی شماره های موبایل ستون انتخاب شده");
}
inline QString notTextColumn()
{
    return QStringLiteral("پاکسازی شماره ها فقط برای ستونهای متنی امکان پذیر است .");
}
// The counts of a finished clean-up, one per line; the empty cells only when there are some.
QString summary(const NumberCleanupResult& result);
}   // namespace NumberCleanupTexts
