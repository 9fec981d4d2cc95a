#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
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
    // The top of the scale as drawn now (see setRangeFollowsValue).
    double maximum() const { return FMaximum * scaleFactor(); }
    void setRange(double minimum, double maximum);

    // Off (the default): the needle stops at the top of the scale. On: a value above it widens
    // the scale to the first of 1, 2 or 5 times a power of ten times the set range that holds it,
    // bands and labels with it, and a smaller value narrows it again down to the set range.
    void setRangeFollowsValue(bool on);
    bool rangeFollowsValue() const { return FFollow; }

    double value() const { return FValue; }
    // The value is kept as given; the needle stops at the ends of the scale.
    void setValue(double value);

    QString dialText() const { return FDialText; }
    void setDialText(const QString& text);

    QString valueFormat() const { return FValueFormat; }
    void setValueFormat(const QString& picture);   // e.g. "000.00"
    QString valueText() const;

    // The bands as set, in the units of the set range.
    QList<Band> bands() const { return FBands; }
    void addBand(double from, double to, const QColor& color);
    void clearBands();

    // Scale labels every majorStep units of the set range.
    void setMajorStep(double step);
    // The labels of the scale as drawn now, from the lowest.
    QStringList scaleLabels() const;

    QSize sizeHint() const override { return {180, 180}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return w; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double angleFor(double v) const;   // degrees, Qt convention (counter-clockwise from 3 o'clock)
    double scaleFactor() const;        // how many times the set range the scale is drawn

    double FMinimum = 0;
    double FMaximum = 200;
    double FValue = 0;
    double FMajorStep = 20;
    bool FFollow = false;
    QString FDialText;
    QString FValueFormat = QStringLiteral("0.00");
    QList<Band> FBands;
};
