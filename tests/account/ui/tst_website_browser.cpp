// The web page window without an embedded browser (the Windows build): a small window with the
// page's address, a button that opens it in the default browser, and the strip of links.

#include "account/ui/AccountUi.h"
#include "account/ui/untWebsite.h"
#include "foundation/Settings.h"
#include "shell/ApplicationLook.h"
#include "shell/Seams.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>

class TestWebsiteBrowser final : public QObject
{
    Q_OBJECT

    QStringList FOpened;

private slots:
    void initTestCase()
    {
        setShellOpenHandler([this](const QString& url) {
            FOpened << url;
            return true;
        });
    }
    void init() { FOpened.clear(); }

    // Loading a page (the sign-in loads the home page) shows its address and opens it in the
    // default browser; the button opens it again.
    void pageGoesToTheBrowser()
    {
        TfrmWebsite w(nullptr, false);
        QVERIFY(!w.Chromium1);
        QVERIFY(!w.btnOpenInBrowser->isEnabled());
        w.btnOpenInBrowserClick();
        QVERIFY(FOpened.isEmpty());   // nothing loaded yet

        const QString site = Settings().OperatorSiteUrl;
        w.loadUrl(site);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(FOpened, QStringList{site});
        QCOMPARE(w.lblAddress->text(), site);
        QCOMPARE(w.pageUrl(), site);
        QCOMPARE(w.pageTitle(), QString());
        QVERIFY(w.btnOpenInBrowser->isEnabled());
        QTest::mouseClick(w.btnOpenInBrowser, Qt::LeftButton);
        QCOMPARE(FOpened, (QStringList{site, site}));

        QCOMPARE(w.layoutDirection(), Qt::LeftToRight);
        QCOMPARE(w.windowTitle(), Settings().WebWindowCaption);
        QCOMPARE(w.RzPanel1->height(), 108);
        QVERIFY(w.height() < 484);   // small: there is no page to show
        const QRect screen = w.screen()->availableGeometry();
        QVERIFY(screen.contains(w.geometry()));
        QVERIFY2(qAbs(w.geometry().center().x() - screen.center().x()) <= 8, qPrintable(QString::number(w.x())));
        const QString dir = qEnvironmentVariable("VELMORA_SCREENSHOTS");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            w.grab().save(dir + QStringLiteral("/website-browser.png"));
        }
    }

    // An address longer than the window is cut, not widening the window.
    void longAddress()
    {
        TfrmWebsite w(nullptr, false);
        const int width = w.width();
        w.loadUrl(Settings().OperatorSiteUrl + QStringLiteral("page?") + QString(600, QLatin1Char('x')));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.width(), width);
        QVERIFY(w.btnOpenInBrowser->geometry().right() <= w.width());
    }

    // The strip's four items open the web site and the social page, as with the embedded browser.
    void links()
    {
        TfrmWebsite w(nullptr, false);
        for (ClickLabel* item : {w.Label1, w.Image2, w.Label2, w.Image1})
            QTest::mouseClick(item, Qt::LeftButton);
        const QString site = Settings().OperatorSiteUrl, social = Settings().OperatorSocialPageUrl;
        QCOMPARE(FOpened, (QStringList{site, site, social, social}));
    }
};

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    setupApplicationLook(app);
    TestWebsiteBrowser t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_website_browser.moc"
