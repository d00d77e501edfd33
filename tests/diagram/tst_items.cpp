// The diagram items on their own: bus grips and resizing, label states,
// symbol drawing, line ends and bend points, point handles.

#include "dotsignal.h"
#include "graphitems.h"
#include "testsupport.h"
#include "vocabulary.h"

#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QImage>
#include <QPainter>
#include <QtTest>

namespace {

// Delivers a hover move straight to the item, so no view, real pointer or hit test is involved.
// sendEvent needs the item to be in s already. Both the local and the scene position are filled
// in, since a hand-made event derives neither from the other.
void hover(QGraphicsScene& s, QGraphicsItem* item, QPointF itemPos)
{
    QGraphicsSceneHoverEvent e(QEvent::GraphicsSceneHoverMove);
    e.setPos(itemPos);
    e.setScenePos(item->mapToScene(itemPos));
    s.sendEvent(item, &e);
}

// The press lands on the item's own origin: the scene position is scenePos() and the local
// position stays at its default (0, 0). The fixed screen position (100, 200) is what
// rightPressSignals expects back. Pass another type to send a double click; no release follows.
void press(QGraphicsScene& s, QGraphicsItem* item, Qt::MouseButton b, QEvent::Type type =
                                                                           QEvent::GraphicsSceneMousePress)
{
    QGraphicsSceneMouseEvent e(type);
    e.setButton(b);
    e.setButtons(b);
    e.setScenePos(item->scenePos());
    e.setScreenPos(QPoint(100, 200));
    s.sendEvent(item, &e);
}

// pts must hold at least one point. One moveTo and a lineTo for each further point make element i
// of the path the same as pts[i].
QPainterPath polyline(const QList<QPointF>& pts)
{
    QPainterPath p;
    p.moveTo(pts[0]);
    for (int i = 1; i < pts.size(); ++i)
        p.lineTo(pts[i]);
    return p;
}

// Turns a path into text so that a failed compare prints readable coordinates. arg() writes a
// double with six significant digits at most, so 14.0 becomes "14" and tiny rounding errors
// vanish.
QStringList points(const QPainterPath& p)
{
    QStringList out;
    for (int i = 0; i < p.elementCount(); ++i)
        out << QString("%1,%2").arg(p.elementAt(i).x).arg(p.elementAt(i).y);
    return out;
}

// Source and target rectangles are equal, so one scene unit is one pixel and the tests can read
// img.pixel(x, y) at scene coordinates. The white fill is what shows wherever nothing is painted.
QImage renderItem(QGraphicsScene& s, int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    s.render(&p, QRectF(0, 0, w, h), QRectF(0, 0, w, h));
    return img;
}

} // namespace

// Each private slot runs as a test of its own, except the _data ones, which fill the table for the
// slot of the same name. Q_OBJECT in a .cpp file is why the .moc file is included at the end.
class TestItems : public QObject {
    Q_OBJECT
private slots:
    void typeNumbers();
    void busGrips();
    void busResize();
    void starPoint();
    void labelStates();
    void labelCutsFirstLine();
    void twoWindingSymbol();
    void lineEnds();
    void insertBendPoint_data();
    void insertBendPoint();
    void deleteBendPoint_data();
    void deleteBendPoint();
    void handles_data();
    void handles();
    void handleDragMovesOnePoint();
    void rightPressSignals();
};

// Qt reserves type numbers from UserType (65536) upwards for custom items; these run from UserType
// + 1. qgraphicsitem_cast depends on them being distinct.
void TestItems::typeNumbers()
{
    QCOMPARE(Transf2().type(), 65537);
    QCOMPARE(Transf3().type(), 65538);
    QCOMPARE(DiagramTextItem().type(), 65539);
    QCOMPARE(BusItem().type(), 65540);
    QCOMPARE(VLKL_Item().type(), 65541);
    QCOMPARE(TextParam().type(), 65542);
    QCOMPARE(BusItem().zValue(), 5.0);
    QVERIFY(!(BusItem().flags() & QGraphicsItem::ItemIsMovable));
}

