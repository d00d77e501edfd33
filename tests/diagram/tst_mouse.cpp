// Mouse, keys and free texts on the diagram scene.

#include "cgraph_dms.h"
#include "cmenus.h"
#include "diagramscene.h"
#include "dotsignal.h"
#include "helper_diagram.h"
#include "testsupport.h"
#include "vocabulary.h"

#include <QApplication>
#include <QGraphicsSceneMouseEvent>
#include <QPushButton>
#include <QKeyEvent>
#include <QtTest>

namespace {

// Sends mouse events straight to the scene, with no view between, so the positions are scene
// coordinates and no zoom or pixel rounding touches them. The place of the last press stays in
// down, because every later move and release must report where the button went down. A drag is
// therefore press, one or more moves, then release on the same Mouse.
struct Mouse {
    DiagramScene* s;
    QPointF down;
    void send(QEvent::Type t, QPointF at, Qt::MouseButton b = Qt::LeftButton)
    {
        QGraphicsSceneMouseEvent e(t);
        e.setScenePos(at);
        e.setScreenPos(at.toPoint());
        // A move is caused by no button, so button() is NoButton while buttons() still holds the
        // pressed one. A release is the reverse: it names the button but no longer counts it as
        // held. Drag code that tests buttons() would see no drag if the two were mixed up.
        e.setButton(t == QEvent::GraphicsSceneMouseMove ? Qt::NoButton : b);
        e.setButtons(t == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : b);
        e.setButtonDownScenePos(b, down);
        e.setButtonDownScreenPos(b, down.toPoint());
        QCoreApplication::sendEvent(s, &e);
    }
    void press(QPointF at, Qt::MouseButton b = Qt::LeftButton)
    {
        // Set before sending, since the press event itself already carries the button-down
        // position.
        down = at;
        send(QEvent::GraphicsSceneMousePress, at, b);
    }
    // Takes no button, so a move is reported with the left button held, even after a right press.
    void move(QPointF at) { send(QEvent::GraphicsSceneMouseMove, at); }
    void release(QPointF at, Qt::MouseButton b = Qt::LeftButton)
    {
        send(QEvent::GraphicsSceneMouseRelease, at, b);
    }
};

// The key goes to the scene itself, so neither a view nor keyboard focus is needed. Only the press
// is sent, without text or release.
void key(DiagramScene* s, int k)
{
    QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
    QCoreApplication::sendEvent(s, &e);
}

// Buses 1 at (100,100) and 2 at (400,100), 40 by 5; line 7 from 1 to 2
// through a bend point.
void writeTwoBuses(TestWorkDir& wd)
{
    // The tests call this before they make the scene or editor, which then starts with both buses
    // and the line drawn.
    writeSxTool();
    writeNet({{"1", 110}, {"2", 110}}, {{"7", "1", "2"}});
    // Each line end lies 5 right of and 2 below the corner of its bus: 105,102 for the bus at
    // 100,100. A bus moved by (10, 5) must therefore take its end to 115,107, and the later
    // expectations are worked out this way.
    wd.write("Sxema_base.xml",
             "<OS_sxemes>"
             "<Node x=\"100\" y=\"100\" w=\"40\" h=\"5\" key=\"1\" hide=\"2\"/>"
             "<Node x=\"400\" y=\"100\" w=\"40\" h=\"5\" key=\"2\" hide=\"2\"/>"
             "<Line points=\"105,102 250,50 405,102\" key=\"7\" hide=\"2\"/>"
             "</OS_sxemes>");
}

} // namespace

// QtTest runs the private slots in the order of their declaration, and a slot ending in _data
// supplies the rows for its namesake. Each test builds its own scene or editor, so none relies on
// what an earlier one left.
class TestMouse : public QObject {
    Q_OBJECT
private slots:
    void textMode();
    void emptyTextRemoved();
    void pointerAndIdle();
    void dragMovesLineEnd();
    void dragBothBusesCarriesLine();
    void dragWithoutMoveRecordsNothing();
    void dragAfterEmptyClick();
    void letterKeys();
    void textFontAndColour();
    void newBendPointDragged_data();
    void newBendPointDragged();
};

