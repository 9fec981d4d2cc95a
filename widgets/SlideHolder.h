#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QStackedLayout;
class QVariantAnimation;

// Holds several panels, each filling the holder, and shows one. Changing the slide wipes the new
// panel in from the top edge downwards; the change itself (index, visibility, signal) is immediate,
// the wipe is only drawn over it and never blocks.
class SlideHolder final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SlideHolder)

public:
    explicit SlideHolder(QWidget* parent = nullptr);
    ~SlideHolder() override;

    // Adds a panel (the holder takes it as a child); returns its index. With nullptr a plain
    // panel is created.
    int addPanel(QWidget* panel = nullptr);
    QWidget* panel(int index) const;
    int count() const;

    int currentIndex() const;
    void setCurrentIndex(int index);

    bool isAnimated() const { return FAnimated; }
    void setAnimated(bool animated) { FAnimated = animated; }
    int animationDuration() const { return FDuration; }
    void setAnimationDuration(int ms) { FDuration = qMax(0, ms); }
    bool isAnimating() const;

Q_SIGNALS:
    void currentChanged(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void finishWipe();

    QStackedLayout* FLayout;
    QPointer<QWidget> FCover;   // the old slide's picture, shrinking towards the bottom
    QVariantAnimation* FAnimation;
    bool FAnimated = true;
    int FDuration = 250;
};
