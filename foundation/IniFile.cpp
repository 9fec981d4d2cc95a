#include "foundation/IniFile.h"

#include "foundation/AppDir.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>

IniWriteError::IniWriteError(const QString& path)
    : VelmoraError(QStringLiteral("Unable to write to ") + path)
    , FPath(path)
{
}

namespace {

QStringList readLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(f.readAll());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    // A file that ends in a line break yields an empty last piece; kept, it would add one more
    // blank line with each write.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool isSection(const QString& line, QString* name)
{
    const QString t = line.trimmed();
    if (t.size() < 2 || !t.startsWith(QLatin1Char('[')) || !t.endsWith(QLatin1Char(']')))
        return false;
    *name = t.mid(1, t.size() - 2).trimmed();
    return true;
}

// Index of the key's line in the section, or -1; *sectionEnd is the line after the
// section's last non-empty line (-1 when the section is missing).
int findKey(const QStringList& lines, const QString& section, const QString& key, int* sectionEnd)
{
    *sectionEnd = -1;
    bool inSection = false;
    for (int i = 0; i < lines.size(); ++i) {
        QString name;
        if (isSection(lines.at(i), &name)) {
            // The next header ends the search, so when a section name occurs twice, only the first
            // one counts.
            if (inSection)
                return -1;
            inSection = name.compare(section, Qt::CaseInsensitive) == 0;
            // Set at the header already, so that a section without keys still has a place to
            // insert. With the header at index 0, keys at 1 and 2 and a blank line at 3, the
            // result is 3, and a new key lands before the blank line.
            if (inSection)
                *sectionEnd = i + 1;
            continue;
        }
        if (!inSection)
            continue;
        const QString t = lines.at(i).trimmed();
        if (t.isEmpty() || t.startsWith(QLatin1Char(';')))
            continue;
        *sectionEnd = i + 1;
        const int eq = t.indexOf(QLatin1Char('='));
        // eq > 0 skips lines without "=" and those with nothing before it.
        if (eq > 0 && t.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

}   // namespace

namespace Ini {

bool hasKey(const QString& path, const QString& section, const QString& key)
{
    int end = -1;
    return findKey(readLines(path), section, key, &end) >= 0;
}

QString readString(const QString& path, const QString& section, const QString& key, const QString& def)
{
    const QStringList lines = readLines(path);
    int end = -1;
    const int i = findKey(lines, section, key, &end);
    if (i < 0)
        return def;
    const QString t = lines.at(i).trimmed();
    QString v = t.mid(t.indexOf(QLatin1Char('=')) + 1).trimmed();
    // As the profile functions do: one pair of surrounding quotes is removed.
    if (v.size() >= 2
        && ((v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')))
            || (v.startsWith(QLatin1Char('\'')) && v.endsWith(QLatin1Char('\'')))))
        v = v.mid(1, v.size() - 2);
    return v;
}

void writeString(const QString& path, const QString& section, const QString& key, const QString& value)
{
    QStringList lines = readLines(path);
    QString clean = value;
    // A line break in the value would split it, and the rest could be read as another key or a
    // section header.
    clean.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString line = key + QLatin1Char('=') + clean;
    int end = -1;
    const int i = findKey(lines, section, key, &end);
    if (i >= 0) {
        lines[i] = line;
    } else if (end >= 0) {
        lines.insert(end, line);
    } else {
        // Keeps a blank line between the existing text and the new section.
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines.append(QString());
        lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
        lines.append(line);
    }
    // QSaveFile writes to a temporary file and puts it in place at commit(), so a failure on the
    // way leaves the old file as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw IniWriteError(path);
    const QByteArray data = (lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n")).toUtf8();
    if (f.write(data) != data.size() || !f.commit())
        throw IniWriteError(path);
}

bool readBool(const QString& path, const QString& section, const QString& key, bool def)
{
    // The empty default makes a missing key and an empty value look the same; both give def.
    const QString s = readString(path, section, key, QString());
    if (s.isEmpty())
        return def;
    bool ok = false;
    const int v = s.toInt(&ok);
    // Any number but 0 is true. Text that is not a number, such as "yes", is false whatever def
    // says.
    return ok ? v != 0 : false;
}

void writeBool(const QString& path, const QString& section, const QString& key, bool value)
{
    writeString(path, section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

}   // namespace Ini

QString dataIniPath()
{
    return AppDir() + QStringLiteral("Data.ini");
}

void IniWriteString(const QString& section, const QString& key, const QString& value)
{
    Ini::writeString(dataIniPath(), section, key, value);
}

void IniWriteBool(const QString& section, const QString& key, bool value)
{
    Ini::writeBool(dataIniPath(), section, key, value);
}

QString IniReadString(const QString& section, const QString& key)
{
    return Ini::readString(dataIniPath(), section, key, QString());
}

bool IniReadBool(const QString& section, const QString& key)
{
    return Ini::readBool(dataIniPath(), section, key, false);
}
