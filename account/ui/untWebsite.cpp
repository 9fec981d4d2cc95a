#include "account/ui/untWebsite.h"

#include "account/core/AccountTexts.h"
#include "account/ui/AccountUi.h"
#include "foundation/Settings.h"
#include "shell/ApplicationLook.h"
#include "shell/Seams.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#if VELMORA_WITH_WEBENGINE
#include <QWebEngineView>
#endif

#include <functional>

namespace {

// Colour values of the strip are stored as blue-green-red integers.
QColor fromBgr(int bgr)
{
    // The lowest byte is red. For example 14734010 is 224 * 65536 + 210 * 256 + 186, which gives
    // red 186, green 210, blue 224.
    return QColor(bgr & 0xff, (bgr >> 8) & 0xff, (bgr >> 16) & 0xff);
}

// Paints its background from corner to corner, working out the gradient from the current rectangle
// at each paint, so it follows every change of width.
class GradientStrip final : public QWidget
{
public:
    explicit GradientStrip(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QLinearGradient g(rect().topLeft(), rect().bottomRight());
        g.setColorAt(0, fromBgr(14734010));
        g.setColorAt(1, fromBgr(10784360));
        p.fillRect(rect(), g);
    }
};

// Drawn in code, so no image file is needed. The letter's box ends at x = 84 and y = 90, which
// sets it 6 pixels from the right edge and lets it stand on the bottom edge.
QPixmap socialLogo()
{
    QPixmap pm(90, 90);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x3b, 0x59, 0x98));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(0, 0, 90, 90), 14, 14);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(66);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 10, 84, 80), Qt::AlignRight | Qt::AlignBottom, QStringLiteral("f"));
    return pm;
}

QPixmap webIcon()
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x1c, 0x5f, 0xa8), 2));
    p.setBrush(QColor(0xe8, 0xf1, 0xfb));
    p.drawEllipse(QRectF(2, 2, 28, 28));
    p.drawEllipse(QRectF(10, 2, 12, 28));
    p.drawLine(QPointF(2, 16), QPointF(30, 16));
    p.drawLine(QPointF(5, 9), QPointF(27, 9));
    p.drawLine(QPointF(5, 23), QPointF(27, 23));
    return pm;
}

#if VELMORA_WITH_WEBENGINE
// The embedded browser asks its owner for a view whenever a page opens a window.
class PopupAwareView final : public QWebEngineView
{
public:
    PopupAwareView(std::function<QWebEngineView*()> openWindow, QWidget* parent)
        : QWebEngineView(parent)
        , FOpenWindow(std::move(openWindow))
    {
    }

protected:
    QWebEngineView* createWindow(QWebEnginePage::WebWindowType) override { return FOpenWindow(); }

private:
    std::function<QWebEngineView*()> FOpenWindow;
};
#endif

}   // namespace

bool TfrmWebsite::hasEmbeddedBrowser()
{
    return VELMORA_WITH_WEBENGINE;
}

TfrmWebsite::TfrmWebsite(QWidget* parent, bool embedded) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmWebsite"));
    setLayoutDirection(Qt::LeftToRight);
    setWindowTitle(Settings().WebWindowCaption);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    buildNavigation(root);
#if VELMORA_WITH_WEBENGINE
    if (embedded) {
        Chromium1 = new PopupAwareView([this] { return openPopupWindow(); }, this);
        Chromium1->page()->setBackgroundColor(Qt::white);
        connect(Chromium1, &QWebEngineView::titleChanged, this, &TfrmWebsite::pageTitleChanged);
        Chromium1->setObjectName(QStringLiteral("Chromium1"));
        root->addWidget(Chromium1, 1);
    }
#else
    embedded = false;