void TestItems::busGrips()
{
    QGraphicsScene s;
    // On the heap because addItem hands ownership to the scene, which deletes the item when s goes
    // out of scope.
    auto* b = new BusItem;
    b->setRect(0, 0, 8, 5);
    s.addItem(b);
    // The middle of the bottom edge is (4, 5), about 2.2 away, and the middle of the right edge is
    // (8, 2.5), 2.5 away.
    hover(s, b, QPointF(6, 4)); // both grips near: the bottom one wins
    QCOMPARE(b->m_iResize, 2);
    QCOMPARE(b->cursor().shape(), Qt::SizeVerCursor);
    b->setRect(0, 0, 20, 5);
    // The bottom's middle (10, 5) is 10 units off, while the right side's middle (20, 2.5) is only
    // 2.5 off, so the result is 4, the right grip.
    hover(s, b, QPointF(20, 5)); // the corner is far from the bottom's middle
    QCOMPARE(b->m_iResize, 4);
    hover(s, b, QPointF(10, 4));
    QCOMPARE(b->m_iResize, 2);
    hover(s, b, QPointF(19, 2.5));
    QCOMPARE(b->m_iResize, 4);
    QCOMPARE(b->cursor().shape(), Qt::SizeHorCursor);
    // A point on the top edge, away from both grips, must reset the value 4 left by the previous
    // hover.
    hover(s, b, QPointF(2, 0));
    QCOMPARE(b->m_iResize, 0);
    QCOMPARE(b->cursor().shape(), Qt::CrossCursor);
}

void TestItems::busResize()
{
    BusItem b;
    b.setRect(0, 0, 20, 5);
    b.setFlag(QGraphicsItem::ItemIsSelectable);
    // These four calls must all be refused, which the single compare after them proves: the
    // rectangle is still 20 by 5.
    b.resizeBottom(QPointF(5, -1)); // above the top
    b.resizeBottom(QPointF(5, 2.5)); // lower than 3
    b.resizeRight(QPointF(-1, 2));  // left of the origin
    b.resizeRight(QPointF(2.9, 2));
    QCOMPARE(b.rect(), QRectF(0, 0, 20, 5));
    // Each call uses one coordinate only: x sets the width here, y the height in the next call.
    // The other one is ignored.
    b.resizeRight(QPointF(33.7, 2));
    b.resizeBottom(QPointF(0, 9.5));
    QCOMPARE(b.rect(), QRectF(0, 0, 33.7, 9.5));
    // The rectangle keeps the fraction but the integer members drop it: 33.7 gives 33 and 9.5
    // gives 9, where rounding would give 34 and 10.
    QCOMPARE(b.m_iWidth, 33);
    QCOMPARE(b.m_iHeight, 9);
}

void TestItems::starPoint()
{
    QGraphicsScene s;
    auto* b = new BusItem;
    b->m_iType = -1;
    b->m_iWidth = 12;
    b->m_iHeight = 12;
    b->m_Color = Qt::blue;
    b->setRect(0, 0, 12, 12);
    s.addItem(b);
    // With type -1 even the corner gives 5, a value apart from the bar's 2 and 4, and the cursor
    // is not a sizing one.
    hover(s, b, QPointF(12, 12));
    QCOMPARE(b->m_iResize, 5);
    QCOMPARE(b->cursor().shape(), Qt::CrossCursor);
    const QImage img = renderItem(s, 14, 14);
    QCOMPARE(QColor(img.pixel(6, 6)), QColor(Qt::blue));
    QCOMPARE(QColor(img.pixel(1, 1)), QColor(Qt::white)); // a circle, not a bar
}

