#include "tables/core/XlsxWriter.h"

#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <xlsxwriter.h>

int writeXlsxFile(const QString& path, const SheetSource& source, const SheetProgress& progress)
{
    const int columns = int(source.Headings.size());
    if (columns > SheetMaxColumns)
        throw SheetError(QStringLiteral("فایل اکسل بیشتر از %1 ستون ندارد.").arg(SheetMaxColumns));
    QTemporaryDir temp;
    if (!temp.isValid())
        throw SheetError(QStringLiteral("پوشه موقت ساخته نشد.\n(%1)").arg(temp.errorString()));
    const QByteArray tempFile = QFile::encodeName(temp.filePath(QStringLiteral("export.xlsx")));
    const QByteArray tempDir = QFile::encodeName(temp.path());

    lxw_workbook_options wbOptions = {};
    wbOptions.constant_memory = LXW_TRUE;   // rows go to disk as they are written
    wbOptions.tmpdir = const_cast<char*>(tempDir.constData());
    lxw_workbook* workbook = workbook_new_opt(tempFile.constData(), &wbOptions);
    if (!workbook)
        throw SheetError(QStringLiteral("ساختن فایل اکسل ممکن نشد."));
    lxw_format* bold = workbook_add_format(workbook);
    format_set_bold(bold);

    const std::int64_t perSheet = LXW_ROW_MAX - 1;
    lxw_worksheet* sheet = nullptr;
    int sheets = 0;
    lxw_error failure = LXW_NO_ERROR;
    auto check = [&](lxw_error e) {
        if (e != LXW_NO_ERROR && failure == LXW_NO_ERROR)
            failure = e;
    };
    auto newSheet = [&]() {
        ++sheets;
        const QByteArray name = QStringLiteral("Sheet %1").arg(sheets).toUtf8();
        sheet = workbook_add_worksheet(workbook, name.constData());
        if (!sheet)
            return;
        check(worksheet_set_footer(sheet, "Page &P of &N"));
        for (int c = 0; c < columns; ++c) {
            check(worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), 18, nullptr));
            const QByteArray text = source.Headings[c].toUtf8();
            if (!text.isEmpty())
                check(worksheet_write_string(sheet, 0, lxw_col_t(c), text.constData(), bold));
        }
    };

    std::vector<QVariant> cells(static_cast<std::size_t>(columns));
    for (std::int64_t r = 0; r < source.rowCount && failure == LXW_NO_ERROR; ++r) {
        if (r % perSheet == 0) {
            newSheet();
            if (!sheet)
                break;
        }
        const lxw_row_t row = lxw_row_t(r % perSheet + 1);
        source.ReadRow(r, cells);
        for (int c = 0; c < columns; ++c) {
            const QVariant& v = cells[std::size_t(c)];
            if (v.typeId() == QMetaType::Double)
                check(worksheet_write_number(sheet, row, lxw_col_t(c), v.toDouble(), nullptr));
            else if (v.typeId() == QMetaType::Bool)
                check(worksheet_write_boolean(sheet, row, lxw_col_t(c), v.toBool(), nullptr));
            else if (v.isValid()) {
                const QByteArray text = v.toString().left(32767).toUtf8();
                if (!text.isEmpty())
                    check(worksheet_write_string(sheet, row, lxw_col_t(c), text.constData(), nullptr));
            }
        }
        if (progress && (r & 1023) == 1023 && !progress(r + 1, source.rowCount)) {
            workbook_close(workbook);
            throw SheetCancelled();
        }
    }
    if (sheets == 0 && failure == LXW_NO_ERROR)
        newSheet();
    if (!sheet)
        failure = failure == LXW_NO_ERROR ? LXW_ERROR_MEMORY_MALLOC_FAILED : failure;
    const lxw_error closed = workbook_close(workbook);
    if (failure == LXW_NO_ERROR)
        failure = closed;
    if (failure != LXW_NO_ERROR)
        throw SheetError(QStringLiteral("ساختن فایل اکسل ممکن نشد.\n(%1)").arg(QString::fromUtf8(lxw_strerror(failure))));

    QFile built(QFile::decodeName(tempFile));
    if (!built.open(QIODevice::ReadOnly))
        throw SheetError(QStringLiteral("ساختن فایل اکسل ممکن نشد.\n(%1)").arg(built.errorString()));
    const QByteArray bytes = built.readAll();
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw SheetError(QStringLiteral("فایل %1 نوشته نشد.\n(%2)").arg(path, out.errorString()));
    if (progress)
        progress(source.rowCount, source.rowCount);
    return sheets;
}
