#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// Iranian mobile numbers as users type and paste them: Persian (۰–۹) and Arabic-Indic (٠–٩)
// digits, blanks, dashes, dots, parentheses, and the country code as +98, 0098 or 98. The clean
// form is 09 followed by nine digits.

enum class MobileCleanKind {
    AlreadyRight,   // the value is already the clean form, character for character
    Changed,        // the value cleans to a mobile number that differs from it
    NotMobile,      // something is there, but it does not clean to a mobile number
    Empty,          // nothing but blanks (or nothing at all)
};

inline constexpr int MobileLength = 11;   // "09" and nine digits

// Cleans one value without allocating. For AlreadyRight and Changed, out holds the clean form.
MobileCleanKind cleanMobileNumber(QStringView value, char16_t (&out)[MobileLength]);

struct MobileClean
{
    MobileCleanKind Kind = MobileCleanKind::Empty;
    QString Number;   // the clean form; for NotMobile and Empty the value as it was
};
MobileClean cleanMobileNumber(QStringView value);

// The number a value stands for, as the ten digits after the leading 0 (9xxxxxxxxx); nothing when
// the value does not clean to a mobile number. Two values name the same phone exactly when their
// keys are equal.
std::optional<qint64> mobileKey(QStringView value);
// The clean form of a key: "0" and its ten digits.
QString mobileFromKey(qint64 key);
