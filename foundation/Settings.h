#pragma once

#include <QString>

// Fixed by the client build, not configurable.
inline constexpr int ClientBuildNumber = 20111016;
inline constexpr int LowCreditLimit = 1000;

// Deployment values: where the operator's services and pages are, and the operator's own
// texts. Read from section [Deployment] of two files: the user's AppDir() + "Settings.ini" over
// the system-wide /etc/velmora/Settings.ini that an operator deploys to every desk. A key in the
// user's file wins; a key in neither keeps its built-in default, which points at a local
// velmora-operator on loopback.
struct AppSettings
{
    QString MainServiceUrl;
    QString UtilityServiceUrl;
    QString MainServiceWsdl;
    QString UtilityServiceWsdl;
    QString MainServiceNamespace;
    QString UtilityServiceNamespace;
    QString OperatorSiteUrl;    // the operator's web site, ends with "/"
    QString ClientPassPhrase;   // nine characters, sent as LogPass to ConnectToWebsite
    QString OperatorSocialPageUrl;
    QString ActivationNumber;       // the number a new user texts the activation code to
    QString OperatorSiteText;       // the web site address as shown to the user
    QString WebWindowCaption;       // caption of the web page window
    QString MakerStatement;         // the about window's statement (three lines)
    QString OperatorContactText;    // address, telephone, fax, e-mail and web site
    QString OperatorPhoneText;      // the telephone line under the registration window
    int ServiceTimeoutMs = 60000;   // receive time-out of the windows' own transports
    int SendCallsInFlight = 1;      // send engine calls under way at once (1 to 8)

    static AppSettings defaults(int port = DefaultOperatorPort);
    static constexpr int DefaultOperatorPort = 8731;
};

// The one typed accessor. The file is read on first use; reloadSettings() reads it again.
const AppSettings& Settings();
void reloadSettings();
// Tests and the operator's launcher replace the values for the rest of the run.
void setSettings(const AppSettings& settings);
// The user's settings file: AppDir() + "Settings.ini".
QString settingsPath();
// The system-wide settings file beneath it: /etc/velmora/Settings.ini (on Windows
// %ProgramData%\Velmora\Settings.ini) unless set (tests).
QString systemSettingsPath();
void setSystemSettingsPath(const QString& path);
// Writes every value to a settings file (the user's by default).
void saveSettings(const AppSettings& settings, const QString& path = settingsPath());
// The user's choice of calls under way at once: written to the user's settings file alone and
// in effect at once. Raises IniWriteError when the file cannot be written.
void saveSendCallsInFlight(int n);
