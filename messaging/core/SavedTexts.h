#pragma once

#include <QString>
#include <QStringList>

// The saved message texts (vtSMSList, kept in "SMSList.dat" in the table file format with the one
// text field SMS) and the typed-number history of mode 0 ("NumberList.txt", one number a line).
// Every change rewrites its file whole; a failed write raises std::runtime_error with the
// system's text and the in-memory list keeps the change.
class SavedTexts final
{
public:
    // The texts, in the order of saving.
    const QStringList& texts() const { return FTexts; }

    // Reads the file when it exists (a missing file gives an empty list). Raises FileFormatError
    // when the file cannot be read.
    void load(const QString& path);
    // Appends the text unchanged and rewrites the file; a text that is blank when trimmed is
    // ignored (false). Saving a text twice keeps both.
    bool add(const QString& text, const QString& path);
    // Deletes the first text equal to the given one, if any, and rewrites the file either way.
    bool removeFirst(const QString& text, const QString& path);
    void save(const QString& path) const;

    // A menu item's caption: the first 50 characters followed by " ...".
    static QString caption(const QString& text);

private:
    QStringList FTexts;
};

namespace NumberHistory {

// The lines of the file; on any error reading it, `current` unchanged.
QStringList read(const QString& path, const QStringList& current);
// The list after leaving the number box with `text`: added (as typed) at the end when it is not
// blank and not already an item.
QStringList added(const QStringList& list, const QString& text);
// Rewrites the file with one item a line. Raises std::runtime_error on failure.
void write(const QString& path, const QStringList& list);

} // namespace NumberHistory
