#pragma once

#include "tables/core/TableTypes.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class DataTable;

// The rows a table's grid shows, in the order it shows them: the records that pass the column
// filters, sorted by one column. Without filter or sort it is the dataset order itself and costs
// nothing. "Rows in view order" throughout the table operations are the rows of this view.
// Records added later join the view at once (after their dataset neighbour, or at the end) and
// edited records keep their place until the filter or sort is applied again.
class ViewOrder final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ViewOrder)

public:
    // displayText(fieldName, record): the text the grid shows (formula columns computed).
    using DisplayTextFn = std::function<QString(const QString& fieldName, RecordId record)>;
    ViewOrder(DataTable* data, DisplayTextFn displayText, QObject* parent = nullptr);

    int rowCount() const;
    RecordId recordAt(int row) const;   // NoRecord when out of range
    int rowOf(RecordId record) const;   // -1 when the view does not show it
    std::vector<RecordId> records() const;

    // Sorting by one column; ascending or descending. Texts compare in Persian alphabet order,
    // Latin letters without regard to case; numbers and number-like formula results numerically.
    void setSort(const QString& fieldName, Qt::SortOrder order);
    void clearSort();
    const QString& sortField() const { return FSortField; }
    Qt::SortOrder sortOrder() const { return FSortOrder; }

    // Column filters: a record passes when its display text in every filtered column is one of
    // that column's allowed texts ("" stands for an empty cell).
    void setFilter(const QString& fieldName, const QSet<QString>& allowed);
    void clearFilter(const QString& fieldName);
    void clearFilters();
    bool hasFilter(const QString& fieldName) const;
    bool isFiltered() const { return !FFilters.isEmpty(); }
    QHash<QString, QSet<QString>> filters() const { return FFilters; }
    // The distinct display texts of a column over the records that pass the other filters,
    // sorted, at most `limit` of them.
    QStringList distinctValues(const QString& fieldName, int limit = 100000) const;

    // Applies filter and sort again (after edits).
    void refresh();

    // Text comparison used by sorting: <0, 0, >0.
    static int compareText(QStringView a, QStringView b);

signals:
    void aboutToReset();
    void reset();
    void rowsAboutToBeInserted(int first, int count);
    void rowsInserted();
    void rowsAboutToBeRemoved(int first, int last);
    void rowsRemoved();
    void rowChanged(int row);

private:
    bool active() const { return !FSortField.isEmpty() || !FFilters.isEmpty(); }
    void rebuild();
    void rebuildRows();
    void noteSeenIds();
    void sort(std::vector<RecordId>& ids) const;
    bool passes(RecordId id, const QString& skipField = QString()) const;
    void invalidateRowOf() const { FRowOfValid = false; }
    void onAboutToInsert(int recNo, int count);
    void onInserted(int recNo, int count);
    void onAboutToRemove(const std::vector<RecordId>& ids);
    void onRemoved(const std::vector<RecordId>& ids);
    void onChanged(RecordId id);
    void onDataReset();
    void onFieldsChanged();

    DataTable* FData;
    DisplayTextFn FDisplayText;
    QString FSortField;
    Qt::SortOrder FSortOrder = Qt::AscendingOrder;
    QHash<QString, QSet<QString>> FFilters;   // keys lower-cased field names
    std::vector<RecordId> FRows;             // used when Active()
    mutable std::vector<std::int32_t> FRowOf;
    mutable bool FRowOfValid = false;
    std::size_t FSeenIds = 0;   // ids below this were known to the view
    int FPendingInsertRow = -1;
    int FPendingRemoveRow = -1;
};
