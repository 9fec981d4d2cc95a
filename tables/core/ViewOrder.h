#pragma once

#include "tables/core/LargeBlocks.h"
#include "tables/core/TableTypes.h"
#include "tables/core/TextSearch.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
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
    // displayText(fieldName, record): the text the grid shows (formula columns computed; a text
    // field's stored text, which the filters read directly).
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

    // Column filters. A filtered column hides the rows whose display text is one of its hidden
    // texts ("" stands for an empty cell); every other row stays, also rows added later with new
    // texts. An empty set removes the filter.
    void setHiddenValues(const QString& fieldName, const QSet<QString>& hidden);
    // Keeps only the rows whose text is one of `allowed`: the column's other texts are hidden.
    void setFilter(const QString& fieldName, const QSet<QString>& allowed);
    void clearFilter(const QString& fieldName);
    void clearFilters();
    bool hasFilter(const QString& fieldName) const;
    bool isFiltered() const { return !FFilters.isEmpty(); }
    // The hidden texts of each filtered column, keyed by lower-cased field name.
    QHash<QString, QSet<QString>> filters() const { return FFilters; }
    QSet<QString> hiddenValues(const QString& fieldName) const { return FFilters.value(fieldName.toLower()); }

    // What a column's filter list offers: the distinct display texts over the records that pass
    // the other filters, texts in the sort's alphabet order, numbers by value. Each value has its
    // key (the text a filter hides; "" stands for an empty cell) and the text the grid shows for
    // it (numbers with thousands separators). The texts live in two character pools of the list's
    // own, shared by its copies, so a million values cost two allocations and stay valid however
    // the table changes afterwards.
    class ValueList
    {
    public:
        int size() const { return FData ? int(FData->Off.size()) - 1 : 0; }
        bool isEmpty() const { return size() == 0; }
        QStringView keyView(int i) const;
        QString key(int i) const { return keyView(i).toString(); }
        QStringView shownView(int i) const;
        QString shown(int i) const { return shownView(i).toString(); }
        // Some value shows a text other than its key (numbers).
        bool shownDiffers() const { return FData && !FData->ShownOff.empty(); }
        QStringList keys() const;
        QStringList shownTexts() const;

        // The values whose shown text or key contains `text` (letters in any case), as indexes in
        // list order; within: only these (ascending), else all. "" matches all. With Equivalent
        // the Arabic and Persian forms of ye, kaf and the digits are one letter.
        std::vector<int> matching(const QString& text, const std::vector<int>* within = nullptr,
                                  LetterMatch match = LetterMatch::Exact) const;
        // Marks the listed values that are among `hidden` (unchecked[i] = 1) and returns the hidden
        // texts the list does not hold; keepAlive is called now and then on long lists.
        QSet<QString> markHidden(const QSet<QString>& hidden, std::vector<quint8>& unchecked,
                                 const std::function<void()>& keepAlive = {}) const;

        // Building, in list order.
        struct Data
        {
            std::vector<char16_t, LargeBlockAllocator<char16_t>> Chars;
            std::vector<std::uint32_t, LargeBlockAllocator<std::uint32_t>> Off{
                0};                             // value i: Chars[Off[i] .. Off[i + 1])
            std::vector<char16_t> ShownChars;   // only when some shown text differs
            std::vector<std::uint32_t> ShownOff;
        };
        ValueList() = default;
        explicit ValueList(std::shared_ptr<const Data> data) : FData(std::move(data)) {}

    private:
        std::shared_ptr<const Data> FData;
    };
    ValueList filterValues(const QString& fieldName) const;
    // The keys alone, at most `limit` of them (-1: all).
    QStringList distinctValues(const QString& fieldName, int limit = -1) const;

    // Long sorts and filters report here (the table's shared progress bar).
    void setProgress(ProgressReporter* progress) { FProgress = progress; }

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
    struct CompiledFilter;
    std::vector<CompiledFilter> compileFilters(const QString& skipField) const;
    static bool passes(const std::vector<CompiledFilter>& filters, RecordId id);
    ValueList collectValues(const QString& fieldName, bool otherFiltersApply) const;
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
    QHash<QString, QSet<QString>> FFilters;   // hidden texts; keys lower-cased field names
    ProgressReporter* FProgress = nullptr;
    std::vector<RecordId> FRows;   // used when Active()
    mutable std::vector<std::int32_t> FRowOf;
    mutable bool FRowOfValid = false;
    std::size_t FSeenIds = 0;   // ids below this were known to the view
    int FPendingInsertRow = -1;
    int FPendingRemoveRow = -1;
};
