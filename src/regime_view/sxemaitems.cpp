/*
 * Draws the pieces of the network diagram as graphics items: buses, lines, two- and three-winding
 * transformers and text labels. Each paint() reads the item's own colour, size and state fields,
 * so a changed field shows only at the next repaint. A right press on a bus, line or transformer
 * emits a menu signal with the screen position and the item's key, then goes on to the base
 * handler. Fixed z values set the stacking: lines and two-winding transformers lowest, then
 * three-winding ones, movable texts, buses, and the TextMS labels on top.
 */
#include "sxemaitems.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPainterPathStroker>

namespace {
int trunc(double v) { return static_cast<int>(v); }

// A switched-off transformer is drawn as a switched-off line is: white and
// dashed, whatever its winding colours.
QPen windingPen(const QColor& c, int width, int off, bool noData = false)
{
    // Off is tested before missing data, so a switched-off winding stays white and dashed even
    // when it has no values. The width is raised to at least 2: a winding of width 1 is dashed at
    // 2.
    if (off)
        return QPen(QBrush(QColor(255, 255, 255)), qMax(width, 2), Qt::DashLine, Qt::RoundCap, Qt::RoundJoin);
    if (noData)
        return noDataPen();
    return QPen(c, width);
}

// The press position in screen coordinates for the window's pop-ups.
QPointF screenPos(QGraphicsSceneMouseEvent* e) { return QPointF(e->screenPos()); }
}

QPen noDataPen()
{
    return QPen(QBrush(QColor(150, 150, 150)), 1.0, Qt::DotLine, Qt::FlatCap, Qt::MiterJoin);
}

BussItem::BussItem(QObject* parent) : QObject(parent)
{
    setZValue(5);
}

void BussItem::mousePressEvent(QGraphicsSceneMouseEvent* e)
{
    // A bus with a negative type gets no menu, though it is still drawn, as a circle.
    if (e->button() == Qt::RightButton && m_iType >= 0)
        emit BusMenu(screenPos(e), m_Key);
    QGraphicsRectItem::mousePressEvent(e);
}

