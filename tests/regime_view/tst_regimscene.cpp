// The regime items and the regime scene: painting, pop-up requests, the
// join of model, regime and diagram, extent and switching.

#include "helper_regime.h"
#include "regimscene.h"
#include "sxemaitems.h"
#include "sxemafile.h"
#include "testsupport.h"
#include "vocabulary.h"

#include <QGraphicsSceneMouseEvent>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QStyleOptionGraphicsItem>
#include <QtTest>

namespace {
// A scene built as the window builds it, with no window to answer menus.
struct Host {
    // The struct owns this scene and, through it, every item on it. Item pointers taken from the
    // scene die with the Host, or earlier when the scene is cleared.
    RegimScene* scene = nullptr;
    Host()
    {
        // ShowModel builds the whole diagram right here, so a test has to have its work directory
        // filled, and its DialogRecorder in place, before it declares a Host.
        scene = new RegimScene(nullptr, nullptr);
        scene->ShowModel("View", "");
    }
    ~Host() { delete scene; }
};

// Paints one item straight onto an image, with no scene or view between. Position, rotation and
// stacking play no part, so pixel (x, y) is the item's own point (x, y).
QImage render(QGraphicsItem* item, int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    // A new QImage holds undefined pixels. The black fill lets the tests read black as "nothing
    // was drawn here".
    img.fill(Qt::black);
    QPainter p(&img);
    QStyleOptionGraphicsItem opt;
    item->paint(&p, &opt, nullptr);
    return img;
}

// Sends a press of the given button directly to one item, so no hit test decides who gets it and
// the item's shape does not matter. The item has to be in this scene already, since sendEvent
// refuses items of another one.
void rightPress(QGraphicsScene* scene, QGraphicsItem* item, Qt::MouseButton button, QPoint screen)
{
    QGraphicsSceneMouseEvent e(QEvent::GraphicsSceneMousePress);
    e.setButton(button);
    e.setButtons(button);
    e.setScreenPos(screen);
    scene->sendEvent(item, &e);
}

// Gives the first item of the type with this key, or null when there is none. The number and T
// must name the same item class. Callers that use the result at once rely on the fixture holding
// that key.
template <class T>
T* byKey(QGraphicsScene* s, int type, const QString& key)
{
    for (T* t : itemsOf<T>(s, type))
        if (t->m_Key == key)
            return t;
    return nullptr;
}
}

// QtTest runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name without the ending. Each test builds its own items or scene, so none
// depends on what an earlier one left behind.
class TestRegimScene : public QObject {
    Q_OBJECT
private slots:
    void itemTypesAndDefaults();
    void twoWindingSymbol();
    void switchedOffLineIsWhiteDashed();
    void switchedOffTransformerIsWhiteDashed_data();
    void switchedOffTransformerIsWhiteDashed();
    void labelBoxCutsAndMeasures();
    void menuRequests();
    void colourTexts_data();
    void colourTexts();
    void joinsModelRegimeAndDiagram();
    void extentAndFindLists();
    void extentGrowsInFileOrder_data();
    void extentGrowsInFileOrder();
    void districtColours();
    void switchingAcrossRebuilds();
    void missingFilesLeaveAnEmptyDiagram();
};

