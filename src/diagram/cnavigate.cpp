#include "cnavigate.h"

#include "safefile.h"
#include "vocabulary.h"

#include <QBuffer>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QImage>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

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

QImage navigatorPicture(QGraphicsScene* scene, int W, int H)
{
    const int h = int(qint64(H) * NaviW / W);
    QImage image(NaviW, qMax(h, 1), QImage::Format_RGB32);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        scene->render(&p, QRectF(0, 0, NaviW, h), QRectF(0, 0, W, H), Qt::KeepAspectRatio);
    }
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