// m_Hide holds up to two characters: the first is 1 when hidden, the second is 1 when turned by 90
// degrees and is missing otherwise. A right press flips the first, a double click the second, so
// the walk is 0, 1, 11, 01, 0.
void TestItems::labelStates()
{
    QGraphicsScene s;
    auto* l = new TextParam;
    l->m_Lines << "Метка";
    l->m_Hide = "0";
    s.addItem(l);
    press(s, l, Qt::RightButton);
    QCOMPARE(l->m_Hide, QString("1"));
    QCOMPARE(l->m_Color, QColor(192, 192, 192));
    // A real double click begins with a plain left press, so that press alone must leave the state
    // as it is.
    press(s, l, Qt::LeftButton);
    QCOMPARE(l->m_Hide, QString("1"));
    press(s, l, Qt::LeftButton, QEvent::GraphicsSceneMouseDoubleClick);
    QCOMPARE(l->m_Hide, QString("11"));
    QCOMPARE(l->rotation(), 90.0);
    QCOMPARE(l->m_Color, QColor(192, 192, 192));
    press(s, l, Qt::RightButton);
    QCOMPARE(l->m_Hide, QString("01"));
    QCOMPARE(l->m_Color, QColor(192, 255, 192));
    press(s, l, Qt::LeftButton, QEvent::GraphicsSceneMouseDoubleClick);
    QCOMPARE(l->m_Hide, QString("0"));
    QCOMPARE(l->rotation(), 0.0);
    // State 2 is outside this cycle: neither the right press nor the double click may change it.
    l->m_Hide = "2";
    press(s, l, Qt::RightButton);
    press(s, l, Qt::LeftButton, QEvent::GraphicsSceneMouseDoubleClick);
    QCOMPARE(l->m_Hide, QString("2"));
}

void TestItems::labelCutsFirstLine()
{
    QGraphicsScene s;
    auto* l = new TextParam;
    l->m_Lines << QString(45, QChar('Ж')) << "второй";
    l->m_Color = Qt::black;
    s.addItem(l);
    // The image is thrown away; the call is here to get the label painted before its lines are
    // read. The first line then has 40 of its 45 characters.
    renderItem(s, 50, 50);
    QCOMPARE(l->m_Lines[0], QString(40, QChar('Ж')));
    QCOMPARE(l->m_Lines[1], QString("второй"));
    QVERIFY(l->boundingRect().height() >= 2 * l->m_fLineHeight);
}

void TestItems::twoWindingSymbol()
{
    QGraphicsScene s;
    auto* t = new Transf2;
    t->m_iWidth = 20;
    t->m_iHeight = 40;
    t->m_ColorVN = QColor(255, 0, 0);
    t->m_ColorNN = QColor(0, 0, 255);
    s.addItem(t);
    // The rectangle starts half a unit outside the origin and is 20.5 by 40.5, so it ends exactly
    // at (20, 40).
    QCOMPARE(t->boundingRect(), QRectF(-0.5, -0.5, 20.5, 40.5));
    const QImage img = renderItem(s, 30, 50);
    // Leads from the top to the first circle and from the second to the foot.
    QCOMPARE(QColor(img.pixel(9, 2)), QColor(255, 0, 0));
    QCOMPARE(QColor(img.pixel(9, 38)), QColor(0, 0, 255));
    QCOMPARE(QColor(img.pixel(9, 14)), QColor(Qt::white)); // inside the upper circle
}

void TestItems::lineEnds()
{
    VLKL_Item two;
    two.setPath(polyline({{0, 0}, {10, 0}}));
    // Four steps of (1, 2) add up to (4, 8), taking the last point from (10, 0) to (14, 8) while
    // the first stays put.
    for (int i = 0; i < 4; ++i)
        two.setEND(1, 2, 1);
    QCOMPARE(points(two.path()), QStringList({"0,0", "14,8"}));

    VLKL_Item four;
    four.setPath(polyline({{0, 0}, {10, 10}, {20, 10}, {30, 0}}));
    // Moving end 0 shifts the first point alone. The following call for end 1 takes the inner
    // points along with the last, so moving both ends by the same step shifts the whole line
    // without bending it.
    four.setEND(5, 5, 0);
    QCOMPARE(points(four.path()), QStringList({"5,5", "10,10", "20,10", "30,0"}));
    four.setEND(5, 5, 1);
    QCOMPARE(points(four.path()), QStringList({"5,5", "15,15", "25,15", "35,5"}));
    // A further call for end 1, with no reset of m_iEnds, moves the last point only: (35, 5)
    // becomes (40, 10).
    four.setEND(5, 5, 1);
    QCOMPARE(points(four.path()), QStringList({"5,5", "15,15", "25,15", "40,10"}));
    // Back at 0, the next pair of calls again carries the inner points: (15, 15) moves to (10,
    // 15).
    four.m_iEnds = 0;
    four.setEND(-5, 0, 0);
    four.setEND(-5, 0, 1);
    QCOMPARE(points(four.path()), QStringList({"0,5", "10,15", "20,15", "35,10"}));
}

