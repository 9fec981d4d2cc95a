#pragma once

#include <QString>
#include <QStringList>

// What the main window needs of the workspace of open tables. The data step implements it (or
// TfrmMain::WorkspaceFactory hands one out), so the main window depends on no table code.
class IWorkspace
{
public:
    virtual ~IWorkspace() = default;

    // A new tab with an empty table (no default column), then one text column per title, each
    // under a column name the table generates.
    virtual void NewTableWithTextColumns(const QStringList& titles) = 0;

    // Opens a table document in a new tab; autoLoad starts the load window's work at once. A file
    // that cannot be opened is reported by the load window and its tab removed again.
    virtual void OpenTableFile(const QString& fileName, bool autoLoad) = 0;

    virtual int TabCount() const = 0;
    virtual void SetActiveTab(int index) = 0;

    // True when the active tab holds a table whose changes are not saved.
    virtual bool ActiveTableUnsaved() const = 0;

    // Runs the save window for the active table with its file name and automatic saving on;
    // returns its modal result (1 saved, 2 cancelled).
    virtual int SaveActiveTable() = 0;
};
