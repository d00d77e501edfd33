#pragma once
// A small always-on-top picture of a whole diagram; a press on it tells
// the diagram window where to centre its view.

#include "ui_cnavigate.h"

#include <QImage>
#include <QPointF>
#include <QWidget>

class QGraphicsScene;
class QGraphicsView;

class CNavigate : public QWidget, public Ui_CNavigate {
    Q_OBJECT
public:
    explicit CNavigate(QWidget* parent = nullptr);
    ~CNavigate() override;

signals:
    void clicked(QPointF pos);

protected:
    void mousePressEvent(QMouseEvent* e) override;
};

// The scene rectangle (0, 0, W, H) as the navigator shows it, NaviW pixels
// wide (W at least 1).
QImage navigatorPicture(QGraphicsScene* scene, int W, int H);
// Renders the scene rectangle (0, 0, W, H) into "scene.png", NaviW pixels
// wide, and opens a navigator on it whose clicks reach receiver's slot
// (a SLOT(...) taking QPointF). Null when there is nothing to show.
CNavigate* openNavigator(QGraphicsScene* scene, int W, int H, QObject* receiver,
                         const char* slot);
// Centres view on the scene point of a press on a navigator made for a
// scene W units wide.
void followNavigator(QGraphicsView* view, int W, QPointF p);

// Opens a diagram window at offset `at` of its screen's available area,
// `wanted` large but never larger than that area; its panels may then be
// narrower than their contents instead of pushing the window off screen.
void placeOnScreen(QWidget* window, const QSize& wanted, const QPoint& at);
