/*
 * Builds, draws and edits the elements of the one-line diagram. Buses, transformers and lines
 * answer a right press alike: they store the scene point in m_ptMenu, then emit a menu signal with
 * the screen position, the key and the item. A bus picks its grip while the mouse hovers and
 * resizes while it is dragged. A line keeps its shape in its path, and its handles send their
 * steps to slotMove(), which moves the path element of the same index. Labels measure themselves
 * when painted and skip text too small to leave a mark, a test that shares one cache.
 */
#include "graphitems.h"

#include "dotsignal.h"
#include "vocabulary.h"

#include <QCursor>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QHash>
#include <QLineF>
#include <QPainter>
#include <QPaintEngine>
#include <QPainterPathStroker>
#include <QRawFont>
#include <QStyleOptionGraphicsItem>
#include <QTextCursor>
#include <QVarLengthArray>
#include <QtMath>
#include <algorithm>

namespace {

// Real product cut toward zero, as the symbols are laid out.
int cut(double v)
{
    return int(v);
}

QPointF screenPoint(QGraphicsSceneMouseEvent* e)
{
    // Whole pixels of the screen, where a pop-up menu is placed; the scene point is kept apart in
    // m_ptMenu.
    return QPointF(e->screenPos());
}

} // namespace

QPen selectionPen()
{
    return QPen(Qt::red, 1, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin);
}

// ---------------------------------------------------------------- BusItem

BusItem::BusItem(QGraphicsItem* parent) : QGraphicsRectItem(parent)
{
    setAcceptHoverEvents(true);
    setFlag(QGraphicsItem::ItemIsSelectable, true);
    setFlag(QGraphicsItem::ItemSendsGeometryChanges, true);
    // Above the transformer symbols at -1 and the default 0 that the line constructor leaves, and
    // below the labels at 2000.
    setZValue(5);
}

// Changes the rectangle that the grips are found by, but not m_iWidth and m_iHeight, which paint()
// draws from. Whoever changes the size sets those too, as the resize methods do.
void BusItem::setRect(const QRectF& r)
{
    QGraphicsRectItem::setRect(r);
}

// The left edge stays and the width follows the pointer, given in item coordinates. A pointer left
// of the edge or less than 3 units from it changes no size, though the bus is deselected by then.
// With the edge at 0 and the pointer at 42.7, m_iWidth becomes 42 while the rectangle gets 42.7.
void BusItem::resizeRight(const QPointF& p)
{
    setSelected(false);
    const QRectF r = rect();
    if (r.x() > p.x())
        return;
    const double w = p.x() - r.x();
    if (w < 3.0)
        return;
    m_iWidth = int(w);
    QRectF n = r;
    n.setWidth(w);
    setRect(n);
    update();
}

// Works as resizeRight() does, with the top edge fixed and a least height of 3.
void BusItem::resizeBottom(const QPointF& p)
{
    setSelected(false);
    const QRectF r = rect();
    if (r.y() > p.y())
        return;
    const double h = p.y() - r.y();
    if (h < 3.0)
        return;
    m_iHeight = int(h);
    QRectF n = r;
    n.setHeight(h);
    setRect(n);
    update();
}

void BusItem::mouseMoveEvent(QGraphicsSceneMouseEvent* e)
{
    const QPointF p = e->pos();
    // hoverMoveEvent() chose the grip. Neither 0 nor the star point's 5 matches here, so such a
    // drag resizes nothing.
    if (m_iResize == 2)
        resizeBottom(p);
    else if (m_iResize == 4)
        resizeRight(p);
    QGraphicsRectItem::mouseMoveEvent(e);
}

void BusItem::mousePressEvent(QGraphicsSceneMouseEvent* e)
{
    if (e->button() == Qt::RightButton) {
        // Stored before the signal goes out, so that a slot called at once can already read it.
        m_ptMenu = e->scenePos();
        emit NodeMenu(screenPoint(e), m_Key, this);
        // The menu is this bus's: the press goes to no item below.
        e->accept();
        return;
    } else if (e->button() == Qt::LeftButton) {
        m_bPressed = true;
        emit clicked(this);
    }
    QGraphicsRectItem::mousePressEvent(e);
}

void BusItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        m_bPressed = false;
    QGraphicsRectItem::mouseReleaseEvent(e);
}

void BusItem::hoverEnterEvent(QGraphicsSceneHoverEvent* e)
{
    QGraphicsRectItem::hoverEnterEvent(e);
}

void BusItem::hoverLeaveEvent(QGraphicsSceneHoverEvent* e)
{
    // A bar forgets its grip once the mouse is off it; a star point's 5 is left as it is.
    if (m_iType >= 0) {
        m_iResize = 0;
        setCursor(Qt::CrossCursor);
    }
    QGraphicsRectItem::hoverLeaveEvent(e);
}

void BusItem::hoverMoveEvent(QGraphicsSceneHoverEvent* e)
{
    // Star points have no grips, so they get a value that mouseMoveEvent() passes over.
    if (m_iType < 0) {
        m_iResize = 5;
        setCursor(Qt::CrossCursor);
        QGraphicsRectItem::hoverMoveEvent(e);
        return;
    }
    const QRectF r = rect();
    const QPointF p = e->pos();
    const double d1 = QLineF(p, QPointF(r.x() + r.width(), r.height() / 2)).length();
    const double d2 = QLineF(p, QPointF((r.x() + r.width()) / 2, r.y() + r.height())).length();
    // The bottom grip is tested first and wins where both are in reach. For a rectangle of 20 by 5
    // at the origin the grips are (10, 5) and (20, 2.5); a pointer at (15, 4) is about 5.1 and 5.2
    // away, so it resizes the height.
    if (d2 < 6.0) {
        m_iResize = 2;
        setCursor(Qt::SizeVerCursor);
    } else if (d1 < 6.0) {
        m_iResize = 4;
        setCursor(Qt::SizeHorCursor);
    } else {
        m_iResize = 0;
        setCursor(Qt::CrossCursor);
    }
    QGraphicsRectItem::hoverMoveEvent(e);
}