void TestRegimScene::itemTypesAndDefaults()
{
    BussItem b;
    VLKLs_Item l;
    Transf2s t2;
    Transf3s t3;
    RegimTextItem tx;
    TextMS ms;
    // Qt keeps the numbers from 65536 (UserType) upwards for custom items, so these are UserType +
    // 11 to + 15. They must differ from each other, because code that finds items by type() casts
    // on the strength of the number.
    QCOMPARE(t2.type(), 65547);
    QCOMPARE(t3.type(), 65548);
    QCOMPARE(tx.type(), 65549);
    QCOMPARE(b.type(), 65550);
    QCOMPARE(l.type(), 65551);
    // These are the stacking values of bare items. Building the diagram may replace them: the
    // transformers in joinsModelRegimeAndDiagram end up at 1100 and 1200.
    QCOMPARE(t2.zValue(), 0.0);
    QCOMPARE(t3.zValue(), 1.0);
    QCOMPARE(tx.zValue(), 4.0);
    QCOMPARE(b.zValue(), 5.0);
    QCOMPARE(ms.zValue(), 2000.0);
    QVERIFY(!(b.flags() & QGraphicsItem::ItemIsMovable));
    QVERIFY(!(l.flags() & QGraphicsItem::ItemIsSelectable));
    QVERIFY(ms.flags() & QGraphicsItem::ItemIsMovable);
    QCOMPARE(b.m_Hide, QString("0"));
    QCOMPARE(l.m_dWidth, 1.0);
    QCOMPARE(ms.m_Font.family(), QString("SansSerif"));
    QCOMPARE(ms.m_Font.pointSize(), 8);
}

void TestRegimScene::twoWindingSymbol()
{
    Transf2s t;
    t.m_iWidth = 20;
    t.m_iHeight = 40;
    t.m_ColorVN = QColor(255, 0, 0);
    t.m_ColorNN = QColor(0, 0, 255);
    // The margin of 2 is added at the left and top only: from -2, a width of 22 ends at 20 and a
    // height of 42 ends at 40, the symbol's own size.
    QCOMPARE(t.boundingRect(), QRectF(-2, -2, 22, 42));
    const QImage img = render(&t, 30, 50);
    // Leads at x = 9: high side from 0 to 5, low side from 36 to 40.
    QCOMPARE(QColor(img.pixel(9, 2)), QColor(255, 0, 0));
    QCOMPARE(QColor(img.pixel(9, 38)), QColor(0, 0, 255));
    // Circles of diameter 18 from y 5 and y 16: the low circle's bottom.
    QCOMPARE(QColor(img.pixel(9, 34)), QColor(0, 0, 255));
    // Row 45 is below the symbol's height of 40 but still inside the image, so it shows that the
    // low lead stops in time.
    QCOMPARE(QColor(img.pixel(9, 45)), QColor(Qt::black));
}

void TestRegimScene::switchedOffLineIsWhiteDashed()
{
    VLKLs_Item l;
    QPainterPath p(QPointF(0, 10));
    p.lineTo(100, 10);
    l.setPath(p);
    l.m_Color = QColor(0, 255, 0);
    l.m_dWidth = 1;
    QImage img = render(&l, 110, 20);
    QCOMPARE(QColor(img.pixel(2, 10)), QColor(0, 255, 0));
    // At width 1 the line fills row 10 only. The same pixel turns white below, which is how the
    // wider switched-off pen is noticed.
    QCOMPARE(QColor(img.pixel(2, 11)), QColor(Qt::black));
    l.m_iOff = 1;
    img = render(&l, 110, 20);
    QCOMPARE(QColor(img.pixel(2, 10)), QColor(255, 255, 255));
    QCOMPARE(QColor(img.pixel(2, 11)), QColor(255, 255, 255)); // 3 wide
    // Black pixels along the line are the spaces between dashes. A solid white line would leave
    // none.
    int gaps = 0;
    for (int x = 0; x < 100; ++x)
        gaps += QColor(img.pixel(x, 10)) == QColor(Qt::black);
    QVERIFY(gaps > 10); // dashed
    // Switching on again must bring back the green, so painting the off state may not overwrite
    // m_Color.
    l.m_iOff = 0;
    img = render(&l, 110, 20);
    QCOMPARE(QColor(img.pixel(2, 10)), QColor(0, 255, 0));
    // Hit only near the centre line.
    l.m_dWidth = 10;
    // With a width of 10 the drawn stroke reaches from y 5 to y 15, so y 13 lies on visible paint
    // and still must not count as a hit. The hit area does not follow m_dWidth.
    QVERIFY(l.contains(QPointF(50, 10.3)));
    QVERIFY(!l.contains(QPointF(50, 13)));
}

