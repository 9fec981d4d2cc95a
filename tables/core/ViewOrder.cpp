#include "tables/core/ViewOrder.h"

#include "tables/core/DataTable.h"

#include <QLocale>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <iterator>
#include <system_error>
#include <thread>
#include <unordered_map>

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
        const std::u16string groups[] = {u"\u0621",
                                         u"\u0627\u0622\u0623\u0625\u0671",
                                         u"\u0628",
                                         u"\u067E",
                                         u"\u062A\u0629",
                                         u"\u062B",
                                         u"\u062C",
                                         u"\u0686",
                                         u"\u062D",
                                         u"\u062E",
                                         u"\u062F",
                                         u"\u0630",
                                         u"\u0631",
                                         u"\u0632",
                                         u"\u0698",
                                         u"\u0633",
                                         u"\u0634",
                                         u"\u0635",
                                         u"\u0636",
                                         u"\u0637",
                                         u"\u0638",
                                         u"\u0639",
                                         u"\u063A",
                                         u"\u0641",
                                         u"\u0642",
                                         u"\u06A9\u0643",
                                         u"\u06AF",
                                         u"\u0644",
                                         u"\u0645",
                                         u"\u0646",
                                         u"\u0648\u0624",
                                         u"\u0647\u06C0",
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
    // Built on the first call. C++ guarantees that a local static is initialized once even if two
    // threads arrive together, which matters because the sorting helper thread reads the weights
    // too.
    static const LetterWeights weights;
    return weights;
}

// Tables at least this long report their filtering and sorting on the progress bar.
constexpr std::size_t ProgressFrom = 20000;

// FNV-1a: for the short texts of a column (mobiles, names) about twice as fast as qHash. Its low
// bits hardly change between numbers that differ in their last digits, so a finishing mix spreads
// them over the table; the low bits pick a slot, the high ones tell most texts apart unread.
inline quint64 QuickHash(const char16_t* p, std::size_t size)
{
    // The length goes into the seed, so an empty text hashes without p being read; callers may
    // pass a null pointer with size 0.
    quint64 h = 0xcbf29ce484222325ull ^ quint64(size);
    for (std::size_t i = 0; i < size; ++i)
        h = (h ^ p[i]) * 0x100000001b3ull;
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return h;
}

// A set of texts seen through views (the texts stay where they are), in one flat table: no
// allocation per text, so a million texts go in and are looked up in a fraction of a second.
class TextViewSet
{
public:
    // expected is an upper bound, not a hint: the table never grows, and locate() needs a free
    // slot to end its search. The slot count is a power of two so that a mask can stand in for a
    // modulo, and at least twice expected so that probe runs stay short. 100 expected texts give
    // 256 slots.
    explicit TextViewSet(std::size_t expected)
    {
        std::size_t slotCount = 16;
        while (slotCount < expected * 2)
            slotCount <<= 1;
        FSlots.assign(slotCount, 0);
        FMask = slotCount - 1;
        FViews.reserve(expected);
    }
    std::size_t size() const { return FViews.size(); }
    // The text's number in the set, added when new.
    std::size_t insert(QStringView text) { return locate(text, true); }
    // The text's number, or -1 (as size_t) when the set does not hold it.
    std::size_t find(QStringView text) const { return const_cast<TextViewSet*>(this)->locate(text, false); }
    static constexpr std::size_t None = std::size_t(-1);

private:
    // Linear probing: start at the slot chosen by the low hash bits and step on, wrapping at the
    // end, until the text or a free slot turns up. Nothing is ever removed, so a free slot proves
    // the text absent. With add false nothing is written, which is what allows find() to cast its
    // const away.
    std::size_t locate(QStringView text, bool add)
    {
        const quint64 h = QuickHash(text.utf16(), std::size_t(text.size()));
        const quint64 tag = h & 0xFFFFFFFF00000000ull;
        for (std::size_t at = std::size_t(h) & FMask;; at = (at + 1) & FMask) {
            const quint64 slot = FSlots[at];
            if (slot == 0) {
                if (!add)
                    return None;
                // The low half stores the text's number plus one, so that 0 can mean a free slot:
                // the first text, with high hash half 0xABCD1234, is stored as 0xABCD123400000001.
                FSlots[at] = tag | quint64(FViews.size() + 1);
                FViews.push_back(text);
                return FViews.size() - 1;
            }
            if ((slot & 0xFFFFFFFF00000000ull) == tag && FViews[std::size_t(quint32(slot)) - 1] == text)
                return std::size_t(quint32(slot)) - 1;
        }
    }