void BusItem::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*)
{
    // A width of 0 makes a cosmetic pen: the outline stays one pixel wide at any zoom.
    p->setPen(QPen(Qt::black, 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    p->setBrush(QBrush(m_Color));
    const auto shapeOnce = [&] {
        // Both shapes start at the item's origin and take their size from the members, not from
        // rect(). The circle uses the height in both directions.
        if (m_iType >= 0)
            p->drawRect(QRectF(0, 0, m_iWidth, m_iHeight));
        else
            p->drawEllipse(QRectF(0, 0, m_iHeight, m_iHeight));
    };
    shapeOnce();
    if (isSelected()) {
        p->setBrush(QBrush(Qt::red));
        shapeOnce();
    }
}

// ---------------------------------------------------------------- Transf2

Transf2::Transf2(QGraphicsItem* parent) : QGraphicsItem(parent)
{
    setFlag(QGraphicsItem::ItemIsMovable, true);
    setFlag(QGraphicsItem::ItemIsSelectable, true);
    // The painted symbol is cached, so a new value in a public member such as a colour shows only
    // after update().
    setCacheMode(QGraphicsItem::DeviceCoordinateCache);
    setZValue(-1);
}

QRectF Transf2::boundingRect() const
{
    // The half unit at the left and top takes in half of the pen, which is one unit wide.
    return QRectF(-0.5, -0.5, m_iWidth + 0.5, m_iHeight + 0.5);
}

void Transf2::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*)
{
    const int W = m_iWidth;
    const int H = m_iHeight;
    // With the default 20 by 40, c is 9. The upper lead runs from 0 to 5, the upper circle from 5
    // to 23, the lower circle from 16 to 34 and the lower lead from 36 to 40, so the circles
    // overlap between 16 and 23.
    const int c = W / 2 - 1;
    p->setBrush(Qt::NoBrush);
    p->setPen(QPen(m_ColorVN, 1));
    if (m_iType == 0) {
        p->drawLine(c, 0, c, H / 8);
        p->drawEllipse(0, H / 8, W - 2, W - 2);
    } else {
        const int top = cut(0.25 * H);
        p->drawLine(c, 0, c, top);
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock. A
        // start of 90 and a span of -90 give the quarter from the top clockwise to the right side.
        p->drawArc(c - (W - 2) / 2 - 1, top, W - 2, W - 2, 90 * 16, -90 * 16);
    }
    p->setPen(QPen(m_ColorNN, 1));
    p->drawEllipse(0, cut(0.4 * H), W - 2, W - 2);
    p->drawLine(c, cut(0.9 * H), c, H);
    if (isSelected()) {
        p->setPen(selectionPen());
        p->drawRect(0, 0, W, H);
    }
}

void Transf2::mousePressEvent(QGraphicsSceneMouseEvent* e)
{
    if (e->button() == Qt::RightButton) {
        m_ptMenu = e->scenePos();
        emit TransMenu(screenPoint(e), m_Key, this);
        update();
        e->accept();
        return;
    }
    update();
    QGraphicsItem::mousePressEvent(e);
}

void Transf2::mouseReleaseEvent(QGraphicsSceneMouseEvent* e)
{
    update();
    QGraphicsItem::mouseReleaseEvent(e);
}

// ---------------------------------------------------------------- Transf3

Transf3::Transf3(QGraphicsItem* parent) : QGraphicsItem(parent)
{
    setFlag(QGraphicsItem::ItemIsMovable, true);
    setFlag(QGraphicsItem::ItemIsSelectable, true);
    setCacheMode(QGraphicsItem::DeviceCoordinateCache);
    setZValue(-1);
}

QRectF Transf3::boundingRect() const
{
    // The extra tenth takes in the lead drawn at x = S. With S at 10 and a pen 2 wide that lead
    // reaches 11, and the right edge lies at -0.5 + 11.5 = 11.
    return QRectF(-0.5, -0.5, 1.1 * m_iWidth + 0.5, 1.1 * m_iHeight + 0.5);
}

void Transf3::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*)
{
    const int S = m_iWidth;
    const int H = m_iHeight;
    // The windings are laid out in shares of S. With S at 40 each circle is 19 across, and in case
    // 0 the circles start at (9, 5), (18, 8) and (9, 16), so that they overlap.
    const int D = cut(S * 0.5 - 1);
    const auto circle = [&](int x, int y) { p->drawEllipse(x, y, D, D); };
    p->setBrush(Qt::NoBrush);
    switch (m_iType) {
    case 0:
        p->setPen(QPen(m_ColorVN, 1));
        p->drawLine(D, 0, D, S / 8);
        circle(cut(0.225 * S), S / 8);
        p->setPen(QPen(m_ColorSN, 1));
        circle(cut(0.45 * S), cut(0.2 * S));
        p->drawLine(cut(0.95 * S), cut(0.42 * S), S, cut(0.42 * S));
        p->drawLine(S, cut(0.42 * S), S, H);
        p->setPen(QPen(m_ColorNN, 1));
        circle(cut(0.225 * S), cut(0.4 * S));
        p->drawLine(D, cut(0.9 * S), D, S);
        break;
    case 1:
        p->setPen(QPen(m_ColorVN, 1));
        p->drawLine(D, 0, D, S / 8);
        circle(cut(0.225 * S), S / 8);
        p->setPen(QPen(m_ColorSN, 1));
        // The two lower circles stand side by side at one height: with S at 40 they start at x = 0
        // and x = 18.
        circle(0, cut(0.4 * S));
        p->drawLine(cut(0.27 * S), cut(0.9 * S), cut(0.27 * S), S);
        p->setPen(QPen(m_ColorNN, 1));
        circle(cut(0.45 * S), cut(0.4 * S));
        p->drawLine(cut(0.72 * S), cut(0.9 * S), cut(0.72 * S), S);
        break;
    // The braces keep x local to this case; without them the jump to default would cross its
    // initialisation, which C++ rejects.
    case 2: {
        p->setPen(QPen(m_ColorVN, 2));
        const int x = cut(S * 0.5 - 2);
        p->drawLine(x, 0, x, cut(0.05 * S));
        p->drawArc(cut((S * 0.5 - 1) * 0.5), cut(0.05 * S), D, D, 90 * 16, -90 * 16);
        p->setPen(QPen(m_ColorSN, 2));
        circle(cut(0.225 * S), cut(0.18 * S));
        p->drawLine(cut(0.7 * S), cut(0.38 * S), cut(0.96 * S), cut(0.38 * S));
        p->drawLine(S, cut(0.38 * S), S, H);
        p->setPen(QPen(m_ColorNN, 2));
        circle(cut(0.225 * S), cut(0.45 * S));
        p->drawLine(D, cut(0.95 * S), D, S);
        break;
    }
    // A type outside 0 to 2 draws no winding, but its selection frame still appears below.
    default:
        break;
    }
    if (isSelected()) {
        p->setPen(selectionPen());
        p->drawRect(0, 0, S, S);
    }
}

