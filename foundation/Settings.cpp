#include "foundation/Settings.h"

#include "foundation/AppDir.h"
#include "foundation/IniFile.h"

#include <QDir>

#include <optional>

namespace {

const QString kSection = QStringLiteral("Deployment");

// Empty until Settings(), reloadSettings() or setSettings() first fills it; that emptiness is what
// makes Settings() read the files.
std::optional<AppSettings>& current()
{
    static std::optional<AppSettings> s;
    return s;
}

// One table drives reading and writing, so a new setting is one line here.
struct Field
{
    const char* key;
    // A pointer to member lets the reading and writing loops reach the value in whichever
    // AppSettings they hold. The two int settings do not fit this type, so each has its own code
    // in load() and saveSettings().
    QString AppSettings::*member;
};

const Field kFields[] = {
    {"MainServiceUrl", &AppSettings::MainServiceUrl},
    {"UtilityServiceUrl", &AppSettings::UtilityServiceUrl},
    {"MainServiceWsdl", &AppSettings::MainServiceWsdl},
    {"UtilityServiceWsdl", &AppSettings::UtilityServiceWsdl},
    {"MainServiceNamespace", &AppSettings::MainServiceNamespace},
    {"UtilityServiceNamespace", &AppSettings::UtilityServiceNamespace},
    {"OperatorSiteUrl", &AppSettings::OperatorSiteUrl},
    {"ClientPassPhrase", &AppSettings::ClientPassPhrase},
    {"OperatorSocialPageUrl", &AppSettings::OperatorSocialPageUrl},
    {"ActivationNumber", &AppSettings::ActivationNumber},
    {"OperatorSiteText", &AppSettings::OperatorSiteText},
    {"WebWindowCaption", &AppSettings::WebWindowCaption},
    {"MakerStatement", &AppSettings::MakerStatement},
    {"OperatorContactText", &AppSettings::OperatorContactText},
    {"OperatorPhoneText", &AppSettings::OperatorPhoneText},
};

// Page addresses are the site address followed by a page name, so the site address ends with "/".
AppSettings withSiteSlash(AppSettings s)
{
    // An empty address stays empty instead of turning into "/".
    if (!s.OperatorSiteUrl.isEmpty() && !s.OperatorSiteUrl.endsWith(QLatin1Char('/')))
        s.OperatorSiteUrl += QLatin1Char('/');
    return s;
}

QString& systemPathOverride()
{
    static QString path;
    return path;
}

AppSettings load()
{
    AppSettings s = AppSettings::defaults();
    // Highest layer first: the first file that holds a key gives its value.
    const QString layers[] = {settingsPath(), systemSettingsPath()};
    for (const Field& f : kFields) {
        const QString key = QString::fromLatin1(f.key);
        for (const QString& path : layers) {
            // The break keeps the system-wide file from overwriting what the user's file has
            // given.
            if (Ini::hasKey(path, kSection, key)) {
                s.*(f.member) = Ini::readString(path, kSection, key);
                break;
            }
        }
    }
    // A time-out that is not a positive number is passed over, as if the key were missing.
    for (const QString& path : layers) {
        bool ok = false;
        const int t = Ini::readString(path, kSection, QStringLiteral("ServiceTimeoutMs")).toInt(&ok);
        // With "0" or "abc" in the user's file and "30000" in the system file the result is 30000;
        // with no usable value in either, the default stays.
        if (ok && t > 0) {
            s.ServiceTimeoutMs = t;
            break;
        }
    }
    for (const QString& path : layers) {
        bool ok = false;
        const int n = Ini::readString(path, kSection, QStringLiteral("SendCallsInFlight")).toInt(&ok);
        // A number out of range is passed over, not clamped: 12 in the user's file and 4 in the
        // system file give 4.
        if (ok && n >= 1 && n <= 8) {
            s.SendCallsInFlight = n;
            break;
        }
    }
    // Multi-line texts are stored with "\n" escapes in the one-line INI form.
    s.MakerStatement.replace(QLatin1String("\\n"), QLatin1String("\n"));
    s.OperatorContactText.replace(QLatin1String("\\n"), QLatin1String("\n"));
    return withSiteSlash(s);
}

}   // namespace

