#include "widgets/InfoPopup.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

InfoPopup::InfoPopup(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , FHeader(new QLabel(this))
    , FInfo(new QLabel(this))
    , FButton(new QPushButton(this))
{
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    setLayoutDirection(Qt::RightToLeft);
    resize(kPreferredWidth, 230);

    QFont headerFont = font();
    headerFont.setBold(true);
    FHeader->setFont(headerFont);
    FHeader->setAlignment(Qt::AlignCenter);
    FHeader->setStyleSheet(QStringLiteral("color: white; padding: 6px;"));

    FInfo->setAlignment(Qt::AlignCenter);
    FInfo->setWordWrap(true);
    FInfo->setLayoutDirection(Qt::RightToLeft);
    FInfo->setTextFormat(Qt::PlainText);
    FInfo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    FInfo->setMinimumHeight(1);   // the panel is sized to the text; a huge text may be cut

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(FButton);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 8);
    layout->setSpacing(6);
    layout->addWidget(FHeader);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(10, 0, 10, 0);
    body->addWidget(FInfo, 1);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);

    connect(FButton, &QPushButton::clicked, this, [this] {
        closePopup();
        Q_EMIT buttonClicked();
    });
}

QString InfoPopup::headerCaption() const
{
    return FHeader->text();
}
void InfoPopup::setHeaderCaption(const QString& caption)
{
    FHeader->setText(caption);
    // What a task bar that lists the panel shows, in place of the program's name.
    setWindowTitle(caption);
}
QString InfoPopup::text() const
{
    return FInfo->text();
}
void InfoPopup::setText(const QString& text)
{
    FInfo->setText(text);
}
QString InfoPopup::buttonCaption() const
{
    return FButton->text();
}
void InfoPopup::setButtonCaption(const QString& caption)
{
    FButton->setText(caption);
}

void InfoPopup::fitToText(const QRect& available)
{
    // The panel's usual width; a long text widens it before it grows taller than half the screen.
    const int maxHeight = available.isEmpty() ? 600 : available.height() / 2;
    const int maxWidth = available.isEmpty() ? 800 : qMin(800, available.width());
    // Measured with the look it will be shown in, and past the measures of the previous text
    // (nested layouts keep their height for a width until told).
    ensurePolished();
    for (QLayout* nested : findChildren<QLayout*>())
        nested->invalidate();
    layout()->invalidate();
    int w = kPreferredWidth;
    int h = layout()->totalHeightForWidth(w);
    while (h > maxHeight && w < maxWidth) {
        w = qMin(maxWidth, w + 60);
        h = layout()->totalHeightForWidth(w);
    }
    // A text longer than the screen is cut rather than pushing the button off the screen.
    if (!available.isEmpty())
        h = qMin(h, available.height());
    resize(w, h);
}

void InfoPopup::popupAt(const QPoint& globalPos)
{
    QPoint pos = globalPos;
    QScreen* screen = QGuiApplication::screenAt(globalPos);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    fitToText(screen ? screen->availableGeometry() : QRect());
    if (screen) {
        const QRect avail = screen->availableGeometry();
        pos.setX(qBound(avail.left(), pos.x(), qMax(avail.left(), avail.right() - width() + 1)));
        pos.setY(qBound(avail.top(), pos.y(), qMax(avail.top(), avail.bottom() - height() + 1)));
    }
    move(pos);
    show();
    raise();
}

void InfoPopup::closePopup()
{
    hide();
}

void InfoPopup::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        closePopup();
        return;
    }
    QWidget::keyPressEvent(event);
}

void InfoPopup::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0xfb, 0xfc, 0xfe));
    p.fillRect(QRect(0, 0, width(), FHeader->geometry().bottom() + 1), QColor(0x1e, 0x6f, 0xc8));
    p.setPen(QColor(0x1e, 0x6f, 0xc8).darker(130));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