void Transf3::mousePressEvent(QGraphicsSceneMouseEvent* e)
{
    if (e->button() == Qt::RightButton) {
        m_ptMenu = e->scenePos();
        emit TransMenu(screenPoint(e), m_Key, this);
        update();
        e->accept();
        return;
    }
    update();
    QGraphicsItem::mousePressEvent(e);
}

void Transf3::mouseReleaseEvent(QGraphicsSceneMouseEvent* e)
{
    update();
    QGraphicsItem::mouseReleaseEvent(e);
}

// ---------------------------------------------------------------- TextParam

namespace {

// Stops at the first pixel that is set. An image without pixels counts as leaving no mark.
bool leavesMark(const QImage& a)
{
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            // In an indexed image the index itself tells the coverage. pixel() would give the
            // palette colour, and an opaque black entry reads 0xff000000 rather than 0.
            if (a.format() == QImage::Format_Indexed8 ? a.pixelIndex(x, y) != 0 : a.pixel(x, y) != 0u)
                return true;
        }
    }
    return false;
}

} // namespace

// In doubt the answer is false, so that the caller draws the text. The tables below are static and
// shared by all callers, so the calls belong on one thread.
bool glyphsVanish(const QFont& font, const QTransform& t, const QString& text)
{
    // One font and scale at a time: a picture paints every label with the
    // same few of both.
    static bool any = false;
    static QFont& lastFont = *new QFont; // may outlive the font cache
    static QString fontKey;
    static QTransform scale;
    static QRawFont raw;
    static QHash<quint32, bool> vanishes;
    // The translation is dropped because labels stand in different places: with it, nearly every
    // label would look like a new scale and empty the table.
    const QTransform linear(t.m11(), t.m12(), t.m21(), t.m22(), 0, 0);
    // Fonts that compare equal have one key; the key is written out as text
    // on each call, which cost more than the test it guards.
    bool reload = !any;
    if (reload || !(font == lastFont)) {
        // Stored even when the key proves to be the same, so that the next call gets by with the
        // cheap comparison.
        lastFont = font;
        const QString key = font.key();
        reload = reload || key != fontKey;
        fontKey = key;
    }
    // An answer holds for one font and one scale only, so a change of either empties the table.
    if (reload || linear != scale) {
        any = true;
        scale = linear;
        raw = QRawFont::fromFont(font);
        vanishes.clear();
    }
    // Without a usable raw font, or under a perspective transform, nothing can be shown to vanish.
    if (!raw.isValid() || !t.isAffine())
        return false;
    // Text without glyphs skips the loop and counts as vanishing.
    for (quint32 g : raw.glyphIndexesForString(text)) {
        // A character the font lacks comes from another font.
        if (g == 0)
            return false;
        // Each glyph is rasterised once per font and scale. The first one that leaves a mark
        // settles the answer for the whole text.
        auto it = vanishes.find(g);
        if (it == vanishes.end())
            it = vanishes.insert(g, !leavesMark(raw.alphaMapForGlyph(g, QRawFont::PixelAntialiasing, linear)));
        if (!*it)
            return false;
    }
    return true;
}

bool TextParam::s_bDrawVanishing = false;

namespace {
// One shared font for all labels, so that comparing two of them is cheap.
const QFont& labelFont()
{
    // Never destroyed: it may outlive the toolkit's font cache.
    static const QFont* f = new QFont(QStringLiteral("SansSerif"), 8);
    return *f;
}
} // namespace

// The measured font is set with the measure; the label's own one spares a
// default font for each of a large diagram's labels.
TextParam::TextParam(QGraphicsItem* parent)
    : QGraphicsItem(parent), m_Font(labelFont()), m_MeasuredFont(labelFont())
{
    setFlag(QGraphicsItem::ItemIsMovable, true);
    setFlag(QGraphicsItem::ItemIsSelectable, true);
    setZValue(2000);
}