void TestMouse::textMode()
{
    TestWorkDir wd;
    DialogRecorder rec;
    writeTwoBuses(wd);
    // Locals are destroyed in reverse order, so the scene goes before the dialog recorder and the
    // work directory declared above it.
    SceneHost h(0);
    DiagramScene* s = h.scene;
    // The mode is set once for two clicks. Both must leave a text, so placing one does not end the
    // mode.
    s->setMode(DiagramScene::TextMode);
    s->m_TextColor = Qt::blue;
    s->m_Font = QFont("Arial", 14);
    Mouse m{s, {}};
    m.press(QPointF(500, 300));
    m.release(QPointF(500, 300));
    m.press(QPointF(600, 300));
    m.release(QPointF(600, 300));
    QCOMPARE(int(s->m_Mode), 0);
    const QList<DiagramTextItem*> texts = itemsOf<DiagramTextItem>(s, SxItem::Text);
    // The checks by index rely on the texts being listed in the order they were made.
    QCOMPARE(texts.size(), 2);
    QCOMPARE(texts[0]->pos(), QPointF(500, 300));
    QCOMPARE(texts[0]->zValue(), 1000.0);
    QCOMPARE(texts[0]->defaultTextColor(), QColor(Qt::blue));
    QCOMPARE(texts[0]->font().pointSize(), 14);
    QCOMPARE(texts[1]->textInteractionFlags(), Qt::TextEditorInteraction);
    QCOMPARE(s->m_pTextItem, texts[1]);
    // The history begins with one entry for the opened drawing, so a size of 1 means that placing
    // texts recorded no step.
    QCOMPARE(s->m_UndoSxema.size(), 1);
}

void TestMouse::emptyTextRemoved()
{
    TestWorkDir wd;
    DialogRecorder rec;
    writeTwoBuses(wd);
    SceneHost h(0);
    DiagramScene* s = h.scene;
    s->setMode(DiagramScene::TextMode);
    Mouse m{s, {}};
    m.press(QPointF(500, 300));
    m.release(QPointF(500, 300));
    m.press(QPointF(10, 700));
    m.release(QPointF(10, 700));
    QList<DiagramTextItem*> texts = itemsOf<DiagramTextItem>(s, SxItem::Text);
    texts[1]->setPlainText("Текст");
    // Losing focus is signalled by hand, since no view here gives or takes it. The first text is
    // still empty and must go; the second has content and must stay.
    emit texts[0]->lostFocus(texts[0]);
    emit texts[1]->lostFocus(texts[1]);
    // No event loop runs at this point, so deletions put off with deleteLater are delivered
    // explicitly. The list is then fetched again, because the old one may hold a pointer to a
    // deleted item.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    texts = itemsOf<DiagramTextItem>(s, SxItem::Text);
    QCOMPARE(texts.size(), 1);
    QCOMPARE(texts[0]->toPlainText(), QString("Текст"));
}

void TestMouse::pointerAndIdle()
{
    TestWorkDir wd;
    DialogRecorder rec;
    writeTwoBuses(wd);
    SceneHost h(0);
    DiagramScene* s = h.scene;
    Mouse m{s, {}};
    BusItem* b = busOf(s, "1");
    b->setSelected(true);
    // The point (700, 700) is clear of both buses and the line. The press alone drops the
    // selection and sets mode 2, and the release leaves that mode in place until something else is
    // pressed.
    m.press(QPointF(700, 700));
    QCOMPARE(int(s->m_Mode), 2);
    QVERIFY(s->selectedItems().isEmpty());
    m.release(QPointF(700, 700));
    QCOMPARE(int(s->m_Mode), 2);
    // Bus 1 covers x from 100 to 140 and y from 100 to 105, so (110, 102) hits it.
    m.press(QPointF(110, 102));
    QVERIFY(b->isSelected());
    m.release(QPointF(110, 102));
    QCOMPARE(int(s->m_Mode), 1);
    // A right press on empty space changes nothing.
    m.press(QPointF(700, 700), Qt::RightButton);
    QCOMPARE(int(s->m_Mode), 1);
    QVERIFY(!s->m_bLeftDown);
}

