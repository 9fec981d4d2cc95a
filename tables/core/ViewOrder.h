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

    int RowCount() const;
    RecordId RecordAt(int row) const;   // NoRecord when out of range
    int RowOf(RecordId record) const;   // -1 when the view does not show it
    std::vector<RecordId> Records() const;

    // Sorting by one column; ascending or descending. Texts compare in Persian alphabet order,
    // Latin letters without regard to case; numbers and number-like formula results numerically.
    void SetSort(const QString& fieldName, Qt::SortOrder order);
    void ClearSort();
    const QString& SortField() const { return FSortField; }
    Qt::SortOrder SortOrder() const { return FSortOrder; }

    // Column filters: a record passes when its display text in every filtered column is one of
    // that column's allowed texts ("" stands for an empty cell).
    void SetFilter(const QString& fieldName, const QSet<QString>& allowed);
    void ClearFilter(const QString& fieldName);
    void ClearFilters();
    bool HasFilter(const QString& fieldName) const;
    bool IsFiltered() const { return !FFilters.isEmpty(); }
    QHash<QString, QSet<QString>> Filters() const { return FFilters; }
    // The distinct display texts of a column over the records that pass the other filters,
    // sorted, at most `limit` of them.
    QStringList DistinctValues(const QString& fieldName, int limit = 100000) const;

    // Applies filter and sort again (after edits).
    void Refresh();

    // Text comparison used by sorting: <0, 0, >0.
    static int CompareText(QStringView a, QStringView b);

signals:
    void AboutToReset();
    void Reset();
    void RowsAboutToBeInserted(int first, int count);
    void RowsInserted();
    void RowsAboutToBeRemoved(int first, int last);
    void RowsRemoved();
    void RowChanged(int row);

private:
    bool Active() const { return !FSortField.isEmpty() || !FFilters.isEmpty(); }
    void Rebuild();
    void RebuildRows();
    void NoteSeenIds();
    void Sort(std::vector<RecordId>& ids) const;
    bool Passes(RecordId id, const QString& skipField = QString()) const;
    void InvalidateRowOf() const { FRowOfValid = false; }
    void OnAboutToInsert(int recNo, int count);
    void OnInserted(int recNo, int count);
    void OnAboutToRemove(const std::vector<RecordId>& ids);
    void OnRemoved(const std::vector<RecordId>& ids);
    void OnChanged(RecordId id);
    void OnDataReset();
    void OnFieldsChanged();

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
