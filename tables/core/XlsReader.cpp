#include "tables/core/XlsReader.h"

#include "tables/core/SheetBuilder.h"

#include <QFile>
#include <QFileInfo>
#include <freexl.h>

namespace {

struct FreeXlHandle
{
    const void* Handle = nullptr;
    ~FreeXlHandle()
    {
        if (Handle)
            freexl_close(Handle);
    }
};

QString FreeXlError(int code)
{
    switch (code) {
    case FREEXL_FILE_NOT_FOUND: return QStringLiteral("file not found");
    case FREEXL_INSUFFICIENT_MEMORY: return QStringLiteral("out of memory");
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND: return QStringLiteral("no Excel workbook inside the file");
    case FREEXL_UNSUPPORTED_CHARSET: return QStringLiteral("unsupported character set");
    case FREEXL_INVALID_CFBF_HEADER: return QStringLiteral("not an Excel 97-2003 workbook");
    default: return QStringLiteral("damaged workbook (FreeXL error %1)").arg(code);
    }
}

} // namespace

Sheet readXlsFile(const QString& path, const SheetReadOptions& options, const SheetProgress& progress)
{
    SheetBuilder builder(options, QFileInfo(path).fileName());
    if (!QFileInfo(path).isFile())
        throw SheetError(QStringLiteral("فایل %1 پیدا نشد.").arg(path));

    FreeXlHandle xls;
    const QByteArray local = QFile::encodeName(path);
    int rc = freexl_open(local.constData(), &xls.Handle);
    if (rc != FREEXL_OK)
        builder.fail(FreeXlError(rc));

    unsigned int info = 0;
    if (freexl_get_info(xls.Handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
        builder.fail(QStringLiteral("the workbook is password protected"));
    unsigned int sheets = 0;
    if ((rc = freexl_get_info(xls.Handle, FREEXL_BIFF_SHEET_COUNT, &sheets)) != FREEXL_OK)
        builder.fail(FreeXlError(rc));
    if (sheets == 0)
        return builder.finish();   // a workbook without any listed sheet adds nothing

    if ((rc = freexl_select_active_worksheet(xls.Handle, 0)) != FREEXL_OK)
        builder.fail(FreeXlError(rc));
    unsigned int rows = 0;
    unsigned short columns = 0;
    if ((rc = freexl_worksheet_dimensions(xls.Handle, &rows, &columns)) != FREEXL_OK)
        builder.fail(FreeXlError(rc));

    for (unsigned int r = 0; r < rows && !builder.full(); ++r) {
        builder.beginRow(r);
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue cell;
            if ((rc = freexl_get_cell_value(xls.Handle, r, c, &cell)) != FREEXL_OK)
                builder.fail(FreeXlError(rc));
            switch (cell.type) {
            case FREEXL_CELL_INT:
                builder.setCell(c, double(cell.value.int_value));
                break;
            case FREEXL_CELL_DOUBLE:
                builder.setCell(c, cell.value.double_value);
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                if (cell.value.text_value)
                    builder.setCell(c, QString::fromUtf8(cell.value.text_value));
                break;
            default:
                break;
            }
        }
        builder.endRow();
        if (progress && (r & 1023) == 0 && !progress(r, rows))
            throw SheetCancelled();
    }
    if (progress)
        progress(rows, rows);
    return builder.finish();
}
