#include "widgets/ToggleSwitch.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

ToggleSwitch::ToggleSwitch(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ToggleSwitch::setState(bool on)
{
    if (FState == on)
        return;
    FState = on;
    update();
}

void ToggleSwitch::setOnCaption(const QString& caption)
{
    FOnCaption = caption;
    updateGeometry();
    update();
}

void ToggleSwitch::setOffCaption(const QString& caption)
{
    FOffCaption = caption;
    updateGeometry();
    update();
}

// The wider caption sets the width, so toggling never resizes the switch. With a caption 40 wide
// and a font height of 16, h is 26 and the width 90; paintEvent then makes the knob 20 wide and
// leaves 54 for the text.
QSize ToggleSwitch::sizeHint() const
{
    const QFontMetrics fm(font());
    const int text = qMax(fm.horizontalAdvance(FOnCaption), fm.horizontalAdvance(FOffCaption));
    const int h = qMax(26, fm.height() + 10);
    return {text + h + 24, h};
}

void ToggleSwitch::toggleByUser()
{
    FState = !FState;
    update();
    // Emitted last, so a handler already reads the new state and may call setState to revert it.
    Q_EMIT stateChanged(FState ? 1 : 0);
}

void ToggleSwitch::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        FPressed = true;
    QWidget::mousePressEvent(event);
}

void ToggleSwitch::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing outside the widget cancels the click, yet still clears the press.
    if (event->button() == Qt::LeftButton && FPressed) {
        FPressed = false;
        if (rect().contains(event->position().toPoint()))
            toggleByUser();
    }
    QWidget::mouseReleaseEvent(event);
}

void ToggleSwitch::keyPressEvent(QKeyEvent* event)
{
    // Auto-repeat is excluded, or holding Space would keep flipping the switch.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        toggleByUser();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal r = track.height() / 2;
    const bool enabled = isEnabled();

    QColor fill = FState ? QColor(0x2e, 0x9e, 0x4f) : QColor(0xb0, 0xb6, 0xbd);
    if (!enabled)
        fill = fill.lighter(140);
    p.setPen(QPen(fill.darker(120), 1));
    p.setBrush(fill);
    p.drawRoundedRect(track, r, r);

    // The knob sits at the trailing end when on: the left one in a right-to-left window.
    const bool knobAtRight = FState != (layoutDirection() == Qt::RightToLeft);
    const qreal d = track.height() - 4;
    const QRectF knob(knobAtRight ? track.right() - 2 - d : track.left() + 2, track.top() + 2, d, d);
    p.setPen(QPen(QColor(0, 0, 0, 50), 1));
    p.setBrush(enabled ? Qt::white : QColor(0xee, 0xee, 0xee));
    p.drawEllipse(knob);

    QRectF textRect = track.adjusted(8, 0, -8, 0);
    if (knobAtRight)
        textRect.setRight(knob.left() - 4);
    else
        textRect.setLeft(knob.right() + 4);
    p.setPen(Qt::white);
    p.drawText(textRect, Qt::AlignCenter, caption());

    if (hasFocus()) {
        p.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(track.adjusted(-0.5, -0.5, 0.5, 0.5), r, r);
    }
}
