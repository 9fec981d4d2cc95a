#pragma once

#include <QString>
#include <QStringView>

// Text in the nearest form the Windows-1256 code page can hold, for files that must be written in
// that code page: the Persian yeh becomes the Arabic yeh (ی → ي), Persian and Arabic-Indic digits
// become ASCII digits, presentation forms their letters, Latin letters lose an accent the code page
// lacks, and marks and direction controls it lacks are left out.
struct Cp1256Nearest
{
    QString Text;                // every character of it has a byte in the code page
    qsizetype Replaced = 0;      // characters of the input replaced or left out
    qsizetype Unmappable = -1;   // index of the first character with no near form (then Text is partial)
};

Cp1256Nearest nearestCp1256(QStringView text);
