#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;
class ClickLabel;
class QWebEngineView;

// The operator's web site in an embedded browser, with a strip of links at the bottom.
// Without an embedded browser in the build, loading a page opens it in the default browser.
class TfrmWebsite final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmWebsite)

public:
    explicit TfrmWebsite(QWidget* parent = nullptr);
    ~TfrmWebsite() override;

    // Loads an address into the browser's main frame.
    void loadUrl(const QString& url);
    // The title of the page on show (empty without an embedded browser).
    QString pageTitle() const;

    void Label1Click();
    void Label2Click();

    // Pages that the site opens in a window of their own (target="_blank", window.open) show in
    // a new web page window, freed when it closes or with this one.
    QList<TfrmWebsite*> popupWindows() const;

    QWebEngineView* Chromium1 = nullptr;
    QWidget* RzPanel1 = nullptr;
    ClickLabel *Image1, *Label2, *Image2, *Label1;

signals:
    void pageTitleChanged(const QString& title);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWebEngineView* openPopupWindow();

    static constexpr int kPopupOffset = 32;
    QList<QPointer<TfrmWebsite>> FPopups;
    bool FCentred = false;
};
