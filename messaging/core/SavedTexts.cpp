#include "messaging/core/SavedTexts.h"

#include "tables/core/DataTable.h"
#include "tables/core/TableFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <stdexcept>

namespace {

const QString SMSField = QStringLiteral("SMS");

[[noreturn]] void WriteFailed(const QString& path, const QString& reason)
{
    throw std::runtime_error(QStringLiteral("Cannot write %1: %2").arg(path, reason).toStdString());
}

}   // namespace

UnreadableListError::UnreadableListError(const QString& keptAs, const QString& detail)
    : VelmoraError(
        keptAs.isEmpty()
            ? QStringLiteral("فایل متن های ذخیره شده (SMSList.dat) خراب است و خوانده نشد ؛ این فایل جابجا هم "
                             "نشد ، پس تا آن را از پوشه برنامه بیرون نبرید متن تازه ای در آن ذخیره نمیشود .")
            : QStringLiteral("فایل متن های ذخیره شده (SMSList.dat) خراب است و خوانده نشد ؛ این فایل با نام "
                             "«%1» کنار گذاشته شد و متن هایی که از این پس ذخیره کنید در فایل تازه ای نوشته "
                             "میشوند .")
                  .arg(QFileInfo(keptAs).fileName()),
        detail)
    , FKeptAs(keptAs)
{
}

QString SavedTexts::keptAsideName(const QString& path, const QDate& date)
{
    const QFileInfo info(path);
    // completeBaseName() stops at the last dot, so "a.b.dat" keeps "a.b" as its stem.
    const QString stem = info.dir().filePath(info.completeBaseName() + QStringLiteral("-damaged-")
                                             + date.toString(QStringLiteral("yyyy-MM-dd")));
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    QString name = stem + suffix;
    // Numbers start at 2 and rise until a name is free, so an earlier damaged copy is not
    // replaced.
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = stem + QLatin1Char('-') + QString::number(n) + suffix;
    return name;
}

void SavedTexts::load(const QString& path)
{
    // Cleared before anything can fail, so texts and a refusal from an earlier load() do not carry
    // over.
    FTexts.clear();
    FUnreadable.clear();
    if (!QFile::exists(path))
        return;
    try {
        DataTable table;
        TableFile::Load(table, path);
        DataField* field = table.FindField(SMSField);
        if (!field)
            throw FileFormatError(QStringLiteral("The file has no SMS field"));
        // Collected apart from FTexts, so an error halfway leaves the list empty rather than
        // partly filled.
        QStringList texts;
        for (int recNo = 1; recNo <= table.RecordCount(); ++recNo)
            texts.append(field->StringAt(table.recordId(recNo)));
        FTexts = texts;
    } catch (const std::exception& e) {
        // The texts may still be recovered from the file by hand: it must not be overwritten.
        const QString aside = keptAsideName(path, QDate::currentDate());
        const QString reason = QString::fromUtf8(e.what());
        // After the rename the path is free, so FUnreadable stays empty and save() may create a
        // new file there.
        if (QFile::rename(path, aside))
            throw UnreadableListError(aside, QStringLiteral("%1: %2; kept as %3").arg(path, reason, aside));
        FUnreadable = path;
        throw UnreadableListError(QString(), QStringLiteral("%1: %2; it could not be moved aside").arg(path, reason));
    }
}

bool SavedTexts::add(const QString& text, const QString& path)
{
    // Trimming serves only this test; the text is stored with its outer spaces.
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
    if (!FUnreadable.isEmpty() && QFileInfo(path) == QFileInfo(FUnreadable) && QFile::exists(path))
        WriteFailed(path, QStringLiteral("the file could not be read and is kept as it is"));
    DataTable table;
    // A memo: a text of any length comes back whole (older lists declared 65,535 characters).
    DataField* field = table.AddField(SMSField, DataFieldType::String, MemoFieldSize);
    for (const QString& text : FTexts)
        field->SetStringAt(table.AppendRecordDirect(), text);
    TableFile::Save(table, path);
}

QString SavedTexts::caption(const QString& text)
{
    // The dots are added to short texts too: "Hi" becomes "Hi ...". Texts that share their first
    // 50 characters get the same caption, so a caption cannot identify a text.
    return text.left(50) + QStringLiteral(" ...");
}

QStringList NumberHistory::read(const QString& path, const QStringList& current)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return current;
    const QByteArray bytes = file.readAll();
    // readAll() reports no failure itself; without this check a partly read file would pass for
    // the whole history.
    if (file.error() != QFileDevice::NoError)
        return current;
    // Files of older installs are in the Windows-1256 code page.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    // Bytes that are not valid UTF-8 make the whole file be decoded again in the older code page,
    // not just the bad part.
    if (utf8.hasError())
        text = Cp1256::decode(bytes);
    // A byte order mark left here would become part of the first number, which would then match no
    // typed one.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // "12\r\n34\r\n" splits into "12\r", "34\r" and "", and ends as 12 and 34. An empty file gives
    // an empty list, while blank lines between items stay.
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
    // The comparison is exact, so "12 " is added even when "12" is already there.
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
    // The last item gets a line break too, which read() counts as its end.
    for (const QString& item : list)
        bytes += item.toUtf8() + "\r\n";
    if (file.write(bytes) != bytes.size())
        WriteFailed(path, file.errorString());
    // Until this succeeds the previous history file stays as it was.
    if (!file.commit())
        WriteFailed(path, file.errorString());
}
