// The diagram scene: voltage classes, colours, drawing settings, the
// placing of elements, the drawing of a stored diagram and the record
// written back from the items.

#include "cgraph_dms.h"
#include "cparam.h"
#include "diagramscene.h"
#include "helper_diagram.h"
#include "sxemafile.h"
#include "testsupport.h"
#include "vocabulary.h"

#include <QtTest>

// Checks DiagramScene mostly by calling it directly, with no mouse input: a scratch directory gets
// settings, tables or a stored diagram, a scene is built over it, and its items, lists or written
// record are compared with literal values. The scene reads its files while it is constructed, so
// the directory, the message recorder and the files have to come before SceneHost or CGraph_DMS in
// a test. The class has no fields, so nothing passes from one slot to the next, and a slot ending
// in _data only supplies rows to the slot it is named after. The two save tests go through the
// editor window and read the written file back.
class TestScene : public QObject {
    Q_OBJECT
private slots:
    void voltageClass_data();
    void voltageClass();
    void colourText_data();
    void colourText();
    void construction();
    void missingTablesWarnOncePerRead();
    void settingsFollowRowPosition();
    void selectionTest();
    void busPlacing();
    void threeWindingKeysListedOnce();
    void lineLabels();
    void storedDiagram();
    void recordRows();
    void emptySceneRecord();
    void saveRoundTrip();
    void openingFilesSpeakInOrder_data();
    void openingFilesSpeakInOrder();
};

void TestScene::voltageClass_data()
{
    QTest::addColumn<float>("u");
    QTest::addColumn<int>("k");
    // The rows sit on both sides of a class boundary where it matters: 3.99 is still class 1 while
    // 4 is class 2. From 750 up the answer stays 13, so 949, 950 and 1150 share the last class.
    const QList<QPair<float, int>> t = {{0.4f, 0}, {1, 1},    {3.99f, 1}, {4, 2},    {6, 2},
                                        {10, 3},   {15, 4},   {20, 5},    {35, 6},   {66, 7},
                                        {110, 8},  {150, 9},  {220, 10},  {330, 11}, {500, 12},
                                        {750, 13}, {949, 13}, {950, 13},  {1150, 13}};
    // The default precision of %g hides the float's rounding error, so 0.4f widened to double
    // still names its row "0.4 kV".
    for (const auto& p : t)
        QTest::addRow("%g kV", double(p.first)) << p.first << p.second;
}

void TestScene::voltageClass()
{
    QFETCH(float, u);
    QFETCH(int, k);
    QCOMPARE(DiagramScene::_KU(u), k);
}

void TestScene::colourText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<bool>("error");
    // Only a text without three components counts as an error, and it gives opaque black. A
    // component that can't be read becomes 0 without an error: "rgb(10,20,x)" loses its blue, and
    // "RGB(232,232,232)" loses its red because the prefix is expected in lower case. "transparent"
    // is the one row with alpha 0.
    QTest::newRow("rgb") << "rgb(255,0,0)" << QColor(255, 0, 0) << false;
    QTest::newRow("blanks") << "rgb( 12 , 34 ,56 )" << QColor(12, 34, 56) << false;
    QTest::newRow("transparent") << "transparent" << QColor(0, 0, 0, 0) << false;
    QTest::newRow("two numbers") << "rgb(1,2)" << QColor(0, 0, 0) << true;
    QTest::newRow("empty") << "" << QColor(0, 0, 0) << true;
    QTest::newRow("letter") << "rgb(10,20,x)" << QColor(10, 20, 0) << false;
    QTest::newRow("upper case") << "RGB(232,232,232)" << QColor(0, 232, 232) << false;
}

void TestScene::colourText()
{
    QFETCH(QString, text);
    QFETCH(QColor, colour);
    QFETCH(bool, error);
    // The flag starts as the opposite of the expected value, so a parser that forgets to write it
    // fails in the error rows and in the good ones alike.
    bool e = !error;
    const QColor c = DiagramScene::getColorFromRgbString(text, &e);
    QCOMPARE(c, colour);
    QCOMPARE(c.alpha(), colour.alpha());
    QCOMPARE(e, error);
}

