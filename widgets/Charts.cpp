#include "widgets/Charts.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

constexpr int kMargin = 4;
const QColor kGrid(0xdd, 0xdd, 0xdd);
const QColor kAxis(0x88, 0x88, 0x88);

}   // namespace

ValueAxisScale ValueAxisScale::forHighest(qint64 highest)
{
    if (highest <= 1)
        return {};
    // No count comes near this; it keeps the arithmetic below inside 64 bits.
    highest = std::min<qint64>(highest, 4'000'000'000'000'000'000);
    // The smallest round step that is at least half the highest value: two or three labels.
    const qint64 half = highest / 2 + highest % 2;
    qint64 step = 1;
    for (qint64 power = 1; step < half; power *= 10) {
        for (const qint64 m : {1, 2, 5}) {
            step = m * power;
            if (step >= half)
                break;
        }
    }
    const qint64 steps = highest / step + (highest % step ? 1 : 0);
    return {steps * step, int(steps) + 1};
}

QStringList ValueAxisScale::labels() const
{
    QStringList out;
    const qint64 step = Max / (Ticks - 1);
    for (int i = 0; i < Ticks; ++i)
        out.append(QString::number(step * i));
    return out;
}

// ---- AreaChart ----------------------------------------------------------------------------

AreaChart::AreaChart(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void AreaChart::appendValue(qint64 value)
{
    FValues.append(value);
    FTop = std::max(FTop, value);
    FScale = ValueAxisScale::forHighest(FTop);
    update();
}

void AreaChart::setValues(const QList<qint64>& values)
{
    FValues = values;
    FTop = 0;
    for (qint64 v : FValues)
        FTop = std::max(FTop, v);
    FScale = ValueAxisScale::forHighest(FTop);
    update();
}

void AreaChart::setColors(const QColor& fill, const QColor& line)
{
    FFill = fill;
    FLine = line;
    update();
}

void AreaChart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    p.setRenderHint(QPainter::Antialiasing);
    const QStringList labels = valueAxisLabels();
    const QFontMetrics fm(font());
    int labelWidth = 0;
    for (const QString& l : labels)
        labelWidth = std::max(labelWidth, fm.horizontalAdvance(l));
    const int half = fm.height() / 2;
    const QRect plot(kMargin + labelWidth + 6, kMargin + half, std::max(1, width() - 2 * kMargin - labelWidth - 6),
                     std::max(1, height() - 2 * kMargin - 2 * half));

    // The axis: a label and a grid line per tick, from the bottom up.
    for (int i = 0; i < labels.size(); ++i) {
        const double y = plot.bottom() - double(plot.height()) * i / (labels.size() - 1);
        p.setPen(QPen(i == 0 ? kAxis : kGrid, 1));
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        p.setPen(palette().color(QPalette::Text));
        p.drawText(QRectF(kMargin, y - half, labelWidth, fm.height()), Qt::AlignRight | Qt::AlignVCenter, labels.at(i));
    }
    p.setPen(QPen(kAxis, 1));
    p.drawLine(plot.bottomLeft(), plot.topLeft());
    if (FValues.isEmpty())
        return;

    const auto yOf = [&](qint64 v) { return plot.bottom() - double(plot.height()) * double(v) / double(FScale.Max); };
    const qsizetype n = FValues.size();
    QPainterPath area;
    area.moveTo(plot.left(), plot.bottom());
    if (n == 1) {   // one value: a level band across the whole chart
        area.lineTo(plot.left(), yOf(FValues.first()));
        area.lineTo(plot.right(), yOf(FValues.first()));
    } else {
        for (qsizetype i = 0; i < n; ++i)
            area.lineTo(plot.left() + double(plot.width()) * double(i) / double(n - 1), yOf(FValues.at(i)));
    }
    area.lineTo(plot.right(), plot.bottom());
    area.closeSubpath();
    p.fillPath(area, FFill);
    QPainterPath top;
    for (int i = 1; i < area.elementCount() - 2; ++i)
        i == 1 ? top.moveTo(area.elementAt(i)) : top.lineTo(area.elementAt(i));
    p.strokePath(top, QPen(FLine, 1.5));
}

// ---- PieChart -----------------------------------------------------------------------------

PieChart::PieChart(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void PieChart::setSlices(const QList<Slice>& slices)
{
    FSlices = slices;
    update();
}

void PieChart::setPieSize(double share)
{
    FPieSize = std::clamp(share, 0.1, 1.0);
    update();
}

int PieChart::legendWidth() const
{
    const QFontMetrics fm(font());
    int widest = 0;
    for (const Slice& s : FSlices)
        widest = std::max(widest, fm.horizontalAdvance(s.Label));
    const int mark = fm.height();
    return FSlices.isEmpty() ? 0 : std::min(width() / 2, widest + mark + kMargin);
}

// The pie and the legend side by side, centred together: the pie takes its share of the height
// (or of the width left beside the legend), the legend stands a little way off on its side.
PieChart::Layout PieChart::layoutNow() const
{
    const int legend = legendWidth();
    const int gap = legend > 0 ? 4 * kMargin : 0;
    const QRect room = rect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
    const int d = std::max(0, int(std::min(room.width() - legend - gap, room.height()) * FPieSize));
    const int group = d + gap + legend;
    const int left = room.center().x() - group / 2;
    const QFontMetrics fm(font());
    const int h = std::min(room.height(), int(FSlices.size()) * (fm.height() + kMargin));
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    Layout l;
    l.Pie = QRect(rtl ? left : left + legend + gap, room.center().y() - d / 2, d, d);
    l.Legend = QRect(rtl ? left + d + gap : left, room.center().y() - h / 2, legend, h);
    return l;
}

QRect PieChart::legendRect() const
{
    return layoutNow().Legend;
}

QRect PieChart::pieRect() const
{
    return layoutNow().Pie;
}

void PieChart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    p.setRenderHint(QPainter::Antialiasing);
    const QRect pie = pieRect();
    qint64 total = 0;
    for (const Slice& s : FSlices)
        total += std::max<qint64>(0, s.Value);
    if (total > 0) {
        // QPainter counts angles in sixteenths of a degree, anticlockwise from three o'clock.
        double at = 90.0;
        for (const Slice& s : FSlices) {
            const double span = 360.0 * double(std::max<qint64>(0, s.Value)) / double(total);
            p.setPen(QPen(palette().color(QPalette::Base), 1));
            p.setBrush(s.Color);
            if (span >= 360.0)
                p.drawEllipse(pie);
            else if (span > 0)
                p.drawPie(pie, qRound(at * 16), -qRound(span * 16));
            at -= span;
        }
    } else if (!FSlices.isEmpty()) {
        p.setPen(QPen(kGrid, 1));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(pie);
    }

    const QRect legend = legendRect();
    const QFontMetrics fm(font());
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    int y = legend.top();
    for (const Slice& s : FSlices) {
        if (y + fm.height() > legend.bottom() + 1)
            break;
        const int mark = fm.height() - 4;
        const QRect markRect(rtl ? legend.right() - mark : legend.left(), y + 2, mark, mark);
        p.setPen(Qt::NoPen);
        p.setBrush(s.Color);
        p.drawRect(markRect);
        p.setPen(palette().color(QPalette::Text));
        const QRect text = rtl ? QRect(legend.left(), y, legend.width() - mark - kMargin, fm.height())
                               : QRect(markRect.right() + kMargin, y, legend.width() - mark - kMargin, fm.height());
        p.drawText(text, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft),
                   fm.elidedText(s.Label, Qt::ElideRight, text.width()));
        y += fm.height() + kMargin;
    }
}
