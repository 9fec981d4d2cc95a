#pragma once

#include "foundation/Error.h"

#include <QDate>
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

    // Reads the file when it exists (a missing file gives an empty list). A file that cannot be
    // read is kept aside under keptAsideName() and the list starts empty, so the next save writes a
    // new file instead of overwriting it; then UnreadableListError tells the user where it went.
    // When it cannot be moved aside either, saves to `path` are refused until the next load.
    void load(const QString& path);
    // Appends the text unchanged and rewrites the file; a text that is blank when trimmed is
    // ignored (false). Saving a text twice keeps both.
    bool add(const QString& text, const QString& path);
    // Deletes the first text equal to the given one, if any, and rewrites the file either way.
    bool removeFirst(const QString& text, const QString& path);
    void save(const QString& path) const;

    // A menu item's caption: the first 50 characters followed by " ...".
    static QString caption(const QString& text);
    // Where a damaged list is kept: beside it, named with the date ("SMSList-damaged-2026-12-15.dat",
    // "SMSList-damaged-2026-12-15-2.dat" when that name is taken).
    static QString keptAsideName(const QString& path, const QDate& date);

private:
    QStringList FTexts;
    QString FUnreadable;   // a damaged file that could not be moved aside: never overwritten
};

// The saved-text file could not be read; text() says so in Persian and names the file it was
// kept as (keptAs() empty when it could not be moved aside).
class UnreadableListError : public VelmoraError
{
public:
    UnreadableListError(const QString& keptAs, const QString& detail);
    const QString& keptAs() const { return FKeptAs; }

private:
    QString FKeptAs;
};

namespace NumberHistory {

// The lines of the file; on any error reading it, `current` unchanged.
QStringList read(const QString& path, const QStringList& current);
// The list after leaving the number box with `text`: added (as typed) at the end when it is not
// blank and not already an item.
QStringList added(const QStringList& list, const QString& text);
// Rewrites the file with one item a line. Raises std::runtime_error on failure.
void write(const QString& path, const QStringList& list);

}   // namespace NumberHistory
