#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

// The scale of a value axis of whole numbers: from 0 to a multiple of a round step (1, 2 or 5
// times a power of ten, at least 1) that reaches the highest value, so every label is a
// different whole number, however large the counts.
struct ValueAxisScale
{
    qint64 Max = 1;
    int Ticks = 2;   // labels, 0 and Max included

    static ValueAxisScale forHighest(qint64 highest);
    // The labels from the bottom up.
    QStringList labels() const;
};

// One series of counts as a filled area, the oldest value at the left and the newest at the
// right whatever the layout direction, over a value axis of whole numbers at the left. No
// category axis, no legend, no hints.
class AreaChart final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AreaChart)

public:
    explicit AreaChart(QWidget* parent = nullptr);

    void appendValue(qint64 value);
    void setValues(const QList<qint64>& values);
    const QList<qint64>& values() const { return FValues; }
    void setColors(const QColor& fill, const QColor& line);

    ValueAxisScale scale() const { return FScale; }
    QStringList valueAxisLabels() const { return FScale.labels(); }

    QSize sizeHint() const override { return {300, 110}; }
    QSize minimumSizeHint() const override { return {80, 50}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<qint64> FValues;
    qint64 FTop = 0;
    ValueAxisScale FScale;
    QColor FFill = QColor(0x2e, 0x86, 0xde, 150);
    QColor FLine = QColor(0x1e, 0x5f, 0xa8);
};

// Counts as slices of a pie, clockwise from twelve o'clock in their order, with a legend of
// colour marks and labels on the leading side (the right in a right-to-left window).
class PieChart final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PieChart)

public:
    struct Slice
    {
        QString Label;
        qint64 Value = 0;
        QColor Color;
    };

    explicit PieChart(QWidget* parent = nullptr);

    void setSlices(const QList<Slice>& slices);
    const QList<Slice>& slices() const { return FSlices; }
    // The pie's diameter as a share of the room beside the legend.
    void setPieSize(double share);

    // Where the pie and the legend are drawn at the current size.
    QRect pieRect() const;
    QRect legendRect() const;

    QSize sizeHint() const override { return {420, 240}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Layout
    {
        QRect Pie;
        QRect Legend;
    };
    Layout layoutNow() const;
    int legendWidth() const;

    QList<Slice> FSlices;
    double FPieSize = 0.7;
};