void TestMouse::dragMovesLineEnd()
{
    TestWorkDir wd;
    DialogRecorder rec;
    writeTwoBuses(wd);
    SceneHost h(0);
    DiagramScene* s = h.scene;
    Mouse m{s, {}};
    m.press(QPointF(110, 102));
    QVERIFY(busOf(s, "1")->isSelected());
    // The intermediate move has a fractional position. The result must depend only on the whole
    // way from the press, (120, 107) less (110, 102), which is (10, 5), with no rounding left over
    // from this stop.
    m.move(QPointF(112.5, 101));
    m.move(QPointF(120, 107));
    m.release(QPointF(120, 107));
    QCOMPARE(busOf(s, "1")->pos(), QPointF(110, 105));
    VLKL_Item* line = itemsOf<VLKL_Item>(s, SxItem::Line)[0];
    // Only the end on bus 1 moves, from 105,102 to 115,107; the bend and the far end stay.
    QCOMPARE(pathPoints(line->path()), QStringList({"115,107", "250,50", "405,102"}));
    QCOMPARE(busOf(s, "2")->pos(), QPointF(400, 100));
    QCOMPARE(s->m_UndoSxema.size(), 2);
    // Entry 0 is the opened drawing and entry 1 the drag. The x values are summed, 110 + 400 =
    // 510, so the check does not depend on the order of the nodes in the record.
    const SxemaLin dragged = s->historyRecord(1);
    QCOMPARE(dragged.nodes.size(), 2);
    QCOMPARE(dragged.nodes[0][SxNodeCol::x].toDouble() + dragged.nodes[1][SxNodeCol::x].toDouble(),
             510.0);
    QVERIFY(!s->m_bChanged);

    // Dragging the far bus moves the line's last point.
    m.press(QPointF(410, 102));
    m.move(QPointF(410, 122));
    m.release(QPointF(410, 122));
    // The last point goes down by 20, from 102 to 122, while the first keeps its place from the
    // earlier drag.
    QCOMPARE(pathPoints(line->path()), QStringList({"115,107", "250,50", "405,122"}));
}

void TestMouse::dragBothBusesCarriesLine()
{
    TestWorkDir wd;
    DialogRecorder rec;
    writeTwoBuses(wd);
    SceneHost h(0);
    DiagramScene* s = h.scene;
    Mouse m{s, {}};
    // Pressing an item that is already selected keeps the whole selection, so the drag from bus 1
    // carries bus 2 as well.
    busOf(s, "1")->setSelected(true);
    busOf(s, "2")->setSelected(true);
    m.press(QPointF(110, 102));
    m.move(QPointF(120, 102));
    m.move(QPointF(125, 92));
    m.release(QPointF(125, 92));
    VLKL_Item* line = itemsOf<VLKL_Item>(s, SxItem::Line)[0];
    // With both ends moving, the bend goes along too: (15, -10) takes 250,50 to 265,40.
    QCOMPARE(pathPoints(line->path()), QStringList({"120,92", "265,40", "420,92"}));
    QCOMPARE(busOf(s, "2")->pos(), QPointF(415, 90));
    // The shift is written into the points of the path. If the item's own position moved as well,
    // the line would be drawn shifted twice.
    QCOMPARE(line->pos(), QPointF(0, 0));
}

void TestMouse::dragWithoutMoveRecordsNothing()
{
    TestWorkDir wd;
    DialogRecorder rec;
    writeTwoBuses(wd);
    SceneHost h(0);
    DiagramScene* s = h.scene;
    Mouse m{s, {}};
    m.press(QPointF(110, 102));
    m.release(QPointF(110, 102));
    m.press(QPointF(700, 700));
    m.move(QPointF(720, 720)); // a rubber band on empty space
    m.release(QPointF(720, 720));
    // Still the opening entry alone: neither a click on a bus nor a band over empty space adds a
    // step.
    QCOMPARE(s->m_UndoSxema.size(), 1);
}

