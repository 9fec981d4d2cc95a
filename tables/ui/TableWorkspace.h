#pragma once

#include <QString>
#include <QStringList>

// What the main window needs of the workspace of open tables: the start-up table, documents from
// the command line and the shell, and the closing questions. The data step implements it.
class TableWorkspace
{
public:
    virtual ~TableWorkspace() = default;

    // A new tab with an empty table (no default column), then one text column per title, each
    // under a column name the table generates.
    virtual void newTableWithTextColumns(const QStringList& titles) = 0;

    // Opens a table document in a new tab; autoLoad starts the load window's work at once. A file
    // that cannot be opened is reported by the load window and its tab removed again.
    virtual bool OpenTableFile(const QString& fileName, bool autoLoad) = 0;

    // Commits a cell value still being typed in any table, so that the questions that follow see
    // the table changed and nothing typed is lost.
    virtual void postPendingEdits() = 0;

    virtual int tabCount() const = 0;
    virtual void setActiveTab(int index) = 0;

    // True when the active tab holds a table whose changes are not saved.
    virtual bool activeTableUnsaved() const = 0;

    // Runs the save window for the active table with its file name and automatic saving on;
    // returns its modal result (1 saved, 2 cancelled).
    virtual int saveActiveTable() = 0;
};
