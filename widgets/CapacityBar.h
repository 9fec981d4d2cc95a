#pragma once

#include <QString>
#include <QWidget>

// A capacity bar with one item: the used part grows from the leading edge; under the bar a legend
// gives the item's description and value and the free part. Formats are printf-style with one
// number ("%.0f عدد").
class CapacityBar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CapacityBar)

public:
    explicit CapacityBar(QWidget* parent = nullptr);

    double totalCapacity() const { return FTotal; }
    void setTotalCapacity(double total);

    double itemValue() const { return FValue; }
    void setItemValue(double value);
    QString itemDescription() const { return FItemDescription; }
    void setItemDescription(const QString& text);
    QString itemHint() const { return FItemHint; }
    void setItemHint(const QString& text);

    void setCapacityTextFormat(const QString& format);
    void setFreeFormat(const QString& format);
    void setLegendFormat(const QString& format);
    void setCapacityDescription(const QString& text);
    void setFreeDescription(const QString& text);
    QString capacityDescription() const { return FCapacityDescription; }
    QString freeDescription() const { return FFreeDescription; }

    // The texts as drawn.
    QString capacityText() const;   // the capacity format applied to the total
    QString legendText() const;     // the legend format applied to the item's value
    QString freeText() const;       // the free-part format applied to what remains (never below 0)
    double fraction() const;        // used part, 0..1 (0 when the total is 0)

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QRect barRect() const;

    double FTotal = 0;
    double FValue = 0;
    QString FItemDescription;
    QString FItemHint;
    QString FCapacityFormat = QStringLiteral("%.0f");
    QString FFreeFormat = QStringLiteral("%.0f");
    QString FLegendFormat = QStringLiteral("%.0f");
    QString FCapacityDescription;
    QString FFreeDescription;
};