void TestScene::construction()
{
    TestWorkDir wd;
    DialogRecorder rec;
    // The settings have to be on disk before SceneHost is built; otherwise the per-class lists
    // checked at the end of this test would be empty.
    writeSxTool();
    SceneHost h(1, false);
    DiagramScene* s = h.scene;
    QCOMPARE(int(s->m_Mode), 1);
    QCOMPARE(s->m_iBuild, 1);
    QCOMPARE(QList<int>({s->m_iLeft, s->m_iTop, s->m_iRight, s->m_iBottom}),
             QList<int>({0, 0, 1200, 800}));
    QCOMPARE(s->m_iNewNumber, 8000);
    QCOMPARE(s->m_iNewClass, 6);
    QCOMPARE(s->m_TextColor, QColor(Qt::black));
    QCOMPARE(s->m_clrMissing, QColor(222, 222, 222));
    QVERIFY(!s->m_pParamUCH->isVisible());
    QVERIFY(!s->m_pParamTR2->isVisible());
    QVERIFY(!s->m_pParamTR3->isVisible());
    QVERIFY(s->m_pParamUCH->windowFlags() & Qt::Popup);
    // One entry for each voltage class, 0 to 13, so the result of _KU is the index into these
    // lists: 110 kV is class 8 and takes m_ColorU[8].
    QCOMPARE(s->m_WBus.size(), 14);
    QCOMPARE(s->m_ColorU[8], CL(8));
    QCOMPARE(s->m_WTr3[12], W3(12));
}

void TestScene::missingTablesWarnOncePerRead()
{
    TestWorkDir wd;
    DialogRecorder rec;
    // The recorder is already listening here, because the warnings are raised during construction.
    SceneHost h(1, false);
    const QStringList texts = rec.texts();
    // The whole list is compared, so both the order and the number of messages matter. kat_tr.xml
    // appears twice because each read of a missing table warns for itself.
    QCOMPARE(texts, QStringList({"Отсутствует файл -" + wd.file("kat_lin.xml"),
                                 "Отсутствует файл -" + wd.file("kat_tr.xml"),
                                 "Отсутствует файл -" + wd.file("kat_tr.xml"),
                                 "Отсутствует файл -" + wd.file("sxtool.xml")}));
    // With no sxtool.xml the lists stay empty, so class 8 of the 110 kV bus added next has no
    // entry to look up. BusAdd has to cope with an index beyond the end.
    QVERIFY(h.scene->m_ColorU.isEmpty());
    // A class without settings still gets a bus.
    h.scene->BusAdd(QPointF(1, 2), 30, 4, 1, 110, "1", "A", {}, "2", QPointF());
    QCOMPARE(itemsOf<BusItem>(h.scene, SxItem::Bus).size(), 1);
}

void TestScene::settingsFollowRowPosition()
{
    TestWorkDir wd;
    DialogRecorder rec;
    // The first row serves class 0 whatever its "unom" says.
    wd.write("sxtool.xml",
             "<SxTools>"
             "<sxtool unom=\"500\" color=\"rgb(1, 2, 3)\" w_bus=\"7\" h_bus=\"x\" s_line=\"2\" "
             "w_tr2=\"3\" h_tr2=\"4\" w_tr3=\"5\"/>"
             "<sxtool unom=\"0.4\" color=\"bad\" w_bus=\"9\" h_bus=\"1\" s_line=\"1\" "
             "w_tr2=\"1\" h_tr2=\"1\"/>"
             "</SxTools>");
    SceneHost h(1, false);
    // A bad cell costs only its own value, never the row: "bad" becomes black, h_bus "x" becomes 0
    // and the missing w_tr3 of the second row becomes 0. That keeps the lists equally long, so one
    // index fits them all.
    QCOMPARE(h.scene->m_ColorU, QList<QColor>({QColor(1, 2, 3), QColor(0, 0, 0)}));
    QCOMPARE(h.scene->m_WBus, QList<int>({7, 9}));
    QCOMPARE(h.scene->m_HBus, QList<int>({0, 1}));
    QCOMPARE(h.scene->m_WTr3, QList<int>({5, 0}));
}