    std::vector<quint64, LargeBlockAllocator<quint64>> FSlots;   // hash's high half << 32 | number + 1
    // Indexed by text number, in order of first insertion. The views own nothing: the strings
    // behind them must outlive the set and stay unchanged.
    std::vector<QStringView> FViews;
    std::size_t FMask = 0;
};

// Texts sorted in the collation order: most comparisons are settled by the weights of the first
// twelve characters (a whole mobile number) packed into three integers, without reading the
// texts; ties compare the rest of the texts, then the earlier position (a stable sort).
struct TextItem
{
    // Four 16-bit weights per integer, the earliest character in the highest bits, so comparing
    // the integers compares the characters from left to right.
    quint64 Key[3];
    const char16_t* P;
    quint32 Len;
    quint32 Pos;
};

constexpr quint32 KeyChars = 12;

TextItem MakeTextItem(const char16_t* p, quint32 len, quint32 pos)
{
    const auto& w = Weights().W;
    TextItem item{{0, 0, 0}, p, len, pos};
    // Places past the end are filled with 0, which sorts a shorter text before a longer one that
    // starts with it. "ab" gives Key[0] = 0x0041004200000000 and zeros in the other two.
    for (quint32 k = 0; k < KeyChars; ++k)
        item.Key[k / 4] = (item.Key[k / 4] << 16) | (k < len ? w[p[k]] : 0u);
    return item;
}

TextItem MakeTextItem(QStringView text, quint32 pos)
{
    return MakeTextItem(text.utf16(), quint32(text.size()), pos);
}

// Strict order for std::sort: the packed keys first, the remaining characters next, the position
// last.
bool TextItemLess(const TextItem& a, const TextItem& b)
{
    for (int k = 0; k < 3; ++k)
        if (a.Key[k] != b.Key[k])
            return a.Key[k] < b.Key[k];
    // The first twelve characters weigh the same: the rest decides.
    const quint32 skip = std::min(KeyChars, std::min(a.Len, b.Len));
    // skip is capped by the shorter length, so neither remainder can get a negative size when a
    // text has fewer than twelve characters.
    const int c = ViewOrder::compareText(QStringView(a.P + skip, a.Len - skip), QStringView(b.P + skip, b.Len - skip));
    if (c != 0)
        return c < 0;
    // Pos differs between items, so two items never tie. That is what makes the result well
    // defined although std::sort itself is not stable.
    return a.Pos < b.Pos;
}

// This is not TextItemLess with its arguments swapped: swapping would turn the position test round
// as well, and equal texts would come out last first.
bool TextItemGreater(const TextItem& a, const TextItem& b)
{
    // Descending keeps equal texts in their first order too.
    for (int k = 0; k < 3; ++k)
        if (a.Key[k] != b.Key[k])
            return a.Key[k] > b.Key[k];
    const quint32 skip = std::min(KeyChars, std::min(a.Len, b.Len));
    const int c = ViewOrder::compareText(QStringView(a.P + skip, a.Len - skip), QStringView(b.P + skip, b.Len - skip));
    if (c != 0)
        return c > 0;
    return a.Pos < b.Pos;
}

// Long lists are sorted in two halves at once, one on a helper thread, and merged. The order is
// a total one (positions differ), so the result is the one a single sort gives.
constexpr std::size_t ParallelSortFrom = 100000;

