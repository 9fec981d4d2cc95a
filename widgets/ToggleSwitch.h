#pragma once

#include <QString>
#include <QWidget>

// An on/off slider. Setting the state from code is silent; only the user's click (or Space)
// raises stateChanged, so a handler can put the switch back without calling itself again.
class ToggleSwitch final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ToggleSwitch)

public:
    explicit ToggleSwitch(QWidget* parent = nullptr);

    bool state() const { return FState; }
    void setState(bool on);

    QString onCaption() const { return FOnCaption; }
    void setOnCaption(const QString& caption);
    QString offCaption() const { return FOffCaption; }
    void setOffCaption(const QString& caption);
    QString caption() const { return FState ? FOnCaption : FOffCaption; }

    QSize sizeHint() const override;

Q_SIGNALS:
    // value: 1 when the user switched it on, 0 when off.
    void stateChanged(int value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void toggleByUser();

    bool FState = false;
    bool FPressed = false;
    QString FOnCaption;
    QString FOffCaption;
};