void TestScene::selectionTest()
{
    TestWorkDir wd;
    DialogRecorder rec;
    writeSxTool();
    SceneHost h(1, false);
    DiagramScene* s = h.scene;
    // An empty scene has no selection, so the answer is false for a kind that isn't there.
    QVERIFY(!s->isItemChange(SxItem::Bus));
    s->BusAdd(QPointF(0, 0), 20, 5, 1, 110, "1", "A", {}, "2", QPointF());
    auto* text = new DiagramTextItem;
    s->addItem(text);
    // Qt ignores setSelected on an item without the selectable flag, so the checks below also rely
    // on both kinds of item setting it.
    text->setSelected(true);
    busOf(s, "1")->setSelected(true);
    // Text and bus are selected together. Each question is answered for its own kind, whatever
    // else is selected, and a kind with nothing selected still gives false.
    QVERIFY(s->isItemChange(SxItem::Text));
    QVERIFY(s->isItemChange(SxItem::Bus));
    QVERIFY(!s->isItemChange(SxItem::Line));
}

void TestScene::busPlacing()
{
    TestWorkDir wd;
    DialogRecorder rec;
    writeSxTool();
    // Puts node 1 into the tables, so the first BusAdd below meets a known number and the second,
    // with 9, a new one.
    writeNet({{"1", 110, "ПС А"}}, {});
    SceneHost h(0);
    DiagramScene* s = h.scene;
    const int before = s->m_Objects.size();
    // The voltage passed here is 35 although the table says 110 for node 1; the colour checked
    // below is that of class 6, so the argument decides.
    s->BusAdd(QPointF(50, 60), 40, 6, 1, 35, "1", "ПС А", {"7"}, "2", QPointF());
    BusItem* b = busOf(s, "1");
    QVERIFY(b);
    QCOMPARE(b->m_Color, CL(6));
    // The rectangle starts at 0,0 because it is in the item's own coordinates; the place 50,60
    // goes into the item's position.
    QCOMPARE(b->rect(), QRectF(0, 0, 40, 6));
    // m_iIndex is the item's row in m_Objects. The size taken before the call is therefore the
    // index of the new record, and the item and its record lead to each other.
    QCOMPARE(b->m_iIndex, before);
    QCOMPARE(s->m_Objects[before]->item, static_cast<QGraphicsItem*>(b));
    QCOMPARE(s->m_Objects[before]->keys, QStringList{"7"});
    QCOMPARE(s->m_FindKinds.last(), 1);
    QCOMPARE(s->m_Objects[before]->kind, 0);
    // A hide value of "2" makes no label at all.
    QVERIFY(itemsOf<TextParam>(s, SxItem::Label).isEmpty());
    // A known number leaves the lists alone; a new one maps to the next row.
    QCOMPARE(s->m_NodeNum, QStringList{"1"});
    s->BusAdd(QPointF(100, 200), 20, 5, 1, 110, "9", "Новый", {}, "11", QPointF());
    QCOMPARE(s->m_NodeNum, QStringList({"1", "9"}));
    QCOMPARE(s->m_NodeIndex.value("9"), 1);
    const QList<TextParam*> labels = itemsOf<TextParam>(s, SxItem::Label);
    QCOMPARE(labels.size(), 1);
    // A null label point asks for the default place, 20 to the right of the bus position and 15
    // above it: 100,200 gives 120,185. The 20 is fixed and not the bus width, as the bus 85 wide
    // in storedDiagram shows.
    QCOMPARE(labels[0]->pos(), QPointF(120, 185));
    QCOMPARE(labels[0]->m_Color, QColor(192, 192, 192));
    QCOMPARE(labels[0]->rotation(), 90.0);
    QCOMPARE(labels[0]->m_Name, QString("Node9"));
    QCOMPARE(labels[0]->m_Lines, QStringList{"Новый"});
}

