/*
 * Joins a graphics item with QObject so that a handle can send signals: signalMove names its
 * sender and a step, and the receiving line finds which of its points that handle stands for. What
 * a handle may do is held in a flag word that starts at 0, so the owner sets Movable itself. The
 * zoom can be read back to compare with the current scale.
 */
#pragma once
// The small square handle on a point of a line's path, shown while the
// line is hovered; dragging it moves that point.

#include <QGraphicsRectItem>
#include <QObject>
#include <QPointF>

// QObject comes first among the bases, as moc requires.
class DotSignal : public QObject, public QGraphicsRectItem {
    Q_OBJECT
    Q_PROPERTY(QPointF previousPosition READ previousPosition WRITE setPreviousPosition NOTIFY
                   previousPositionChanged)
public:
    enum Flags : unsigned { Movable = 0x01 };

    DotSignal(QGraphicsItem* parentItem, QObject* parent, int zoom);
    DotSignal(QPointF pos, QGraphicsItem* parentItem, QObject* parent, int zoom);

    QPointF previousPosition() const { return m_previousPosition; }
    void setPreviousPosition(QPointF p);
    // Replaces the whole word: flags not passed are cleared.
    void setDotFlags(unsigned flags) { m_uFlags = flags; }
    unsigned dotFlags() const { return m_uFlags; }
    void setPenFromScale(int s);
    void setSizeFromScale(int s);
    int zoom() const { return m_iZoom; }

signals:
    void previousPositionChanged();
    void signalMouseRelease();
    void signalMove(QGraphicsItem* signalOwner, double dx, double dy);

protected:
    void mouseMoveEvent(QGraphicsSceneMouseEvent* e) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* e) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* e) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* e) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* e) override;

private:
    QGraphicsItem* m_pParentItem = nullptr;
    unsigned m_uFlags = 0;
    QPointF m_previousPosition;
    int m_iZoom = 1;
};
