#include "account/ui/untWebsite.h"
#include "shell/ApplicationLook.h"
#include "shell/Seams.h"
#include "tests/common/OperatorProcess.h"

#include <QApplication>
#include <QDir>
#include <QTest>

class TestWebsite final : public QObject
{
    Q_OBJECT

    OperatorProcess FOp;
    QStringList FOpened;

private slots:
    void initTestCase()
    {
        QVERIFY2(FOp.start(), qPrintable(FOp.lastError()));
        setShellOpenHandler([this](const QString& url) {
            FOpened << url;
            return true;
        });
    }

    // The operator's home page shows in the embedded browser.
    void homePage()
    {
        TfrmWebsite w;
        w.show();
        QCOMPARE(w.layoutDirection(), Qt::LeftToRight);
        QCOMPARE(w.windowTitle(), Settings().WebWindowCaption);
        QCOMPARE(w.RzPanel1->height(), 108);
        w.loadUrl(Settings().OperatorSiteUrl);
        QTRY_COMPARE_WITH_TIMEOUT(w.pageTitle(), QStringLiteral("سامانه پیامک ولمورا"), 60000);
        const QString dir = qEnvironmentVariable("VELMORA_SCREENSHOTS");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            QTest::qWait(500);
            w.grab().save(dir + QStringLiteral("/website.png"));
        }
        QVERIFY(FOpened.isEmpty());
    }

    void links()
    {
        TfrmWebsite w;
        w.Label1Click();
        w.Label2Click();
        QCOMPARE(FOpened, QStringList({Settings().OperatorSiteUrl, Settings().OperatorSocialPageUrl}));
    }
};

int main(int argc, char* argv[])
{
    prepareEmbeddedBrowser();
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox");
    QApplication app(argc, argv);
    setupApplicationLook(app);
    TestWebsite t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_website.moc"