void TestScene::threeWindingKeysListedOnce()
{
    TestWorkDir wd;
    DialogRecorder rec;
    writeSxTool();
    SceneHost h(1, false);
    DiagramScene* s = h.scene;
    s->TR3Add(QPointF(), 40, 110, 35, 10, "1", "2", "3", "T", 0, 0, "2", QPointF());
    QCOMPARE(s->m_BranchId, QStringList({"1", "2", "3"}));
    s->TR3Add(QPointF(), 40, 110, 35, 10, "1", "4", "5", "T", 0, 0, "2", QPointF());
    // The second transformer repeats key 1, and then none of its three keys is added: 4 and 5 stay
    // out of the list too.
    QCOMPARE(s->m_BranchId, QStringList({"1", "2", "3"}));
    s->TRAdd(QPointF(5, 5), 20, 40, 110, 10, "8", "T2", 90, 1, "0", QPointF());
    QCOMPARE(s->m_BranchId.last(), QString("8"));
    const QList<Transf2*> t2 = itemsOf<Transf2>(s, SxItem::Transf2);
    QCOMPARE(t2[0]->zValue(), 1100.0);
    QCOMPARE(t2[0]->rotation(), 90.0);
    // The origin is the middle of the 20 by 40 symbol, so turning it by 90 degrees leaves it in
    // place.
    QCOMPARE(t2[0]->transformOriginPoint(), QPointF(10, 20));
    QCOMPARE(t2[0]->m_ColorNN, CL(3));
    // Both three-winding transformers were added with hide "2", so this is the only label in the
    // scene. Its default place is 20 left of the position 5,5 and 80 below it.
    QCOMPARE(itemsOf<TextParam>(s, SxItem::Label)[0]->pos(), QPointF(-15, 85));
}

void TestScene::lineLabels()
{
    TestWorkDir wd;
    DialogRecorder rec;
    writeSxTool();
    SceneHost h(1, false);
    DiagramScene* s = h.scene;
    QPainterPath one;
    // A path with a single point has no segment to put a label on, so none is made even though
    // hide is "0".
    one.moveTo(10, 10);
    s->LineAdd(one, 110, "5", "1", "Л", "0", QPointF());
    QVERIFY(itemsOf<TextParam>(s, SxItem::Label).isEmpty());
    QPainterPath two;
    two.moveTo(0, 0);
    two.lineTo(100, 0);
    s->LineAdd(two, 10, "6", "1", "", "0", QPointF());
    const QList<TextParam*> labels = itemsOf<TextParam>(s, SxItem::Label);
    QCOMPARE(labels.size(), 1);
    // The default place is the middle of the line moved by 25 right and 25 up: 50,0 gives 75,-25.
    QCOMPARE(labels[0]->pos(), QPointF(75, -25));
    // An empty name is replaced by a placeholder caption, so the label still has something to
    // show.
    QCOMPARE(labels[0]->m_Lines, QStringList{"параметр"});
    QCOMPARE(labels[0]->m_Name, QString("Line6"));
    QCOMPARE(labels[0]->m_Color, QColor(255, 178, 102));
    const QList<VLKL_Item*> lines = itemsOf<VLKL_Item>(s, SxItem::Line);
    // itemsOf lists the bottom item first, so index 1 is the line added second. At 10 kV it
    // belongs to class 3, which gives its width and colour.
    QCOMPARE(lines[1]->m_dWidth, double(SL(3)));
    QCOMPARE(lines[1]->m_Color, CL(3));
}

namespace {

// HV 1 -> star 5 -> MV 3 and LV 4; a line 1-2.
void writeStarNet()
{
    // The number after the two ends is the voltage ratio: 35/110 is 0.318 and 10/110 is 0.0909. It
    // is 0 for the line. Branches 10, 11 and 12 meet in node 5 and are the key, key2 and key3 of
    // the transformer in the stored diagrams below.
    writeNet({{"1", 110, "ПС 1"}, {"2", 110, "ПС 2"}, {"3", 35, "ПС 3"}, {"4", 10, "ПС 4"},
              {"5", 110, "Звезда"}},
             {{"10", "1", "5", 1.0, "Т ВН"}, {"11", "5", "3", 0.318}, {"12", "5", "4", 0.0909},
              {"20", "1", "2", 0, "ВЛ 1-2"}});
}

} // namespace