// A bus dragged straight after a click on empty space takes its line ends
// along and is one step, as every drag is.
void TestMouse::dragAfterEmptyClick()
{
    DemoEditor d;
    QVERIFY(d.open());
    CGraph_DMS& w = d.w;
    DiagramScene* s = w.scene();
    const ViewMouse m{w.m_pView};
    BusItem* bus = busOf(s, "2");
    QVERIFY(bus);
    // The ends of the lines that lie on the bus: (line number, 0 first or 1 last).
    QVector<QPair<QString, int>> ends;
    // Widened by half a unit so that ends lying on the edge of the bus still count despite
    // rounding.
    const QRectF onBus = bus->sceneBoundingRect().adjusted(-0.5, -0.5, 0.5, 0.5);
    for (VLKL_Item* line : itemsOf<VLKL_Item>(s, SxItem::Line)) {
        const QPainterPath path = line->path();
        const int last = path.elementCount() - 1;
        // A line is entered once at most, by its first end if that lies on the bus, otherwise by
        // its last.
        if (onBus.contains(line->mapToScene(QPointF(path.elementAt(0)))))
            ends.append({line->m_Key, 0});
        else if (onBus.contains(line->mapToScene(QPointF(path.elementAt(last)))))
            ends.append({line->m_Key, 1});
    }
    // As each line gives one end at most, two ends mean at least two lines are followed.
    QVERIFY(ends.size() >= 2);
    // Undo draws the scene anew: items are found by their numbers each time.
    const auto endOf = [s](const QPair<QString, int>& e) {
        for (VLKL_Item* line : itemsOf<VLKL_Item>(s, SxItem::Line)) {
            if (line->m_Key != e.first)
                continue;
            const QPainterPath path = line->path();
            return line->mapToScene(QPointF(path.elementAt(e.second ? path.elementCount() - 1 : 0)));
        }
        // A line that is not found gives a point far outside the drawing, so the comparison with a
        // real place fails.
        return QPointF(-1e9, -1e9);
    };
    QVector<QPointF> before;
    for (const auto& e : qAsConst(ends))
        before << endOf(e);
    const QPointF at0 = bus->pos();
    const Shown shown0 = shownOf(s);
    const int steps = s->m_UndoSxema.size();

    QPointF p, empty;
    QVERIFY(m.spotOf(bus, &p));
    QVERIFY(m.emptySpot(&empty));
    // The click on empty space leaves the scene in the state that pointerAndIdle checks, and the
    // drag has to start from there.
    m.click(empty);
    QVERIFY(s->selectedItems().isEmpty());
    m.drag(p, p + QPointF(40, 30));
    // The shift is read from the bus instead of being taken as (40, 30), and the ends are held to
    // it. The lower bounds rule out a bus that stayed put, for which the checks on the ends would
    // pass without proving anything.
    const QPointF moved = bus->pos() - at0;
    QVERIFY2(moved.x() > 20 && moved.y() > 15, qPrintable(QString("%1 %2").arg(moved.x()).arg(moved.y())));
    for (int i = 0; i < ends.size(); ++i)
        QCOMPARE(endOf(ends[i]), before[i] + moved);
    QCOMPARE(s->m_UndoSxema.size(), steps + 1);
    const Shown shown1 = shownOf(s);

    QTest::mouseClick(w.UndoButton, Qt::LeftButton);
    // The pointer from before the Undo may refer to an item that is gone, so the bus is looked up
    // again, and once more after the Redo.
    bus = busOf(s, "2");
    QCOMPARE(bus->pos(), at0);
    for (int i = 0; i < ends.size(); ++i)
        QCOMPARE(endOf(ends[i]), before[i]);
    QVERIFY(shownOf(s) == shown0);

    QTest::mouseClick(w.RedoButton, Qt::LeftButton);
    QVERIFY(shownOf(s) == shown1);
    bus = busOf(s, "2");
    QTest::mouseClick(w.SaveXmLButton, Qt::LeftButton);
    const ReadSxem saved(false);
    // Coordinates pass through text in the file, so they are compared within 0.01, not exactly.
    const auto near = [](const QPointF& a, const QPointF& b) {
        return qAbs(a.x() - b.x()) < 0.01 && qAbs(a.y() - b.y()) < 0.01;
    };
    bool busSaved = false;
    for (const QStringList& row : saved.nodes) {
        if (row[SxNodeCol::key] == "2") {
            // Two readings of the corner are accepted. The bounding rectangle of a rectangle item
            // reaches out by half the pen width, hence the 0.5 added for a pen 1 wide; the other
            // takes the corner of the rectangle itself.
            busSaved = near(QPointF(row[SxNodeCol::x].toDouble(), row[SxNodeCol::y].toDouble()),
                            bus->sceneBoundingRect().topLeft() + QPointF(0.5, 0.5))
                       || near(QPointF(row[SxNodeCol::x].toDouble(), row[SxNodeCol::y].toDouble()),
                               bus->mapToScene(bus->rect().topLeft()));
        }
    }
    QVERIFY(busSaved);
    // Every moved end is stored where the bus now lies.
    for (int i = 0; i < ends.size(); ++i) {
        // Stays false when the file has no row for the line, so a line lost in saving fails too.
        bool found = false;
        for (const QStringList& row : saved.lines) {
            if (row[SxLineCol::key] != ends[i].first)
                continue;
            const QVector<QPointF> pts = sxPathPoints(row[SxLineCol::points]);
            QVERIFY(!pts.isEmpty());
            found = near(ends[i].second ? pts.last() : pts.first(), before[i] + moved);
        }
        QVERIFY2(found, qPrintable(ends[i].first));
    }
}