TextParam::~TextParam() = default;

QRectF TextParam::boundingRect() const
{
    // A label without lines still takes the room of one. Two lines of height 14 give a height of 2
    // * 14 + 1 = 29, which from -1 reaches down to 28.
    const int n = qMax(m_Lines.size(), 1);
    return QRectF(-1, -1, m_fWidth + 1, n * m_fLineHeight + 1);
}

// Settles first whether anything would show, then the size, and only then draws. A selected label
// passes the first test even when its glyphs vanish, since its frame is still to be drawn.
void TextParam::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*)
{
    const int n = m_Lines.size();
    if (n == 0)
        return;
    const int h = int(m_fLineHeight);
    // The cut is made in m_Lines itself and before the measuring, so that the text measured is the
    // text drawn.
    if (m_Lines[0].size() > 40)
        m_Lines[0] = m_Lines[0].left(40);
    // Shaping is most of a navigator picture's cost, yet there its glyphs
    // are far below a pixel and rasterise to nothing.
    const bool raster = !s_bDrawVanishing && p->paintEngine() && p->paintEngine()->type() == QPaintEngine::Raster;
    const QTransform t = p->combinedTransform();
    // Nor is a label measured for a picture it leaves no mark on: the view
    // measures it when it shows it.
    if (raster && !isSelected()
        && std::all_of(m_Lines.cbegin(), m_Lines.cend(),
                       [&](const QString& line) { return glyphsVanish(m_Font, t, line); }))
        return;
    // Measuring shapes the text anew: done once per text and font, not on
    // every painting (a navigator picture paints every label).
    if (!m_bMeasured || m_MeasuredText != m_Lines[0] || m_MeasuredFont != m_Font) {
        const QFontMetricsF fm(m_Font);
        m_MeasuredWidth = float(fm.horizontalAdvance(m_Lines[0]));
        m_MeasuredHeight = float(fm.height());
        m_MeasuredText = m_Lines[0];
        m_MeasuredFont = m_Font;
        m_bMeasured = true;
    }
    const float width = m_MeasuredWidth;
    const float height = m_MeasuredHeight;
    if (width != m_fWidth || height != m_fLineHeight) {
        // The scene finds items by boundingRect(), so it must be told before the members that
        // rectangle is made from change.
        prepareGeometryChange();
        m_fWidth = width;
        m_fLineHeight = height;
    }
    p->setPen(QPen(m_Color));
    p->setFont(m_Font);
    for (int i = 0; i < n; ++i) {
        // Tested line by line, since one visible line or a selection is enough to bring the whole
        // label here.
        if (raster && glyphsVanish(m_Font, t, m_Lines[i]))
            continue;
        p->drawText(QRect(0, i * h, int(m_fWidth), h), Qt::AlignLeft, m_Lines[i]);
    }
    if (isSelected()) {
        p->setBrush(Qt::NoBrush);
        p->drawRect(QRect(0, (n - 1) * h, int(m_fWidth), h));
    }
}

void TextParam::mousePressEvent(QGraphicsSceneMouseEvent* e)
{
    if (e->button() != Qt::RightButton)
        return;
    bool hidden = false;
    // The first character tells hidden (1) from shown (0), and a second character, 1, marks a
    // label turned by 90 degrees. A right press flips the first and keeps the second: "01" becomes
    // "11" and turns grey. Other values are left alone, colour included.
    if (m_Hide == "0") {
        m_Hide = "1";
        hidden = true;
    } else if (m_Hide == "1") {
        m_Hide = "0";
    } else if (m_Hide == "01") {
        m_Hide = "11";
        hidden = true;
    } else if (m_Hide == "11") {
        m_Hide = "01";
    } else {
        return;
    }
    m_Color = hidden ? hiddenColor() : shownColor();
    update();
}