// The limit lies between 4 and 6 units from a segment. The new point goes in where it was clicked,
// not snapped to the line. Each segment is judged separately, so (98, 2), 2 units from both, is
// inserted twice.
void TestItems::insertBendPoint_data()
{
    QTest::addColumn<QPointF>("at");
    QTest::addColumn<QStringList>("result");
    QTest::newRow("4 beside") << QPointF(50, 4) << QStringList({"0,0", "50,4", "100,0", "100,50"});
    QTest::newRow("6 beside") << QPointF(50, 6) << QStringList({"0,0", "100,0", "100,50"});
    QTest::newRow("second segment") << QPointF(103, 20)
                                    << QStringList({"0,0", "100,0", "103,20", "100,50"});
    QTest::newRow("near both") << QPointF(98, 2)
                               << QStringList({"0,0", "98,2", "100,0", "98,2", "100,50"});
}

void TestItems::insertBendPoint()
{
    QFETCH(QPointF, at);
    QFETCH(QStringList, result);
    QGraphicsScene s;
    auto* l = new VLKL_Item;
    l->setPath(polyline({{0, 0}, {100, 0}, {100, 50}}));
    s.addItem(l);
    // Stands in for the right click that would open the menu: InsertNewPoints takes its position
    // from here.
    l->m_ptMenu = at;
    l->InsertNewPoints();
    QCOMPARE(points(l->path()), result);
    // There must be one handle per path point, also in the row where nothing is inserted.
    QCOMPARE(l->m_Dots.size(), result.size());
}

// A bend goes only when it is strictly nearer than 8 units: 107.9 is 7.9 from x = 100 and removes
// it, 108 is exactly 8 and does not. The last point stays even on a direct hit.
void TestItems::deleteBendPoint_data()
{
    QTest::addColumn<QPointF>("at");
    QTest::addColumn<QStringList>("result");
    QTest::newRow("7.9 away") << QPointF(107.9, 50) << QStringList({"0,0", "100,0", "100,100"});
    QTest::newRow("8.0 away") << QPointF(108, 50)
                              << QStringList({"0,0", "100,0", "100,50", "100,100"});
    QTest::newRow("end point") << QPointF(100, 100)
                               << QStringList({"0,0", "100,0", "100,50", "100,100"});
    QTest::newRow("first near") << QPointF(100, 4) << QStringList({"0,0", "100,50", "100,100"});
}

void TestItems::deleteBendPoint()
{
    QFETCH(QPointF, at);
    QFETCH(QStringList, result);
    QGraphicsScene s;
    auto* l = new VLKL_Item;
    l->setPath(polyline({{0, 0}, {100, 0}, {100, 50}, {100, 100}}));
    s.addItem(l);
    l->m_ptMenu = at;
    l->DeletePoints();
    QCOMPARE(points(l->path()), result);
}

// Sizes are in scene units and go in steps: 30, 25, 20 and 5 units make 15, 25, 40 and 20 pixels
// on screen. The pen is 1.01 divided by the scale, except at 50%, where it is 1.0.
void TestItems::handles_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<double>("pen");
    QTest::newRow("50%") << 0.5 << QRectF(-15, -15, 30, 30) << 1.0;
    QTest::newRow("100%") << 1.0 << QRectF(-12, -12, 25, 25) << 1.01;
    QTest::newRow("200%") << 2.0 << QRectF(-10, -10, 20, 20) << 0.505;
    QTest::newRow("400%") << 4.0 << QRectF(-2, -2, 5, 5) << 1.01 / 4;
}