void TestRegimScene::switchedOffTransformerIsWhiteDashed_data()
{
    // The winding count picks the item class, and kind goes into its m_iType. Every drawing
    // variant gets a row, since each could miss the switched-off pen on its own.
    QTest::addColumn<int>("windings");
    QTest::addColumn<int>("kind");
    QTest::newRow("two-winding") << 2 << 0;
    QTest::newRow("autotransformer") << 2 << 1;
    QTest::newRow("three-winding") << 3 << 0;
    QTest::newRow("split winding") << 3 << 1;
    QTest::newRow("three-winding auto") << 3 << 2;
}

void TestRegimScene::switchedOffTransformerIsWhiteDashed()
{
    QFETCH(int, windings);
    QFETCH(int, kind);
    Transf2s t2;
    Transf3s t3;
    t2.m_ColorVN = t2.m_ColorNN = t3.m_ColorVN = t3.m_ColorSN = t3.m_ColorNN = QColor(255, 0, 0);
    t2.m_iWidth = 20;
    t2.m_iHeight = 40;
    t3.m_iWidth = t3.m_iHeight = 40;
    t2.m_iType = t3.m_iType = kind;
    // The two branches of the conditional have unrelated pointer types. Casting one to the base
    // class lets the other convert to it.
    QGraphicsItem* t = windings == 2 ? static_cast<QGraphicsItem*>(&t2) : &t3;
    // Counts the pixels of each colour. The mask drops the alpha byte, which an RGB32 image
    // reports as ff, so red is found under 0xff0000 and not 0xffff0000.
    const auto colours = [&] {
        QMap<QRgb, int> out;
        const QImage img = render(t, 50, 50);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                ++out[img.pixel(x, y) & 0xffffff];
        return out;
    };
    // Red has to be seen first, or its absence after switching off would prove nothing.
    QVERIFY(colours().contains(0xff0000));
    t2.m_iOff = t3.m_iOff = 1;
    const QMap<QRgb, int> off = colours();
    QVERIFY(!off.contains(0xff0000));
    // The count guards against an item that simply draws nothing when it is off.
    QVERIFY(off.value(0xffffff) > 20);
    t2.m_iOff = t3.m_iOff = 0;
    QVERIFY(!colours().contains(0xffffff));
}

void TestRegimScene::labelBoxCutsAndMeasures()
{
    TextMS t;
    // This is the size before any painting. The real measures come from paint(), so the rectangle
    // is right for the text only after the first paint.
    QCOMPARE(t.boundingRect(), QRectF(-1, -1, 101, 13));
    t.m_Lines = QStringList{QString(50, 'x'), "b", "c"};
    t.m_Color = Qt::white;
    QImage img(400, 100, QImage::Format_RGB32);
    QPainter p(&img);
    // Option and widget are null here, so paint() has to work without either.
    t.paint(&p, nullptr, nullptr);
    // The cut from 50 to 40 characters is made in the stored list itself, not just in what is
    // drawn, and the width below is measured on the shortened text.
    QCOMPARE(t.m_Lines.first(), QString(40, 'x'));
    const QFontMetricsF fm(t.m_Font);
    // The metrics return double while the members are float. QCOMPARE wants equal types, and
    // rounding both sides the same way keeps the comparison exact.
    QCOMPARE(t.m_fWidth, float(fm.horizontalAdvance(QString(40, 'x'))));
    QCOMPARE(t.m_fLineHeight, float(fm.height()));
    QCOMPARE(t.boundingRect().height(), 3 * double(t.m_fLineHeight) + 1);
}

