#include "tables/core/SheetBuilder.h"

SheetBuilder::SheetBuilder(const SheetReadOptions& options, const QString& what)
    : FOptions(options)
    , FWhat(what)
    , FHeaderDone(!options.FirstRowIsHeader)
{
}

void SheetBuilder::fail(const QString& detail) const
{
    throw SheetError(QStringLiteral("فایل %1 خراب است یا قابل خواندن نیست.").arg(FWhat), detail);
}

void SheetBuilder::tooLarge(std::int64_t cells) const
{
    throw SheetError(QStringLiteral("فایل %1 بزرگتر از آن است که در حافظه خوانده شود ؛ یک جدول حداکثر %2 خانه پر دارد "
                                    "(مثلا %3 سطر در %4 ستون) .")
                         .arg(FWhat)
                         .arg(SheetMaxCells)
                         .arg(SheetMaxCells / 20)
                         .arg(20),
                     QStringLiteral("%1 cells, more than %2").arg(cells).arg(SheetMaxCells));
}

void SheetBuilder::expect(std::int64_t rows, std::int64_t columns) const
{
    // A preview stops early, so the size a sheet claims does not matter to it.
    if (FOptions.MaxRows >= 0 || rows <= 0 || columns <= 0)
        return;
    if (rows > SheetMaxRows)
        fail(QStringLiteral("%1 rows, beyond the last row a sheet can have").arg(rows));
    if (columns > SheetMaxColumns)
        fail(QStringLiteral("%1 columns, beyond the last column a sheet can have").arg(columns));
    if (FCells + rows * columns > SheetMaxCells)
        tooLarge(FCells + rows * columns);
}

void SheetBuilder::beginRow(std::int64_t index)
{
    if (index <= FLastIndex)
        fail(QStringLiteral("rows out of order at row %1").arg(index + 1));
    if (index >= SheetMaxRows)
        fail(QStringLiteral("row %1 is beyond the last row a sheet can have").arg(index + 1));
    // With the last index at 3 and a new one at 7, three empty rows are pending. Gaps before the
    // first row are not counted while a heading is still awaited.
    if (FLastIndex >= 0 || FHeaderDone)
        FPendingEmpty += index - FLastIndex - 1;
    FLastIndex = index;
    FRow.clear();
}

void SheetBuilder::setCell(int column, QVariant value)
{
    if (column < 0 || column >= SheetMaxColumns)
        fail(QStringLiteral("column %1 is beyond the last column a sheet can have").arg(column + 1));
    // Empty values neither count nor widen the row, so a row holding nothing else is still empty
    // for endRow.
    if (!value.isValid())
        return;
    if (value.typeId() == QMetaType::QString && value.toString().isEmpty())
        return;
    // Counted before the row grows; heading cells count towards the limit too.
    if (++FCells > SheetMaxCells)
        tooLarge(FCells);
    if (std::size_t(column) >= FRow.size())
        FRow.resize(std::size_t(column) + 1);
    FRow[std::size_t(column)] = std::move(value);
}

void SheetBuilder::endRow()
{
    if (FRow.empty()) {
        // Leading empty rows are outside the used range; later ones count once data follows.
        if (FHeaderDone || !FSheet.Rows.empty())
            ++FPendingEmpty;
        return;
    }
    // The first row with data becomes the headings, and whatever empties were counted before it
    // are forgotten.
    if (!FHeaderDone) {
        for (const QVariant& cell : FRow)
            FSheet.Headings.append(sheetCellText(cell));
        FHeaderDone = true;
        FPendingEmpty = 0;
        FRow.clear();
        return;
    }
    // With headings, empty rows between them and the first data row are kept; without headings,
    // leading ones are dropped here.
    if (FSheet.Rows.empty() && !FOptions.FirstRowIsHeader)
        FPendingEmpty = 0;   // the used range starts at the first row with data
    // The empties go in before the row that proved them to be inside the data. They count towards
    // MaxRows, so they can use up a preview and leave no place for the row itself.
    while (FPendingEmpty > 0 && !full()) {
        FSheet.Rows.emplace_back();
        --FPendingEmpty;
    }
    FPendingEmpty = 0;
    if (!full())
        FSheet.Rows.push_back(std::move(FRow));
    // Gives the moved-from row a definite empty state.
    FRow = {};
}

bool SheetBuilder::full() const
{
    return FOptions.MaxRows >= 0 && std::int64_t(FSheet.Rows.size()) >= FOptions.MaxRows;
}

// The sheet is moved out, so this is the last call on a builder. Empties still pending are left
// behind, which drops the trailing ones.
Sheet SheetBuilder::finish()
{
    return std::move(FSheet);
}
