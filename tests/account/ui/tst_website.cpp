#include "account/ui/untWebsite.h"
#include "shell/ApplicationLook.h"
#include "shell/Seams.h"
#include "tests/common/OperatorProcess.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWebEngineView>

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
        // Centred on the screen, within it.
        const QRect screen = w.screen()->availableGeometry();
        QVERIFY(screen.contains(w.geometry()));
        // Up to 8 pixels off centre is accepted, and a failure prints the window's x.
        QVERIFY2(qAbs(w.geometry().center().x() - screen.center().x()) <= 8, qPrintable(QString::number(w.x())));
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

    // A page's pop-ups (a link with target="_blank", window.open) show in a web page window of
    // their own, freed when it closes.
    void popupsOpenInANewWindow_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addRow("target-blank") << QStringLiteral("document.getElementById('home').click()");
        // The address lands inside a single-quoted JavaScript string, so it must not contain a
        // quote itself.
        QTest::addRow("window-open") << QStringLiteral("window.open('%1')").arg(Settings().OperatorSiteUrl);
    }

    void popupsOpenInANewWindow()
    {
        QFETCH(QString, script);
        TfrmWebsite w;
        w.resize(600, 400);   // room beside it on the test's screen
        w.show();
        QSignalSpy loaded(w.Chromium1, &QWebEngineView::loadFinished);
        w.Chromium1->setHtml(QStringLiteral("<html><body><a id='home' target='_blank' href='%1'>home</a></body></html>")
                                 .arg(Settings().OperatorSiteUrl),
                             QUrl(Settings().OperatorSiteUrl));
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, 60000);
        const QUrl openerPage = w.Chromium1->url();
        w.Chromium1->page()->runJavaScript(script);
        QTRY_COMPARE_WITH_TIMEOUT(w.popupWindows().size(), 1, 30000);
        TfrmWebsite* popup = w.popupWindows().constFirst();
        QVERIFY(popup->isVisible());
        // Beside its opener, not hiding it exactly, and on the screen.
        QVERIFY(popup->geometry().topLeft() != w.geometry().topLeft());
        QVERIFY(w.screen()->availableGeometry().contains(popup->geometry()));
        QTRY_COMPARE_WITH_TIMEOUT(popup->pageTitle(), QStringLiteral("سامانه پیامک ولمورا"), 60000);
        QCOMPARE(w.Chromium1->url(), openerPage);   // the opener stays on its page
        QVERIFY(FOpened.isEmpty());                 // nothing went to the default browser
        popup->close();
        QTRY_VERIFY(w.popupWindows().isEmpty());
    }

    // Back, Forward, Reload and Home walk the page's history as in any browser: Back and Forward
    // are off at its ends, Home goes to the operator's home page from anywhere.
    void navigation()
    {
        TfrmWebsite w;
        w.show();
        QSignalSpy loaded(w.Chromium1, &QWebEngineView::loadFinished);
        const QString home = Settings().OperatorSiteUrl;
        const QUrl download(home + QStringLiteral("Download.aspx"));
        const QUrl charge(home + QStringLiteral("echarge.aspx"));
        const auto waitLoaded = [&](const QUrl& url) {
            QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty() && w.Chromium1->url() == url, 60000);
            loaded.clear();
        };
        QVERIFY(!w.btnBack->isEnabled());
        QVERIFY(!w.btnForward->isEnabled());
        w.loadUrl(download.toString());
        waitLoaded(download);
        w.loadUrl(charge.toString());
        waitLoaded(charge);
        QVERIFY(w.btnBack->isEnabled());
        QVERIFY(!w.btnForward->isEnabled());

        QTest::mouseClick(w.btnBack, Qt::LeftButton);
        waitLoaded(download);
        QTRY_VERIFY(w.btnForward->isEnabled());
        QTest::mouseClick(w.btnForward, Qt::LeftButton);
        waitLoaded(charge);
        QTRY_VERIFY(!w.btnForward->isEnabled());
        QTest::mouseClick(w.btnReload, Qt::LeftButton);
        waitLoaded(charge);

        QTest::mouseClick(w.btnHome, Qt::LeftButton);
        waitLoaded(QUrl(home));
        QCOMPARE(w.pageTitle(), QStringLiteral("سامانه پیامک ولمورا"));
        QTest::mouseClick(w.btnBack, Qt::LeftButton);
        waitLoaded(charge);
        for (QToolButton* b : {w.btnBack, w.btnForward, w.btnReload, w.btnHome})
            QVERIFY2(w.rect().contains(QRect(b->mapTo(&w, QPoint()), b->size())), qPrintable(b->objectName()));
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
    // This and the flags below have to come before QApplication and the first web view; flags
    // already set in the environment are kept.
    prepareEmbeddedBrowser();
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox");
    QApplication app(argc, argv);
    setupApplicationLook(app);
    TestWebsite t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_website.moc"