// Sorts items in place. The two threads work on disjoint halves, and only the calling thread
// touches progress: the helper gets the bare comparison, the caller the wrapped one that reports
// every 65,536 comparisons.
template <class Items, class Less>
void SortTextItemsBy(Items& items, Less less, ProgressReporter* progress)
{
    std::uint64_t comparisons = 0;
    const auto answering = [less, progress, &comparisons](const TextItem& a, const TextItem& b) {
        if (progress && (++comparisons & 0xFFFF) == 0)
            progress->keepAlive();
        return less(a, b);
    };
    if (items.size() >= ParallelSortFrom && std::thread::hardware_concurrency() > 1) {
        const auto mid = items.begin() + std::ptrdiff_t(items.size() / 2);
        std::atomic<bool> sorted{false};
        std::thread helper;
        // When the system cannot start a thread, std::thread throws and helper stays unjoinable.
        // Control then falls through to the single sort at the end, which gives the same order.
        try {
            helper = std::thread([&items, &sorted, mid, less] {
                std::sort(mid, items.end(), less);
                // Set only once the second half is in order; the calling thread polls this flag
                // instead of blocking in join(), so that it can keep the window answering.
                sorted = true;
            });
        } catch (const std::system_error&) {
        }
        if (helper.joinable()) {
            std::sort(items.begin(), mid, answering);
            // The helper may still be at work (a busy machine): the window answers meanwhile.
            while (!sorted) {
                if (progress)
                    progress->keepAlive();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            helper.join();
            Items merged;
            merged.reserve(items.size());
            auto a = items.begin(), b = mid;
            while (a != mid && b != items.end()) {
                if (progress && (merged.size() & 0xFFFF) == 0)
                    progress->keepAlive();
                // Takes from the second half only when its front item belongs strictly before the
                // first half's front item.
                merged.push_back(less(*b, *a) ? *b++ : *a++);
            }
            // At least one of the two halves is used up by now, so these two inserts append the
            // single remaining tail.
            merged.insert(merged.end(), a, mid);
            merged.insert(merged.end(), b, items.end());
            items.swap(merged);
            return;
        }
    }
    std::sort(items.begin(), items.end(), answering);
}

// progress: kept answering during a long sort (from this thread only).
template <class Items>
void SortTextItems(Items& items, bool desc, ProgressReporter* progress = nullptr)
{
    if (desc)
        SortTextItemsBy(
            items, [](const TextItem& a, const TextItem& b) { return TextItemGreater(a, b); }, progress);
    else
        SortTextItemsBy(
            items, [](const TextItem& a, const TextItem& b) { return TextItemLess(a, b); }, progress);
}

// Adds a text to a pool and records where it ends. Text i runs from off[i] to off[i + 1], so off
// needs a leading 0 before the first call: "ab" and then "c" turn {0} into {0, 2, 3}.
template <class Chars, class Offsets>
void AppendText(Chars& chars, Offsets& off, QStringView text)
{
    chars.insert(chars.end(), text.utf16(), text.utf16() + text.size());
    off.push_back(std::uint32_t(chars.size()));
}

// Reads with the C locale, so the result does not depend on the user's regional settings. NaN and
// infinities count as no number, since a NaN has no place in an order. Use value only when the
// result is true.
bool ParseNumber(const QString& text, double& value)
{
    if (text.isEmpty())
        return false;
    bool ok = false;
    value = QLocale::c().toDouble(text, &ok);
    return ok && std::isfinite(value);
}

}   // namespace

// Returns -1, 0 or 1, comparing weight by weight and then by length, so "ab" comes before "abc". A
// result of 0 means equal in sort order, not identical: "ali" and "ALI" give 0. Code that needs
// distinct texts compares the characters themselves.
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
    : QObject(parent)
    , FData(data)
    , FDisplayText(std::move(displayText))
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

// Rows count from 0 and the table's record numbers from 1, hence the row + 1. A row outside the
// view gives NoRecord.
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
        FRowOf.assign(FData->Order().empty() ? 0 : *std::max_element(FData->Order().begin(), FData->Order().end()) + 1,
                      -1);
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

