#include "widgets/RoundGauge.h"

#include "widgets/NumberFormat.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <cmath>

namespace {
constexpr double kStartAngle = 225;   // lower left
constexpr double kSweep = 270;        // clockwise to lower right
}   // namespace

RoundGauge::RoundGauge(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setMinimumSize(80, 80);
}

void RoundGauge::setRange(double minimum, double maximum)
{
    // Written as a negation so that NaN is refused too, since comparing with it gives false. A
    // range that passes is not empty, which angleFor needs for its division.
    if (!(maximum > minimum))
        return;
    FMinimum = minimum;
    FMaximum = maximum;
    update();
}

void RoundGauge::setRangeFollowsValue(bool on)
{
    FFollow = on;
    update();
}

double RoundGauge::scaleFactor() const
{
    const double span = FMaximum - FMinimum;
    if (!FFollow || FValue <= FMaximum || span <= 0)
        return 1;
    const double need = (FValue - FMinimum) / span;
    for (double power = 1; power < 1e12; power *= 10)
        for (const double m : {1.0, 2.0, 5.0})
            if (m * power >= need)
                return m * power;
    return 1e12;
}

void RoundGauge::setValue(double value)
{
    // NaN or infinity is replaced by the current minimum, which puts the needle at the start of
    // the scale.
    if (!qIsFinite(value))
        value = FMinimum;
    FValue = value;
    update();
}

void RoundGauge::setDialText(const QString& text)
{
    FDialText = text;
    update();
}

void RoundGauge::setValueFormat(const QString& picture)
{
    FValueFormat = picture;
    update();
}

QString RoundGauge::valueText() const
{
    return formatPicture(FValueFormat, FValue);
}

void RoundGauge::addBand(double from, double to, const QColor& color)
{
    // With the ends in order, the arc in paintEvent runs clockwise whichever way round the caller
    // gave them.
    FBands.append({qMin(from, to), qMax(from, to), color});
    update();
}

void RoundGauge::clearBands()
{
    FBands.clear();
    update();
}

void RoundGauge::setMajorStep(double step)
{
    // Zero, negative and NaN steps are ignored, as paintEvent divides by this value.
    if (step > 0) {
        FMajorStep = step;
        update();
    }
}

double RoundGauge::angleFor(double v) const
{
    const double top = maximum();
    const double f = (qBound(FMinimum, v, top) - FMinimum) / (top - FMinimum);
    return kStartAngle - f * kSweep;
}

QStringList RoundGauge::scaleLabels() const
{
    const double k = scaleFactor();
    const double step = FMajorStep * k;
    const double top = maximum();
    const int majors = qMin(100, int(std::floor((top - FMinimum) / step + 1e-9)));
    QStringList labels;
    for (int i = 0; i <= majors; ++i) {
        const double v = FMinimum + i * step;
        labels << (v == std::round(v) && std::fabs(v) < 1e15 ? QString::number(qint64(std::round(v)))
                                                             : QString::number(v, 'g', 6));
    }
    return labels;
}

void RoundGauge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int side = qMin(width(), height());
    const QPointF c(width() / 2.0, height() / 2.0);
    const double R = side / 2.0 - 3;
    if (R < 10)
        return;

    // Face.
    QRadialGradient face(c, R);
    face.setColorAt(0, QColor(0x3a, 0x40, 0x48));
    face.setColorAt(1, QColor(0x1c, 0x20, 0x26));
    p.setPen(QPen(QColor(0x9a, 0xa3, 0xad), 3));
    p.setBrush(face);
    p.drawEllipse(c, R, R);

    // Bands along the scale.
    const double bandR = R * 0.80;
    const QRectF bandRect(c.x() - bandR, c.y() - bandR, 2 * bandR, 2 * bandR);
    const double k = scaleFactor();
    for (const Band& b : FBands) {
        const double a0 = angleFor(FMinimum + (b.From - FMinimum) * k);
        const double a1 = angleFor(FMinimum + (b.To - FMinimum) * k);
        p.setPen(QPen(b.Color, qMax(3.0, R * 0.08), Qt::SolidLine, Qt::FlatCap));
        p.setBrush(Qt::NoBrush);
        p.drawArc(bandRect, int(a0 * 16), int((a1 - a0) * 16));
    }

    // Ticks and labels. The scale always runs clockwise, as on a speedometer, in either direction.
    const QStringList labels = scaleLabels();
    // Labels of a widened scale are longer: a smaller font keeps each inside its place.
    QFont labelFont = font();
    labelFont.setPointSizeF(qMax(6.0, R / 12.0));
    int widest = 0;
    for (const QString& label : labels)
        widest = qMax(widest, QFontMetrics(labelFont).horizontalAdvance(label));
    if (widest > R * 0.3)
        labelFont.setPointSizeF(qMax(4.0, labelFont.pointSizeF() * R * 0.3 / widest));
    p.setFont(labelFont);
    const double step = FMajorStep * k;
    for (int i = 0; i <= (labels.size() - 1) * 4; ++i) {
        const double v = FMinimum + i * step / 4;
        const double a = qDegreesToRadians(angleFor(v));
        const bool major = i % 4 == 0;
        const double r0 = R * (major ? 0.84 : 0.88);
        const double r1 = R * 0.93;
        const QPointF dir(std::cos(a), -std::sin(a));
        p.setPen(QPen(Qt::white, major ? 2 : 1));
        p.drawLine(c + dir * r0, c + dir * r1);
        if (major) {
            const QPointF at = c + dir * (R * 0.68);
            const QRectF box(at.x() - R * 0.2, at.y() - R * 0.08, R * 0.4, R * 0.16);
            p.drawText(box, Qt::AlignCenter, labels.at(i / 4));
        }
    }

    // Dial text and value.
    QFont dialFont = font();
    dialFont.setBold(true);
    dialFont.setPointSizeF(qMax(6.0, R / 10.0));
    p.setFont(dialFont);
    p.setPen(QColor(0xe0, 0xa0, 0x30));
    p.drawText(QRectF(c.x() - R * 0.5, c.y() - R * 0.45, R, R * 0.2), Qt::AlignCenter, FDialText);

    QFont valueFont = font();
    valueFont.setPointSizeF(qMax(7.0, R / 8.0));
    p.setFont(valueFont);
    // Low enough to leave the labels at both ends of the scale uncovered.
    const QRectF valueBox(c.x() - R * 0.42, c.y() + R * 0.6, R * 0.84, R * 0.24);
    p.setPen(QColor(0x60, 0x68, 0x70));
    p.setBrush(QColor(0x10, 0x12, 0x14));
    p.drawRoundedRect(valueBox, 3, 3);
    p.setPen(QColor(0x7c, 0xf0, 0x8a));
    p.drawText(valueBox, Qt::AlignCenter, valueText());

    // Needle.
    const double a = qDegreesToRadians(angleFor(FValue));
    const QPointF dir(std::cos(a), -std::sin(a));
    const QPointF normal(-dir.y(), dir.x());
    QPainterPath needle;
    needle.moveTo(c + dir * (R * 0.82));
    needle.lineTo(c + normal * (R * 0.035));
    needle.lineTo(c - dir * (R * 0.12));
    needle.lineTo(c - normal * (R * 0.035));
    needle.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xe5, 0x39, 0x35));
    p.drawPath(needle);
    p.setBrush(QColor(0xc0, 0xc6, 0xcc));
    p.drawEllipse(c, R * 0.07, R * 0.07);
}
