#include "tables/core/GridLayout.h"

#include "tables/core/TableCore.h"

#include <QHash>
#include <QSet>
#include <QUrl>

#include <algorithm>

namespace {

// Values are percent-encoded UTF-8, so titles and filter texts with "=", "[" or line breaks
// survive the line-based format.
QByteArray Enc(const QString& value)
{
    return QUrl::toPercentEncoding(value);
}

// A key missing from a section arrives as an empty array and comes out as an empty string, which
// Read treats as "no field name".
QString Dec(const QByteArray& value)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(value));
}

using IniSection = QHash<QByteArray, QByteArray>;

// Sections in file order, keyed by name; a repeated section merges into the first.
QHash<QByteArray, IniSection> ParseIni(const QByteArray& ini, QList<QByteArray>& order)
{
    QHash<QByteArray, IniSection> sections;
    QByteArray current;
    for (const QByteArray& raw : ini.split('\n')) {
        // Trimming also removes the "\r" of files with Windows line ends. No encoded value is
        // harmed, because Enc writes spaces as %20.
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(';'))
            continue;
        if (line.startsWith('[') && line.endsWith(']')) {
            current = line.sliced(1, line.size() - 2).trimmed();
            if (!sections.contains(current)) {
                sections.insert(current, {});
                order.append(current);
            }
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        // Drops lines without "=", lines with nothing before it, and keys that come before the
        // first section.
        if (eq <= 0 || current.isEmpty())
            continue;
        // Splits at the first "=" only, so "A=b=c" gives key "A" with value "b=c". A key repeated
        // within a section keeps its last value.
        sections[current].insert(line.first(eq).trimmed(), line.sliced(eq + 1).trimmed());
    }
    return sections;
}

// The whole text must be a number that fits an int: "120" gives 120, while "120px", an empty text
// or an overflow gives the fallback.
int ToInt(const QByteArray& text, int fallback)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok ? v : fallback;
}

}   // namespace

namespace GridLayoutIni {

QByteArray Write(const GridLayout& layout)
{
    const QByteArray gl = StorageName.toLatin1();
    QByteArray out;
    out += "[" + gl + "]\n";
    out += "Version=1\n";
    out += "ColumnCount=" + QByteArray::number(qsizetype(layout.Columns.size())) + "\n";
    out += "SortField=" + Enc(layout.sortField) + "\n";
    out += QByteArray("SortOrder=") + (layout.sortOrder == Qt::DescendingOrder ? "Descending" : "Ascending") + "\n";
    out += "FilterCount=" + QByteArray::number(layout.filters.size() + layout.hiddenValues.size()) + "\n";
    // Section numbers must run from 0 without gaps, because Read stops at the first number it does
    // not find.
    int i = 0;
    for (const GridLayoutColumn& c : layout.Columns) {
        out += "\n[" + gl + "/Column" + QByteArray::number(i++) + "]\n";
        out += "FieldName=" + Enc(c.FieldName) + "\n";
        out += "Width=" + QByteArray::number(c.Width) + "\n";
        out += QByteArray("Visible=") + (c.Visible ? "1" : "0") + "\n";
    }
    // Restarts for the filter sections and then runs on through both maps: two entries in filters
    // and one in hiddenValues give Filter0, Filter1 and, with Hidden=1, Filter2.
    i = 0;
    for (bool hidden : {false, true}) {
        const QMap<QString, QStringList>& filters = hidden ? layout.hiddenValues : layout.filters;
        for (auto it = filters.cbegin(); it != filters.cend(); ++it) {
            out += "\n[" + gl + "/Filter" + QByteArray::number(i++) + "]\n";
            out += "FieldName=" + Enc(it.key()) + "\n";
            if (hidden)
                out += "Hidden=1\n";
            out += "Count=" + QByteArray::number(it.value().size()) + "\n";
            int v = 0;
            for (const QString& text : it.value())
                out += "Value" + QByteArray::number(v++) + "=" + Enc(text) + "\n";
        }
    }
    return out;
}

GridLayout Read(const QByteArray& ini)
{
    GridLayout layout;
    QList<QByteArray> order;
    const QHash<QByteArray, IniSection> sections = ParseIni(ini, order);
    const QByteArray gl = StorageName.toLatin1();
    const auto head = sections.constFind(gl);
    // Without the head section the result is a default layout, even when column or filter sections
    // are present.
    if (head == sections.cend())
        return layout;
    layout.sortField = Dec(head->value("SortField"));
    layout.sortOrder = head->value("SortOrder") == "Descending" ? Qt::DescendingOrder : Qt::AscendingOrder;

    // Walk numbered sections while they exist, so a count in the file allocates nothing.
    for (int i = 0;; ++i) {
        const auto s = sections.constFind(gl + "/Column" + QByteArray::number(i));
        if (s == sections.cend())
            break;
        GridLayoutColumn c;
        c.FieldName = Dec(s->value("FieldName"));
        // A missing or unreadable width becomes 100, and then the range is enforced: -5 gives 0
        // and 250000 gives 100000.
        c.Width = std::clamp(ToInt(s->value("Width"), 100), 0, 100000);
        // Only "0" hides a column; a missing key leaves it visible.
        c.Visible = s->value("Visible", "1") != "0";
        if (!c.FieldName.isEmpty())
            layout.Columns.push_back(c);
    }
    for (int i = 0;; ++i) {
        const auto s = sections.constFind(gl + "/Filter" + QByteArray::number(i));
        if (s == sections.cend())
            break;
        const QString field = Dec(s->value("FieldName"));
        QStringList texts;
        for (int v = 0;; ++v) {
            const auto value = s->constFind("Value" + QByteArray::number(v));
            if (value == s->cend())
                break;
            texts.append(Dec(*value));
        }
        // A filter without values is still kept, with an empty list. If two sections of the same
        // kind name the same field, the later one replaces the earlier.
        if (!field.isEmpty())
            (s->value("Hidden") == "1" ? layout.hiddenValues : layout.filters).insert(field, texts);
    }
    return layout;
}

}   // namespace GridLayoutIni

