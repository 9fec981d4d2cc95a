#include "tables/core/ViewOrder.h"

#include "tables/core/DataTable.h"

#include <QLocale>
#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Collation weights: Latin letters without case, Persian/Arabic digits as ASCII digits, and the
// Arabic-script letters in Persian alphabet order (Arabic forms of kaf and yeh with the Persian ones).
struct LetterWeights
{
    std::array<char16_t, 65536> W{};
    LetterWeights()
    {
        for (int i = 0; i < 65536; ++i)
            W[std::size_t(i)] = char16_t(i);
        for (int c = 'a'; c <= 'z'; ++c)
            W[std::size_t(c)] = char16_t(c - 'a' + 'A');
        for (int d = 0; d < 10; ++d) {
            W[std::size_t(0x06F0 + d)] = char16_t('0' + d);
            W[std::size_t(0x0660 + d)] = char16_t('0' + d);
        }
        // Groups in alphabet order; the letters of a group sort together.
        const std::u16string groups[] = {
            u"\u0621", u"\u0627\u0622\u0623\u0625\u0671", u"\u0628", u"\u067E", u"\u062A\u0629", u"\u062B", u"\u062C",
            u"\u0686", u"\u062D", u"\u062E", u"\u062F", u"\u0630", u"\u0631", u"\u0632", u"\u0698", u"\u0633",
            u"\u0634", u"\u0635", u"\u0636", u"\u0637", u"\u0638", u"\u0639", u"\u063A", u"\u0641", u"\u0642",
            u"\u06A9\u0643", u"\u06AF", u"\u0644", u"\u0645", u"\u0646", u"\u0648\u0624", u"\u0647\u06C0",
            u"\u06CC\u064A\u0649\u0626"};
        char16_t w = 0x0621;
        for (const std::u16string& g : groups) {
            for (char16_t c : g)
                W[c] = w;
            ++w;
        }
    }
};

const LetterWeights& Weights()
{
    static const LetterWeights weights;
    return weights;
}

bool ParseNumber(const QString& text, double& value)
{
    if (text.isEmpty())
        return false;
    bool ok = false;
    value = QLocale::c().toDouble(text, &ok);
    return ok && std::isfinite(value);
}

} // namespace

