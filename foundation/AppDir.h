#pragma once

#include <QString>
#include <QStringList>

// The program folder, with a trailing "/". It is the folder of the executable when that
// folder is writable (a portable install); otherwise, and always for a program installed under
// /usr (on Windows under Program Files), the per-user data folder that the desktop program and
// velmora-cli share: ~/.local/share/Velmora/ (on Windows %APPDATA%\Velmora\). The command line option --appdir DIR or
// the environment variable VELMORA_APPDIR override both.
QString AppDir();
// The folder AppDir() chooses, without overrides, for an executable in exeDir.
QString defaultAppDir(const QString& exeDir);

// Overrides AppDir for the rest of the run (tests, --appdir). An empty value clears it.
void setAppDir(const QString& dir);

// Reads "--appdir DIR" / "--appdir=DIR" from the arguments, and VELMORA_APPDIR.
void initAppDirFromArguments(const QStringList& arguments);
// The arguments without "--appdir DIR" / "--appdir=DIR" (the parameters the program acts on).
QStringList withoutAppDirOption(const QStringList& arguments);
