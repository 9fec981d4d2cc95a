#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

// A round dial with a needle, coloured bands, a dial text and the value written below the hub.
class RoundGauge final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RoundGauge)

public:
    struct Band
    {
        double From = 0;
        double To = 0;
        QColor Color;
    };

    explicit RoundGauge(QWidget* parent = nullptr);

    double minimum() const { return FMinimum; }
    double maximum() const { return FMaximum; }
    void setRange(double minimum, double maximum);

    double value() const { return FValue; }
    // The value is kept as given; the needle stops at the ends of the scale.
    void setValue(double value);

    QString dialText() const { return FDialText; }
    void setDialText(const QString& text);

    QString valueFormat() const { return FValueFormat; }
    void setValueFormat(const QString& picture);   // e.g. "000.00"
    QString valueText() const;

    QList<Band> bands() const { return FBands; }
    void addBand(double from, double to, const QColor& color);
    void clearBands();

    // Scale labels every majorStep units.
    void setMajorStep(double step);

    QSize sizeHint() const override { return {180, 180}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return w; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double angleFor(double v) const;   // degrees, Qt convention (counter-clockwise from 3 o'clock)

    double FMinimum = 0;
    double FMaximum = 200;
    double FValue = 0;
    double FMajorStep = 20;
    QString FDialText;
    QString FValueFormat = QStringLiteral("0.00");
    QList<Band> FBands;
};
