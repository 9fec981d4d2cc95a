#include "tables/core/Cp1256Nearest.h"

#include "tables/core/TableFile.h"

#include <QChar>

namespace {

// Letters and signs of Persian text that the code page spells with another character.
QStringView PersianNearest(char16_t c)
{
    switch (c) {
    case 0x06CC: return u"\u064A";   // Persian yeh → Arabic yeh
    case 0x06C0: return u"\u0647";   // heh with yeh above → heh
    case 0x06D5: return u"\u0647";   // ae → heh
    case 0x066A: return u"%";        // Arabic percent sign
    case 0x066B: return u".";        // Arabic decimal separator
    case 0x066C: return u",";        // Arabic thousands separator
    default: return {};
    }
}

bool IsPersianOrArabicDigit(char16_t c)
{
    return (c >= 0x06F0 && c <= 0x06F9) || (c >= 0x0660 && c <= 0x0669);
}

// The compatibility form (presentation forms to letters), else the decomposition without the
// marks the code page lacks (é stays, ñ becomes n). Empty when neither can be written.
QString Decomposed(QStringView c)
{
    const QString composed = c.toString().normalized(QString::NormalizationForm_KC);
    if (composed != c && Cp1256::canEncode(composed))
        return composed;
    const QString parts = c.toString().normalized(QString::NormalizationForm_KD);
    QString kept;
    for (const QChar p : parts) {
        if (Cp1256::canEncode(QStringView(&p, 1)))
            kept += p;
        else if (p.category() != QChar::Mark_NonSpacing)
            return {};
    }
    return kept;
}

}   // namespace

Cp1256Nearest nearestCp1256(QStringView text)
{
    Cp1256Nearest out;
    out.Text.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (Cp1256::canEncode(text.sliced(i, 1))) {
            out.Text += QChar(c);
            continue;
        }
        if (IsPersianOrArabicDigit(c)) {
            out.Text += QChar(u'0' + (c >= 0x06F0 ? c - 0x06F0 : c - 0x0660));
            ++out.Replaced;
            continue;
        }
        // Marks (hamza above, superscript alef, ...) and direction or width controls the code
        // page lacks: the text reads the same without them.
        const QChar::Category category = QChar::category(char32_t(c));
        if (category == QChar::Mark_NonSpacing || category == QChar::Other_Format) {
            ++out.Replaced;
            continue;
        }
        if (const QStringView fixed = PersianNearest(c); !fixed.isNull()) {
            out.Text += fixed;
            ++out.Replaced;
            continue;
        }
        // Characters beyond the first plane (emoji, rare scripts) have no near form.
        const QString near = QChar::isSurrogate(c) ? QString() : Decomposed(text.sliced(i, 1));
        if (near.isEmpty()) {
            out.Unmappable = i;
            return out;
        }
        out.Text += near;
        ++out.Replaced;
    }
    return out;
}