void TestRegimScene::menuRequests()
{
    QGraphicsScene scene;
    auto* l = new VLKLs_Item;
    QPainterPath p(QPointF(0, 0));
    p.lineTo(10, 0);
    l->setPath(p);
    l->m_Key = "L1";
    auto* t3 = new Transf3s;
    t3->m_Key = "T3a";
    auto* b = new BussItem;
    b->m_Key = "7";
    scene.addItem(l);
    scene.addItem(t3);
    scene.addItem(b);
    // A spy records only what is emitted after it is made, so all three come before the first
    // press.
    QSignalSpy line(l, &VLKLs_Item::LineMenu), tr(t3, &Transf3s::TrMenu), bus(b, &BussItem::BusMenu);
    rightPress(&scene, l, Qt::LeftButton, QPoint(3, 4));
    QCOMPARE(line.count(), 0);
    rightPress(&scene, l, Qt::RightButton, QPoint(30, 40));
    QCOMPARE(line.count(), 1);
    // The request carries the screen position, not a scene position, because a pop-up menu opens
    // in screen coordinates. The key comes second.
    QCOMPARE(line.first().at(0).toPointF(), QPointF(30, 40));
    QCOMPARE(line.first().at(1).toString(), QString("L1"));
    rightPress(&scene, t3, Qt::RightButton, QPoint(5, 6));
    QCOMPARE(tr.count(), 1);
    QCOMPARE(tr.first().at(1).toString(), QString("T3a"));
    rightPress(&scene, b, Qt::RightButton, QPoint(5, 6));
    QCOMPARE(bus.count(), 1);
    // A bus of type -1 asks for no menu, so the count stays at 1 from the press before.
    b->m_iType = -1;
    rightPress(&scene, b, Qt::RightButton, QPoint(5, 6));
    QCOMPARE(bus.count(), 1);
}

void TestRegimScene::colourTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<bool>("error");
    QTest::newRow("plain") << "rgb(1,2,3)" << QColor(1, 2, 3) << false;
    QTest::newRow("blanks") << "rgb( 10 , 20 , 30 )" << QColor(10, 20, 30) << false;
    QTest::newRow("two numbers") << "rgb(10,20)" << QColor(0, 0, 0) << true;
    QTest::newRow("upper case prefix") << "RGB(0,0,0)" << QColor(0, 0, 0) << false;
    // An upper case prefix raises no error, but the first number comes out as 0. The row above
    // cannot show that, as its first number is 0 anyway.
    QTest::newRow("upper case prefix, values") << "RGB(9,8,7)" << QColor(0, 8, 7) << false;
    QTest::newRow("transparent") << "transparent" << QColor(0, 0, 0) << true;
}

void TestRegimScene::colourTexts()
{
    QFETCH(QString, text);
    QFETCH(QColor, colour);
    QFETCH(bool, error);
    // The flag starts as the opposite of the expected result, so the function has to write it on
    // success as well as on failure.
    bool e = !error;
    QCOMPARE(RegimScene::getColorFromRgbString(text, &e), colour);
    QCOMPARE(e, error);
}

