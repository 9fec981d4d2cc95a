#include "foundation/AppDir.h"
#include "foundation/IniFile.h"
#include "foundation/SecretProtect.h"
#include "foundation/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

class TestDataIni final : public QObject
{
    Q_OBJECT

    QTemporaryDir* FDir = nullptr;

private slots:
    void init()
    {
        FDir = new QTemporaryDir;
        QVERIFY(FDir->isValid());
        setAppDir(FDir->path());
        // Names a file that does not exist yet. The first protectSecret() creates both the key and
        // the keys folder.
        setSecretKeyFile(FDir->filePath(QStringLiteral("keys/user-a.key")));
        // Never the machine's own /etc/velmora/Settings.ini.
        setSystemSettingsPath(FDir->filePath(QStringLiteral("etc/Settings.ini")));
    }
    void cleanup()
    {
        // The paths are cleared before the folder is deleted, so that none of them is left naming
        // a deleted place.
        setSystemSettingsPath({});
        setSecretKeyFile({});
        setAppDir({});
        delete FDir;
        FDir = nullptr;
    }

    void appDirHasTrailingDelimiter()
    {
        QVERIFY(AppDir().endsWith(QLatin1Char('/')));
        // The closing slash is part of the contract: callers append a file name directly to
        // AppDir().
        QCOMPARE(dataIniPath(), AppDir() + QStringLiteral("Data.ini"));
    }

    void missingFileAndKeys()
    {
        QCOMPARE(IniReadString(QStringLiteral("UserInfo"), QStringLiteral("Username")), QString());
        QCOMPARE(IniReadBool(QStringLiteral("UserInfo"), QStringLiteral("SaveParams")), false);
        QVERIFY(!QFile::exists(dataIniPath()));   // reading creates nothing
    }

    void roundTrips()
    {
        const QString persian = QStringLiteral("کاربر ی\u200cک");
        // This value is only there to be replaced by the differently spelled write below.
        IniWriteString(QStringLiteral("UserInfo"), QStringLiteral("Username"), QStringLiteral("  padded  "));
        IniWriteString(QStringLiteral("UserInfo"), QStringLiteral("Other"), persian);
        IniWriteBool(QStringLiteral("UserInfo"), QStringLiteral("SaveParams"), true);
        QCOMPARE(IniReadString(QStringLiteral("UserInfo"), QStringLiteral("Other")), persian);
        QCOMPARE(IniReadBool(QStringLiteral("UserInfo"), QStringLiteral("SaveParams")), true);
        IniWriteBool(QStringLiteral("UserInfo"), QStringLiteral("SaveParams"), false);
        QCOMPARE(IniReadBool(QStringLiteral("UserInfo"), QStringLiteral("SaveParams")), false);
        // Key and section names are matched without regard to case; the last write wins.
        IniWriteString(QStringLiteral("userinfo"), QStringLiteral("USERNAME"), QStringLiteral("x"));
        // "userinfo/USERNAME" must have changed the existing key, not added a second one beside
        // it.
        QCOMPARE(IniReadString(QStringLiteral("UserInfo"), QStringLiteral("Username")), QStringLiteral("x"));

        QFile f(dataIniPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        QVERIFY(text.contains("[UserInfo]"));
        // Flags are stored as digits, here 0 from the last write.
        QVERIFY(text.contains("SaveParams=0"));
        // Either spelling of the section name may survive, so both are counted; a sum of 2 would
        // mean that the write in lower case had opened a second section.
        QCOMPARE(text.count("[UserInfo]") + text.count("[userinfo]"), 1);
    }

    // A stored flag is read as a number and is true when that is not zero: "7" gives true. Text
    // that is no number counts as zero, so even the word "true" gives false.
    void boolsReadAsIntegers_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("expected");
        QTest::addRow("one") << "1" << true;
        QTest::addRow("zero") << "0" << false;
        QTest::addRow("other-number") << "7" << true;
        QTest::addRow("word") << "true" << false;
        QTest::addRow("empty") << "" << false;
    }
    void boolsReadAsIntegers()
    {
        QFETCH(QString, stored);
        QFETCH(bool, expected);
        // Written as text, because IniWriteBool() could not produce values such as "7" or "word".
        IniWriteString(QStringLiteral("UserInfo"), QStringLiteral("SaveParams"), stored);
        QCOMPARE(IniReadBool(QStringLiteral("UserInfo"), QStringLiteral("SaveParams")), expected);
    }