void TextParam::mouseDoubleClickEvent(QGraphicsSceneMouseEvent*)
{
    // Adds or removes the second character and keeps the first, so a hidden label stays hidden
    // when turned. The angle is set, not added: two double clicks on "1" give "11" at 90 degrees,
    // then "1" at 0.
    if (m_Hide == "0") {
        m_Hide = "01";
        setRotation(90);
    } else if (m_Hide == "1") {
        m_Hide = "11";
        setRotation(90);
    } else if (m_Hide == "01") {
        m_Hide = "0";
        setRotation(0);
    } else if (m_Hide == "11") {
        m_Hide = "1";
        setRotation(0);
    }
}

// ---------------------------------------------------------------- DiagramTextItem

DiagramTextItem::DiagramTextItem(QGraphicsItem* parent) : QGraphicsTextItem(parent)
{
    setFlag(QGraphicsItem::ItemIsMovable, true);
    setFlag(QGraphicsItem::ItemIsSelectable, true);
}

void DiagramTextItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* e)
{
    // Editing is switched on before the base class sees the event, so that this same double click
    // is already handled as one in an editor.
    if (textInteractionFlags() == Qt::NoTextInteraction)
        setTextInteractionFlags(Qt::TextEditorInteraction);
    QGraphicsTextItem::mouseDoubleClickEvent(e);
}

void DiagramTextItem::focusOutEvent(QFocusEvent* e)
{
    // Editing ends before the signal goes out, so a slot called at once finds the text no longer
    // editable.
    setTextInteractionFlags(Qt::NoTextInteraction);
    emit lostFocus(this);
    QGraphicsTextItem::focusOutEvent(e);
}

QVariant DiagramTextItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    // This change is reported after the fact, so isSelected() already gives the new state. The
    // signal goes out on deselection too.
    if (change == QGraphicsItem::ItemSelectedHasChanged)
        emit selectedChange(this);
    // For changes reported in advance Qt uses the returned value, so it is handed back untouched.
    return value;
}

// ---------------------------------------------------------------- VLKL_Item

VLKL_Item::VLKL_Item(QGraphicsItem* parent) : QGraphicsPathItem(parent)
{
    setAcceptHoverEvents(true);
    setFlag(QGraphicsItem::ItemIsSelectable, true);
    setFlag(QGraphicsItem::ItemSendsGeometryChanges, true);
    // Dragging changes the item's position and leaves its path alone, which is why scene points go
    // through menuPoint() before they are compared with path points.
    setFlag(QGraphicsItem::ItemIsMovable, true);
}

void VLKL_Item::paint(QPainter* p, const QStyleOptionGraphicsItem* o, QWidget*)
{
    draw(p, o);
}

