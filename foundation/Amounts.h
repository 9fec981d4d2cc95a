#pragma once

#include <QString>

// Numbers and amounts of money as every window writes them, so that a credit reads the same in
// the account report, the cost panel and the questions about a send.

// 1234567.5 -> "1,234,567.5": thousands grouped, at most two decimals, none when whole.
QString groupedNumber(double value);

// A price as the operator writes it ("120", "12.5", Persian digits); false when it is none.
bool parsePrice(const QString& text, double* price);

// The unit of every amount: the service's figures are in tomans.
inline const QString AmountUnit = QStringLiteral(" تومان");

// 25000 -> "25,000 تومان".
QString amountText(double value);
// A price the service gives as text: written as amountText when parsePrice reads it, else kept
// as given, followed by the unit.
QString amountText(const QString& serviceText);