void TestRegimScene::joinsModelRegimeAndDiagram()
{
    TestWorkDir wd;
    QVERIFY(fillRegimeDir(wd));
    // Locals are destroyed in reverse order: the scene goes first, then the recorder, then the
    // work directory.
    DialogRecorder rec;
    Host h;
    RegimScene& s = *h.scene;
    QCOMPARE(rec.count(), 0);
    QCOMPARE(s.m_nNodes, 6);
    QCOMPARE(s.m_nBranches, 6);
    // Lookups with value() give 0 for an unknown key, which is also a valid index, so a wrong key
    // here would quietly read the first node.
    const int n2 = s.m_NodeIndex.value("2"), n6 = s.m_NodeIndex.value("6");
    QCOMPARE(s.m_NodeU[n2], 115.26);
    QCOMPARE(s.m_NodeAngle[n2], -3.14);
    QCOMPARE(s.m_NodePn[n2], 12.345);
    QCOMPARE(s.m_NodeWPn[n2], 14400.0); // energies stay the model's
    // Node 99 is not in the model.
    QCOMPARE(s.m_NodeU[n6], 10.5);
    QCOMPARE(s.m_NodeAngle[n6], 0.0);
    QCOMPARE(s.m_NodePn[n6], 1.0);
    const int l1 = s.m_BranchIndex.value("L1"), l5 = s.m_BranchIndex.value("L5");
    QCOMPARE(s.m_BranchKz[l1], 0.456);
    QCOMPARE(s.m_BranchUnom[l1], 110.0);
    QCOMPARE(s.m_BranchUnom[l5], 10.0);
    QVERIFY(s.m_RegimNote.isEmpty());
    QCOMPARE(s.m_BranchS[l1], 240.0);
    QCOMPARE(s.m_ShowP[l1], -18.5);
    // ShowW(1) turns the shown values from powers to energies: -18.5 becomes 13320, and node 2
    // shows the 14400 read from m_NodeWPn above. The call with 0 afterwards restores the power
    // view for the rest of the test.
    s.ShowW(1);
    QCOMPARE(s.m_ShowP[l1], 13320.0);
    QCOMPARE(s.m_ShowPn[n2], 14400.0);
    s.ShowW(0);

    // Buses: all rows but the one whose key the model lacks.
    const auto buses = itemsOf<BussItem>(&s, RegimItem::Bus);
    QCOMPARE(buses.size(), 6);
    BussItem* b2 = nullptr;
    for (BussItem* b : buses)
        if (b->m_Key == "2")
            b2 = b;
    QVERIFY(b2);
    QCOMPARE(b2->pos(), QPointF(400, 100));
    // The rectangle starts at (0, 0) because the place on the diagram is held in pos() alone.
    // Putting it in both would shift the bus twice.
    QCOMPARE(b2->rect(), QRectF(0, 0, 120, 6));
    QCOMPARE(b2->m_Color, QColor(80, 100, 200)); // class 8 row of the settings
    QCOMPARE(b2->m_iIndex, n2);
    QCOMPARE(b2->m_Hide, QString("01"));
    QCOMPARE(b2->m_dLabelY, 80.0);
    QCOMPARE(b2->pen().color(), QColor(192, 192, 192));

    // Lines: one point, three-number parts and an unknown key draw nothing.
    const auto lines = itemsOf<VLKLs_Item>(&s, RegimItem::Line);
    QCOMPARE(lines.size(), 2);
    VLKLs_Item* L1 = byKey<VLKLs_Item>(&s, RegimItem::Line, "L1");
    VLKLs_Item* L5 = byKey<VLKLs_Item>(&s, RegimItem::Line, "L5");
    QVERIFY(L1 && L5);
    // A path counts its starting point as an element, so two segments make three elements and
    // number 1 is the bend.
    QCOMPARE(L1->path().elementCount(), 3);
    QCOMPARE(QPointF(L1->path().elementAt(1)), QPointF(300, 60));
    QCOMPARE(L1->m_Color, QColor(80, 100, 200));
    QCOMPARE(L1->m_dWidth, 9.0);
    QCOMPARE(L5->m_Color, QColor(30, 100, 200)); // class 3
    QCOMPARE(L5->m_dWidth, 4.0);
    QCOMPARE(s.m_BranchLabelRot[l5], 1);
    QCOMPARE(s.m_BranchLabelX[l1], 300);
    const int t3b = s.m_BranchIndex.value("T3b"), t3c = s.m_BranchIndex.value("T3c");
    QCOMPARE(s.m_BranchLabelX[t3b], 0);
    QCOMPARE(s.m_BranchLabelX[t3c], 0);

    // Transformers: an unknown key is drawn with index -1.
    const auto t2 = itemsOf<Transf2s>(&s, RegimItem::Transf2);
    QCOMPARE(t2.size(), 2);
    Transf2s* T2 = byKey<Transf2s>(&s, RegimItem::Transf2, "T2");
    Transf2s* TM = byKey<Transf2s>(&s, RegimItem::Transf2, "TMISSING");
    QCOMPARE(T2->m_iIndex, s.m_BranchIndex.value("T2"));
    // An index of -1 means no branch stands behind the item, so it must be tested before it is
    // used on any of the m_Branch arrays.
    QCOMPARE(TM->m_iIndex, -1);
    QCOMPARE(TM->rotation(), 90.0);
    // Qt turns an item about (0, 0) by default. Without this origin the quarter turn would swing
    // the symbol away from its place.
    QCOMPARE(TM->transformOriginPoint(), QPointF(10, 20));
    QCOMPARE(T2->zValue(), 1100.0);
    // The 110 kV line L1 is (80, 100, 200) from the settings, while the 110 kV side of this
    // transformer is red: changing the settings' line colours does not reach these.
    QCOMPARE(T2->m_ColorVN, QColor(255, 0, 0));  // fixed class colours: 110 kV
    QCOMPARE(T2->m_ColorNN, QColor(102, 0, 204)); // 10 kV
    QCOMPARE(s.m_BranchLabelX[s.m_BranchIndex.value("T2")], 480);
    const auto t3 = itemsOf<Transf3s>(&s, RegimItem::Transf3);
    QCOMPARE(t3.size(), 1);
    QCOMPARE(t3[0]->m_iIndex, s.m_BranchIndex.value("T3a"));
    QCOMPARE(t3[0]->m_iIndex2, t3b);
    QCOMPARE(t3[0]->m_iIndex3, -1);
    QCOMPARE(t3[0]->m_ColorSN, QColor(0, 128, 255));
    QCOMPARE(t3[0]->zValue(), 1200.0);

    // The free text, and the background from the fixed text, not the file.
    const auto texts = itemsOf<RegimTextItem>(&s, RegimItem::Text);
    QCOMPARE(texts.size(), 1);
    QCOMPARE(texts[0]->toPlainText(), QString("Район Север")); // HTML contents
    QCOMPARE(texts[0]->defaultTextColor(), QColor(255, 255, 0));
    QCOMPARE(s.m_clrBack, QColor(0, 0, 0));
}

