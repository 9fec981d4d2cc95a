#pragma once

#include "foundation/Error.h"

#include <QString>

// A write to an INI file that did not reach the disk. what() is "Unable to write to " + path.
class IniWriteError : public VelmoraError
{
public:
    explicit IniWriteError(const QString& path);
    QString path() const { return FPath; }

private:
    QString FPath;
};

// One-shot access to a key of an INI file: each call opens the file, does one thing and
// closes it again. Section and key names are matched without regard to case.
namespace Ini {
QString readString(const QString& path, const QString& section, const QString& key, const QString& def = {});
void writeString(const QString& path, const QString& section, const QString& key, const QString& value);
bool readBool(const QString& path, const QString& section, const QString& key, bool def = false);
void writeBool(const QString& path, const QString& section, const QString& key, bool value);
bool hasKey(const QString& path, const QString& section, const QString& key);
}   // namespace Ini

// The helpers over AppDir() + "Data.ini".
QString dataIniPath();
void IniWriteString(const QString& section, const QString& key, const QString& value);
void IniWriteBool(const QString& section, const QString& key, bool value);
QString IniReadString(const QString& section, const QString& key);
bool IniReadBool(const QString& section, const QString& key);