void TestScene::storedDiagram()
{
    TestWorkDir wd;
    DialogRecorder rec;
    writeSxTool();
    writeStarNet();
    wd.write("Sxema_base.xml",
             "<OS_sxemes background-color=\"rgb(255,255,255)\">"
             "<Node x=\"100\" y=\"200\" w=\"85\" h=\"7\" key=\"1\" xkt=\"0\" ykt=\"0\" hide=\"0\"/>"
             "<Node x=\"300\" y=\"300\" w=\"10\" h=\"12\" key=\"5\" hide=\"2\"/>"
             "<Node x=\"-50\" y=\"10\" w=\"30\" h=\"4\" key=\"99\" hide=\"0\"/>"
             "<Node x=\"2000\" y=\"100\" w=\"30\" h=\"4\" key=\"2\" xkt=\"7\" ykt=\"8\" hide=\"1\"/>"
             "<Line points=\"100,200 150,260 \" key=\"20\" xkt=\"0\" ykt=\"0\" hide=\"01\"/>"
             "<Line points=\"5,5\" key=\"20\"/>"
             "<Line points=\"1,1 2,2\" key=\"77\"/>"
             "<Transf_3 x=\"90\" y=\"210\" w=\"40\" h=\"99\" u_vn=\"110\" u_sn=\"35\" u_nn=\"10\" "
             "key=\"10\" key2=\"11\" key3=\"12\" rotate=\"0\" type=\"1\" hide=\"2\"/>"
             "<Transf_3 x=\"9\" y=\"9\" w=\"30\" h=\"50\" key=\"66\" rotate=\"90\" type=\"2\"/>"
             "<static-text x=\"1\" y=\"2\" name=\"\" color=\"rgb(1,1,1)\" font=\"Arial\" size=\"9\" rotate=\"0\"/>"
             "<static-text x=\"10\" y=\"20\" name=\"Подстанция\" color=\"rgb(0,0,255)\" "
             "font=\"Arial\" size=\"12\" rotate=\"90\"/>"
             "</OS_sxemes>");
    SceneHost h(0);
    DiagramScene* s = h.scene;
    QVERIFY(!h.rejected);
    QCOMPARE(s->m_clrBack, QColor(0, 0, 0));

    // Top first, as the file lists them.
    QList<BusItem*> buses = itemsOf<BusItem>(s, SxItem::Bus);
    std::reverse(buses.begin(), buses.end());
    QCOMPARE(buses.size(), 4);
    QCOMPARE(buses[0]->m_Key, QString("1"));
    QCOMPARE(buses[0]->m_Color, CL(8));
    QCOMPARE(buses[1]->m_iType, -1); // star point: a circle
    BusItem* missing = buses[2];
    // It keeps its key, which a save writes back.
    QCOMPARE(missing->m_Key, QString("99"));
    QCOMPARE(missing->m_Color, QColor(222, 222, 222));
    QCOMPARE(missing->rect(), QRectF(0, 0, 30, 4));
    // An item without a table row gets no record, so code that asks for one has to expect null.
    QVERIFY(!s->recordOf(missing));
    QCOMPARE(s->m_Objects.size(), 5); // three buses, one line, one transformer

    QList<VLKL_Item*> lines = itemsOf<VLKL_Item>(s, SxItem::Line);
    std::reverse(lines.begin(), lines.end());
    // Three Line elements give two items, as the one with the single point "5,5" is not drawn.
    QCOMPARE(lines.size(), 2);
    QCOMPARE(pathPoints(lines[0]->path()), QStringList({"100,200", "150,260"}));
    // The stored line has only its key; the starting node 1 comes from the row of branch 20 in the
    // table.
    QCOMPARE(lines[0]->m_KeyNB, QString("1"));
    QCOMPARE(lines[1]->m_Color, QColor(222, 222, 222));
    QCOMPARE(lines[1]->m_dWidth, 3.0);

    QList<Transf3*> t3 = itemsOf<Transf3>(s, SxItem::Transf3);
    QCOMPARE(t3.size(), 2);
    // The order of the two transformers isn't part of the check, so they are put in a known order
    // first.
    if (t3[0]->m_Key == "66")
        std::swap(t3[0], t3[1]);
    QCOMPARE(t3[1]->m_Key, QString("66"));
    // The transformer found in the tables is as high as its width of 40, and the 99 in the file is
    // ignored. The unknown one keeps the 50 it was stored with.
    QCOMPARE(t3[0]->m_iHeight, 40);
    QCOMPARE(t3[0]->m_iType, 1);
    QCOMPARE(t3[1]->m_iHeight, 50);
    QCOMPARE(t3[1]->rotation(), 90.0);
    QCOMPARE(t3[1]->m_ColorSN, QColor(222, 222, 222));

    const QList<TextParam*> labels = itemsOf<TextParam>(s, SxItem::Label);
    QStringList names;
    for (TextParam* l : labels)
        names << l->m_Name + "@" + QString("%1,%2").arg(l->x()).arg(l->y()) + ":" + l->m_Hide;
    names.sort();
    QCOMPARE(names, QStringList({"Line20@150,205:01", "Node1@120,185:0", "Node2@7,8:1"}));

    const QList<DiagramTextItem*> texts = itemsOf<DiagramTextItem>(s, SxItem::Text);
    QCOMPARE(texts.size(), 1);
    QCOMPARE(texts[0]->toPlainText(), QString("Подстанция"));
    QCOMPARE(texts[0]->m_iRotate, 90);
    QCOMPARE(texts[0]->rotation(), 90.0);
    QCOMPARE(texts[0]->font().pointSize(), 12);
    QCOMPARE(s->m_TextColor, QColor(0, 0, 255));

    // The bounds grow to take in the outlying buses: -150 is 100 left of the one at -50, and 2300
    // is 300 beyond the one at 2000. The top and bottom stay at their defaults of 0 and 800.
    QCOMPARE(s->m_iLeft, -150);
    QCOMPARE(s->m_iRight, 2300);
    QCOMPARE(s->sceneRect(), QRectF(-150, 0, 2300, 800));
}

