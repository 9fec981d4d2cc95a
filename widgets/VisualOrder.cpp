#include "widgets/VisualOrder.h"

namespace {
constexpr char16_t kLeftToRightIsolate = 0x2066;
constexpr char16_t kPopDirectionalIsolate = 0x2069;
constexpr char16_t kLeftToRightMark = 0x200E;
}   // namespace

QString visualOrderText(const QString& storedText)
{
    // Inside a left-to-right isolate a run of Persian words would still be one right-to-left run;
    // a left-to-right mark after every blank ends each word's run, so the words follow the
    // isolate's direction.
    QString out;
    out.reserve(storedText.size() * 2 + 2);
    out += QChar(kLeftToRightIsolate);
    for (const QChar c : storedText) {
        out += c;
        if (c == u' ')
            out += QChar(kLeftToRightMark);
    }
    out += QChar(kPopDirectionalIsolate);
    return out;
}