AppSettings AppSettings::defaults(int port)
{
    const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(port);
    AppSettings s;
    s.MainServiceUrl = base + QStringLiteral("Service.asmx");
    s.UtilityServiceUrl = base + QStringLiteral("UtilityService.asmx");
    s.MainServiceWsdl = base + QStringLiteral("Service.asmx?WSDL");
    s.UtilityServiceWsdl = base + QStringLiteral("UtilityService.asmx?WSDL");
    s.MainServiceNamespace = QStringLiteral("http://tempuri.org/");
    s.UtilityServiceNamespace = QStringLiteral("http://sms.velmora.example/");
    s.OperatorSiteUrl = base;
    s.ClientPassPhrase = QStringLiteral("VlmSmall9");
    s.OperatorSocialPageUrl = base + QStringLiteral("Social.aspx");
    s.ActivationNumber = QStringLiteral("30007227");
    s.OperatorSiteText = QStringLiteral("www.velmora-sms.example");
    s.WebWindowCaption = QStringLiteral("Velmora SMS - www.velmora-sms.example");
    s.MakerStatement = QStringLiteral("نرم افزار ارسال پیامک ولمورا\nنسخه Small 2012\nتولید سال ۱۳۹۰");
    s.OperatorContactText = QStringLiteral("نشانی : تهران\nتلفن : 021-00000000    فکس : 021-00000001\n"
                                           "پست الکترونیک : info@velmora-sms.example\nwww.velmora-sms.example");
    s.OperatorPhoneText = QStringLiteral("تلفن : 021-00000000");
    return s;
}

QString settingsPath()
{
    return AppDir() + QStringLiteral("Settings.ini");
}

QString systemSettingsPath()
{
    if (!systemPathOverride().isEmpty())
        return systemPathOverride();
#ifdef Q_OS_WIN
    // Where an installer or an administrator puts the settings of every user of the machine.
    QString programData = QDir::fromNativeSeparators(qEnvironmentVariable("ProgramData"));
    if (programData.isEmpty())
        programData = QStringLiteral("C:/ProgramData");
    return programData + QStringLiteral("/Velmora/Settings.ini");
#else
    return QStringLiteral("/etc/velmora/Settings.ini");
#endif
}

void setSystemSettingsPath(const QString& path)
{
    // Takes effect at the next load; values already read stay until reloadSettings().
    systemPathOverride() = path;
}

// The reference stays usable after a reload, but the values behind it change, so copy what must
// hold still.
const AppSettings& Settings()
{
    if (!current())
        current() = load();
    return *current();
}

void reloadSettings()
{
    current() = load();
}

// No file is read or written. Calling this before the first Settings() also keeps the files from
// being read at all, until reloadSettings().
void setSettings(const AppSettings& settings)
{
    current() = withSiteSlash(settings);
}

void saveSettings(const AppSettings& settings, const QString& path)
{
    for (const Field& f : kFields) {
        QString v = settings.*(f.member);
        // The reverse of the unescaping in load(): a real line break would split the value over
        // two INI lines.
        v.replace(QLatin1Char('\n'), QLatin1String("\\n"));
        Ini::writeString(path, kSection, QString::fromLatin1(f.key), v);
    }
    Ini::writeString(path, kSection, QStringLiteral("ServiceTimeoutMs"), QString::number(settings.ServiceTimeoutMs));
    Ini::writeString(path, kSection, QStringLiteral("SendCallsInFlight"), QString::number(settings.SendCallsInFlight));
}

void saveSendCallsInFlight(int n)
{
    n = qBound(1, n, 8);
    // The file is written before the value in memory changes, so a write that raises leaves the
    // setting in effect as it was.
    Ini::writeString(settingsPath(), kSection, QStringLiteral("SendCallsInFlight"), QString::number(n));
    AppSettings s = Settings();
    s.SendCallsInFlight = n;
    setSettings(s);
}
