#include "tables/core/DocumentSteps.h"

#include "tables/core/TableTexts.h"
#include "tables/core/TableTypes.h"

#include <QFileInfo>

namespace {

DocumentOutcome Opened(const QString& path)
{
    DocumentOutcome o;
    o.Done = true;
    o.FileName = QFileInfo(path).absoluteFilePath();
    o.Caption = QFileInfo(path).fileName();
    return o;
}

DocumentOutcome Unreadable(const QString& reason)
{
    DocumentOutcome o;
    o.Message = UserMessage{reason.isEmpty() ? TxtFileUnreadable : TxtFileUnreadable + QLatin1Char('\n') + reason,
                            MessageKind::Error};
    return o;
}

}   // namespace

DocumentSaveCheck checkDocumentSave(const QString& path, bool autoSave)
{
    DocumentSaveCheck check;
    if (path.isEmpty())
        check.Refusal = UserMessage{TxtNoSavePath, MessageKind::Error};
    else if (QFileInfo::exists(path) && !autoSave)
        check.OverwriteQuestion = TxtOverwriteQuestion;
    return check;
}

DocumentOutcome saveDocument(const QString& path, const DataTable* data, const DataTable* setting,
                             const std::optional<GridLayout>& layout, const TableDocument::ProgressFn& progress,
                             int rows, bool autoSave)
{
    try {
        if (!data || !setting)
            throw TableDocument::SaveError(QStringLiteral("No table to save"));
        TableDocument::Save(path, *data, *setting, layout, progress, rows);
    } catch (const std::exception&) {
        DocumentOutcome failed;
        failed.Message = UserMessage{TxtSaveFailed, MessageKind::Error};
        return failed;
    }
    DocumentOutcome o = Opened(path);
    if (!autoSave)
        o.Message = UserMessage{TxtSaved, MessageKind::Information};
    return o;
}

std::optional<UserMessage> checkDocumentLoad(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return UserMessage{TxtFileMissing, MessageKind::Error};
    return std::nullopt;
}

DocumentOutcome loadDocument(const QString& path, DataTable* data, DataTable* setting,
                             const TableDocument::ProgressFn& progress, const DocumentOpened& opened)
{
    try {
        if (!data || !setting)
            throw FileFormatError(QStringLiteral("No table to read into"));
        const std::optional<GridLayout> layout = TableDocument::Load(path, *data, *setting, progress);
        DocumentOutcome o = Opened(path);
        if (opened)
            opened(o, layout);
        return o;
    } catch (const FileFormatError& e) {
        return Unreadable(e.detail() != e.text() ? e.text() : QString());
    } catch (const DatabaseError&) {
        return Unreadable(TxtDocDamaged);   // a column schema naming a column kind the program does not know
    } catch (const std::bad_alloc&) {
        return Unreadable(TxtOutOfMemory);
    } catch (const std::exception&) {
        return Unreadable(QString());
    }
}