void TestMouse::letterKeys()
{
    TestWorkDir wd;
    DialogRecorder rec;
    writeTwoBuses(wd);
    SceneHost h(0);
    DiagramScene* s = h.scene;
    BusItem* b = busOf(s, "1");
    VLKL_Item* line = itemsOf<VLKL_Item>(s, SxItem::Line)[0];
    b->setSelected(true);
    key(s, Qt::Key_D);
    key(s, Qt::Key_D);
    key(s, Qt::Key_W);
    // Each letter moves by 10: D twice gives x 100 + 20 = 120, and W gives y 100 - 10 = 90.
    QCOMPARE(b->pos(), QPointF(120, 90));
    QCOMPARE(pathPoints(line->path()).first(), QString("125,92")); // the end goes along
    QCOMPARE(s->m_UndoSxema.size(), 2);                             // one step for the run
    // The bus stays selected, so bus and line are now selected together. The changed selection
    // ends the earlier run of keys.
    line->setSelected(true);
    key(s, Qt::Key_A);
    key(s, Qt::Key_Z);
    key(s, Qt::Key_Q);
    // A takes x back to 110 and Z takes y back to 100; Q moves nothing.
    QCOMPARE(b->pos(), QPointF(110, 100));
    QCOMPARE(line->pos(), QPointF(0, 0)); // follows its bus, as in a drag
    QCOMPARE(pathPoints(line->path()).first(), QString("115,102"));
    QCOMPARE(s->m_UndoSxema.size(), 3); // another selection, another step
    QVERIFY(!s->m_bMoved);
}

void TestMouse::textFontAndColour()
{
    TestWorkDir wd;
    DialogRecorder rec;
    writeTwoBuses(wd);
    SceneHost h(0);
    DiagramScene* s = h.scene;
    auto* t = new DiagramTextItem;
    // The scene owns the text from here on and deletes it.
    s->addItem(t);
    busOf(s, "1")->setSelected(true);
    // Only a bus is selected, so the colour is kept for later texts and the unselected text stays
    // black.
    s->setTextColor(Qt::red);
    QCOMPARE(s->m_TextColor, QColor(Qt::red));
    QCOMPARE(t->defaultTextColor(), QColor(Qt::black));
    busOf(s, "1")->setSelected(false);
    t->setSelected(true);
    s->setTextColor(Qt::green);
    // With the text selected, the new font goes both to it and to the scene's own setting.
    s->setFont(QFont("Arial", 20));
    QCOMPARE(t->defaultTextColor(), QColor(Qt::green));
    QCOMPARE(t->font().pointSize(), 20);
    QCOMPARE(s->m_Font.pointSize(), 20);
}

// Through the editor's view: right-click the line (selected first or not),
// add a bend point from the line menu (the pointer travels to the menu and
// back), and drag the new point's handle with a real press, move and release.
void TestMouse::newBendPointDragged_data()
{
    QTest::addColumn<bool>("selected");
    QTest::newRow("line not selected") << false;
    QTest::newRow("line selected") << true;
}

