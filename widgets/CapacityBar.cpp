#include "widgets/CapacityBar.h"

#include "widgets/NumberFormat.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <QtMath>

namespace {
const QColor kUsed(0x2e, 0x86, 0xde);
const QColor kFree(0xd5, 0xdb, 0xe1);
}   // namespace

CapacityBar::CapacityBar(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CapacityBar::setTotalCapacity(double total)
{
    // NaN, infinite and negative totals become 0, so the divisions and formats below only meet
    // finite numbers.
    FTotal = qIsFinite(total) ? qMax(0.0, total) : 0.0;
    update();
}

void CapacityBar::setItemValue(double value)
{
    // A value above the total is kept: with 130 of 100 the legend says 130, while the free part
    // shows 0 and the bar is full.
    FValue = qIsFinite(value) ? qMax(0.0, value) : 0.0;
    update();
}

void CapacityBar::setItemDescription(const QString& text)
{
    FItemDescription = text;
    update();
}
void CapacityBar::setItemHint(const QString& text)
{
    FItemHint = text;
}
void CapacityBar::setCapacityTextFormat(const QString& format)
{
    FCapacityFormat = format;
    update();
}
void CapacityBar::setFreeFormat(const QString& format)
{
    FFreeFormat = format;
    update();
}
void CapacityBar::setLegendFormat(const QString& format)
{
    FLegendFormat = format;
    update();
}
void CapacityBar::setCapacityDescription(const QString& text)
{
    FCapacityDescription = text;
    update();
}
void CapacityBar::setFreeDescription(const QString& text)
{
    FFreeDescription = text;
    update();
}

QString CapacityBar::capacityText() const
{
    return formatPrintf(FCapacityFormat, FTotal);
}

QString CapacityBar::legendText() const
{
    return formatPrintf(FLegendFormat, FValue);
}

QString CapacityBar::freeText() const
{
    return formatPrintf(FFreeFormat, qMax(0.0, FTotal - FValue));
}

double CapacityBar::fraction() const
{
    // 50 of 200 gives 0.25; the test avoids dividing by a total of 0.
    return FTotal > 0 ? qBound(0.0, FValue / FTotal, 1.0) : 0.0;
}

QSize CapacityBar::sizeHint() const
{
    const QFontMetrics fm(font());
    return {300, fm.height() * 2 + 26};
}

QRect CapacityBar::barRect() const
{
    const QFontMetrics fm(font());
    // With a font height of 16 the size hint is 58 high, so the bar starts at 20 and is 58 - 32 -
    // 12 = 14 high, leaving room for the legend. The minimum of 8 keeps the bar visible in a
    // squeezed widget.
    return QRect(6, fm.height() + 4, width() - 12, qMax(8, height() - 2 * fm.height() - 12));
}

bool CapacityBar::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // Handing over the bar's rectangle makes the tip vanish once the mouse leaves the bar.
        if (barRect().contains(help->pos()) && !FItemHint.isEmpty())
            QToolTip::showText(help->globalPos(), FItemHint, this, barRect());
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

void CapacityBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QFontMetrics fm(font());
    const QPalette& pal = palette();
    // The sides are already swapped here for right-to-left; without AlignAbsolute Qt would mirror
    // them a second time.
    const Qt::Alignment lead = Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft);
    const Qt::Alignment trail = Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignLeft : Qt::AlignRight);

    // Top line: what the bar measures and its total.
    const QRect top(6, 1, width() - 12, fm.height() + 2);
    p.setPen(pal.color(QPalette::WindowText));
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    p.drawText(top, lead, FCapacityDescription);
    // Back to the normal font, which fm measures, so the legend's text widths fit.
    p.setFont(font());
    p.drawText(top, trail, capacityText());

    // The bar.
    const QRect bar = barRect();
    p.setPen(QPen(kFree.darker(130), 1));
    p.setBrush(kFree);
    // The half-pixel inset puts the one-pixel outline on whole pixels.
    p.drawRoundedRect(QRectF(bar).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    // A bar 288 wide at 0.25 gets 72 pixels of fill.
    const int used = qRound(bar.width() * fraction());
    if (used > 0) {
        QRect fill(bar.left(), bar.top(), used, bar.height());
        // In a right-to-left layout the fill grows from the right edge.
        if (rtl)
            fill.moveRight(bar.right());
        QLinearGradient g(fill.topLeft(), fill.bottomLeft());
        g.setColorAt(0, kUsed.lighter(130));
        g.setColorAt(1, kUsed);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(QRectF(fill).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
    // Past one half the fill lies under the centred text, so white reads better there.
    p.setPen(fraction() > 0.5 ? Qt::white : pal.color(QPalette::WindowText));
    // Rounded down, so 0.996 reads 99% and not a full 100%.
    p.drawText(bar, Qt::AlignCenter, QString::number(qFloor(fraction() * 100)) + u'%');

    // Legend: the item on the leading side, the free part on the trailing side.
    const QRect legend(6, bar.bottom() + 3, width() - 12, fm.height() + 2);
    const int sq = fm.height() - 4;
    auto drawEntry = [&](const QColor& colour, const QString& text, bool leading) {
        const int textW = fm.horizontalAdvance(text);
        // True for the leading entry in right-to-left and for the trailing entry in left-to-right;
        // the text then goes on the inner side of the square.
        const bool atRight = leading == rtl;
        const int sqX = atRight ? legend.right() - sq : legend.left();
        p.setPen(QPen(colour.darker(130), 1));
        p.setBrush(colour);
        p.drawRect(sqX, legend.top() + 2, sq, sq);
        p.setPen(pal.color(QPalette::WindowText));
        const QRect tr = atRight ? QRect(sqX - 4 - textW, legend.top(), textW, legend.height())
                                 : QRect(sqX + sq + 4, legend.top(), textW, legend.height());
        p.drawText(tr, Qt::AlignVCenter | Qt::AlignHCenter, text);
    };
    drawEntry(kUsed, FItemDescription + QStringLiteral(" : ") + legendText(), true);
    drawEntry(kFree, FFreeDescription + QStringLiteral(" : ") + freeText(), false);
}