void TestScene::recordRows()
{
    TestWorkDir wd;
    DialogRecorder rec;
    writeSxTool();
    SceneHost h(1, false);
    DiagramScene* s = h.scene;
    s->BusAdd(QPointF(120, 85.5), 20, 5, 1, 110, "14", "Ш", {}, "01", QPointF(160.9, -10.7));
    s->BusAdd(QPointF(1, 2), 20, 5, 1, 110, "15", "Ш2", {}, "2", QPointF());
    QPainterPath p;
    p.moveTo(0, 0);
    p.lineTo(100, 0);
    p.lineTo(100, 50.25);
    s->LineAdd(p, 110, "7", "14", "Л", "2", QPointF());
    s->TRAdd(QPointF(3, 4), 20, 40, 110, 10.5, "8", "Т", 450, 1, "2", QPointF());
    auto* t = new DiagramTextItem;
    t->setPlainText("Надпись");
    t->setDefaultTextColor(QColor(255, 0, 0));
    t->setFont(QFont("SansSerif", 8));
    t->setPos(5, 6);
    s->addItem(t);
    SxemaLin r;
    s->fillRecord(r);
    QCOMPARE(r.nodes.size(), 2);
    // Label places are cut to whole numbers towards zero, 160.9 to 160 and -10.7 to -10, while the
    // bus position keeps its fraction of 85.5. The order of the rows is left open by using
    // contains.
    QVERIFY(r.nodes.contains({"120", "85.5", "20", "5", "14", "160", "-10", "01"}));
    // This bus was added with hide "2" and so has no label to read back; its label cells are
    // written as 0, 0 and "0".
    QVERIFY(r.nodes.contains({"1", "2", "20", "5", "15", "0", "0", "0"}));
    QCOMPARE(r.lines, ShablonTable({{"0,0 100,0 100,50.25", "7", "0", "0", "0"}}));
    // The angle is written as it was given, 450 and not 90.
    QCOMPARE(r.transf,
             ShablonTable({{"3", "4", "20", "40", "110", "10.5", "8", "450", "1", "0", "0", "0"}}));
    QCOMPARE(r.texts, ShablonTable({{"5", "6", "Надпись", "rgb(255,0,0)", "SansSerif", "8", "0"}}));

    // A line moved as a whole by the keys is written where it is seen.
    itemsOf<VLKL_Item>(s, SxItem::Line)[0]->moveBy(10, 0);
    // moveBy changes the item's position and not its path, so the shift has to be added to each
    // point when writing. The same record is filled again, and row 0 being the moved line shows
    // that the old rows were replaced.
    s->fillRecord(r);
    QCOMPARE(r.lines[0][0], QString("10,0 110,0 110,50.25"));
}

