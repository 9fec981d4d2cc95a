#pragma once

#include "tables/core/DataTable.h"
#include "tables/core/TableTypes.h"

#include <QList>
#include <QString>
#include <QStringList>

// Rows into a table's data: the first over the empty record a fresh table has, the others
// appended; a row's cells go to the fields named, in order (cells beyond them are left out).
inline void putRows(DataTable& data, const QStringList& fields, const QList<QStringList>& rows)
{
    data.First();
    bool first = true;
    for (const QStringList& row : rows) {
        if (first)
            data.Edit();
        else
            data.Append();
        first = false;
        for (qsizetype i = 0; i < row.size() && i < fields.size(); ++i)
            data.FieldByName(fields[i])->SetAsString(row[i]);
        data.Post();
    }
}

// A fresh table (a TableCore or a TframeTable) of the tick column and one text column per title,
// holding rows (cells in the order of the titles) and taken as saved. Returns the columns' field names.
template <class Table>
QStringList fillTable(Table& table, const QStringList& titles, const QList<QStringList>& rows)
{
    table.InitTable(false);
    QStringList names;
    for (const QString& title : titles)
        names << table.AddNewCol({}, title, ColumnKind::String, true);
    putRows(*table.getDataTable(), names, rows);
    table.setDataSaved(true);
    return names;
}