void TestMouse::newBendPointDragged()
{
    QFETCH(bool, selected);
    TestWorkDir wd;
    DialogRecorder rec;
    writeTwoBuses(wd);
    // Replaces the bent line by a straight one before the editor opens the file, so that (250,
    // 102) lies on the line and the added point is its only bend.
    wd.write("Sxema_base.xml",
             "<OS_sxemes>"
             "<Node x=\"100\" y=\"100\" w=\"40\" h=\"5\" key=\"1\" hide=\"2\"/>"
             "<Node x=\"400\" y=\"100\" w=\"40\" h=\"5\" key=\"2\" hide=\"2\"/>"
             "<Line points=\"105,102 405,102\" key=\"7\" hide=\"2\"/>"
             "</OS_sxemes>");
    CGraph_DMS w("Edit", nullptr);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    DiagramScene* s = w.scene();
    QWidget* vp = w.m_pView->viewport();
    // Mapped anew on each use, so the pixel stays right if the view scrolls in between.
    const auto at = [&](QPointF p) { return w.m_pView->mapFromScene(p); };
    // QTest::mouseMove cannot say which buttons are held, and a drag needs the left one held, so
    // the event is built by hand.
    const auto moveTo = [&](QPointF p, Qt::MouseButtons held) {
        QMouseEvent e(QEvent::MouseMove, at(p), vp->mapToGlobal(at(p)), Qt::NoButton, held,
                      Qt::NoModifier);
        QApplication::sendEvent(vp, &e);
    };
    VLKL_Item* line = itemsOf<VLKL_Item>(s, SxItem::Line)[0];
    const QPointF P(250, 102);

    // The pointer first rests off the line, so that the next move really enters it and brings up
    // the handles, one for each of the two ends.
    QTest::mouseMove(vp, at(QPointF(700, 500)));
    QTest::mouseMove(vp, at(P));
    QCOMPARE(line->m_Dots.size(), 2);
    if (selected) {
        QTest::mouseClick(vp, Qt::LeftButton, Qt::NoModifier, at(P));
        QVERIFY(line->isSelected());
    }
    QTest::mouseClick(vp, Qt::RightButton, Qt::NoModifier, at(P));
    // The menu may appear only after further events, so the check is repeated until it holds or
    // times out.
    QTRY_VERIFY(w.menuBranch()->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(w.menuBranch()));
    // The pointer leaves the view for the menu, as the window system tells.
    QTest::mouseMove(w.menuBranch()->AddButton);
    // Simulated moves do not make the window system report the pointer leaving, so Leave is sent
    // by hand; it ends the hovering over the line before the point is added.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(vp, &leave);
    QTest::mouseClick(w.menuBranch()->AddButton, Qt::LeftButton);
    QVERIFY(!w.menuBranch()->isVisible());
    QCOMPARE(pathPoints(line->path()), QStringList({"105,102", "250,102", "405,102"}));
    QTest::mouseMove(vp, at(P));
    // Handles waiting for deferred deletion would still be children of the line, so they are
    // cleared before counting. Equal counts then show that no old handle lies over a new one to
    // catch the press.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(line->m_Dots.size(), 3); // one handle per point
    QCOMPARE(line->childItems().size(), 3);

    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, at(P));
    // Four moves of 10 make 40 in all, which takes the bend from y 102 to 142.
    for (int k = 1; k <= 4; ++k)
        moveTo(P + QPointF(0, 10 * k), Qt::LeftButton);
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, at(P + QPointF(0, 40)));
    QCOMPARE(pathPoints(line->path()), QStringList({"105,102", "250,142", "405,102"}));
    // Handles follow the order of the points, so index 1 is the bend, and it must end where its
    // point does.
    QCOMPARE(line->m_Dots[1]->pos(), QPointF(250, 142));
    QVERIFY(busOf(s, "1")->pos() == QPointF(100, 100)); // nothing else moved
    QCOMPARE(s->m_UndoSxema.size(), 1);                  // bend points record no step
}

// The moc output has to be included after this, because the Q_OBJECT class is defined in a source
// file and not in a header.
VELMOR_TEST_MAIN_GUI(TestMouse)
#include "tst_mouse.moc"