void TestScene::emptySceneRecord()
{
    TestWorkDir wd;
    DialogRecorder rec;
    writeSxTool();
    writeNet({}, {});
    CGraph_DMS w("Edit", nullptr);
    // Drops what was said while the window opened, so that only the message of the save remains.
    rec.clear();
    w.SaveGraphToXML("");
    QCOMPARE(rec.texts(), QStringList{"Данные сохранены"});
    // Reads the file just saved in the working directory, which is why it is declared after the
    // save.
    ReadSxem back;
    QCOMPARE(back.status, SxemaRead::Ok);
    QVERIFY(back.nodes.isEmpty() && back.lines.isEmpty() && back.transf.isEmpty()
            && back.transf3.isEmpty() && back.texts.isEmpty());
    QCOMPARE(back.background, QString("rgb(0,0,0)"));
    QVERIFY(!wd.exists("uzl.bak")); // tables untouched without a change
}

void TestScene::saveRoundTrip()
{
    TestWorkDir wd;
    DialogRecorder rec;
    writeSxTool();
    writeStarNet();
    const QByteArray stored =
        "<OS_sxemes background-color=\"\">"
        "<Node x=\"100\" y=\"200\" w=\"85\" h=\"7\" key=\"1\" xkt=\"130\" ykt=\"170\" hide=\"1\"/>"
        "<Node x=\"100\" y=\"300\" w=\"40\" h=\"7\" key=\"2\" xkt=\"0\" ykt=\"0\" hide=\"2\"/>"
        "<Line points=\"105,202 120,250 105,302\" key=\"20\" xkt=\"140\" ykt=\"230\" hide=\"0\"/>"
        "<Transf_3 x=\"90\" y=\"210\" w=\"40\" h=\"40\" u_vn=\"110\" u_sn=\"35\" u_nn=\"10\" "
        "key=\"10\" key2=\"11\" key3=\"12\" rotate=\"90\" type=\"2\" xkt=\"50\" ykt=\"60\" "
        "hide=\"11\"/>"
        "<static-text x=\"10\" y=\"20\" name=\"Первая\nвторая\" color=\"rgb(0,0,255)\" "
        "font=\"Arial\" size=\"12\" rotate=\"0\"/>"
        "</OS_sxemes>";
    // Labels with a stored place have to come back at that same place. Node 2 has hide "2" and
    // returns with "0", since it has no label to write from.
    wd.write("Sxema_base.xml", stored);
    CGraph_DMS w("Edit", nullptr);
    w.SaveGraphToXML("");
    const ReadSxem back;
    QCOMPARE(back.nodes.size(), 2);
    QVERIFY(back.nodes.contains({"100", "200", "85", "7", "1", "130", "170", "1"}));
    QVERIFY(back.nodes.contains({"100", "300", "40", "7", "2", "0", "0", "0"}));
    QCOMPARE(back.lines,
             ShablonTable({{"105,202 120,250 105,302", "20", "140", "230", "0"}}));
    QCOMPARE(back.transf3, ShablonTable({{"90", "210", "40", "40", "110", "35", "10", "10", "11",
                                          "12", "90", "2", "50", "60", "11"}}));
    QCOMPARE(back.texts.size(), 1);
    // The attribute's line break was folded by the XML reader; what the
    // editor shows is what it writes back.
    QCOMPARE(back.texts[0][SxTextCol::name], QString("Первая вторая"));
    QCOMPARE(back.texts[0][SxTextCol::color], QString("rgb(0,0,255)"));
    // The saved diagram differs from the stored text, for example in node 2's hide value, so the
    // former file is kept as a backup.
    QVERIFY(wd.exists("Sxema_base.bak"));
}

