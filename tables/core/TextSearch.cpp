#include "tables/core/TextSearch.h"

#include <QChar>

#include <algorithm>
#include <iterator>

char16_t searchFold(char16_t c, LetterMatch match, LetterCase letterCase)
{
    return textsearch_detail::foldChar(c, match, letterCase);
}

QString searchFold(const QString& text, LetterMatch match, LetterCase letterCase)
{
    QString out = text;
    for (QChar& c : out)
        c = QChar(textsearch_detail::foldChar(c.unicode(), match, letterCase));
    return out;
}

SearchNeedle::SearchNeedle(const QString& text, LetterMatch match, LetterCase letterCase)
    : FFolded(searchFold(text, match, letterCase))
    , FMatch(match)
    , FCase(letterCase)
{
    FNeedle = reinterpret_cast<const char16_t*>(FFolded.utf16());
    FSize = FFolded.size();
    if (FFolded.isEmpty())
        return;
    const char16_t first = FFolded.at(0).unicode();
    char16_t forms[3] = {first, first, first};
    if (first >= u'A' && first <= u'Z') {
        forms[1] = char16_t(first + (u'a' - u'A'));
    } else if (match == LetterMatch::Equivalent && first >= u'0' && first <= u'9') {
        forms[1] = char16_t(textsearch_detail::ArabicIndicZero + (first - u'0'));
        forms[2] = char16_t(textsearch_detail::PersianZero + (first - u'0'));
    } else if (match == LetterMatch::Equivalent && first == textsearch_detail::PersianYe) {
        forms[1] = textsearch_detail::ArabicYe;
        forms[2] = textsearch_detail::AlefMaksura;
    } else if (match == LetterMatch::Equivalent && first == textsearch_detail::PersianKaf) {
        forms[1] = textsearch_detail::ArabicKaf;
    } else if (letterCase == LetterCase::Any && first >= 0x80) {
        FScanByFold = true;
    }
    std::copy(std::begin(forms), std::end(forms), std::begin(FFirst));
}