void TestItems::handles()
{
    QFETCH(double, scale);
    QFETCH(QRectF, rect);
    QFETCH(double, pen);
    // m_iScale is shared beyond this test. It is put back before the first check, because a failed
    // QCOMPARE returns at once and would leave the changed scale to later tests.
    const double old = m_iScale;
    m_iScale = scale;
    QGraphicsScene s;
    auto* l = new VLKL_Item;
    l->setPath(polyline({{0, 0}, {50, 0}, {50, 50}}));
    s.addItem(l);
    QGraphicsSceneHoverEvent e(QEvent::GraphicsSceneHoverEnter);
    // Entering the line creates the handles, so the scale has to be set before this event.
    s.sendEvent(l, &e);
    m_iScale = old;
    QCOMPARE(l->m_Dots.size(), 3);
    QCOMPARE(l->m_Dots[2]->pos(), QPointF(50, 50));
    QCOMPARE(l->m_Dots[0]->rect(), rect);
    QVERIFY(qAbs(l->m_Dots[0]->pen().widthF() - pen) < 1e-9);
    QCOMPARE(l->m_Dots[0]->dotFlags(), 1u);
    QGraphicsSceneHoverEvent leave(QEvent::GraphicsSceneHoverLeave);
    s.sendEvent(l, &leave);
    QVERIFY(l->m_Dots.isEmpty());
}

void TestItems::handleDragMovesOnePoint()
{
    QGraphicsScene s;
    auto* l = new VLKL_Item;
    l->setPath(polyline({{0, 0}, {50, 0}, {50, 50}}));
    s.addItem(l);
    l->updateDots();
    // This pointer is read again after the drag, so moving a handle must not rebuild m_Dots.
    DotSignal* d = l->m_Dots[1];
    QGraphicsSceneMouseEvent p(QEvent::GraphicsSceneMousePress);
    p.setButton(Qt::LeftButton);
    p.setScenePos(QPointF(50, 0));
    s.sendEvent(d, &p);
    QGraphicsSceneMouseEvent m(QEvent::GraphicsSceneMouseMove);
    m.setButtons(Qt::LeftButton);
    m.setScenePos(QPointF(60, 0));
    s.sendEvent(d, &m);
    QCOMPARE(points(l->path()), QStringList({"0,0", "60,0", "50,50"}));
    // The drag edits the path, not the item's position; otherwise the two outer points would shift
    // too.
    QCOMPARE(l->pos(), QPointF(0, 0));
    QCOMPARE(d->pos(), QPointF(60, 0));
}

void TestItems::rightPressSignals()
{
    QGraphicsScene s;
    auto* b = new BusItem;
    b->m_Key = "12";
    b->setRect(0, 0, 20, 5);
    b->setPos(30, 40);
    s.addItem(b);
    // The spy records only what is emitted after it is connected, so it must exist before the
    // press.
    QSignalSpy menu(b, &BusItem::NodeMenu);
    press(s, b, Qt::RightButton);
    QCOMPARE(menu.size(), 1);
    QCOMPARE(menu[0][0].toPointF(), QPointF(100, 200));
    QCOMPARE(menu[0][1].toString(), QString("12"));
    // The press helper aims at the item's origin, so the stored menu position equals setPos(30,
    // 40), in scene coordinates, while the signal carries the screen position.
    QCOMPARE(b->m_ptMenu, QPointF(30, 40));
    auto* t = new Transf3;
    t->m_Key = "7";
    s.addItem(t);
    QSignalSpy trans(t, &Transf3::TransMenu);
    press(s, t, Qt::RightButton);
    QCOMPARE(trans.size(), 1);
    QCOMPARE(trans[0][1].toString(), QString("7"));
}

VELMOR_TEST_MAIN_GUI(TestItems)
#include "tst_items.moc"
