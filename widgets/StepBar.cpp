#include "widgets/StepBar.h"

#include "widgets/VisualOrder.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace {
const QColor kActive(0x1e, 0x6f, 0xc8);
const QColor kDone(0x4f, 0x9d, 0x5a);
const QColor kIdle(0xb8, 0xc2, 0xcc);
}   // namespace

StepBar::StepBar(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void StepBar::setSteps(const QList<Step>& steps)
{
    FSteps = steps;
    // The active index is kept if the new list is long enough, otherwise it becomes the last one:
    // 4 with three new steps becomes 2. activeStepChanged is not emitted here.
    FActiveStep = FSteps.isEmpty() ? 0 : qBound(0, FActiveStep, int(FSteps.size()) - 1);
    // The old indexes could lie past the end of the new list.
    FHoverStep = FPressedStep = -1;
    updateGeometry();
    update();
}

void StepBar::addStep(const QString& caption, const QString& description, const QString& hint)
{
    FSteps.append({caption, description, hint});
    updateGeometry();
    update();
}

StepBar::Step StepBar::step(int index) const
{
    // An index out of range gives an empty Step, so shownDescription needs no bounds check of its
    // own.
    return index >= 0 && index < FSteps.size() ? FSteps.at(index) : Step{};
}

void StepBar::setDescriptionsInVisualOrder(bool visualOrder)
{
    FDescriptionsInVisualOrder = visualOrder;
    update();
}

QString StepBar::shownDescription(int index) const
{
    const QString stored = step(index).Description;
    return FDescriptionsInVisualOrder ? visualOrderText(stored) : stored;
}

void StepBar::setActiveStep(int index)
{
    // Setting the step that is already active emits nothing, so a slot that sets the same index
    // again does not loop.
    if (index < 0 || index >= FSteps.size() || index == FActiveStep)
        return;
    FActiveStep = index;
    update();
    Q_EMIT activeStepChanged(index);
}

// Both edges are computed from the index rather than by adding up widths, so neighbours meet
// without gaps and the last step ends at the full width: 100 pixels in three steps gives edges 0,
// 33, 66 and 100. A right-to-left bar is mirrored, and step 0 then covers 67 to 99.
QRect StepBar::stepRect(int index) const
{
    const int n = FSteps.size();
    if (index < 0 || index >= n)
        return {};
    const int w = width();
    const int left = index * w / n;
    const int right = (index + 1) * w / n;
    QRect r(left, 0, right - left, height());
    if (layoutDirection() == Qt::RightToLeft)
        r.moveLeft(w - right);
    return r;
}

// Gives -1 when the point is outside the bar or there are no steps.
int StepBar::stepAt(const QPoint& pos) const
{
    for (int i = 0; i < FSteps.size(); ++i)
        if (stepRect(i).contains(pos))
            return i;
    return -1;
}

QSize StepBar::sizeHint() const
{
    const QFontMetrics fm(font());
    int w = 0;
    // Each step asks for its wider line plus 60 pixels. The sum is only a total, as stepRect
    // shares the width out equally.
    for (const Step& s : FSteps)
        w += qMax(fm.horizontalAdvance(s.Caption), fm.horizontalAdvance(s.Description)) + 60;
    return {qMax(w, 200), 65};
}

QSize StepBar::minimumSizeHint() const
{
    // A bar this narrow still works because paintEvent elides captions and descriptions.
    return {100, 40};
}

// Indexes out of range are dropped, which lets keyPressEvent step past either end without
// checking. On a change activeStepChanged comes first; stepClicked follows even when the step was
// already active.
void StepBar::chooseStep(int index)
{
    if (index < 0 || index >= FSteps.size())
        return;
    setActiveStep(index);
    Q_EMIT stepClicked(index);
}

void StepBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        FPressedStep = stepAt(event->position().toPoint());
    QWidget::mousePressEvent(event);
}

void StepBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const int at = stepAt(event->position().toPoint());
        // A click counts only if press and release fall on the same step, so dragging off cancels
        // it. The field is cleared before chooseStep, so slots run from its signals find no press
        // pending.
        const int pressed = FPressedStep;
        FPressedStep = -1;
        if (at >= 0 && at == pressed)
            chooseStep(at);
    }
    QWidget::mouseReleaseEvent(event);
}

