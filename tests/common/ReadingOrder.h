#pragma once

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QList>
#include <QRect>
#include <QString>
#include <QWidget>

// The Tab order of a right-to-left window against its reading order (header only: widget tests).

// The widgets Tab stops at inside `area`, in Tab order from its first one.
inline QList<QWidget*> tabStops(QWidget* area)
{
    QList<QWidget*> stops;
    for (QWidget* w = area->nextInFocusChain(); w != area; w = w->nextInFocusChain()) {
        if (!area->isAncestorOf(w) || !(w->focusPolicy() & Qt::TabFocus) || w->focusProxy() || !w->isVisibleTo(area))
            continue;
        // The parts of a compound control (the line edit of a combo box) are not stops of their own.
        const QWidget* parent = w->parentWidget();
        if (qobject_cast<const QComboBox*>(parent) || qobject_cast<const QAbstractSpinBox*>(parent))
            continue;
        stops << w;
    }
    return stops;
}

inline QString describeStop(QWidget* w, QWidget* area)
{
    const QRect r(w->mapTo(area, QPoint()), w->size());
    return QStringLiteral("%1 %2 (%3,%4 %5x%6)")
        .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName())
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height());
}

// Reading order right to left, top to bottom: each stop is on a line below the one before, or on
// the same line further left. Returns the first pair out of order with the whole order, or empty.
inline QString outOfReadingOrder(QWidget* area)
{
    const QList<QWidget*> stops = tabStops(area);
    for (qsizetype i = 1; i < stops.size(); ++i) {
        const QRect a(stops[i - 1]->mapTo(area, QPoint()), stops[i - 1]->size());
        const QRect b(stops[i]->mapTo(area, QPoint()), stops[i]->size());
        const bool below = b.top() >= a.bottom() - 2;
        const bool sameLine = b.top() < a.bottom() && a.top() < b.bottom();
        const bool leftOf = b.center().x() < a.center().x();
        if (!below && !(sameLine && leftOf)) {
            QStringList order;
            for (QWidget* w : stops)
                order << describeStop(w, area);
            return describeStop(stops[i - 1], area) + QStringLiteral(" -> ") + describeStop(stops[i], area)
                   + QStringLiteral("\n  ") + order.join(QStringLiteral("\n  "));
        }
    }
    return {};
}