void TestRegimScene::extentAndFindLists()
{
    TestWorkDir wd;
    QVERIFY(fillRegimeDir(wd));
    DialogRecorder rec;
    Host h;
    RegimScene& s = *h.scene;
    QCOMPARE(s.m_iLeft, -130);
    QCOMPARE(s.m_iTop, 0);
    QCOMPARE(s.m_iRight, 1820);
    QCOMPARE(s.m_iBottom, 790);
    QCOMPARE(s.sceneRect(), QRectF(-130, 0, 1820, 790));
    // Buses, then lines, then transformers, in file order.
    QCOMPARE(s.m_FindKinds, (QVector<int>{1, 1, 1, 1, 1, 1, 4, 4, 2, 2, 3}));
    QCOMPARE(s.m_FindNames.at(6), QString("ВЛ 110 Северная-Южная цепь номер один"));
    // An element with an empty name still takes its place, so that one position means the same
    // element in the kinds, names and items lists.
    QCOMPARE(s.m_FindNames.at(9), QString());
    QCOMPARE(s.m_FindNames.at(10), QString("АТ Северная"));
    // The file lists the top of the stacking first: its first bus is drawn
    // on top, as in the editor.
    QStringList top, file;
    // By default items() returns the topmost item first, so the keys are gathered from the top of
    // the stack downwards.
    for (QGraphicsItem* it : s.items())
        if (it->type() == RegimItem::Bus)
            top << static_cast<BussItem*>(it)->m_Key;
    for (const QStringList& r : ReadSxem(false).nodes)
        if (s.m_NodeIndex.contains(r.value(SxNodeCol::key)))
            file << r.value(SxNodeCol::key);
    QCOMPARE(top.size(), 6);
    QCOMPARE(top, file);
    // A rebuild keeps the extent and lists each element once.
    s.clear();
    s.AddGraph_();
    // Entries left over from the first build would make this 22, half of them pointing at deleted
    // items.
    QCOMPARE(s.m_FindItems.size(), 11);
    QCOMPARE(s.m_iLeft, -130);
}