void VLKL_Item::draw(QPainter* p, const QStyleOptionGraphicsItem*)
{
    p->save();
    if (isSelected())
        p->setPen(selectionPen());
    else
        p->setPen(QPen(QBrush(m_Color), m_dWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p->setBrush(Qt::NoBrush);
    // A path handed to the painter keeps a converted copy of itself: a
    // navigator picture paid that for every line of a whole diagram. Where
    // the pen is far below a pixel wide, the raster painter strokes a path
    // as hairlines through its points, and a line of straight sections is
    // drawn through them the same without the copy.
    const QPainterPath pp = path();
    const QTransform m = p->combinedTransform();
    // The larger stretch of the two axes counts. A pen 1.0 wide at a scale of 0.1 gives 0.1, under
    // the limit of 0.5, so the polyline is allowed.
    const qreal scale = qSqrt(qMax(m.m11() * m.m11() + m.m21() * m.m21(), m.m12() * m.m12() + m.m22() * m.m22()));
    const int n = pp.elementCount();
    bool straight = n >= 2 && p->pen().widthF() * scale <= 0.5 && p->paintEngine()
                    && p->paintEngine()->type() == QPaintEngine::Raster;
    // Up to sixteen points stay on the stack; a longer line moves them to the heap.
    QVarLengthArray<QPointF, 16> pts;
    for (int i = 0; i < n && straight; ++i) {
        const QPainterPath::Element& e = pp.elementAt(i);
        // The first element must be a move and the others lines. A curve or a second move ends the
        // loop and sends the whole path to drawPath().
        straight = i == 0 ? e.isMoveTo() : e.isLineTo();
        pts.append(QPointF(e.x, e.y));
    }
    if (straight)
        p->drawPolyline(pts.constData(), pts.size());
    else
        p->drawPath(pp);
    p->restore();
}

QPainterPath VLKL_Item::shape() const
{
    // Only a band one unit wide along the line counts as hit. The default shape would also take in
    // the area that a bent path encloses.
    QPainterPathStroker s;
    s.setWidth(1.0);
    s.setCapStyle(Qt::FlatCap);
    s.setJoinStyle(Qt::SvgMiterJoin);
    s.setCurveThreshold(0);
    return s.createStroke(path());
}

void VLKL_Item::setEND(int dx, int dy, int end)
{
    moveEnd(QPointF(dx, dy), end);
}

// Take the points (0, 0), (10, 0), (10, 10) and a step of (5, 0) for each end, with m_iEnds at 0.
// The first call moves one end alone; the second finds m_iEnds at 2 and moves the bend as well, so
// the whole line has shifted by 5. Unless m_iEnds is set back to 0, later calls move only their
// own end.
void VLKL_Item::moveEnd(QPointF d, int end)
{
    QPainterPath pp = path();
    const int n = pp.elementCount();
    if (n == 0)
        return;
    const int i = end > 0 ? n - 1 : 0;
    pp.setElementPositionAt(i, pp.elementAt(i).x + d.x(), pp.elementAt(i).y + d.y());
    ++m_iEnds;
    if (m_iEnds == 2 && n >= 3) {
        for (int k = 1; k < n - 1; ++k)
            pp.setElementPositionAt(k, pp.elementAt(k).x + d.x(), pp.elementAt(k).y + d.y());
    }
    setPath(pp);
}

void VLKL_Item::slotMove(QGraphicsItem* signalOwner, double dx, double dy)
{
    // Handle i stands for path element i, the order in which createDots() made them.
    for (int i = 0; i < m_Dots.size(); ++i) {
        if (m_Dots[i] != signalOwner)
            continue;
        QPainterPath pp = path();
        if (i < pp.elementCount()) {
            pp.setElementPositionAt(i, pp.elementAt(i).x + dx, pp.elementAt(i).y + dy);
            setPath(pp);
        }
        return;
    }
}

QPointF VLKL_Item::menuPoint() const
{
    // A line moved as a whole keeps its path; bring the press to it.
    return mapFromScene(m_ptMenu);
}

void VLKL_Item::InsertNewPoints()
{
    const QPointF P = menuPoint();
    // Two crossed strokes, 10 units wide and high, catch a press that is slightly off the line.
    // For a press at (50, 3) on the section from (0, 0) to (100, 0), the first stroke cuts it at x
    // = 47, so (50, 3) becomes a bend between the two ends.
    const QLineF t1(P.x() - 5, P.y() - 5, P.x() + 5, P.y() + 5);
    const QLineF t2(P.x() + 5, P.y() - 5, P.x() - 5, P.y() + 5);
    const QPainterPath old = path();
    const int n = old.elementCount();
    if (n < 2)
        return;
    // The path is rebuilt with straight sections from the element points, so it is expected to
    // hold no curves.
    QPainterPath np;
    np.moveTo(old.elementAt(0).x, old.elementAt(0).y);
    for (int i = 0; i + 1 < n; ++i) {
        const QPointF a(old.elementAt(i).x, old.elementAt(i).y);
        const QPointF b(old.elementAt(i + 1).x, old.elementAt(i + 1).y);
        // The first point was already placed by moveTo().
        if (i > 0)
            np.lineTo(a);
        const QLineF seg(a, b);
        if (seg.intersects(t1, nullptr) == QLineF::BoundedIntersection
            || seg.intersects(t2, nullptr) == QLineF::BoundedIntersection)
            np.lineTo(P);
    }
    np.lineTo(old.elementAt(n - 1).x, old.elementAt(n - 1).y);
    setPath(np);
    updateDots();
}

// Removes at most one bend, the first one found near the press. The two ends are never candidates,
// so a line of two points keeps its path.
void VLKL_Item::DeletePoints()
{
    const QPointF P = menuPoint();
    const QPainterPath old = path();
    const int n = old.elementCount();
    if (n < 3) {
        updateDots();
        return;
    }
    int skip = -1;
    for (int i = 1; i < n - 1; ++i) {
        // With a bend at (40, 20) and a press at (45, 15), both differences are 5, below 8, so the
        // bend goes.
        if (qAbs(old.elementAt(i).x - P.x()) < 8.0 && qAbs(old.elementAt(i).y - P.y()) < 8.0) {
            skip = i;
            break;
        }
    }
    if (skip >= 0) {
        QPainterPath np;
        np.moveTo(old.elementAt(0).x, old.elementAt(0).y);
        for (int i = 1; i < n; ++i) {
            if (i != skip)
                np.lineTo(old.elementAt(i).x, old.elementAt(i).y);
        }
        setPath(np);
    }
    updateDots();
}

void VLKL_Item::releaseDots()
{
    for (DotSignal* d : qAsConst(m_Dots)) {
        // The handle may be under the mouse right now.
        d->setParentItem(nullptr);
        // Without a parent the handle would stay in the scene as a top-level item, so it is taken
        // out separately.
        if (d->scene())
            d->scene()->removeItem(d);
        d->deleteLater();
    }
    // slotMove() and hoverEnterEvent() read this list, so no handle that awaits deletion may stay
    // in it.
    m_Dots.clear();
}

// Appends one handle per path element and expects an empty list; otherwise the indices that
// slotMove() relies on would no longer match.
void VLKL_Item::createDots()
{
    const QPainterPath pp = path();
    const int zoom = int(m_iScale);
    for (int i = 0; i < pp.elementCount(); ++i) {
        auto* d = new DotSignal(QPointF(pp.elementAt(i).x, pp.elementAt(i).y), this, this, zoom);
        connect(d, &DotSignal::signalMove, this, &VLKL_Item::slotMove);
        d->setDotFlags(DotSignal::Movable);
        m_Dots.append(d);
    }
}

// Makes all handles anew, since an inserted or deleted point shifts the index of those after it.
void VLKL_Item::updateDots()
{
    releaseDots();
    createDots();
}

void VLKL_Item::mouseMoveEvent(QGraphicsSceneMouseEvent* e)
{
    QGraphicsPathItem::mouseMoveEvent(e);
}

void VLKL_Item::mousePressEvent(QGraphicsSceneMouseEvent* e)
{
    if (e->button() == Qt::RightButton) {
        // InsertNewPoints() and DeletePoints() work from this point, so it is set before the menu
        // can call them.
        m_ptMenu = e->scenePos();
        emit BranchMenu(screenPoint(e), m_Key, this);
        e->accept();
        return;
    }
    QGraphicsPathItem::mousePressEvent(e);
}

void VLKL_Item::mouseReleaseEvent(QGraphicsSceneMouseEvent* e)
{
    QGraphicsPathItem::mouseReleaseEvent(e);
}

void VLKL_Item::hoverLeaveEvent(QGraphicsSceneHoverEvent* e)
{
    if (!m_Dots.isEmpty())
        releaseDots();
    QGraphicsPathItem::hoverLeaveEvent(e);
}

void VLKL_Item::hoverMoveEvent(QGraphicsSceneHoverEvent* e)
{
    QGraphicsPathItem::hoverMoveEvent(e);
}

void VLKL_Item::hoverEnterEvent(QGraphicsSceneHoverEvent* e)
{
    // A bend-point edit made from the pop-up menu, while the mouse was off
    // the line, made handles already: one handle per point, never two. They
    // are kept, since the hover may have come through one of them.
    const bool current = !m_Dots.isEmpty() && m_Dots.size() == path().elementCount()
                         && m_Dots.first()->zoom() == int(m_iScale);
    // Handles are replaced when their number no longer matches the path or they were made for
    // another zoom.
    if (!current)
        updateDots();
    QGraphicsPathItem::hoverEnterEvent(e);
}

QPainterPath linePath(const QPointF& from, const QPointF& to)
{
    QPainterPath path(from);
    // With both ends at (100, 100) the path runs through (100, 140) and (140, 140) and back, four
    // points in all. Without the detour lineTo() would add nothing, as the path already stands on
    // that point, and no second end would be left to move.
    if (from == to) {
        path.lineTo(from + QPointF(0, 40));
        path.lineTo(from + QPointF(40, 40));
    }
    path.lineTo(to);
    return path;
}
