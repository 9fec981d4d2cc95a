#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class ClickLabel;
class QWebEngineView;

// The operator's web site in an embedded browser, with a strip of links at the bottom.
// Without an embedded browser (a build without Qt WebEngine, as on Windows) it is a small window
// above the same strip: the page's address and a button that opens it in the default browser,
// where loading a page opens it too.
class TfrmWebsite final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmWebsite)

public:
    // Whether this build has an embedded browser.
    static bool hasEmbeddedBrowser();

    // embedded: the embedded browser (only where the build has one), else the small window.
    explicit TfrmWebsite(QWidget* parent = nullptr, bool embedded = hasEmbeddedBrowser());
    ~TfrmWebsite() override;

    // Loads an address into the browser's main frame; without one, shows the address and opens
    // it in the default browser.
    void loadUrl(const QString& url);
    // The title of the page on show (empty without an embedded browser).
    QString pageTitle() const;
    // The address last loaded.
    QString pageUrl() const { return FUrl; }
    void btnOpenInBrowserClick();
    // The operator's home page, in the browser or (without one) in the default browser.
    void btnHomeClick();

    void Label1Click();
    void Label2Click();

    // Pages that the site opens in a window of their own (target="_blank", window.open) show in
    // a new web page window, freed when it closes or with this one.
    QList<TfrmWebsite*> popupWindows() const;

    QWebEngineView* Chromium1 = nullptr;   // nullptr without an embedded browser
    QLabel* lblAddress = nullptr;          // these two only without one
    QPushButton* btnOpenInBrowser = nullptr;
    // Navigation as in any browser: the first three only with an embedded browser, where they follow
    // the page's history.
    QToolButton* btnBack = nullptr;
    QToolButton* btnForward = nullptr;
    QToolButton* btnReload = nullptr;
    QToolButton* btnHome = nullptr;
    QWidget* RzPanel1 = nullptr;
    ClickLabel *Image1, *Label2, *Image2, *Label1;

signals:
    void pageTitleChanged(const QString& title);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWebEngineView* openPopupWindow();
    void buildAddressPanel(QVBoxLayout* root);
    void buildNavigation(QVBoxLayout* root);

    static constexpr int kPopupOffset = 32;
    QList<QPointer<TfrmWebsite>> FPopups;
    QString FUrl;
    bool FCentred = false;
};