void TestScene::openingFilesSpeakInOrder_data()
{
    QTest::addColumn<bool>("sxema"); // a place that is no number
    QTest::addColumn<bool>("uzl");   // an attribute of no column
    QTest::addColumn<bool>("vtv");   // the same, or the file cut off
    QTest::addColumn<bool>("cut");
    QTest::newRow("plain") << false << false << false << false;
    QTest::newRow("diagram") << true << false << false << false;
    QTest::newRow("nodes") << false << true << false << false;
    QTest::newRow("branches") << false << false << true << false;
    QTest::newRow("all three") << true << true << true << false;
    // Cutting the branch file and giving it a stray attribute both lead to one message about
    // vtv.xml; this row checks that a truncated file still takes its turn after the diagram.
    QTest::newRow("diagram, branches cut") << true << false << false << true;
}

// The editor reads its three files at once; what each has to say comes as
// before, once, in the order diagram, nodes, branches, and the tables are
// the rows of the files.
void TestScene::openingFilesSpeakInOrder()
{
    QFETCH(bool, sxema);
    QFETCH(bool, uzl);
    QFETCH(bool, vtv);
    QFETCH(bool, cut);
    TestWorkDir wd;
    QVERIFY(wd.copyFixture("../../demo", "."));
    // Changes the first occurrence only, so a single element is affected. A failed QVERIFY in here
    // marks the test as failed but returns only from the lambda.
    const auto edit = [&](const QString& name, const QByteArray& from, const QByteArray& to) {
        QFile f(wd.file(name));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QByteArray text = f.readAll();
        f.close();
        const int at = text.indexOf(from);
        QVERIFY(at > 0);
        text.replace(at, from.size(), to);
        QVERIFY(wd.write(name, text));
    };
    if (sxema)
        edit("Sxema_base.xml", "<Node x=\"", "<Node x=\"x");
    if (uzl)
        edit("uzl.xml", "<Node ", "<Node NAME=\"A\" ");
    if (vtv)
        edit("vtv.xml", "<Branch ", "<Branch Bc=\"1\" ");
    // The rows are counted in the files after the edits. The added attributes leave "<Node " and
    // "<Branch " in place, so the counts remain those of the whole tables.
    int nodeRows = 0, branchRows = 0;
    {
        QFile f(wd.file("uzl.xml"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        nodeRows = f.readAll().count("<Node ");
    }
    {
        QFile f(wd.file("vtv.xml"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QByteArray text = f.readAll();
        branchRows = text.count("<Branch ");
        if (cut) {
            // Two rows are whole before the cut.
            int at = 0;
            // Each search starts one byte past the last hit, so three rounds end at the third
            // "<Branch ". Keeping 12 bytes from there stops just inside that element, after two
            // complete rows.
            for (int k = 0; k < 3; ++k)
                at = text.indexOf("<Branch ", at + 1);
            QVERIFY(wd.write("vtv.xml", text.left(at + 12)));
            branchRows = 2;
        }
    }
    DialogRecorder rec;
    SceneHost h(0, true);
    // Reduces the messages to the file names in them, in the order they were shown, so the test
    // doesn't depend on their wording.
    QStringList files;
    for (const QString& t : rec.texts()) {
        for (const QString& name : {"Sxema_base.xml", "uzl.xml", "vtv.xml"})
            if (t.contains(name))
                files << name;
    }
    QStringList expected;
    if (sxema)
        expected << "Sxema_base.xml";
    if (uzl)
        expected << "uzl.xml";
    if (vtv || cut)
        expected << "vtv.xml";
    QCOMPARE(files, expected);
    // Together with the comparison above, this rules out a message that names none of the three
    // files.
    QCOMPARE(rec.texts().size(), expected.size());
    // Without this, an empty table would pass the comparisons below as 0 against 0.
    QVERIFY(nodeRows > 10 && branchRows >= 2);
    // A stray attribute costs no row, and a file cut short still gives the rows that were complete
    // before the cut.
    QCOMPARE(h.scene->m_Uzl.size(), nodeRows);
    QCOMPARE(h.scene->m_Vtv.size(), branchRows);
}

VELMOR_TEST_MAIN_GUI(TestScene)
#include "tst_scene.moc"