void TestRegimScene::extentGrowsInFileOrder_data()
{
    QTest::addColumn<QPointF>("first");
    QTest::addColumn<QPointF>("second");
    QTest::addColumn<QRect>("extent"); // left, top, right, bottom
    // Each bus tests the bound as the buses before it in the file left it.
    QTest::newRow("left: -30 then -100") << QPointF(-30, 100) << QPointF(-100, 100) << QRect(-130, 0, 800, 600);
    // The same two buses in the other order: -100 moves the bound to -200, and -30 is then well
    // inside.
    QTest::newRow("left: -100 then -30") << QPointF(-100, 100) << QPointF(-30, 100) << QRect(-200, 0, 800, 600);
    QTest::newRow("top: -30 then -100") << QPointF(100, -30) << QPointF(100, -100) << QRect(0, -130, 800, 600);
    // 1700 is past the starting bound of 800 and gives 1700 + 120 = 1820, which already covers
    // 1750.
    QTest::newRow("right: 1700 then 1750") << QPointF(1700, 100) << QPointF(1750, 100)
                                           << QRect(0, 0, 1820, 600);
    QTest::newRow("right: 1750 then 1700") << QPointF(1750, 100) << QPointF(1700, 100)
                                           << QRect(0, 0, 1870, 600);
    // 650 is past 600 and gives 650 + 90 = 740, so 680 adds nothing.
    QTest::newRow("bottom: 650 then 680") << QPointF(100, 650) << QPointF(100, 680) << QRect(0, 0, 800, 740);
}

// The bounds follow the buses in the order the file lists them, whatever
// order the drawing stacks them in.
void TestRegimScene::extentGrowsInFileOrder()
{
    QFETCH(QPointF, first);
    QFETCH(QPointF, second);
    QFETCH(QRect, extent);
    TestWorkDir wd;
    QVERIFY(fillRegimeDir(wd));
    SxemaLin sx = ReadSxem(false);
    // Only the two buses, each in its network's node.
    sx.nodes = {sx.nodes.value(0), sx.nodes.value(1)};
    sx.texts.clear();
    sx.nodes[0][SxNodeCol::x] = QString::number(first.x());
    sx.nodes[0][SxNodeCol::y] = QString::number(first.y());
    sx.nodes[1][SxNodeCol::x] = QString::number(second.x());
    sx.nodes[1][SxNodeCol::y] = QString::number(second.y());
    // The scene reads the diagram from the file, so the changed rows have to be saved before the
    // Host is made.
    QVERIFY(saveSxemaXML(sx));
    DialogRecorder rec;
    Host h;
    RegimScene& s = *h.scene;
    // Both buses must really be drawn. If one were dropped, some rows would still give the
    // expected extent.
    QCOMPARE(s.m_FindKinds.count(1), 2);
    // QRect only carries four numbers here. Its last two are the right and bottom bounds, not a
    // width and height.
    QCOMPARE(QRect(s.m_iLeft, s.m_iTop, s.m_iRight, s.m_iBottom), extent);
}

void TestRegimScene::districtColours()
{
    TestWorkDir wd;
    QVERIFY(fillRegimeDir(wd));
    DialogRecorder rec;
    Host h;
    RegimScene& s = *h.scene;
    // A district without a colour keeps the later ones in their places.
    QCOMPARE(s.m_RaionColor.size(), 4);
    // The index is a position in m_RaionColor, so leaving out a district would move every later
    // one onto the wrong colour. District "3" leads to entry 3, (70, 80, 90).
    QCOMPARE(s.m_RaionIndex.value("3"), 3);
    QCOMPARE(s.m_RaionIndex.value("1"), 0); // number trimmed
    QCOMPARE(s.m_RaionColor[0], QColor(10, 20, 30));
    QCOMPARE(s.m_RaionColor[1], QColor(128, 128, 128));
    QCOMPARE(s.m_RaionColor[2], QColor(255, 255, 255));
    QCOMPARE(s.m_RaionColor[3], QColor(70, 80, 90));
}

