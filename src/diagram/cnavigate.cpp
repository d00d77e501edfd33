#include "cnavigate.h"

#include "safefile.h"
#include "vocabulary.h"

#include <QBuffer>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QImage>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QStyleOptionGraphicsItem>
#include <algorithm>

CNavigate::CNavigate(QWidget* parent) : QWidget(parent)
{
    setupUi(this);
    label->setPixmap(QPixmap(":/res/galka-red.png"));
    label->setText(QString());
}

CNavigate::~CNavigate() = default;

void CNavigate::mousePressEvent(QMouseEvent* e)
{
    emit clicked(QPointF(e->globalPos()));
}

namespace {

// An element that QGraphicsScene::render paints with its own paint() under
// its scene transform, and nothing else.
bool paintedPlainly(const QGraphicsItem* item)
{
    const QGraphicsItem::GraphicsItemFlags special = QGraphicsItem::ItemClipsToShape
                                                     | QGraphicsItem::ItemClipsChildrenToShape
                                                     | QGraphicsItem::ItemIgnoresTransformations;
    for (const QGraphicsItem* i = item; i; i = i->parentItem()) {
        if ((i->flags() & special) || i->graphicsEffect() || i->isWidget())
            return false;
    }
    return true;
}

// The bounding rectangle as the scene tests it for an empty one.
QRectF adjusted(QRectF r)
{
    if (!r.width())
        r.adjust(-0.00001, 0, 0.00001, 0);
    if (!r.height())
        r.adjust(0, -0.00001, 0, 0.00001);
    return r;
}

} // namespace

QImage navigatorPicture(QGraphicsScene* scene, int W, int H)
{
    const int h = int(qint64(H) * NaviW / W);
    QImage image(NaviW, qMax(h, 1), QImage::Format_RGB32);
    image.fill(Qt::transparent);
    const QRectF source(0, 0, W, H);
    const QRectF target(0, 0, NaviW, h);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QList<QGraphicsItem*> items =
        scene->items(source, Qt::IntersectsItemBoundingRect, Qt::AscendingOrder);
    if (scene->backgroundBrush().style() != Qt::NoBrush
        || scene->foregroundBrush().style() != Qt::NoBrush
        || !std::all_of(items.cbegin(), items.cend(), paintedPlainly)) {
        scene->render(&p, target, source, Qt::KeepAspectRatio);
        p.end();
        return image;
    }
    // What QGraphicsScene::render does for such a scene, element by element
    // in the same order and painter state, less what made a whole diagram's
    // picture take seconds: style options worked out for every element
    // (the paint functions read none) and a cached picture of each
    // transformer made and kept for a scale no view shows; a transformer is
    // painted straight instead, as the view paints it.
    const qreal ratio = qMin(target.width() / source.width(), target.height() / source.height());
    const QTransform view = QTransform::fromScale(ratio, ratio);
    p.setClipRect(target, Qt::IntersectClip);
    const QStyleOptionGraphicsItem option;
    for (QGraphicsItem* item : items) {
        if (!item->isVisible() || (item->flags() & QGraphicsItem::ItemHasNoContents))
            continue;
        const qreal opacity = item->effectiveOpacity();
        if (opacity < 0.001)
            continue;
        const QTransform t = item->sceneTransform() * view;
        if (t.mapRect(adjusted(item->boundingRect())).toAlignedRect().isEmpty())
            continue;
        p.save();
        p.setWorldTransform(t);
        p.setOpacity(opacity);
        // The view shows such an element from a picture of its bounding
        // rectangle, which cuts off what it paints beyond.
        if (item->cacheMode() != QGraphicsItem::NoCache)
            p.setClipRect(item->boundingRect(), Qt::IntersectClip);
        item->paint(&p, &option, nullptr);
        p.restore();
    }
    p.end();
    return image;
}

CNavigate* openNavigator(QGraphicsScene* scene, int W, int H, QObject* receiver,
                         const char* slot)
{
    // Without a width there is no picture to map a press back from.
    if (NaviW < 1 || W < 1)
        return nullptr;
    const QImage image = navigatorPicture(scene, W, H);
    const int h = int(qint64(H) * NaviW / W);
    const QString path = Velmor_PATH + "scene.png";
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    if (image.save(&buf, "PNG"))
        writeFileSafely(path, bytes);

    auto* nav = new CNavigate;
    nav->setAttribute(Qt::WA_DeleteOnClose);
    nav->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint
                        | Qt::WindowCloseButtonHint);
    nav->label->setPixmap(QPixmap(path));
    nav->setGeometry(0, 0, NaviW, h);
    QObject::connect(nav, SIGNAL(clicked(QPointF)), receiver, slot);
    // A navigator goes with the window it steers.
    QObject::connect(receiver, &QObject::destroyed, nav, &QObject::deleteLater);
    nav->show();
    return nav;
}

void followNavigator(QGraphicsView* view, int W, QPointF p)
{
    if (NaviW < 1)
        return;
    const int f = W / NaviW;
    view->centerOn(p.x() * f, p.y() * f);
}

void placeOnScreen(QWidget* window, const QSize& wanted, const QPoint& at)
{
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen->availableGeometry();
    const QPoint pos = area.topLeft() + at;
    // Room for the frame and title bar that the window manager adds.
    const QSize frame(16, 48);
    const QSize room = QSize(area.right() + 1 - pos.x(), area.bottom() + 1 - pos.y()) - frame;
    if (window->layout())
        window->layout()->setSizeConstraint(QLayout::SetNoConstraint);
    window->resize(wanted.boundedTo(room.expandedTo(QSize(100, 100))));
    window->move(pos);
}
