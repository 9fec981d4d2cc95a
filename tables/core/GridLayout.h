#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <Qt>
#include <vector>

class TableCore;

// The layout of a table's grid as a document keeps it: column order, widths and visibility,
// the sort and the column filters. Columns are named by their field names.
struct GridLayoutColumn
{
    QString FieldName;
    int Width = 100;
    bool Visible = true;
    bool operator==(const GridLayoutColumn&) const = default;
};

struct GridLayout
{
    std::vector<GridLayoutColumn> Columns;   // grid order
    QString sortField;                       // "" when unsorted
    Qt::SortOrder sortOrder = Qt::AscendingOrder;
    QMap<QString, QStringList> hiddenValues;   // field name -> the texts its filter hides
    QMap<QString, QStringList> filters;        // older documents: the texts a filter let through
    bool operator==(const GridLayout&) const = default;
};

namespace GridLayoutIni {

// The storage name every section of the layout entry belongs to.
inline const QString StorageName = QStringLiteral("GL");

// UTF-8 INI text: [GL] with the sort and the counts, [GL/Column<n>] and [GL/Filter<n>] sections
// (Hidden=1 in a filter that lists the texts it hides).
QByteArray Write(const GridLayout& layout);
// Reads back what Write wrote. Lenient: unknown sections and keys are skipped, a damaged entry
// gives what could be read (never throws); sizes are bounded by the text itself.
GridLayout Read(const QByteArray& ini);

}   // namespace GridLayoutIni

// The layout the table's grid shows now, and back. Apply matches columns by field name; columns
// the layout does not name keep their relative order after the named ones, names the table does
// not have are skipped, and the tick column stays first.
GridLayout gridLayoutOf(TableCore& table);
void applyGridLayout(TableCore& table, const GridLayout& layout);
