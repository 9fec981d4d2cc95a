#pragma once

#include "foundation/UserMessage.h"
#include "tables/core/GridLayout.h"
#include "tables/core/TableDocument.h"

#include <QString>
#include <functional>
#include <optional>

class DataTable;

// The steps of the save and load windows around writing and reading a table document: the
// checks in their order, the messages and what the table and its tab take on afterwards. The
// windows keep the questions, the progress and the table frame.

// What comes before a save: an empty path is refused (nothing saved), and an existing file is
// replaced only when the user agrees (no question for an automatic save).
struct DocumentSaveCheck
{
    std::optional<UserMessage> Refusal;
    std::optional<QString> OverwriteQuestion;   // information, Yes and No
};
DocumentSaveCheck checkDocumentSave(const QString& path, bool autoSave);

// A document written or read, as the window shows it.
struct DocumentOutcome
{
    bool Done = false;
    std::optional<UserMessage> Message;   // shown before the window closes
    QString FileName;                     // the table's file name: the absolute path
    QString Caption;                      // its tab's caption: the file's name
};

// Writes data and setting to path (both must be given). A failure is the save window's one
// message, whatever its cause; success says so unless the save is automatic.
DocumentOutcome saveDocument(const QString& path, const DataTable* data, const DataTable* setting,
                             const std::optional<GridLayout>& layout, const TableDocument::ProgressFn& progress,
                             int rows, bool autoSave);

// Before a load: a path that is no file is refused.
std::optional<UserMessage> checkDocumentLoad(const QString& path);
// Reads path into data and setting (both must be given), then calls opened with the outcome and
// the document's layout. A failure there too, or in the reading, makes the outcome "cannot be
// read" with the reason the user can act on (none for a reason only in technical words).
using DocumentOpened = std::function<void(const DocumentOutcome& outcome, const std::optional<GridLayout>& layout)>;
DocumentOutcome loadDocument(const QString& path, DataTable* data, DataTable* setting,
                             const TableDocument::ProgressFn& progress, const DocumentOpened& opened);