// Replaces the column's whole set of hidden values. An empty set is never stored, so an entry in
// FFilters always means that something is hidden.
void ViewOrder::setHiddenValues(const QString& fieldName, const QSet<QString>& hidden)
{
    if (hidden.isEmpty()) {
        clearFilter(fieldName);
        return;
    }
    emit aboutToReset();
    // Keys are lower case, and each lookup lowers its argument the same way, so the case in which
    // a caller writes a field name does not matter.
    FFilters.insert(fieldName.toLower(), hidden);
    rebuildRows();
    emit reset();
}

// Turns a list of allowed values into the hidden values that are stored. All of the column's
// values are collected, including those of records that other filters hide. With values A, B, C
// and only A allowed, B and C become hidden; a value D entered later is in neither list and
// therefore shows.
void ViewOrder::setFilter(const QString& fieldName, const QSet<QString>& allowed)
{
    QSet<QString> hidden;
    const ValueList values = collectValues(fieldName, false);
    for (int i = 0; i < values.size(); ++i)
        if (QString key = values.key(i); !allowed.contains(key))
            hidden.insert(std::move(key));
    setHiddenValues(fieldName, hidden);
}

void ViewOrder::clearFilter(const QString& fieldName)
{
    // Nothing to remove means no signals, which spares the grid a needless reset.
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

// A filter ready for a pass over the records. A text field's display text is its stored text,
// so its records are looked up without copying their texts.
struct ViewOrder::CompiledFilter
{
    // A compiled filter borrows: its pointers lead into FFilters, FDisplayText and the table's
    // fields. Use it for one pass and drop it before any of these change.
    QString FieldName;
    const QSet<QString>* Hidden = nullptr;
    const DataField* Text = nullptr;
    std::shared_ptr<TextViewSet> HiddenViews;   // views of *Hidden's texts
    const DisplayTextFn* Display = nullptr;
};

// skipField leaves out one column's own filter. The value list of a column needs this, because
// otherwise its hidden values would be missing from the list and could not be ticked again. An
// empty name skips nothing.
std::vector<ViewOrder::CompiledFilter> ViewOrder::compileFilters(const QString& skipField) const
{
    std::vector<CompiledFilter> compiled;
    for (auto it = FFilters.cbegin(); it != FFilters.cend(); ++it) {
        if (!skipField.isEmpty() && it.key() == skipField.toLower())
            continue;
        CompiledFilter& f = compiled.emplace_back();
        f.FieldName = it.key();
        f.Hidden = &it.value();
        f.Display = &FDisplayText;
        const DataField* field = FData->FindField(it.key());
        if (field && field->DataType() == DataFieldType::String) {
            f.Text = field;
            f.HiddenViews = std::make_shared<TextViewSet>(std::size_t(it.value().size()));
            for (const QString& text : it.value()) {
                if (FProgress && (f.HiddenViews->size() & 0xFFFF) == 0xFFFF)
                    FProgress->keepAlive();
                f.HiddenViews->insert(QStringView(text));
            }
        }
    }
    return compiled;
}

// Filters combine with "and": one column hiding the record is enough to drop it, and without
// filters every record passes.
bool ViewOrder::passes(const std::vector<CompiledFilter>& filters, RecordId id)
{
    for (const CompiledFilter& f : filters) {
        const bool hidden = f.Text ? f.HiddenViews->find(f.Text->TextAt(id)) != TextViewSet::None
                                   : f.Hidden->contains((*f.Display)(f.FieldName, id));
        if (hidden)
            return false;
    }
    return true;
}

ViewOrder::ValueList ViewOrder::collectValues(const QString& fieldName, bool otherFiltersApply) const
{
    const DataField* field = FData->FindField(fieldName);
    if (!field)
        return {};
    auto data = std::make_shared<ValueList::Data>();
    const std::vector<CompiledFilter> others = otherFiltersApply ? compileFilters(fieldName)
                                                                 : std::vector<CompiledFilter>();
    const std::vector<RecordId>& order = FData->Order();
    ProgressReporter* progress = order.size() >= ProgressFrom ? FProgress : nullptr;
    switch (field->DataType()) {
    case DataFieldType::String: {
        // Distinct texts through a flat table of item numbers (no allocation per text), sorted,
        // then copied into the list's pool. A million distinct mobiles take a fraction of a
        // second; the window is kept answering throughout.
        const DataField::TextStore store = field->textStore();
        std::vector<TextItem, LargeBlockAllocator<TextItem>> items;
        items.reserve(order.size());   // address space only until used
        std::size_t slotCount = 64;
        while (slotCount < order.size() * 2)
            slotCount <<= 1;
        std::vector<quint64, LargeBlockAllocator<quint64>> table(
            slotCount, 0);   // hash's high half << 32 | item number + 1; 0 is free
        const std::size_t mask = slotCount - 1;
        // In batches: the slots of a batch are fetched from memory together, not one by one.
        constexpr std::size_t Batch = 16;
        struct Pending
        {
            const char16_t* P;
            quint32 Len;
            quint64 Hash;
        };
        Pending pending[Batch];
        for (std::size_t from = 0; from < order.size(); from += Batch) {
            if (progress && (from & 0xFFFF) == 0)
                progress->keepAlive();
            const std::size_t to = std::min(order.size(), from + Batch);
            std::size_t count = 0;
            for (std::size_t r = from; r < to; ++r) {
                const RecordId id = order[r];
                if (!others.empty() && !passes(others, id))
                    continue;
                const std::uint32_t stored = store.Lengths[id];
                const quint32 len = stored == DataField::NullLength ? 0 : stored;
                const char16_t* p = len ? store.Chars + store.Offsets[id] : nullptr;
                const quint64 h = QuickHash(p, len);
                __builtin_prefetch(&table[std::size_t(h) & mask]);
                pending[count++] = {p, len, h};
            }
            for (std::size_t k = 0; k < count; ++k) {
                const auto [p, len, h] = pending[k];
                const quint64 tag = h & 0xFFFFFFFF00000000ull;
                std::size_t at = std::size_t(h) & mask;
                for (;;) {
                    const quint64 slot = table[at];
                    if (slot == 0) {
                        table[at] = tag | quint64(items.size() + 1);
                        items.push_back(MakeTextItem(p, len, quint32(items.size())));
                        break;
                    }
                    if ((slot & 0xFFFFFFFF00000000ull) == tag) {
                        const TextItem& item = items[std::size_t(quint32(slot)) - 1];
                        if (item.Len == len && std::equal(p, p + len, item.P))
                            break;
                    }
                    at = (at + 1) & mask;
                }
            }
        }
        decltype(table)().swap(table);
        SortTextItems(items, false, progress);
        std::size_t chars = 0;
        for (const TextItem& item : items)
            chars += item.Len;
        data->Chars.resize(chars);
        data->Off.resize(items.size() + 1);
        std::size_t at = 0;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (progress && (i & 0xFFFF) == 0xFFFF)
                progress->keepAlive();
            std::copy(items[i].P, items[i].P + items[i].Len, data->Chars.begin() + std::ptrdiff_t(at));
            at += items[i].Len;
            data->Off[i + 1] = std::uint32_t(at);
        }
        break;
    }
    case DataFieldType::Float:
    case DataFieldType::Currency: {
        // Distinct by value, one record standing for each; listed by value, empty first.
        std::unordered_map<quint64, RecordId> seen;
        bool hasNull = false;
        for (RecordId id : order) {
            if (!others.empty() && !passes(others, id))
                continue;
            if (field->IsNullAt(id)) {
                hasNull = true;
                continue;
            }
            double v = field->FloatAt(id);
            if (v == 0)
                v = 0;   // -0 and 0 are one value
            quint64 bits;
            std::memcpy(&bits, &v, sizeof bits);
            seen.emplace(bits, id);
        }
        std::vector<std::pair<double, RecordId>> values;
        values.reserve(seen.size());
        for (const auto& [bits, id] : seen)
            values.emplace_back(field->FloatAt(id), id);
        std::sort(values.begin(), values.end());
        const bool currency = field->DataType() == DataFieldType::Currency;
        data->ShownOff.push_back(0);
        if (hasNull) {
            data->Off.push_back(0);
            data->ShownOff.push_back(0);
        }
        QString last;
        for (const auto& [value, id] : values) {
            const QString key = field->StringAt(id);
            if (data->Off.size() > 1 && last == key)
                continue;   // two values with one text
            AppendText(data->Chars, data->Off, key);
            AppendText(data->ShownChars, data->ShownOff, gridNumberText(value, currency));
            last = key;
        }
        break;
    }
    default: {
        QSet<QString> seen;
        for (RecordId id : order)
            if (others.empty() || passes(others, id))
                seen.insert(FDisplayText(fieldName, id));
        QStringList keys(seen.cbegin(), seen.cend());
        std::sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) { return compareText(a, b) < 0; });
        for (const QString& key : keys)
            AppendText(data->Chars, data->Off, key);
        break;
    }
    }
    return ValueList(std::move(data));
}