void StepBar::mouseMoveEvent(QMouseEvent* event)
{
    const int at = stepAt(event->position().toPoint());
    // Repaints only when the mouse enters another step, not on each move.
    if (at != FHoverStep) {
        FHoverStep = at;
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void StepBar::leaveEvent(QEvent* event)
{
    FHoverStep = -1;
    update();
    QWidget::leaveEvent(event);
}

void StepBar::keyPressEvent(QKeyEvent* event)
{
    // "Forward" follows the reading direction: Left moves on in a right-to-left bar.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    switch (event->key()) {
    case Qt::Key_Left: chooseStep(FActiveStep + (rtl ? 1 : -1)); return;
    case Qt::Key_Right: chooseStep(FActiveStep + (rtl ? -1 : 1)); return;
    case Qt::Key_Home: chooseStep(0); return;
    case Qt::Key_End: chooseStep(int(FSteps.size()) - 1); return;
    default: QWidget::keyPressEvent(event);
    }
}

bool StepBar::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int at = stepAt(help->pos());
        // With the step's rectangle passed along, Qt hides the tip once the mouse leaves that
        // step.
        if (at >= 0 && !FSteps.at(at).Hint.isEmpty())
            QToolTip::showText(help->globalPos(), FSteps.at(at).Hint, this, stepRect(at));
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

void StepBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    p.fillRect(rect(), pal.color(QPalette::Window));

    const bool enabled = isEnabled();
    const int n = FSteps.size();
    const int radius = qBound(8, height() / 4, 16);
    const int bandY = 4 + radius;

    // The connecting line runs between the first and last circles.
    if (n > 1) {
        const QPoint a = stepRect(0).center();
        const QPoint b = stepRect(n - 1).center();
        p.setPen(QPen(enabled ? kIdle : kIdle.lighter(115), 3));
        p.drawLine(QPoint(a.x(), bandY), QPoint(b.x(), bandY));
        if (FActiveStep > 0) {
            p.setPen(QPen(enabled ? kDone : kIdle, 3));
            p.drawLine(QPoint(a.x(), bandY), QPoint(stepRect(FActiveStep).center().x(), bandY));
        }
    }

    QFont captionFont = font();
    captionFont.setBold(true);
    const QFont descFont = font();

    for (int i = 0; i < n; ++i) {
        const QRect r = stepRect(i);
        QColor c = i == FActiveStep ? kActive : (i < FActiveStep ? kDone : kIdle);
        if (!enabled)
            c = QColor(0xc8, 0xc8, 0xc8);
        else if (i == FHoverStep && i != FActiveStep)
            c = c.lighter(110);

        if (i == FActiveStep) {
            QColor band = c;
            band.setAlpha(28);
            p.setPen(Qt::NoPen);
            p.setBrush(band);
            p.drawRoundedRect(r.adjusted(2, 1, -2, -1), 6, 6);
        }

        const QPoint centre(r.center().x(), bandY);
        p.setPen(QPen(c.darker(115), 1.5));
        p.setBrush(c);
        p.drawEllipse(centre, radius, radius);
        p.setPen(Qt::white);
        p.setFont(captionFont);
        p.drawText(QRect(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), Qt::AlignCenter,
                   QString::number(i + 1));

        const int textTop = bandY + radius + 2;
        const QRect textRect(r.left() + 4, textTop, r.width() - 8, r.bottom() - textTop);
        const int lineH = textRect.height() / 2;
        p.setPen(enabled ? (i == FActiveStep ? kActive.darker(120) : pal.color(QPalette::WindowText))
                         : pal.color(QPalette::Disabled, QPalette::WindowText));
        p.setFont(captionFont);
        const QFontMetrics cfm(captionFont);
        p.drawText(QRect(textRect.left(), textRect.top(), textRect.width(), lineH), Qt::AlignHCenter | Qt::AlignVCenter,
                   cfm.elidedText(FSteps.at(i).Caption, Qt::ElideRight, textRect.width()));
        p.setFont(descFont);
        p.setPen(enabled ? pal.color(QPalette::PlaceholderText) : pal.color(QPalette::Disabled, QPalette::WindowText));
        const QFontMetrics dfm(descFont);
        p.drawText(QRect(textRect.left(), textRect.top() + lineH, textRect.width(), textRect.height() - lineH),
                   Qt::AlignHCenter | Qt::AlignVCenter,
                   dfm.elidedText(shownDescription(i), Qt::ElideRight, textRect.width()));
    }

    if (hasFocus() && n > 0) {
        QRect fr = stepRect(FActiveStep).adjusted(3, 2, -3, -2);
        p.setPen(QPen(kActive, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(fr, 6, 6);
    }
}
