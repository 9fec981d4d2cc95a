#pragma once

#include <QString>

// printf-style formatting of one number: every conversion (%f %e %g %d %i with flags, width and
// precision) receives the same value; "%%" is a percent sign; anything else is kept as written.
// Formats come from the program's own texts, but are parsed here rather than handed to printf so a
// stray conversion can never read a missing argument.
QString formatPrintf(const QString& format, double value);

// A picture format such as "000.00" or "#,##0.0": '0' is a digit always shown, '#' a digit shown
// when significant, '.' the decimal point, ',' anywhere in the integer part groups by thousands.
// Text before and after the picture is kept.
QString formatPicture(const QString& picture, double value);
