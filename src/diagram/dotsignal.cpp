/*
 * Draws a small square handle that turns red under the pointer and reports drags through signals.
 * A press stores the scene position, each move shifts the handle by the distance from it and then
 * stores the new one, so steps add up without a jump.
 */
#include "dotsignal.h"

#include <QBrush>
#include <QGraphicsSceneMouseEvent>
#include <QPen>

DotSignal::DotSignal(QGraphicsItem* parentItem, QObject* parent, int zoom)
    : QObject(parent), QGraphicsRectItem(parentItem), m_pParentItem(parentItem), m_iZoom(zoom)
{
    setAcceptHoverEvents(true);
    setBrush(QBrush(Qt::green));
    setPenFromScale(zoom);
    setSizeFromScale(zoom);
    // No flag is set at first: until Movable is, presses and moves go to the base class.
    m_uFlags = 0;
}

DotSignal::DotSignal(QPointF pos, QGraphicsItem* parentItem, QObject* parent, int zoom)
    : DotSignal(parentItem, parent, zoom)
{
    setPos(pos);
    setPreviousPosition(pos);
}

void DotSignal::setPreviousPosition(QPointF p)
{
    if (m_previousPosition == p)
        return;
    m_previousPosition = p;
    emit previousPositionChanged();
}

void DotSignal::setPenFromScale(int s)
{
    // Zoom 2 gives a width of 0.505; zoom 0 or below takes 1.0, which avoids dividing by zero.
    setPen(QPen(Qt::black, s >= 1 ? 1.01 / s : 1.0));
}

void DotSignal::setSizeFromScale(int s)
{
    switch (s) {
    case 0: setRect(-15, -15, 30, 30); break;
    case 1: setRect(-12, -12, 25, 25); break;
    case 2: setRect(-10, -10, 20, 20); break;
    case 3: setRect(-5, -5, 10, 10); break;
    default:
        // A negative zoom leaves the rectangle as it was.
        if (s >= 4)
            setRect(-2, -2, 5, 5);
        break;
    }
}

void DotSignal::mouseMoveEvent(QGraphicsSceneMouseEvent* e)
{
    if (!(m_uFlags & Movable)) {
        QGraphicsRectItem::mouseMoveEvent(e);
        return;
    }
    const QPointF d = e->scenePos() - m_previousPosition;
    moveBy(d.x(), d.y());
    setPreviousPosition(e->scenePos());
    emit signalMove(this, d.x(), d.y());
}

void DotSignal::mousePressEvent(QGraphicsSceneMouseEvent* e)
{
    if (!(m_uFlags & Movable)) {
        QGraphicsRectItem::mousePressEvent(e);
        return;
    }
    // The base handler is skipped because it would ignore the press, and the moves would then not
    // arrive here.
    setPreviousPosition(e->scenePos());
}

void DotSignal::mouseReleaseEvent(QGraphicsSceneMouseEvent* e)
{
    emit signalMouseRelease();
    QGraphicsRectItem::mouseReleaseEvent(e);
}

void DotSignal::hoverEnterEvent(QGraphicsSceneHoverEvent* e)
{
    setBrush(QBrush(Qt::red));
    QGraphicsRectItem::hoverEnterEvent(e);
}

void DotSignal::hoverLeaveEvent(QGraphicsSceneHoverEvent* e)
{
    setBrush(QBrush(Qt::green));
    QGraphicsRectItem::hoverLeaveEvent(e);
}
