#include "messaging/core/SavedTexts.h"

#include "tables/core/DataTable.h"
#include "tables/core/TableFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include <stdexcept>

namespace {

const QString SMSField = QStringLiteral("SMS");
// The longest text a field of the table file can declare; message texts stay far below it.
constexpr int SMSFieldSize = 65535;

[[noreturn]] void WriteFailed(const QString& path, const QString& reason)
{
    throw std::runtime_error(QStringLiteral("Cannot write %1: %2").arg(path, reason).toStdString());
}

} // namespace

void SavedTexts::load(const QString& path)
{
    FTexts.clear();
    if (!QFile::exists(path))
        return;
    DataTable table;
    TableFile::Load(table, path);
    DataField* field = table.FindField(SMSField);
    if (!field)
        throw FileFormatError(QStringLiteral("The file has no SMS field"));
    for (int recNo = 1; recNo <= table.RecordCount(); ++recNo)
        FTexts.append(field->StringAt(table.recordId(recNo)));
}

bool SavedTexts::add(const QString& text, const QString& path)
{
    if (text.trimmed().isEmpty())
        return false;
    FTexts.append(text);
    save(path);
    return true;
}

bool SavedTexts::removeFirst(const QString& text, const QString& path)
{
    const qsizetype at = FTexts.indexOf(text);
    if (at >= 0)
        FTexts.removeAt(at);
    save(path);
    return at >= 0;
}

void SavedTexts::save(const QString& path) const
{
    DataTable table;
    DataField* field = table.AddField(SMSField, DataFieldType::String, SMSFieldSize);
    for (const QString& text : FTexts)
        field->SetStringAt(table.AppendRecordDirect(), text);
    TableFile::Save(table, path);
}

QString SavedTexts::caption(const QString& text)
{
    return text.left(50) + QStringLiteral(" ...");
}

QStringList NumberHistory::read(const QString& path, const QStringList& current)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return current;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return current;
    // Files of older installs are in the Windows-1256 code page.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = Cp1256::decode(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    // The last line break ends the last item rather than starting an empty one.
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

QStringList NumberHistory::added(const QStringList& list, const QString& text)
{
    QStringList result = list;
    if (!text.trimmed().isEmpty() && !list.contains(text))
        result.append(text);
    return result;
}

void NumberHistory::write(const QString& path, const QStringList& list)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        WriteFailed(path, file.errorString());
    QByteArray bytes;
    for (const QString& item : list)
        bytes += item.toUtf8() + "\r\n";
    if (file.write(bytes) != bytes.size())
        WriteFailed(path, file.errorString());
    if (!file.commit())
        WriteFailed(path, file.errorString());
}