ViewOrder::ValueList ViewOrder::filterValues(const QString& fieldName) const
{
    return collectValues(fieldName, true);
}

// A negative limit means no limit. The cut comes after collecting and sorting, so the result is
// the first values in order, but a small limit does not save the pass over the records.
QStringList ViewOrder::distinctValues(const QString& fieldName, int limit) const
{
    QStringList keys = collectValues(fieldName, true).keys();
    if (limit >= 0 && keys.size() > limit)
        keys.resize(limit);
    return keys;
}

// i must lie in 0 to size() - 1; it is not checked. The view points into the list's pool and must
// not be used after that is gone.
QStringView ViewOrder::ValueList::keyView(int i) const
{
    const std::uint32_t from = FData->Off[std::size_t(i)];
    return QStringView(FData->Chars.data() + from, qsizetype(FData->Off[std::size_t(i) + 1] - from));
}

QStringView ViewOrder::ValueList::shownView(int i) const
{
    if (FData->ShownOff.empty())
        return keyView(i);
    const std::uint32_t from = FData->ShownOff[std::size_t(i)];
    return QStringView(FData->ShownChars.data() + from, qsizetype(FData->ShownOff[std::size_t(i) + 1] - from));
}

QStringList ViewOrder::ValueList::keys() const
{
    QStringList out;
    out.reserve(size());
    for (int i = 0; i < size(); ++i)
        out.append(key(i));
    return out;
}