int ViewOrder::compareText(QStringView a, QStringView b)
{
    const auto& w = Weights().W;
    const qsizetype n = std::min(a.size(), b.size());
    const char16_t* pa = a.utf16();
    const char16_t* pb = b.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = w[pa[i]];
        const char16_t y = w[pb[i]];
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

ViewOrder::ViewOrder(DataTable* data, DisplayTextFn displayText, QObject* parent)
    : QObject(parent), FData(data), FDisplayText(std::move(displayText))
{
    connect(data, &DataTable::RecordsAboutToBeInserted, this, &ViewOrder::onAboutToInsert);
    connect(data, &DataTable::RecordsInserted, this, &ViewOrder::onInserted);
    connect(data, &DataTable::RecordsAboutToBeRemoved, this, &ViewOrder::onAboutToRemove);
    connect(data, &DataTable::RecordsRemoved, this, &ViewOrder::onRemoved);
    connect(data, &DataTable::RecordChanged, this, &ViewOrder::onChanged);
    connect(data, &DataTable::DataReset, this, &ViewOrder::onDataReset);
    connect(data, &DataTable::FieldsChanged, this, &ViewOrder::onFieldsChanged);
}

int ViewOrder::rowCount() const
{
    return active() ? int(FRows.size()) : FData->RecordCount();
}

RecordId ViewOrder::recordAt(int row) const
{
    if (row < 0 || row >= rowCount())
        return NoRecord;
    return active() ? FRows[std::size_t(row)] : FData->recordId(row + 1);
}

int ViewOrder::rowOf(RecordId record) const
{
    if (!active())
        return FData->RecNoOf(record) - 1;
    if (!FRowOfValid) {
        FRowOf.assign(FData->Order().empty() ? 0 : *std::max_element(FData->Order().begin(), FData->Order().end()) + 1, -1);
        for (std::size_t r = 0; r < FRows.size(); ++r)
            if (FRows[r] < FRowOf.size())
                FRowOf[FRows[r]] = std::int32_t(r);
        FRowOfValid = true;
    }
    return record < FRowOf.size() ? FRowOf[record] : -1;
}

std::vector<RecordId> ViewOrder::records() const
{
    return active() ? FRows : FData->Order();
}

// Every change announces itself while the old rows are still readable, so a grid can note its
// focused record before the rows move.
void ViewOrder::setSort(const QString& fieldName, Qt::SortOrder order)
{
    emit aboutToReset();
    FSortField = fieldName;
    FSortOrder = order;
    rebuildRows();
    emit reset();
}

void ViewOrder::clearSort()
{
    emit aboutToReset();
    FSortField.clear();
    rebuildRows();
    emit reset();
}

void ViewOrder::setFilter(const QString& fieldName, const QSet<QString>& allowed)
{
    emit aboutToReset();
    FFilters.insert(fieldName.toLower(), allowed);
    rebuildRows();
    emit reset();
}

void ViewOrder::clearFilter(const QString& fieldName)
{
    if (!FFilters.contains(fieldName.toLower()))
        return;
    emit aboutToReset();
    FFilters.remove(fieldName.toLower());
    rebuildRows();
    emit reset();
}

void ViewOrder::clearFilters()
{
    if (FFilters.isEmpty())
        return;
    emit aboutToReset();
    FFilters.clear();
    rebuildRows();
    emit reset();
}

bool ViewOrder::hasFilter(const QString& fieldName) const
{
    return FFilters.contains(fieldName.toLower());
}

bool ViewOrder::passes(RecordId id, const QString& skipField) const
{
    for (auto it = FFilters.cbegin(); it != FFilters.cend(); ++it) {
        if (!skipField.isEmpty() && it.key() == skipField.toLower())
            continue;
        if (!it.value().contains(FDisplayText(it.key(), id)))
            return false;
    }
    return true;
}

QStringList ViewOrder::distinctValues(const QString& fieldName, int limit) const
{
    QSet<QString> seen;
    for (RecordId id : FData->Order()) {
        if (!passes(id, fieldName))
            continue;
        seen.insert(FDisplayText(fieldName, id));
        if (seen.size() >= limit)
            break;
    }
    QStringList values(seen.begin(), seen.end());
    std::sort(values.begin(), values.end(), [](const QString& a, const QString& b) { return compareText(a, b) < 0; });
    return values;
}

void ViewOrder::sort(std::vector<RecordId>& ids) const
{
    DataField* field = FData->FindField(FSortField);
    if (!field)
        return;
    const bool desc = FSortOrder == Qt::DescendingOrder;
    auto ordered = [desc](int c) { return desc ? c > 0 : c < 0; };
    switch (field->DataType()) {
    case DataFieldType::String: {
        // Most comparisons are settled by the weights of the first eight characters packed into
        // two integers; ties compare the whole texts, then the earlier position (a stable sort).
        struct Item { quint64 Prefix; quint64 Next; const char16_t* P; quint32 Len; quint32 Pos; };
        const auto& w = Weights().W;
        std::vector<Item> items(ids.size());
        for (std::size_t i = 0; i < ids.size(); ++i) {
            const QStringView text = field->TextAt(ids[i]);
            quint64 prefix = 0, next = 0;
            for (qsizetype k = 0; k < 4; ++k)
                prefix = (prefix << 16) | (k < text.size() ? w[text.utf16()[k]] : 0u);
            for (qsizetype k = 4; k < 8; ++k)
                next = (next << 16) | (k < text.size() ? w[text.utf16()[k]] : 0u);
            items[i] = {prefix, next, text.utf16(), quint32(text.size()), quint32(i)};
        }
        std::sort(items.begin(), items.end(), [desc](const Item& a, const Item& b) {
            if (a.Prefix != b.Prefix)
                return desc ? a.Prefix > b.Prefix : a.Prefix < b.Prefix;
            if (a.Next != b.Next)
                return desc ? a.Next > b.Next : a.Next < b.Next;
            const int c = compareText(QStringView(a.P, a.Len), QStringView(b.P, b.Len));
            if (c != 0)
                return desc ? c > 0 : c < 0;
            return a.Pos < b.Pos;
        });
        std::vector<RecordId> sorted(ids.size());
        for (std::size_t i = 0; i < items.size(); ++i)
            sorted[i] = ids[items[i].Pos];
        ids.swap(sorted);
        break;
    }
    case DataFieldType::Boolean:
        std::stable_sort(ids.begin(), ids.end(), [&](RecordId a, RecordId b) {
            const int x = std::max(field->BoolAt(a), 0), y = std::max(field->BoolAt(b), 0);
            return ordered(x - y);
        });
        break;
    case DataFieldType::Float:
    case DataFieldType::Currency:
        std::stable_sort(ids.begin(), ids.end(), [&](RecordId a, RecordId b) {
            const bool na = field->IsNullAt(a), nb = field->IsNullAt(b);
            if (na || nb)
                return ordered(int(nb) - int(na));
            const double x = field->FloatAt(a), y = field->FloatAt(b);
            return ordered(x < y ? -1 : (x > y ? 1 : 0));
        });
        break;
    case DataFieldType::AutoInc: {
        // Formula columns sort by what they show, computed once per record.
        struct SortKey { QString Text; double Number; bool IsNumber; };
        std::vector<SortKey> keys(ids.size());
        std::vector<std::size_t> idx(ids.size());
        for (std::size_t i = 0; i < ids.size(); ++i) {
            keys[i].Text = FDisplayText(FSortField, ids[i]);
            keys[i].IsNumber = ParseNumber(keys[i].Text, keys[i].Number);
            idx[i] = i;
        }
        std::stable_sort(idx.begin(), idx.end(), [&](std::size_t a, std::size_t b) {
            const SortKey& x = keys[a];
            const SortKey& y = keys[b];
            if (x.IsNumber && y.IsNumber)
                return ordered(x.Number < y.Number ? -1 : (x.Number > y.Number ? 1 : 0));
            return ordered(compareText(x.Text, y.Text));
        });
        std::vector<RecordId> sorted(ids.size());
        for (std::size_t i = 0; i < idx.size(); ++i)
            sorted[i] = ids[idx[i]];
        ids.swap(sorted);
        break;
    }
    }
}

void ViewOrder::rebuild()
{
    emit aboutToReset();
    rebuildRows();
    emit reset();
}

void ViewOrder::rebuildRows()
{
    noteSeenIds();
    FRows.clear();
    invalidateRowOf();
    if (active()) {
        if (FFilters.isEmpty()) {
            FRows = FData->Order();
        } else {
            FRows.reserve(std::size_t(FData->RecordCount()));
            for (RecordId id : FData->Order())
                if (passes(id))
                    FRows.push_back(id);
        }
        if (!FSortField.isEmpty())
            sort(FRows);
    }
}

void ViewOrder::refresh()
{
    rebuild();
}

void ViewOrder::onAboutToInsert(int recNo, int count)
{
    if (!active()) {
        emit rowsAboutToBeInserted(recNo - 1, count);
        return;
    }
    // Before the record that the new ones will precede, when the view shows it; else at the end.
    const RecordId next = FData->recordId(recNo);
    const int row = next == NoRecord ? -1 : rowOf(next);
    FPendingInsertRow = row < 0 ? int(FRows.size()) : row;
    emit rowsAboutToBeInserted(FPendingInsertRow, count);
}

void ViewOrder::onInserted(int recNo, int count)
{
    if (active()) {
        std::vector<RecordId> ids;
        for (int i = 0; i < count; ++i)
            ids.push_back(FData->recordId(recNo + i));
        FRows.insert(FRows.begin() + FPendingInsertRow, ids.begin(), ids.end());
        for (RecordId id : ids)
            FSeenIds = std::max<std::size_t>(FSeenIds, std::size_t(id) + 1);
        invalidateRowOf();
    }
    emit rowsInserted();
}

void ViewOrder::onAboutToRemove(const std::vector<RecordId>& ids)
{
    if (ids.size() == 1) {
        FPendingRemoveRow = rowOf(ids.front());
        if (FPendingRemoveRow >= 0)
            emit rowsAboutToBeRemoved(FPendingRemoveRow, FPendingRemoveRow);
        return;
    }
    emit aboutToReset();
}

void ViewOrder::onRemoved(const std::vector<RecordId>& ids)
{
    if (active()) {
        if (ids.size() == 1) {
            if (FPendingRemoveRow >= 0)
                FRows.erase(FRows.begin() + FPendingRemoveRow);
        } else {
            QSet<RecordId> gone(ids.begin(), ids.end());
            FRows.erase(std::remove_if(FRows.begin(), FRows.end(), [&](RecordId id) { return gone.contains(id); }),
                        FRows.end());
        }
    }
    invalidateRowOf();
    if (ids.size() == 1) {
        if (FPendingRemoveRow >= 0)
            emit rowsRemoved();
        return;
    }
    emit reset();
}

void ViewOrder::onChanged(RecordId id)
{
    const int row = rowOf(id);
    if (row >= 0)
        emit rowChanged(row);
}

void ViewOrder::onDataReset()
{
    emit aboutToReset();
    if (active()) {
        // Keep the view's rows and order; drop records that are gone and add records made since
        // the view last looked (ids only grow), at the end. Rows a filter hides stay hidden.
        std::vector<RecordId> kept;
        kept.reserve(FRows.size());
        for (RecordId id : FRows)
            if (FData->IsLive(id))
                kept.push_back(id);
        for (RecordId id : FData->Order())
            if (id >= FSeenIds)
                kept.push_back(id);
        FRows.swap(kept);
    }
    noteSeenIds();
    invalidateRowOf();
    emit reset();
}

void ViewOrder::noteSeenIds()
{
    for (RecordId id : FData->Order())
        FSeenIds = std::max<std::size_t>(FSeenIds, std::size_t(id) + 1);
    if (FData->IsEmpty())
        FSeenIds = 0;
}

void ViewOrder::onFieldsChanged()
{
    bool gone = !FSortField.isEmpty() && !FData->FindField(FSortField);
    for (const QString& key : FFilters.keys())
        gone = gone || !FData->FindField(key);
    if (!gone)
        return;
    emit aboutToReset();
    if (!FSortField.isEmpty() && !FData->FindField(FSortField))
        FSortField.clear();
    for (const QString& key : FFilters.keys())
        if (!FData->FindField(key))
            FFilters.remove(key);
    rebuildRows();
    emit reset();
}