void BussItem::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (m_bNoData) {
        p->setBrush(Qt::NoBrush);
        p->setPen(noDataPen());
    } else {
        p->setBrush(QBrush(m_Color, Qt::SolidPattern));
        // Width 0 makes a cosmetic pen: the outline stays one pixel wide at any zoom.
        p->setPen(QPen(QBrush(Qt::black), 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    }
    // The circle takes its diameter from the height alone; the width counts only for the
    // rectangle.
    if (m_iType >= 1)
        p->drawRect(QRect(0, 0, m_iWidth, m_iHeight));
    else
        p->drawEllipse(QRect(0, 0, m_iHeight, m_iHeight));
}

VLKLs_Item::VLKLs_Item()
{
    setZValue(0);
}

void VLKLs_Item::mousePressEvent(QGraphicsSceneMouseEvent* e)
{
    if (e->button() == Qt::RightButton)
        emit LineMenu(screenPos(e), m_Key);
    QGraphicsPathItem::mousePressEvent(e);
}

// Hit only near the centre line, whatever the drawn width.
QPainterPath VLKLs_Item::shape() const
{
    // A stroke 1.0 wide reaches half a unit to each side of the path, and the flat caps keep it
    // from running past the ends, where other elements join.
    QPainterPathStroker s;
    s.setWidth(1.0);
    s.setCapStyle(Qt::FlatCap);
    s.setJoinStyle(Qt::SvgMiterJoin);
    s.setCurveThreshold(0);
    return s.createStroke(path());
}

void VLKLs_Item::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*)
{
    p->save();
    // The no-data look applies only to a line that is switched on; any nonzero m_iOff gives the
    // white dashes.
    if (m_iOff == 0 && m_bNoData)
        p->setPen(noDataPen());
    else if (m_iOff == 0)
        p->setPen(QPen(QBrush(m_Color), m_dWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    else
        p->setPen(QPen(QBrush(QColor(255, 255, 255)), 3.0, Qt::DashLine, Qt::RoundCap, Qt::RoundJoin));
    p->setBrush(Qt::NoBrush);
    p->drawPath(path());
    p->restore();
}

Transf2s::Transf2s()
{
    setZValue(0);
}

QRectF Transf2s::boundingRect() const
{
    return QRectF(-2, -2, m_iWidth + 2, m_iHeight + 2);
}

void Transf2s::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*)
{
    // c is the x of the leads and of the circles' centre: with W = 20 the circles are 18 wide from
    // x = 0, and c = 9.
    const int W = m_iWidth, H = m_iHeight, c = W / 2 - 1;
    p->setBrush(Qt::NoBrush);
    p->setPen(windingPen(m_ColorVN, 1, m_iOff, m_bNoData));
    if (m_iType == 0) {
        p->drawLine(QPoint(c, 0), QPoint(c, H / 8));
        p->drawEllipse(QRect(0, H / 8, W - 2, W - 2));
    } else {
        p->drawLine(QPoint(c, 0), QPoint(c, trunc(0.25 * H)));
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock, so
        // this quarter runs clockwise from the top to the right.
        p->drawArc(QRect(c - (W - 2) / 2 - 1, trunc(0.25 * H), W - 2, W - 2), 90 * 16, -90 * 16);
    }
    p->setPen(windingPen(m_ColorNN, 1, m_iOff, m_bNoData));
    p->drawEllipse(QRect(0, trunc(0.4 * H), W - 2, W - 2));
    p->drawLine(QPoint(c, trunc(0.9 * H)), QPoint(c, H));
}

void Transf2s::mousePressEvent(QGraphicsSceneMouseEvent* e)
{
    if (e->button() == Qt::RightButton)
        emit TrMenu(screenPos(e), m_Key);
    QGraphicsItem::mousePressEvent(e);
}

Transf3s::Transf3s()
{
    setZValue(1);
}

QRectF Transf3s::boundingRect() const
{
    return QRectF(-2, -2, 1.1 * m_iWidth + 2, 1.1 * m_iHeight + 2);
}

void Transf3s::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*)
{
    const int S = m_iWidth, H = m_iHeight;
    // D is the diameter of each winding circle and also the x of the middle leads. With S = 40, D
    // is 19 and a circle at x = 9 has its centre at 18.5, next to the lead at 19.
    const int D = trunc(S * 0.5 - 1);
    auto circle = [&](int x, int y) { p->drawEllipse(QRect(x, y, D, D)); };
    auto lead = [&](int x1, int y1, int x2, int y2) { p->drawLine(QPoint(x1, y1), QPoint(x2, y2)); };
    const int width = m_iType == 2 ? 2 : 1;
    p->setBrush(Qt::NoBrush);
    // Each winding sets its own pen before its shapes, so one can be dotted for missing data while
    // the others keep their colours. An unknown type draws nothing.
    switch (m_iType) {
    case 0:
        p->setPen(windingPen(m_ColorVN, width, m_iOff, m_bNoDataVN));
        lead(D, 0, D, S / 8);
        circle(trunc(0.225 * S), S / 8);
        p->setPen(windingPen(m_ColorSN, width, m_iOff, m_bNoDataSN));
        circle(trunc(0.45 * S), trunc(0.2 * S));
        lead(trunc(0.95 * S), trunc(0.42 * S), S, trunc(0.42 * S));
        // This lead runs down to the item's height, while the lower winding's lead ends at S,
        // which is the width.
        lead(S, trunc(0.42 * S), S, H);
        p->setPen(windingPen(m_ColorNN, width, m_iOff, m_bNoDataNN));
        circle(trunc(0.225 * S), trunc(0.4 * S));
        lead(D, trunc(0.9 * S), D, S);
        break;
    case 1:
        p->setPen(windingPen(m_ColorVN, width, m_iOff, m_bNoDataVN));
        lead(D, 0, D, S / 8);
        circle(trunc(0.225 * S), S / 8);
        p->setPen(windingPen(m_ColorSN, width, m_iOff, m_bNoDataSN));
        circle(0, trunc(0.4 * S));
        lead(trunc(0.3 * S), trunc(0.9 * S), trunc(0.3 * S), S);
        p->setPen(windingPen(m_ColorNN, width, m_iOff, m_bNoDataNN));
        circle(trunc(0.45 * S), trunc(0.4 * S));
        lead(trunc(0.7 * S), trunc(0.9 * S), trunc(0.7 * S), S);
        break;
    case 2:
        p->setPen(windingPen(m_ColorVN, width, m_iOff, m_bNoDataVN));
        lead(trunc(S * 0.5 - 2), 0, trunc(S * 0.5 - 2), trunc(0.05 * S));
        p->drawArc(QRect(trunc((S * 0.5 - 1) * 0.5), trunc(0.05 * S), D, D), 90 * 16, -90 * 16);
        p->setPen(windingPen(m_ColorSN, width, m_iOff, m_bNoDataSN));
        circle(trunc(0.225 * S), trunc(0.18 * S));
        lead(trunc(0.7 * S), trunc(0.38 * S), trunc(0.96 * S), trunc(0.38 * S));
        lead(S, trunc(0.38 * S), S, H);
        p->setPen(windingPen(m_ColorNN, width, m_iOff, m_bNoDataNN));
        circle(trunc(0.225 * S), trunc(0.45 * S));
        lead(D, trunc(0.95 * S), D, S);
        break;
    default:
        break;
    }
}