QStringList ViewOrder::ValueList::shownTexts() const
{
    QStringList out;
    out.reserve(size());
    for (int i = 0; i < size(); ++i)
        out.append(shown(i));
    return out;
}

std::vector<int> ViewOrder::ValueList::matching(const QString& text, const std::vector<int>* within,
                                                LetterMatch match) const
{
    std::vector<int> rows;
    if (text.isEmpty()) {
        if (within)
            return *within;
        rows.resize(std::size_t(size()));
        for (int i = 0; i < size(); ++i)
            rows[std::size_t(i)] = i;
        return rows;
    }
    const bool differs = shownDiffers();
    auto collect = [&](const auto& matches) {
        if (within) {
            for (int i : *within)
                if (matches(i))
                    rows.push_back(i);
        } else {
            for (int i = 0; i < size(); ++i)
                if (matches(i))
                    rows.push_back(i);
        }
        return rows;
    };
    if (match == LetterMatch::Equivalent) {
        const SearchNeedle needle(text, match, LetterCase::Any);
        return collect([&](int i) { return needle.matches(shownView(i)) || (differs && needle.matches(keyView(i))); });
    }
    // Only Latin letters have case here; a needle without them is matched as it is, faster.
    const bool cased = std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.toLower() != c.toUpper(); });
    const Qt::CaseSensitivity cs = cased ? Qt::CaseInsensitive : Qt::CaseSensitive;
    return collect(
        [&](int i) { return shownView(i).contains(text, cs) || (differs && keyView(i).contains(text, cs)); });
}