#endif
    if (embedded) {
#if VELMORA_WITH_WEBENGINE
        // The page's own actions follow its history (Back and Forward are off where it ends).
        const auto follow = [this](QToolButton* button, QWebEnginePage::WebAction action) {
            QAction* a = Chromium1->pageAction(action);
            const QString text = button->text();
            const QIcon icon = button->icon();
            button->setDefaultAction(a);
            a->setText(text);
            a->setToolTip(text);
            a->setIcon(icon);
        };
        follow(btnBack, QWebEnginePage::Back);
        follow(btnForward, QWebEnginePage::Forward);
        follow(btnReload, QWebEnginePage::Reload);
#endif
    } else {
        // Without a page there is no history to walk.
        for (QToolButton* b : {btnBack, btnForward, btnReload})
            b->hide();
        buildAddressPanel(root);
    }

    RzPanel1 = new GradientStrip(this);
    RzPanel1->setObjectName(QStringLiteral("RzPanel1"));
    RzPanel1->setFixedHeight(108);
    root->addWidget(RzPanel1);
    auto* strip = new QHBoxLayout(RzPanel1);
    strip->setContentsMargins(12, 9, 12, 9);

    Image1 = new ClickLabel(QString(), RzPanel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(socialLogo());
    Image1->setCursor(Qt::PointingHandCursor);
    Label2 = new ClickLabel(QStringLiteral("Follow us on facebook !"), RzPanel1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setCursor(Qt::PointingHandCursor);
    QFont big = Label2->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    Label2->setFont(big);
    Label2->setStyleSheet(QStringLiteral("color: #1f3b63;"));
    Image2 = new ClickLabel(QString(), RzPanel1);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setPixmap(webIcon());
    Image2->setCursor(Qt::PointingHandCursor);
    Label1 = new ClickLabel(Settings().OperatorSiteText, RzPanel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setCursor(Qt::PointingHandCursor);
    Label1->setFont(big);
    Label1->setStyleSheet(QStringLiteral("color: #1f3b63;"));
    strip->addWidget(Image1);
    strip->addWidget(Label2);
    strip->addStretch();
    strip->addWidget(Image2);
    strip->addWidget(Label1);

    connect(Image1, &ClickLabel::clicked, this, &TfrmWebsite::Label2Click);
    connect(Label2, &ClickLabel::clicked, this, &TfrmWebsite::Label2Click);
    connect(Image2, &ClickLabel::clicked, this, &TfrmWebsite::Label1Click);
    connect(Label1, &ClickLabel::clicked, this, &TfrmWebsite::Label1Click);
    if (embedded)
        resize(864, 484);
    else
        resize(QSize(560, 0).expandedTo(sizeHint()));
}

TfrmWebsite::~TfrmWebsite() = default;

void TfrmWebsite::buildNavigation(QVBoxLayout* root)
{
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("NavigationBar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(2);
    const auto button = [&](const char* name, const QString& text, QStyle::StandardPixmap icon) {
        auto* b = new QToolButton(bar);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setToolTip(text);
        b->setIcon(style()->standardIcon(icon));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        row->addWidget(b);
        return b;
    };
    // The window reads left to right whatever the program's direction: the arrows are absolute.
    btnBack = button("btnBack", webBackText(), QStyle::SP_ArrowLeft);
    btnForward = button("btnForward", webForwardText(), QStyle::SP_ArrowRight);
    btnReload = button("btnReload", webReloadText(), QStyle::SP_BrowserReload);
    btnHome = button("btnHome", webHomeText(), QStyle::SP_DirHomeIcon);
    row->addStretch();
    root->addWidget(bar);
    connect(btnHome, &QToolButton::clicked, this, &TfrmWebsite::btnHomeClick);
}

void TfrmWebsite::btnHomeClick()
{
    loadUrl(Settings().OperatorSiteUrl);
}

void TfrmWebsite::buildAddressPanel(QVBoxLayout* root)
{
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("AddressPanel"));
    panel->setAutoFillBackground(true);
    QPalette white = panel->palette();
    white.setColor(QPalette::Window, Qt::white);
    panel->setPalette(white);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(16, 14, 16, 14);
    auto* note = new QLabel(webPageInBrowserText(), panel);
    note->setLayoutDirection(Qt::RightToLeft);
    note->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    column->addWidget(note);
    auto* row = new QHBoxLayout;
    lblAddress = new QLabel(panel);
    lblAddress->setObjectName(QStringLiteral("lblAddress"));
    lblAddress->setTextFormat(Qt::PlainText);
    lblAddress->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblAddress->setSizePolicy(QSizePolicy::Ignored,
                              QSizePolicy::Preferred);   // a long address does not widen the window
    btnOpenInBrowser = new QPushButton(openInBrowserText(), panel);
    btnOpenInBrowser->setObjectName(QStringLiteral("btnOpenInBrowser"));
    btnOpenInBrowser->setEnabled(false);
    row->addWidget(lblAddress, 1);
    row->addWidget(btnOpenInBrowser);
    column->addLayout(row);
    root->addWidget(panel, 1);
    connect(btnOpenInBrowser, &QPushButton::clicked, this, &TfrmWebsite::btnOpenInBrowserClick);
}

void TfrmWebsite::loadUrl(const QString& url)
{
    FUrl = url;
#if VELMORA_WITH_WEBENGINE
    if (Chromium1) {
        Chromium1->load(QUrl(url));
        return;
    }
#endif
    lblAddress->setText(url);
    lblAddress->setToolTip(url);
    btnOpenInBrowser->setEnabled(!url.isEmpty());
    btnOpenInBrowserClick();
}

void TfrmWebsite::btnOpenInBrowserClick()
{
    if (!FUrl.isEmpty())
        shellOpen(FUrl);
}

void TfrmWebsite::showEvent(QShowEvent* event)
{
    if (!FCentred) {
        FCentred = true;
        fitToScreen(this, size());
    }
    QWidget::showEvent(event);
}

#if VELMORA_WITH_WEBENGINE
QWebEngineView* TfrmWebsite::openPopupWindow()
{
    auto* popup = new TfrmWebsite(this);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    FPopups.append(popup);
    // Below and beside its opener rather than on top of it, so that the user sees that a new
    // window opened; where the screen has no room for that, in the opener's place.
    popup->FCentred = true;
    popup->resize(size());
    QPoint at = pos() + QPoint(kPopupOffset, kPopupOffset);
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        if (!area.contains(QRect(at, frameGeometry().size())))
            at = pos();
    }
    popup->move(at);
    popup->show();
    return popup->Chromium1;
}
#endif

// Gives only windows that still exist. A guarded pointer turns null when its window is deleted, so
// closed pop-ups are left out although their entries remain in the list.
QList<TfrmWebsite*> TfrmWebsite::popupWindows() const
{
    QList<TfrmWebsite*> open;
    for (const QPointer<TfrmWebsite>& p : FPopups)
        if (p)
            open.append(p);
    return open;
}

QString TfrmWebsite::pageTitle() const
{
#if VELMORA_WITH_WEBENGINE
    if (Chromium1)
        return Chromium1->title();
#endif
    return {};
}

void TfrmWebsite::Label1Click()
{
    shellOpen(Settings().OperatorSiteUrl);
}

void TfrmWebsite::Label2Click()
{
    shellOpen(Settings().OperatorSocialPageUrl);
}