void TestRegimScene::switchingAcrossRebuilds()
{
    TestWorkDir wd;
    QVERIFY(fillRegimeDir(wd));
    DialogRecorder rec;
    Host h;
    RegimScene& s = *h.scene;
    s.slot_LineDisconnect("L1");
    // Switching off twice must leave one entry, or a single reconnect would not clear the key from
    // the list.
    s.slot_LineDisconnect("L1");
    QCOMPARE(s.m_OffList, QStringList{"L1"});
    QCOMPARE(byKey<VLKLs_Item>(&s, RegimItem::Line, "L1")->m_iOff, 1);
    QCOMPARE(byKey<VLKLs_Item>(&s, RegimItem::Line, "L5")->m_iOff, 0);
    s.slot_TrDisconnect("T3a");
    s.slot_TrDisconnect("T2");
    QCOMPARE(itemsOf<Transf3s>(&s, RegimItem::Transf3)[0]->m_iOff, 1);
    QCOMPARE(byKey<Transf2s>(&s, RegimItem::Transf2, "T2")->m_iOff, 1);
    // The branch marks follow the list at once, lines and transformers alike.
    const int l1 = s.m_BranchIndex.value("L1"), t2 = s.m_BranchIndex.value("T2");
    QCOMPARE(s.m_BranchOff[l1], 1);
    QCOMPARE(s.m_BranchOff[t2], 1);
    // A rebuild draws every listed element switched off again.
    for (int i = 0; i < 2; ++i) {
        // Clearing deletes the items, so each check below looks its item up again instead of
        // keeping a pointer. The second round shows that a rebuild does not use up the list it
        // reads.
        s.clear();
        s.AddGraph_();
        QCOMPARE(s.m_BranchOff[l1], 1);
        QCOMPARE(byKey<VLKLs_Item>(&s, RegimItem::Line, "L1")->m_iOff, 1);
        QCOMPARE(byKey<Transf2s>(&s, RegimItem::Transf2, "T2")->m_iOff, 1);
        QCOMPARE(itemsOf<Transf3s>(&s, RegimItem::Transf3)[0]->m_iOff, 1);
        QCOMPARE(byKey<Transf2s>(&s, RegimItem::Transf2, "TMISSING")->m_iOff, 0);
    }
    s.slot_TrConnect("T2");
    s.slot_LineConnect("L1");
    // Reconnecting removes just the named key. T3a stays listed, and the last rebuild must still
    // draw it switched off.
    QCOMPARE(s.m_OffList, QStringList{"T3a"});
    QCOMPARE(s.m_BranchOff[l1], 0);
    QCOMPARE(s.m_BranchOff[t2], 0);
    QCOMPARE(byKey<VLKLs_Item>(&s, RegimItem::Line, "L1")->m_iOff, 0);
    s.clear();
    s.AddGraph_();
    QCOMPARE(byKey<Transf2s>(&s, RegimItem::Transf2, "T2")->m_iOff, 0);
    QCOMPARE(itemsOf<Transf3s>(&s, RegimItem::Transf3)[0]->m_iOff, 1);
}

void TestRegimScene::missingFilesLeaveAnEmptyDiagram()
{
    TestWorkDir wd;
    // Only these three files are supplied. The scene has to come up without a dialog, with no
    // items and with the default black background.
    QVERIFY(wd.copyFixture("regime_view/uzl.xml", "uzl.xml"));
    QVERIFY(wd.copyFixture("regime_view/vtv.xml", "vtv.xml"));
    QVERIFY(wd.copyFixture("regime_view/sxtool.xml", "sxtool.xml"));
    DialogRecorder rec;
    Host h;
    QCOMPARE(rec.count(), 0);
    QCOMPARE(h.scene->items().size(), 0);
    QCOMPARE(h.scene->m_clrBack, QColor(0, 0, 0));
    QCOMPARE(h.scene->m_RaionColor.size(), 0);
    // No regime: the model's values stay.
    QCOMPARE(h.scene->m_NodeU[h.scene->m_NodeIndex.value("1")], 115.0);
}

// The .moc include that follows supplies the meta-object code for a Q_OBJECT class declared in a
// .cpp file. Without it the program does not link.
VELMOR_TEST_MAIN_GUI(TestRegimScene)
#include "tst_regimscene.moc"