// Sets unchecked[i] to 1 for each listed value that is hidden and returns the hidden values the
// list does not contain, so the caller can carry them over. With hidden {A, X} and the list A, B,
// unchecked becomes {1, 0} and {X} is returned.
QSet<QString> ViewOrder::ValueList::markHidden(const QSet<QString>& hidden, std::vector<quint8>& unchecked,
                                               const std::function<void()>& keepAlive) const
{
    unchecked.assign(std::size_t(size()), 0);
    if (hidden.isEmpty())
        return {};
    // Views of the hidden texts, each with a found mark: no copy of a listed text is made.
    TextViewSet views(std::size_t(hidden.size()));
    // texts[k] belongs to number k in views. The two stay in step because a QSet holds no
    // duplicates, so each insert adds exactly one view.
    std::vector<const QString*> texts;
    texts.reserve(std::size_t(hidden.size()));
    for (const QString& text : hidden) {
        if (keepAlive && (texts.size() & 0xFFFF) == 0xFFFF)
            keepAlive();
        views.insert(QStringView(text));
        texts.push_back(&text);
    }
    std::vector<quint8> found(texts.size(), 0);
    for (int i = 0; i < size(); ++i) {
        if (keepAlive && (i & 0xFFFF) == 0xFFFF)
            keepAlive();
        const std::size_t at = views.find(keyView(i));
        if (at != TextViewSet::None) {
            unchecked[std::size_t(i)] = 1;
            found[at] = 1;
        }
    }
    QSet<QString> notListed;
    for (std::size_t k = 0; k < texts.size(); ++k)
        if (!found[k])
            notListed.insert(*texts[k]);
    return notListed;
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
        std::vector<TextItem, LargeBlockAllocator<TextItem>> items(ids.size());
        for (std::size_t i = 0; i < ids.size(); ++i)
            items[i] = MakeTextItem(field->TextAt(ids[i]), quint32(i));
        SortTextItems(items, desc, ids.size() >= ProgressFrom ? FProgress : nullptr);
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
        // Formula columns sort by what they show, computed once per record. Computing takes
        // most of the time and shows on the progress bar; the comparisons follow, counted
        // against the n log n a sort needs.
        const std::size_t n = ids.size();
        ProgressReporter* progress = n >= ProgressFrom ? FProgress : nullptr;
        const double perStep = std::max(1.0, std::log2(double(std::max<std::size_t>(n, 2))));
        if (progress)
            progress->setMax(int(std::min<std::size_t>(n * 2, INT_MAX)));
        struct SortKey
        {
            QString Text;
            double Number;
            bool IsNumber;
        };
        std::vector<SortKey> keys(n);
        std::vector<std::size_t> idx(n);
        for (std::size_t i = 0; i < n; ++i) {
            keys[i].Text = FDisplayText(FSortField, ids[i]);
            keys[i].IsNumber = ParseNumber(keys[i].Text, keys[i].Number);
            idx[i] = i;
            if (progress)
                progress->setPosition(int(i));
        }
        std::uint64_t comparisons = 0;
        std::stable_sort(idx.begin(), idx.end(), [&](std::size_t a, std::size_t b) {
            if (progress && (++comparisons & 0xFFFF) == 0)
                progress->setPosition(int(n + std::min<double>(double(n), double(comparisons) / perStep)));
            const SortKey& x = keys[a];
            const SortKey& y = keys[b];
            if (x.IsNumber && y.IsNumber)
                return ordered(x.Number < y.Number ? -1 : (x.Number > y.Number ? 1 : 0));
            return ordered(compareText(x.Text, y.Text));
        });
        std::vector<RecordId> sorted(n);
        for (std::size_t i = 0; i < n; ++i)
            sorted[i] = ids[idx[i]];
        ids.swap(sorted);
        if (progress)
            progress->reset();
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

// Emits nothing itself: callers put aboutToReset and reset around it. Filtering comes before
// sorting, so only visible records are sorted. Without an active sort or filter FRows stays empty,
// since the readers then use the table's own order.
void ViewOrder::rebuildRows()
{
    noteSeenIds();
    FRows.clear();
    invalidateRowOf();
    if (active()) {
        if (FFilters.isEmpty()) {
            FRows = FData->Order();
        } else {
            const std::vector<CompiledFilter> filters = compileFilters(QString());
            const std::vector<RecordId>& order = FData->Order();
            ProgressReporter* progress = order.size() >= ProgressFrom ? FProgress : nullptr;
            if (progress)
                progress->setMax(int(order.size()));
            FRows.reserve(order.size());
            for (std::size_t i = 0; i < order.size(); ++i) {
                if (passes(filters, order[i]))
                    FRows.push_back(order[i]);
                if (progress)
                    progress->setPosition(int(i));
            }
            FRows.shrink_to_fit();
            if (progress)
                progress->reset();
        }
        if (!FSortField.isEmpty())
            sort(FRows);
    }
}

void ViewOrder::refresh()
{
    rebuild();
}

// Runs while the table still has its old records, because the row of the following record has to
// be found before anything moves. A record going in ahead of one shown on row 4 gets row 4.
// onInserted() uses the position kept in FPendingInsertRow.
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
        // New records are shown where they were inserted, whatever the sort and filters say, until
        // the next rebuild.
        FRows.insert(FRows.begin() + FPendingInsertRow, ids.begin(), ids.end());
        // Marks the new ids as seen; otherwise the next onDataReset() would append them a second
        // time.
        for (RecordId id : ids)
            FSeenIds = std::max<std::size_t>(FSeenIds, std::size_t(id) + 1);
        invalidateRowOf();
    }
    emit rowsInserted();
}

