#pragma once

#include <QByteArray>
#include <QString>

#include <filesystem>

class QFileDevice;

// What files need of the operating system beyond Qt, in one place for Linux and Windows.

// Writes what the open file holds through to the disk (fsync; FlushFileBuffers on Windows).
// Flushes Qt's buffer first. False when the file is not open or the system refused.
bool syncToDisk(QFileDevice& file);

// A path for std::filesystem, in the form the system's file names take.
std::filesystem::path fsPath(const QString& path);
// A path for the C libraries we use (libzip, libxlsxwriter): in the system's encoding of file
// names, and UTF-8 on Windows, where they turn UTF-8 into the system's wide names themselves.
QByteArray libraryPath(const QString& path);

// Gives the open file, a new version of `replaced` being written beside it, the access that
// `replaced` has (or a new file's usual access), so that others who share the folder keep what
// they had. Nothing to do where access is inherited from the folder (Windows).
bool giveAccessOf(QFileDevice& file, const QString& replaced);

// Whether a file that holds a secret is fit: a regular file of this user that nobody else may
// read. Windows reports no such bits (its C runtime shows the owner's bits for everyone) and a
// file in the user's profile is the user's own, so there only the kind of file is checked.
enum class FilePrivacy { Private, Missing, NotAFile, NotOwned, OpenToOthers };
FilePrivacy filePrivacy(const QString& path);

// The user is the system's super user (root), whose processes some libraries treat apart.
bool runningAsSuperUser();
