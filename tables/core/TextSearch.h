#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

// How a search compares letters. Persian is typed on Persian and on Arabic keyboards, which write
// ye and kaf as different characters (ی and ي or ى, ک and ك), and digits come in three scripts
// (۱ ١ 1); a reader sees the same word either way, and with Equivalent so does the search.
enum class LetterMatch { Exact, Equivalent };

// Which letters have case: the grid's search upper-cases only Latin a..z; the filter box's list
// ignores the case of every letter.
enum class LetterCase { Latin, Any };

// One character as a search compares it.
char16_t searchFold(char16_t c, LetterMatch match, LetterCase letterCase = LetterCase::Latin);
QString searchFold(const QString& text, LetterMatch match, LetterCase letterCase = LetterCase::Latin);

// A text to find inside other texts, both compared through searchFold.
class SearchNeedle
{
public:
    SearchNeedle(const QString& text, LetterMatch match, LetterCase letterCase = LetterCase::Latin);

    bool isEmpty() const { return FFolded.isEmpty(); }
    // The needle as compared; for instance "۱۲" with Equivalent is "12".
    const QString& folded() const { return FFolded; }

    bool matches(const char16_t* text, qsizetype size) const;
    bool matches(QStringView text) const { return matches(text.utf16(), text.size()); }

private:
    QString FFolded;
    const char16_t* FNeedle = nullptr;
    qsizetype FSize = 0;
    LetterMatch FMatch;
    LetterCase FCase;
    // The characters that fold to the needle's first one, for a quick scan; FScanByFold when
    // they cannot be listed.
    char16_t FFirst[3] = {};
    bool FScanByFold = false;
};

// Inline below: the search runs the scan once for every cell of a table.
namespace textsearch_detail {

constexpr char16_t ArabicKaf = 0x0643;
constexpr char16_t AlefMaksura = 0x0649;
constexpr char16_t ArabicYe = 0x064A;
constexpr char16_t PersianKaf = 0x06A9;
constexpr char16_t PersianYe = 0x06CC;
constexpr char16_t ArabicIndicZero = 0x0660;
constexpr char16_t PersianZero = 0x06F0;

inline char16_t foldChar(char16_t c, LetterMatch match, LetterCase letterCase)
{
    if (c < 0x80)
        return c >= u'a' && c <= u'z' ? char16_t(c - (u'a' - u'A')) : c;
    if (match == LetterMatch::Equivalent && c >= ArabicKaf && c <= PersianZero + 9) {
        if (c == ArabicYe || c == AlefMaksura)
            return PersianYe;
        if (c == ArabicKaf)
            return PersianKaf;
        if (c >= ArabicIndicZero && c <= ArabicIndicZero + 9)
            return char16_t(u'0' + (c - ArabicIndicZero));
        if (c >= PersianZero)
            return char16_t(u'0' + (c - PersianZero));
        return c;
    }
    if (letterCase == LetterCase::Any)
        return QChar::toUpper(c);
    return c;
}

// The scan, with the fold fixed at compile time: the exact rule stays as cheap as a plain scan.
template <LetterMatch Match, LetterCase Case, bool ScanByFold>
bool scan(const char16_t* text, qsizetype size, const char16_t* needle, qsizetype n, const char16_t (&first)[3])
{
    for (qsizetype i = 0, last = size - n; i <= last; ++i) {
        const char16_t c = text[i];
        if constexpr (ScanByFold) {
            if (foldChar(c, Match, Case) != needle[0])
                continue;
        } else if constexpr (Match == LetterMatch::Exact && Case == LetterCase::Latin) {
            if (c != first[0] && c != first[1])
                continue;
        } else {
            if (c != first[0] && c != first[1] && c != first[2])
                continue;
        }
        qsizetype j = 1;
        while (j < n && foldChar(text[i + j], Match, Case) == needle[j])
            ++j;
        if (j == n)
            return true;
    }
    return false;
}

}   // namespace textsearch_detail

inline bool SearchNeedle::matches(const char16_t* text, qsizetype size) const
{
    const qsizetype n = FSize;
    if (n == 0 || size < n)
        return false;
    const char16_t* needle = FNeedle;
    using namespace textsearch_detail;
    using M = LetterMatch;
    using C = LetterCase;
    if (FScanByFold)
        return FMatch == M::Exact ? scan<M::Exact, C::Any, true>(text, size, needle, n, FFirst)
                                  : scan<M::Equivalent, C::Any, true>(text, size, needle, n, FFirst);
    if (FMatch == M::Exact)
        return FCase == C::Latin ? scan<M::Exact, C::Latin, false>(text, size, needle, n, FFirst)
                                 : scan<M::Exact, C::Any, false>(text, size, needle, n, FFirst);
    return FCase == C::Latin ? scan<M::Equivalent, C::Latin, false>(text, size, needle, n, FFirst)
                             : scan<M::Equivalent, C::Any, false>(text, size, needle, n, FFirst);
}