void ViewOrder::onAboutToRemove(const std::vector<RecordId>& ids)
{
    if (ids.size() == 1) {
        // Has to be looked up now, while the record is still there. -1 means a filter hides it,
        // and then neither this handler nor onRemoved() emits a signal.
        FPendingRemoveRow = rowOf(ids.front());
        if (FPendingRemoveRow >= 0)
            emit rowsAboutToBeRemoved(FPendingRemoveRow, FPendingRemoveRow);
        return;
    }
    emit aboutToReset();
}

// Must split the cases as onAboutToRemove() does: one id is a row removal, any other number a
// reset. Otherwise the grid would receive an announcement without its matching completion.
void ViewOrder::onRemoved(const std::vector<RecordId>& ids)
{
    if (active()) {
        if (ids.size() == 1) {
            if (FPendingRemoveRow >= 0)
                FRows.erase(FRows.begin() + FPendingRemoveRow);
        } else {
            // The set lets many records go in a single pass over the rows, instead of one search
            // per removed id.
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

// Only reports the row. An edit that changes the sorted or filtered value neither moves nor hides
// the record here.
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
        // With FSeenIds at 10 and live ids 3, 8, 10 and 11, the ids 10 and 11 are appended. If 8
        // is not among the rows it was hidden by a filter, not new, and stays out.
        for (RecordId id : FData->Order())
            if (id >= FSeenIds)
                kept.push_back(id);
        FRows.swap(kept);
    }
    // Has to follow the loop above: done earlier, it would mark the new ids as seen and they would
    // never be added.
    noteSeenIds();
    invalidateRowOf();
    emit reset();
}

// Keeps FSeenIds one above the highest id met so far. Removing records does not lower it, but an
// empty table sets it back to 0, because ids may start over after Clear().
void ViewOrder::noteSeenIds()
{
    for (RecordId id : FData->Order())
        FSeenIds = std::max<std::size_t>(FSeenIds, std::size_t(id) + 1);
    if (FData->IsEmpty())
        FSeenIds = 0;
}

// Drops the sort and the filters whose field no longer exists. When all their fields are still
// there, it returns without a signal and the rows stay as they are.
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
    // keys() returns a separate list, so removing entries from FFilters does not disturb the loop.
    for (const QString& key : FFilters.keys())
        if (!FData->FindField(key))
            FFilters.remove(key);
    rebuildRows();
    emit reset();
}