GridLayout gridLayoutOf(TableCore& table)
{
    GridLayout layout;
    for (const GridColumn& c : table.Columns())
        layout.Columns.push_back({c.FieldName, c.Width, c.Visible});
    layout.sortField = table.view().sortField();
    layout.sortOrder = table.view().sortOrder();
    // The view's filters all go into hiddenValues and the older filters map stays empty, so Write
    // marks each of them Hidden=1.
    const QHash<QString, QSet<QString>> filters = table.view().filters();
    for (auto it = filters.cbegin(); it != filters.cend(); ++it) {
        // The view keys its filters by lower-cased names; the layout keeps the field's own name.
        const DataField* field = table.getDataTable()->FindField(it.key());
        QStringList texts(it.value().cbegin(), it.value().cend());
        // A QSet has no fixed order; sorting makes equal filters give equal layouts and the same
        // INI text.
        texts.sort();
        layout.hiddenValues.insert(field ? field->FieldName() : it.key(), texts);
    }
    return layout;
}

void applyGridLayout(TableCore& table, const GridLayout& layout)
{
    std::vector<GridColumn> current = table.Columns();
    std::vector<GridColumn> placed;
    // Marks the table columns already placed, so none appears twice when the layout repeats a
    // name. For a table A, B, C and a layout naming C, A, the loops give C, A and then the
    // leftover B.
    std::vector<bool> used(current.size(), false);
    for (const GridLayoutColumn& lc : layout.Columns) {
        for (std::size_t i = 0; i < current.size(); ++i) {
            if (used[i] || current[i].FieldName.compare(lc.FieldName, Qt::CaseInsensitive) != 0)
                continue;
            used[i] = true;
            GridColumn c = current[i];
            if (!c.isTick()) {   // the tick column keeps its fixed width and stays visible
                // Read already bounds widths, but a layout built elsewhere may carry a negative
                // one.
                c.Width = std::max(lc.Width, 0);
                c.Visible = lc.Visible;
            }
            placed.push_back(std::move(c));
            break;
        }
    }
    for (std::size_t i = 0; i < current.size(); ++i)
        if (!used[i])
            placed.push_back(current[i]);
    table.setColumns(std::move(placed));

    ViewOrder& view = table.view();
    // Starts from no filters, so a column the layout does not mention ends up unfiltered instead
    // of keeping its earlier filter.
    view.clearFilters();
    for (auto it = layout.filters.cbegin(); it != layout.filters.cend(); ++it)
        if (table.columnIndex(it.key()) >= 0)
            view.setFilter(it.key(), QSet<QString>(it.value().cbegin(), it.value().cend()));
    for (auto it = layout.hiddenValues.cbegin(); it != layout.hiddenValues.cend(); ++it)
        if (table.columnIndex(it.key()) >= 0)
            view.setHiddenValues(it.key(), QSet<QString>(it.value().cbegin(), it.value().cend()));
    // An empty or unknown sort field clears the sort, so the previous one does not outlive the new
    // layout.
    if (!layout.sortField.isEmpty() && table.columnIndex(layout.sortField) >= 0)
        view.setSort(layout.sortField, layout.sortOrder);
    else
        view.clearSort();
}
