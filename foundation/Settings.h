#pragma once

#include <QString>

// Fixed by the client build, not configurable.
inline constexpr int ClientBuildNumber = 20111016;
inline constexpr int LowCreditLimit = 1000;

// Deployment values: where the operator's services and pages are, and the operator's own
// texts. Read from AppDir() + "Settings.ini", section [Deployment]; a missing key keeps its
// built-in default, which points at a local velmora-operator on loopback.
struct AppSettings
{
    QString MainServiceUrl;
    QString UtilityServiceUrl;
    QString MainServiceWsdl;
    QString UtilityServiceWsdl;
    QString MainServiceNamespace;
    QString UtilityServiceNamespace;
    QString OperatorSiteUrl;         // the operator's web site, ends with "/"
    QString ClientPassPhrase;        // nine characters, sent as LogPass to ConnectToWebsite
    QString OperatorSocialPageUrl;
    QString ActivationNumber;        // the number a new user texts the activation code to
    QString OperatorSiteText;        // the web site address as shown to the user
    QString WebWindowCaption;        // caption of the web page window
    QString MakerStatement;          // the about window's statement (three lines)
    QString OperatorContactText;     // address, telephone, fax, e-mail and web site
    QString OperatorPhoneText;       // the telephone line under the registration window
    int ServiceTimeoutMs = 60000;    // receive time-out of the windows' own transports

    static AppSettings defaults(int port = DefaultOperatorPort);
    static constexpr int DefaultOperatorPort = 8731;
};

// The one typed accessor. The file is read on first use; reloadSettings() reads it again.
const AppSettings& Settings();
void reloadSettings();
// Tests and the operator's launcher replace the values for the rest of the run.
void setSettings(const AppSettings& settings);
// The settings file path: AppDir() + "Settings.ini".
QString settingsPath();
// Writes every value to the settings file (used by scripts/run and tests).
void saveSettings(const AppSettings& settings, const QString& path = settingsPath());
