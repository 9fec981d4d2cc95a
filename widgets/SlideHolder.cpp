#include "widgets/SlideHolder.h"

#include <QPainter>
#include <QPixmap>
#include <QStackedLayout>
#include <QVariantAnimation>

namespace {

// Paints the part of the old slide that the wipe has not yet passed.
class WipeCover final : public QWidget
{
public:
    WipeCover(const QPixmap& picture, QWidget* parent) : QWidget(parent), FPicture(picture)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

    void setProgress(double progress)
    {
        FProgress = progress;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // At height 200 and progress 0.25 the edge is at 50, and rows 50 to 199 stay covered. At
        // progress 1 nothing is left to paint.
        const int edge = qRound(height() * FProgress);
        const QRect keep(0, edge, width(), height() - edge);
        if (keep.isEmpty())
            return;
        // The source rectangle is in the pixmap's own pixels: at a ratio of 2, widget row 50 reads
        // from pixel row 100.
        const qreal dpr = FPicture.devicePixelRatio();
        p.drawPixmap(keep, FPicture,
                     QRectF(keep.left() * dpr, keep.top() * dpr, keep.width() * dpr, keep.height() * dpr));
        p.setPen(QPen(palette().color(QPalette::Highlight), 2));
        p.drawLine(0, edge, width(), edge);
    }

private:
    QPixmap FPicture;
    double FProgress = 0;
};

}   // namespace

SlideHolder::SlideHolder(QWidget* parent)
    : QWidget(parent)
    , FLayout(new QStackedLayout(this))
    , FAnimation(new QVariantAnimation(this))
{
    FLayout->setContentsMargins(0, 0, 0, 0);
    FAnimation->setStartValue(0.0);
    FAnimation->setEndValue(1.0);
    FAnimation->setEasingCurve(QEasingCurve::OutCubic);
    connect(FAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        if (FCover)
            static_cast<WipeCover*>(FCover.data())->setProgress(v.toDouble());
    });
    connect(FAnimation, &QVariantAnimation::finished, this, &SlideHolder::finishWipe);
    // Connected before any panel is added: the first addPanel makes its panel current and so emits
    // currentChanged(0).
    connect(FLayout, &QStackedLayout::currentChanged, this, &SlideHolder::currentChanged);
}

SlideHolder::~SlideHolder()
{
    // FCover is destroyed with the members, before the base class deletes the child animation, so
    // the animation is halted first.
    FAnimation->stop();
}

int SlideHolder::addPanel(QWidget* panel)
{
    if (!panel)
        panel = new QWidget;
    return FLayout->addWidget(panel);
}

QWidget* SlideHolder::panel(int index) const
{
    return FLayout->widget(index);
}

int SlideHolder::count() const
{
    return FLayout->count();
}

int SlideHolder::currentIndex() const
{
    return FLayout->currentIndex();
}

bool SlideHolder::isAnimating() const
{
    return FAnimation->state() == QAbstractAnimation::Running;
}

void SlideHolder::setCurrentIndex(int index)
{
    if (index < 0 || index >= count() || index == currentIndex())
        return;

    QPixmap oldPicture;
    const bool wipe = FAnimated && FDuration > 0 && isVisible() && width() > 0 && height() > 0;
    if (wipe) {
        // A running wipe ends at once; the new one starts from what is on screen now.
        FAnimation->stop();
        // Must come before finishWipe: with the old cover still in place, the picture holds the
        // half-wiped view. Stopping midway does not emit finished, so the cover is then removed by
        // hand.
        oldPicture = grab();
        finishWipe();
    }

    FLayout->setCurrentIndex(index);

    if (wipe && !oldPicture.isNull()) {
        auto* cover = new WipeCover(oldPicture, this);
        cover->setGeometry(rect());
        cover->show();
        cover->raise();
        FCover = cover;
        FAnimation->setDuration(FDuration);
        FAnimation->start();
    }
}

void SlideHolder::finishWipe()
{
    if (FCover) {
        // Hidden at once because deleteLater waits for the event loop. With the pointer cleared, a
        // second call does nothing.
        FCover->hide();
        FCover->deleteLater();
        FCover = nullptr;
    }
}

void SlideHolder::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (FCover)
        FCover->setGeometry(rect());
}
