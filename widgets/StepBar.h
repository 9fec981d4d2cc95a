#pragma once

#include <QList>
#include <QString>
#include <QWidget>

// A row of numbered steps; the user picks one by clicking it. Steps run from the leading edge
// (the right one in a right-to-left window). Every step shows a caption over a description and
// carries a hint shown as its tool tip.
class StepBar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StepBar)

public:
    struct Step
    {
        QString Caption;
        QString Description;
        QString Hint;
    };

    explicit StepBar(QWidget* parent = nullptr);

    void setSteps(const QList<Step>& steps);
    void addStep(const QString& caption, const QString& description, const QString& hint = {});
    int count() const { return FSteps.size(); }
    Step step(int index) const;
    // Descriptions stored with their words in screen order from left to right (see VisualOrder.h)
    // are laid out so; the stored texts stay as they are.
    void setDescriptionsInVisualOrder(bool visualOrder);
    // The description as drawn.
    QString shownDescription(int index) const;

    int activeStep() const { return FActiveStep; }
    // Moves the highlight only; stepClicked is for the user's choice.
    void setActiveStep(int index);

    // Geometry of a step in widget coordinates (right to left aware); -1 when no step is there.
    QRect stepRect(int index) const;
    int stepAt(const QPoint& pos) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // A user clicked (or chose with the keyboard) the step; activeStep() already equals index.
    void stepClicked(int index);
    void activeStepChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    void chooseStep(int index);

    QList<Step> FSteps;
    int FActiveStep = 0;
    int FPressedStep = -1;
    int FHoverStep = -1;
    bool FDescriptionsInVisualOrder = false;
};