    void unwritableFolder()
    {
        // A folder that does not exist and cannot be created stands for a read-only place.
        setAppDir(QString());
        // A plain file stands where the folder should be. This fails even for root, whom a folder
        // without write permission would not stop.
        const QString bad = FDir->filePath(QStringLiteral("file-not-folder"));
        QFile blocker(bad);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString path = bad + QStringLiteral("/Data.ini");
        try {
            Ini::writeString(path, QStringLiteral("UserInfo"), QStringLiteral("Username"), QStringLiteral("u"));
            QFAIL("no error raised");
        } catch (const IniWriteError& e) {
            // The message has to name the full path, both as Qt text and through the standard
            // what().
            QCOMPARE(e.text(), QStringLiteral("Unable to write to ") + path);
            QCOMPARE(QString::fromStdString(e.what()), QStringLiteral("Unable to write to ") + path);
        }
    }

    void protectedRoundTrip()
    {
        const QString password = QStringLiteral("p@ss رمز");
        const QString stored = protectSecret(password);
        QCOMPARE(classifySecret(stored), SecretForm::Protected);
        QVERIFY(!stored.contains(password));
        QVERIFY(!stored.contains(QStringLiteral("p@ss")));
        QCOMPARE(unprotectSecret(stored), std::optional<QString>(password));
        QVERIFY(protectSecret(password) != stored);   // fresh nonce each time
        if (!secretsUseKeyFile())
            return;
        struct stat st
        {
        };
        QCOMPARE(::stat(QFile::encodeName(secretKeyFilePath()).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0600);
    }

    // A damaged key file (10 bytes, a folder in its place) is set aside and replaced: what was
    // sealed with the old key is asked for again. One that others could read is made private,
    // with a warning; one that cannot be made at all says so in Persian, with its path.
    void damagedKeyFile_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addRow("ten-bytes") << "ten-bytes";
        QTest::addRow("folder") << "folder";
    }
    void damagedKeyFile()
    {
        if (!secretsUseKeyFile())
            QSKIP("sealing uses no key file here");
        QFETCH(QString, damage);
        const QString key = FDir->filePath(QStringLiteral("keys/damaged.key"));
        setSecretKeyFile(key);
        const QString sealed = protectSecret(QStringLiteral("old"));
        QVERIFY(QFile::remove(key));
        if (damage == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(key));
        } else {
            QFile f(key);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("0123456789");
        }
        QCOMPARE(unprotectSecret(sealed), std::nullopt);
        const QString fresh = protectSecret(QStringLiteral("new"));
        QCOMPARE(unprotectSecret(fresh), std::optional<QString>(QStringLiteral("new")));
        QCOMPARE(QFileInfo(key).size(), 32);
        QVERIFY(QFileInfo::exists(key + QStringLiteral(".damaged")));
        QCOMPARE(takeSecretKeyWarning(), QString());
    }

    void keyFileReadableByOthers()
    {
        if (!secretsUseKeyFile())
            QSKIP("sealing uses no key file here");
        const QString key = FDir->filePath(QStringLiteral("keys/open.key"));
        setSecretKeyFile(key);
        const QString sealed = protectSecret(QStringLiteral("secret"));
        QVERIFY(QFile::setPermissions(key, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        QCOMPARE(unprotectSecret(sealed), std::optional<QString>(QStringLiteral("secret")));
        struct stat st
        {
        };
        QCOMPARE(::stat(QFile::encodeName(key).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0600);
        const QString warning = takeSecretKeyWarning();
        QVERIFY2(warning.contains(key), qPrintable(warning));
        QCOMPARE(takeSecretKeyWarning(), QString());   // told once
    }

    void keyFileCannotBeMade()
    {
        if (!secretsUseKeyFile())
            QSKIP("sealing uses no key file here");
        QFile blocker(FDir->filePath(QStringLiteral("not-a-folder")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString key = blocker.fileName() + QStringLiteral("/secret.key");
        setSecretKeyFile(key);
        try {
            protectSecret(QStringLiteral("x"));
            QFAIL("no error");
        } catch (const SecretProtectError& e) {
            QVERIFY2(e.text().contains(key), qPrintable(e.text()));
            QVERIFY(e.text().contains(QStringLiteral("رمز عبور")));
            QVERIFY2(e.text().contains(QStringLiteral("پوشه آن ساخته نمی شود")), qPrintable(e.text()));
        }
    }

    void plainTold_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("form");
        QTest::addRow("empty") << "" << int(SecretForm::Empty);
        QTest::addRow("plain") << "secret" << int(SecretForm::Plain);
        QTest::addRow("plain-looking-like-base64") << "c2VjcmV0" << int(SecretForm::Plain);
        QTest::addRow("protected-marker")
            << QString::fromLatin1(ProtectedSecretMarker) + "AAAA" << int(SecretForm::Protected);
    }
    void plainTold()
    {
        QFETCH(QString, stored);
        QFETCH(int, form);
        QCOMPARE(int(classifySecret(stored)), form);
        if (form == int(SecretForm::Plain))
            QCOMPARE(unprotectSecret(stored), std::optional<QString>(stored));
    }

    void otherUsersKeyCannotRead()
    {
        if (!secretsUseKeyFile())
            QSKIP("sealing uses no key file here");
        const QString stored = protectSecret(QStringLiteral("secret"));
        setSecretKeyFile(FDir->filePath(QStringLiteral("keys/user-b.key")));
        protectSecret(QStringLiteral("creates b's key"));
        QCOMPARE(unprotectSecret(stored), std::nullopt);
        // No key at all reads as absent too, and creates nothing.
        setSecretKeyFile(FDir->filePath(QStringLiteral("keys/none.key")));
        QCOMPARE(unprotectSecret(stored), std::nullopt);
        QVERIFY(!QFile::exists(FDir->filePath(QStringLiteral("keys/none.key"))));
    }

    // Damaged values, and a value sealed on the other platform (a Data.ini carried between
    // Windows and Linux), are protected values that do not open: the password is asked for again.
    void damagedProtectedValue_data()
    {
        QTest::addColumn<QString>("stored");
        const QString marker = QString::fromLatin1(ProtectedSecretMarker);
        QTest::addRow("not-base64") << marker + "!!!";
        QTest::addRow("too-short") << marker + "AAAA";
        QTest::addRow("empty") << marker;
        QTest::addRow("other-platform-windows") << QStringLiteral("{VLMW1}AQAAANCMnd8BFdERjHoAwE/Cl+sBAAAA");
        QTest::addRow("other-platform-sodium") << marker + QString::fromLatin1(QByteArray(60, '\x5a').toBase64());
    }
    void damagedProtectedValue()
    {
        QFETCH(QString, stored);
        protectSecret(QStringLiteral("make key"));
        QCOMPARE(classifySecret(stored), SecretForm::Protected);
        QCOMPARE(unprotectSecret(stored), std::nullopt);
    }

    void settingsDefaultsAndFile()
    {
        // Replaces whatever an earlier test loaded with what the paths from init() give, which is
        // the defaults, as neither file exists yet.
        reloadSettings();
        QVERIFY(Settings().MainServiceUrl.startsWith(QStringLiteral("http://127.0.0.1:")));
        QVERIFY(Settings().MainServiceUrl.endsWith(QStringLiteral("Service.asmx")));
        QVERIFY(Settings().UtilityServiceUrl.endsWith(QStringLiteral("UtilityService.asmx")));
        QVERIFY(Settings().MainServiceNamespace.endsWith(QLatin1Char('/')));
        QCOMPARE(Settings().ClientPassPhrase.size(), 9);
        Ini::writeString(settingsPath(), QStringLiteral("Deployment"), QStringLiteral("MainServiceUrl"),
                         QStringLiteral("https://sms.example/Service.asmx"));
        // Writing the file changes nothing in memory; only this call brings the new address into
        // Settings().
        reloadSettings();
        QCOMPARE(Settings().MainServiceUrl, QStringLiteral("https://sms.example/Service.asmx"));
        // The file sets a single key, and the others must keep their defaults.
        QCOMPARE(Settings().UtilityServiceUrl, AppSettings::defaults().UtilityServiceUrl);
        QCOMPARE(ClientBuildNumber, 20111016);
        QCOMPARE(LowCreditLimit, 1000);
        setSettings(AppSettings::defaults());
    }

    // Every page address is the site address and a page name, from the file or set in code.
    void siteUrlEndsWithSlash_data()
    {
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("read");
        QTest::addRow("without") << "https://sms.example/site"
                                 << "https://sms.example/site/";
        QTest::addRow("host only") << "https://sms.example"
                                   << "https://sms.example/";
        QTest::addRow("with") << "https://sms.example/"
                              << "https://sms.example/";
    }
    void siteUrlEndsWithSlash()
    {
        QFETCH(QString, written);
        QFETCH(QString, read);
        Ini::writeString(settingsPath(), QStringLiteral("Deployment"), QStringLiteral("OperatorSiteUrl"), written);
        reloadSettings();
        QCOMPARE(Settings().OperatorSiteUrl, read);
        AppSettings s = AppSettings::defaults();
        s.OperatorSiteUrl = written;
        setSettings(s);
        QCOMPARE(Settings().OperatorSiteUrl, read);
        setSettings(AppSettings::defaults());
    }

    // The user's Settings.ini over the system-wide one an operator deploys.
    void settingsLayers_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("timeout");
        QTest::addColumn<QString>("statement");
        const QString def = AppSettings::defaults().MainServiceUrl;
        const QString defStatement = AppSettings::defaults().MakerStatement;
        QTest::addRow("neither") << ""
                                 << "" << def << 60000 << defStatement;
        QTest::addRow("system-only")
            << ""
            << "[Deployment]\nMainServiceUrl=https://sys/S.asmx\nServiceTimeoutMs=5000\nMakerStatement=a\\nb\n"
            << "https://sys/S.asmx" << 5000 << "a\nb";
        QTest::addRow("user-wins-key-by-key")
            << "[deployment]\nmainserviceurl=https://user/S.asmx\n"
            << "[Deployment]\nMainServiceUrl=https://sys/S.asmx\nServiceTimeoutMs=5000\n"
            << "https://user/S.asmx" << 5000 << defStatement;
        QTest::addRow("bad-user-timeout-falls-through") << "[Deployment]\nServiceTimeoutMs=soon\n"
                                                        << "[Deployment]\nServiceTimeoutMs=5000\n"
                                                        << def << 5000 << defStatement;
        QTest::addRow("commented-and-other-section")
            << ""
            << "[Deployment]\n;MainServiceUrl=https://sys/S.asmx\n[Other]\nServiceTimeoutMs=5000\n"
            << def << 60000 << defStatement;
    }
    void settingsLayers()
    {
        QFETCH(QString, user);
        QFETCH(QString, system);
        auto write = [](const QString& path, const QString& text) {
            if (text.isEmpty())
                return true;
            QDir().mkpath(QFileInfo(path).path());
            QFile f(path);
            return f.open(QIODevice::WriteOnly) && f.write(text.toUtf8()) == text.toUtf8().size();
        };
        QVERIFY(write(settingsPath(), user));
        QVERIFY(write(systemSettingsPath(), system));
        reloadSettings();
        QTEST(Settings().MainServiceUrl, "url");
        QTEST(Settings().ServiceTimeoutMs, "timeout");
        QTEST(Settings().MakerStatement, "statement");
        QCOMPARE(Settings().UtilityServiceUrl, AppSettings::defaults().UtilityServiceUrl);
        setSettings(AppSettings::defaults());
    }

    // The template packaged for /etc/velmora/ changes nothing until a line is uncommented.
    void packagedTemplateKeepsDefaults()
    {
        setSystemSettingsPath(QStringLiteral(VELMORA_SOURCE_DIR "/packaging/Settings.ini"));
        // A missing template would also leave the defaults in place, and the comparisons below
        // would then prove nothing.
        QVERIFY(QFile::exists(systemSettingsPath()));
        reloadSettings();
        const AppSettings d = AppSettings::defaults();
        QCOMPARE(Settings().MainServiceUrl, d.MainServiceUrl);
        QCOMPARE(Settings().OperatorSiteUrl, d.OperatorSiteUrl);
        QCOMPARE(Settings().ClientPassPhrase, d.ClientPassPhrase);
        QCOMPARE(Settings().MakerStatement, d.MakerStatement);
        QCOMPARE(Settings().ServiceTimeoutMs, d.ServiceTimeoutMs);
        setSettings(d);
    }

    // Under /usr (Program Files on Windows) the program folder is the per-user one, even for root
    // or an administrator who could write there; elsewhere a writable program folder is used as
    // it is (portable and development installs).
    void appDirOfAnInstall()
    {
        QStandardPaths::setTestModeEnabled(true);
#ifdef Q_OS_WIN
        const QString perUser = QDir::fromNativeSeparators(qEnvironmentVariable("APPDATA"))
                                + QStringLiteral("/Velmora/");
        const QString programFiles = QDir::fromNativeSeparators(qEnvironmentVariable("ProgramFiles"));
        QCOMPARE(defaultAppDir(programFiles + QStringLiteral("/Velmora")), perUser);
        QCOMPARE(defaultAppDir(programFiles.toUpper() + QStringLiteral("\\Velmora\\bin")), perUser);
#else
        const QString perUser = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                                + QStringLiteral("/Velmora/");
        QCOMPARE(defaultAppDir(QStringLiteral("/usr/bin")), perUser);
        QCOMPARE(defaultAppDir(QStringLiteral("/usr/local/bin")), perUser);
#endif
        QCOMPARE(defaultAppDir(QString()), perUser);
        QVERIFY(QFileInfo(perUser).isDir());
        QCOMPARE(defaultAppDir(FDir->path()), FDir->path() + QStringLiteral("/"));
        QStandardPaths::setTestModeEnabled(false);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestDataIni)
#include "tst_dataini.moc"