void Transf3s::mousePressEvent(QGraphicsSceneMouseEvent* e)
{
    if (e->button() == Qt::RightButton)
        emit TrMenu(screenPos(e), m_Key);
    QGraphicsItem::mousePressEvent(e);
}

RegimTextItem::RegimTextItem()
{
    setFlag(QGraphicsItem::ItemIsMovable, true);
    setFlag(QGraphicsItem::ItemIsSelectable, true);
    setZValue(4);
}

namespace {
// One font for every label: a diagram of 50,000 nodes has as many labels,
// and a font made anew is looked up anew. Never freed, as it may outlive
// the application object.
const QFont& labelFont()
{
    // The static pointer is set on the first call, so the font is made once and later labels copy
    // it.
    static const QFont* font = new QFont(QStringLiteral("SansSerif"), 8);
    return *font;
}
}

TextMS::TextMS() : m_Font(labelFont())
{
    setFlag(QGraphicsItem::ItemIsMovable, true);
    setFlag(QGraphicsItem::ItemIsSelectable, true);
    setZValue(2000);
}

TextMS::~TextMS() = default;

QRectF TextMS::boundingRect() const
{
    // An empty label still counts as one line high. The width and line height are the ones paint()
    // last stored.
    return QRectF(-1, -1, m_fWidth + 1, qMax(m_Lines.size(), 1) * m_fLineHeight + 1);
}

void TextMS::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*)
{
    const int n = m_Lines.size();
    if (n == 0)
        return;
    const float h = m_fLineHeight;
    // The cut to 40 characters changes the stored first line itself, not just what is drawn; later
    // lines are left whole.
    m_Lines[0] = m_Lines[0].left(40);
    const QFontMetricsF fm(m_Font);
    const float width = static_cast<float>(fm.horizontalAdvance(m_Lines[0]));
    const float height = static_cast<float>(fm.height());
    if (width != m_fWidth || height != m_fLineHeight) {
        // The scene must be told before the fields behind boundingRect() change, or its index
        // would keep the old bounds. The comparison above keeps this from happening on each
        // repaint.
        prepareGeometryChange();
        m_fWidth = width;
        m_fLineHeight = height;
    }
    p->setPen(m_Color);
    p->setFont(m_Font);
    const int hi = static_cast<int>(h);
    for (int i = 0; i < n; ++i) {
        const QRect r(0, i * hi, static_cast<int>(m_fWidth), hi);
        p->drawText(r, Qt::AlignLeft | Qt::AlignTop, m_Lines[i]);
    }
}
