// Mouse, keys and free texts on the diagram scene.

#include "diagramscene.h"
#include "helper_diagram.h"
#include "testsupport.h"
#include "vocabulary.h"

#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QtTest>

namespace {

struct Mouse {
    DiagramScene* s;
    QPointF down;
    void send(QEvent::Type t, QPointF at, Qt::MouseButton b = Qt::LeftButton)
    {
        QGraphicsSceneMouseEvent e(t);
        e.setScenePos(at);
        e.setScreenPos(at.toPoint());
        e.setButton(t == QEvent::GraphicsSceneMouseMove ? Qt::NoButton : b);
        e.setButtons(t == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : b);
        e.setButtonDownScenePos(b, down);
        e.setButtonDownScreenPos(b, down.toPoint());
        QCoreApplication::sendEvent(s, &e);
    }
    void press(QPointF at, Qt::MouseButton b = Qt::LeftButton)
    {
        down = at;
        send(QEvent::GraphicsSceneMousePress, at, b);
    }
    void move(QPointF at) { send(QEvent::GraphicsSceneMouseMove, at); }
    void release(QPointF at, Qt::MouseButton b = Qt::LeftButton)
    {
        send(QEvent::GraphicsSceneMouseRelease, at, b);
    }
};

void key(DiagramScene* s, int k)
{
    QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
    QCoreApplication::sendEvent(s, &e);
}

// Buses 1 at (100,100) and 2 at (400,100), 40 by 5; line 7 from 1 to 2
// through a bend point.
void writeTwoBuses(TestWorkDir& wd)
{
    writeSxTool();
    writeNet({{"1", 110}, {"2", 110}}, {{"7", "1", "2"}});
    wd.write("Sxema_base.xml",
             "<OS_sxemes>"
             "<Node x=\"100\" y=\"100\" w=\"40\" h=\"5\" key=\"1\" hide=\"2\"/>"
             "<Node x=\"400\" y=\"100\" w=\"40\" h=\"5\" key=\"2\" hide=\"2\"/>"
             "<Line points=\"105,102 250,50 405,102\" key=\"7\" hide=\"2\"/>"
             "</OS_sxemes>");
}

} // namespace

class TestMouse : public QObject {
    Q_OBJECT
private slots:
    void textMode();
    void emptyTextRemoved();
    void pointerAndIdle();
    void dragMovesLineEnd();
    void dragBothBusesCarriesLine();
    void dragWithoutMoveRecordsNothing();
    void letterKeys();
    void textFontAndColour();
};

void TestMouse::textMode()
{
    TestWorkDir wd;
    DialogRecorder rec;
    writeTwoBuses(wd);
    SceneHost h(0);
    DiagramScene* s = h.scene;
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
    QCOMPARE(texts.size(), 2);
    QCOMPARE(texts[0]->pos(), QPointF(500, 300));
    QCOMPARE(texts[0]->zValue(), 1000.0);
    QCOMPARE(texts[0]->defaultTextColor(), QColor(Qt::blue));
    QCOMPARE(texts[0]->font().pointSize(), 14);
    QCOMPARE(texts[1]->textInteractionFlags(), Qt::TextEditorInteraction);
    QCOMPARE(s->m_pTextItem, texts[1]);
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
    emit texts[0]->lostFocus(texts[0]);
    emit texts[1]->lostFocus(texts[1]);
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
    m.press(QPointF(700, 700));
    QCOMPARE(int(s->m_Mode), 2);
    QVERIFY(s->selectedItems().isEmpty());
    m.release(QPointF(700, 700));
    QCOMPARE(int(s->m_Mode), 2);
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
    m.move(QPointF(112.5, 101));
    m.move(QPointF(120, 107));
    m.release(QPointF(120, 107));
    QCOMPARE(busOf(s, "1")->pos(), QPointF(110, 105));
    VLKL_Item* line = itemsOf<VLKL_Item>(s, SxItem::Line)[0];
    QCOMPARE(pathPoints(line->path()), QStringList({"115,107", "250,50", "405,102"}));
    QCOMPARE(busOf(s, "2")->pos(), QPointF(400, 100));
    QCOMPARE(s->m_UndoSxema.size(), 2);
    QCOMPARE(s->m_UndoSxema[1].nodes[0][SxNodeCol::x].toDouble()
                 + s->m_UndoSxema[1].nodes[1][SxNodeCol::x].toDouble(),
             510.0);
    QVERIFY(!s->m_bChanged);

    // Dragging the far bus moves the line's last point.
    m.press(QPointF(410, 102));
    m.move(QPointF(410, 122));
    m.release(QPointF(410, 122));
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
    busOf(s, "1")->setSelected(true);
    busOf(s, "2")->setSelected(true);
    m.press(QPointF(110, 102));
    m.move(QPointF(120, 102));
    m.move(QPointF(125, 92));
    m.release(QPointF(125, 92));
    VLKL_Item* line = itemsOf<VLKL_Item>(s, SxItem::Line)[0];
    QCOMPARE(pathPoints(line->path()), QStringList({"120,92", "265,40", "420,92"}));
    QCOMPARE(busOf(s, "2")->pos(), QPointF(415, 90));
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
    QCOMPARE(s->m_UndoSxema.size(), 1);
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
    QCOMPARE(b->pos(), QPointF(120, 90));
    QCOMPARE(pathPoints(line->path()).first(), QString("105,102")); // the end stays
    line->setSelected(true);
    key(s, Qt::Key_A);
    key(s, Qt::Key_Z);
    key(s, Qt::Key_Q);
    QCOMPARE(b->pos(), QPointF(110, 100));
    QCOMPARE(line->pos(), QPointF(-10, 10)); // moved as a whole
    QCOMPARE(s->m_UndoSxema.size(), 1);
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
    s->addItem(t);
    busOf(s, "1")->setSelected(true);
    s->setTextColor(Qt::red);
    QCOMPARE(s->m_TextColor, QColor(Qt::red));
    QCOMPARE(t->defaultTextColor(), QColor(Qt::black));
    busOf(s, "1")->setSelected(false);
    t->setSelected(true);
    s->setTextColor(Qt::green);
    s->setFont(QFont("Arial", 20));
    QCOMPARE(t->defaultTextColor(), QColor(Qt::green));
    QCOMPARE(t->font().pointSize(), 20);
    QCOMPARE(s->m_Font.pointSize(), 20);
}

VELMOR_TEST_MAIN_GUI(TestMouse)
#include "tst_mouse.moc"
