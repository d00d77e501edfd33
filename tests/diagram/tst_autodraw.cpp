// Automatic drawing group by group, and the diagram generated from node
// coordinates.

#include "diagramscene.h"
#include "helper_diagram.h"
#include "loadgraph.h"
#include "netfile.h"
#include "nettables.h"
#include "sxemafile.h"
#include "testsupport.h"
#include "velmor.h"
#include "vocabulary.h"

#include <QPushButton>
#include <QtTest>

namespace {

// The text shown when nothing is left to draw; demoDrawnWhole also uses it as its stop condition.
const QString doneText = "Все элементы отрисованы. Сохраните схему и откройте ее в режиме "
                         "редактирования для корректировки положений информационных полей";

// A row holds the node number, Xk, Yk and Bus_H, in the order of attrCoord.
void writeCoord(const ShablonTable& rows)
{
    saveShablonXML("coord", attrCoord, "Coord", "net_coord", rows);
}

// Position and size as text. QString::arg keeps six significant digits, so expected values
// formatted the same way match despite small rounding differences.
QStringList busGeometry(BusItem* b)
{
    return {QString("%1,%2").arg(b->x()).arg(b->y()), QString("%1x%2").arg(b->rect().width()).arg(b->rect().height())};
}

} // namespace

// Two ways to a diagram are tested. With SceneHost in mode 1 the editor draws the first group
// while loading, and each AddPST call then does the next step: a group of m_Order, after these the
// remaining nodes, at last a message. LoadGraph instead computes the places from coord.xml and
// writes a diagram file, which ReadSxem reads back; its calls go in the order ReadNet, CalcGraph,
// SaveModel. The size functions W2, H2, W3, WB and HB take 8 for 110 kV, 6 for 35 kV and 3 for 10
// kV here.
class TestAutoDraw : public QObject {
    Q_OBJECT
private slots:
    void threeWindingGroup();
    void twoWindingsFromOneBus();
    void isolatedNodesThenMessage();
    void lowVoltageNodesReachedOnlyByLines();
    void parallelTransformers();
    void demoDrawnWhole();

    void generatorSkipsUnplacedNodes();
    void generatorTwoWindings();
    void generatorThreeWinding_data();
    void generatorThreeWinding();
    void generatorClasses();
    void generatorFromMainWindow();
    void editorNumberCells_data();
    void editorNumberCells();
    void generatorNumberCells_data();
    void generatorNumberCells();
};

// The whole network is one group, so loading alone draws it: a caption, one symbol that stands for
// three branches, and three buses.
void TestAutoDraw::threeWindingGroup()
{
    TestWorkDir wd;
    DialogRecorder rec;
    writeSxTool();
    writeNet({{"1", 110, "ПС Первая"}, {"3", 35}, {"4", 10}, {"5", 110}},
             {{"10", "1", "5", 1.0}, {"11", "5", "3", 0.318}, {"12", "5", "4", 0.0909}});
    SceneHost h(1);
    DiagramScene* s = h.scene;
    const QList<DiagramTextItem*> captions = itemsOf<DiagramTextItem>(s, SxItem::Text);
    QCOMPARE(captions.size(), 1);
    QCOMPARE(captions[0]->pos(), QPointF(100, 65));
    QCOMPARE(captions[0]->toPlainText(), QString("ПС Первая"));
    QCOMPARE(captions[0]->defaultTextColor(), QColor(153, 76, 0));
    const QList<Transf3*> t3 = itemsOf<Transf3>(s, SxItem::Transf3);
    QCOMPARE(t3.size(), 1);
    QCOMPARE(t3[0]->pos(), QPointF(100, 100));
    QCOMPARE(t3[0]->m_iWidth, W3(8));
    // The three keys are the branch ids in the order HV, MV, LV.
    QCOMPARE(QStringList({t3[0]->m_Key, t3[0]->m_Key2, t3[0]->m_Key3}), QStringList({"10", "11", "12"}));
    QCOMPARE(t3[0]->m_iType, 0);
    const double S = W3(8);
    // The HV bus lies on top of the symbol: it begins HB(8) above y = 100, so its lower edge meets
    // the symbol, and it is as wide as the symbol but shifted 5 to the left.
    QCOMPARE(busGeometry(busOf(s, "1")),
             QStringList({QString("95,%1").arg(100 - HB(8)), QString("%1x%2").arg(S).arg(HB(8))}));
    // The MV bus starts at 0.8 of the width, to the right, and the LV bus is centred; both have
    // their top at 100 + S, the lower edge of the symbol.
    QCOMPARE(busOf(s, "3")->pos(), QPointF(95 + 0.8 * S, 100 - HB(8) + S + HB(8)));
    QCOMPARE(busOf(s, "3")->rect(), QRectF(0, 0, WB(6), HB(6)));
    QCOMPARE(busOf(s, "4")->pos(), QPointF(95 + (S - WB(3)) / 2, 100 + S));
    QVERIFY(!busOf(s, "5")); // the star point is never a bus here
    QVERIFY(itemsOf<TextParam>(s, SxItem::Label).isEmpty());
    QCOMPARE(s->m_iNodeLeft, 0);
    // The order has one group and it is used up, so the next press has nothing to draw and only
    // reports.
    QCOMPARE(s->m_iOrderPos, 1);
    rec.clear();
    s->AddPST();
    QCOMPARE(rec.texts(), QStringList{doneText});
}

// Transformers of one bus stand side by side, each a symbol width further right, and the bus is
// stretched over both. The lower buses hang at 100 + H2(8), moved in by a fifth of their own
// width.
void TestAutoDraw::twoWindingsFromOneBus()
{
    TestWorkDir wd;
    DialogRecorder rec;
    writeSxTool();
    writeNet({{"1", 110, "ПС"}, {"2", 10}, {"3", 10}},
             {{"a", "1", "2", 0.0909}, {"b", "1", "3", 0.0909}});
    SceneHost h(1);
    DiagramScene* s = h.scene;
    const QList<Transf2*> t2 = itemsOf<Transf2>(s, SxItem::Transf2);
    QCOMPARE(t2.size(), 2);
    QCOMPARE(t2[0]->pos(), QPointF(100, 100));
    QCOMPARE(t2[1]->pos(), QPointF(100 + W2(8), 100));
    QCOMPARE(t2[0]->m_iHeight, H2(8));
    // Unlike the bus of a three-winding group, this one begins exactly at the x of its first
    // symbol.
    QCOMPARE(busGeometry(busOf(s, "1")),
             QStringList({QString("100,%1").arg(100 - HB(8)), QString("%1x%2").arg(2 * W2(8)).arg(HB(8))}));
    QCOMPARE(busOf(s, "2")->pos(), QPointF(100 + 0.2 * WB(3), 100 + H2(8)));
    QCOMPARE(busOf(s, "3")->pos(), QPointF(100 + W2(8) + 0.2 * WB(3), 100 + H2(8)));
    QCOMPARE(itemsOf<DiagramTextItem>(s, SxItem::Text)[0]->toPlainText(), QString("ПС"));
}

// Nodes 7 and 8 have no branches, so they come after the ordered groups, both in one step.
void TestAutoDraw::isolatedNodesThenMessage()
{
    TestWorkDir wd;
    DialogRecorder rec;
    writeSxTool();
    writeNet({{"1", 110}, {"2", 110}, {"7", 10}, {"8", 35}}, {{"L", "1", "2"}});
    SceneHost h(1);
    DiagramScene* s = h.scene;
    QCOMPARE(busOf(s, "1")->pos(), QPointF(100, 10));
    // A line waits until both of its buses exist: L appears with node 2.
    QVERIFY(itemsOf<VLKL_Item>(s, SxItem::Line).isEmpty());
    s->AddPST();
    QCOMPARE(busOf(s, "2")->pos(), QPointF(150, 15));
    const QList<VLKL_Item*> lines = itemsOf<VLKL_Item>(s, SxItem::Line);
    QCOMPARE(lines.size(), 1);
    QCOMPARE(pathPoints(lines[0]->path()), QStringList({"105,12", "155,17"}));
    QCOMPARE(lines[0]->m_KeyNB, QString("1"));
    QVERIFY(!busOf(s, "7"));
    rec.clear();
    s->AddPST();
    // The remaining nodes are set in a slanting row, 80 apart in x and 8 in y.
    QCOMPARE(busOf(s, "7")->pos(), QPointF(320, 32));
    QCOMPARE(busOf(s, "8")->pos(), QPointF(400, 40));
    QCOMPARE(busOf(s, "8")->rect(), QRectF(0, 0, WB(6), HB(6)));
    // The step that draws the last nodes gives no message; the message needs a further press.
    QCOMPARE(rec.count(), 0);
    // Pressing on repeats the message and adds nothing: there are still four buses.
    s->AddPST();
    s->AddPST();
    QCOMPARE(rec.texts(), QStringList({doneText, doneText}));
    QCOMPARE(rec.titles(), QStringList({"Информация", "Информация"}));
    QCOMPARE(itemsOf<BusItem>(s, SxItem::Bus).size(), 4);
}

void TestAutoDraw::lowVoltageNodesReachedOnlyByLines()
{
    TestWorkDir wd;
    DialogRecorder rec;
    writeSxTool();
    // A 10 kV feeder from a 110/10 kV substation: its far node forms a
    // group of its own that no pass of the drawing order takes.
    writeNet({{"1", 110}, {"31", 10}, {"101", 10}, {"102", 10}},
             {{"T", "1", "31", 0.0909}, {"F1", "31", "101"}, {"F2", "101", "102"}});
    SceneHost h(1);
    DiagramScene* s = h.scene;
    // Nodes 101 and 102 form 10 kV groups and stay out of the order, so the step for remaining
    // nodes must take them and their lines F1 and F2.
    QCOMPARE(s->m_Order, QVector<int>{0});
    QVERIFY(!busOf(s, "101"));
    s->AddPST();
    QCOMPARE(busOf(s, "101")->pos(), QPointF(160, 16));
    QCOMPARE(busOf(s, "102")->pos(), QPointF(240, 24));
    QCOMPARE(itemsOf<VLKL_Item>(s, SxItem::Line).size(), 2);
    QCOMPARE(s->m_iNodeLeft, 0);
    rec.clear();
    s->AddPST();
    QCOMPARE(rec.texts(), QStringList{doneText});
}

// Branches 11 and 12 join the same two nodes. Each needs a symbol of its own, though the lower bus
// is already there when the second one is placed.
void TestAutoDraw::parallelTransformers()
{
    TestWorkDir wd;
    DialogRecorder rec;
    writeSxTool();
    writeNet({{"4", 110}, {"33", 10}, {"5", 110}, {"8", 110}, {"22", 35}, {"34", 10}},
             {{"11", "4", "33", 0.0957}, {"12", "4", "33", 0.0957},
              {"13", "5", "8", 1.0}, {"14", "8", "22", 0.33}, {"15", "8", "34", 0.0957},
              {"L", "4", "5"}});
    SceneHost h(1);
    DiagramScene* s = h.scene;
    // Draws all ordered groups; the loop ends because each step moves m_iOrderPos on.
    while (s->m_iOrderPos < s->m_Order.size())
        s->AddPST();
    // The star group of node 8 gives a Transf3, so only the two parallel transformers are counted.
    const QList<Transf2*> t2 = itemsOf<Transf2>(s, SxItem::Transf2);
    QCOMPARE(t2.size(), 2);
    const QPointF p4 = busOf(s, "4")->pos();
    // Measured from the bus, since the place of the group depends on the drawing order: one symbol
    // width to the right, and below by the height of the bus.
    QCOMPARE(t2[1]->pos(), QPointF(p4.x() + W2(8), p4.y() + HB(8)));
    QCOMPARE(busOf(s, "4")->rect().width(), 2.0 * W2(8));
}

// Draws the demo network to the end and compares the keys on the scene with the tables: no bus
// twice, no branch left out.
void TestAutoDraw::demoDrawnWhole()
{
    TestWorkDir wd;
    DialogRecorder rec;
    QVERIFY(wd.copyFixture("../../demo", "."));
    SceneHost h(1);
    DiagramScene* s = h.scene;
    int presses = 0;
    // The limit of 100 presses turns a drawing that never finishes into a failed check in place of
    // an endless loop.
    while (!rec.texts().contains(doneText) && presses < 100) {
        s->AddPST();
        ++presses;
    }
    QVERIFY(presses < 100);
    const ShablonTable uzl = readUzl();
    const ShablonTable vtv = readVtv();
    QSet<QString> buses, lines, symbols;
    for (BusItem* b : itemsOf<BusItem>(s, SxItem::Bus)) {
        QVERIFY2(!buses.contains(b->m_Key), qPrintable(b->m_Key));
        buses << b->m_Key;
    }
    for (VLKL_Item* l : itemsOf<VLKL_Item>(s, SxItem::Line))
        lines << l->m_Key;
    for (Transf2* t : itemsOf<Transf2>(s, SxItem::Transf2))
        symbols << t->m_Key;
    // One symbol accounts for three branches of the table.
    for (Transf3* t : itemsOf<Transf3>(s, SxItem::Transf3))
        symbols << t->m_Key << t->m_Key2 << t->m_Key3;
    QCOMPARE(buses.size(), uzl.size() - 2); // the two star points are not buses
    for (const QStringList& b : vtv) {
        // Ratio 0 means a line; with another value the branch has to be part of a transformer
        // symbol.
        if (cellNumber(b, VtvCol::TR1) == 0)
            QVERIFY2(lines.contains(b[0]), qPrintable(b[0]));
        else
            QVERIFY2(symbols.contains(b[0]), qPrintable(b[0]));
    }
    // Each branch was found above, so equal totals mean that no line or symbol has a key foreign
    // to the table.
    QCOMPARE(lines.size() + symbols.size(), vtv.size());
}

// A node whose Xk is 0 has no place. Both lines and the transformer touch node 2, so none of them
// is written.
void TestAutoDraw::generatorSkipsUnplacedNodes()
{
    TestWorkDir wd;
    DialogRecorder rec;
    writeNet({{"1", 110}, {"2", 110}, {"3", 110}},
             {{"L1", "1", "2"}, {"L2", "2", "3"}, {"T", "2", "3", 0.5}});
    // Xk and Yk are multiplied by 50 and Bus_H by 5: node 1 gets (100, 150) and width 20. The
    // empty Bus_H of node 3 gives the width 35.
    writeCoord({{"1", "2", "3", "4"}, {"2", "0", "3", "4"}, {"3", "5", "1", ""}});
    LoadGraph g(Velmor_PATH + "uzl.xml");
    g.ReadNet(1);
    g.CalcGraph();
    QVERIFY(g.SaveModel(""));
    const ReadSxem r;
    // Node 2 has no x: not written, and nothing hangs on or reaches it.
    QCOMPARE(r.nodes, ShablonTable({{"100", "150", "20", "7", "1", "0", "0", "0"},
                                    {"250", "50", "35", "7", "3", "0", "0", "0"}}));
    QVERIFY(r.lines.isEmpty());
    QVERIFY(r.transf.isEmpty());
    QCOMPARE(r.background, QString());
    QVERIFY(r.texts.isEmpty());
}

// Only nodes 1 and 4 have coordinates; nodes 2, 3, 5 and 6 get their places from the transformers
// that lead to them.
void TestAutoDraw::generatorTwoWindings()
{
    TestWorkDir wd;
    DialogRecorder rec;
    writeNet({{"1", 110}, {"2", 10}, {"3", 10}, {"4", 110}, {"5", 110}, {"6", 110}},
             {{"a", "1", "2", 0.0909}, {"b", "1", "3", 0.0909}, {"L", "1", "4"},
              {"c", "4", "5", 1.0}, {"d", "5", "6", 0.5}});
    writeCoord({{"1", "2", "2", "4"}, {"4", "8", "2", "2"}});
    LoadGraph g("");
    g.ReadNet(1);
    g.CalcGraph();
    g.SaveModel("");
    const ReadSxem r;
    QCOMPARE(r.transf.size(), 4);
    // The symbol starts 4 below the top of its bus at y = 100 and is 35 by 70; the next one on the
    // same bus stands 70 further right, at 170.
    QCOMPARE(r.transf[0], QStringList({"100", "104", "35", "70", "110.0", "10.0", "a", "0", "0",
                                       "0", "0", "0"}));
    QCOMPARE(r.transf[1].mid(0, 7), QStringList({"170", "104", "35", "70", "110.0", "10.0", "b"}));
    // Ratio 1.0 at an end with two transformer branches: a two-winding one,
    // whose end then carries the next transformer of the table.
    QCOMPARE(r.transf[2].mid(0, 7), QStringList({"400", "104", "35", "70", "110.0", "110.0", "c"}));
    // Node 5 was placed by c at (399, 177), and d hangs on it 4 lower, at 181. The voltages are
    // those of the nodes: 110 and 110, in spite of the ratio 0.5.
    QCOMPARE(r.transf[3].mid(0, 7), QStringList({"399", "181", "35", "70", "110.0", "110.0", "d"}));
    // The bus is widened for its two transformers: Bus_H 4 alone would give 20. The lower buses
    // lie at 100 + 7 + 70 = 177, each 1 to the left of its symbol.
    QCOMPARE(r.nodes[0], QStringList({"100", "100", "160", "7", "1", "0", "0", "0"}));
    QCOMPARE(r.nodes[1], QStringList({"99", "177", "20", "5", "2", "0", "0", "0"}));
    QCOMPARE(r.nodes[2], QStringList({"169", "177", "20", "5", "3", "0", "0", "0"}));
    // The line ends 5 right of and 2 below the corner of each bus, as in the editor.
    QCOMPARE(r.lines, ShablonTable({{"105,102 405,102", "L", "0", "0", "0"}}));
}

// mvX is the expected x of the MV node, row the first ten cells of the written symbol joined by
// commas.
void TestAutoDraw::generatorThreeWinding_data()
{
    QTest::addColumn<double>("umv");
    QTest::addColumn<double>("ulv");
    QTest::addColumn<double>("mvX");
    QTest::addColumn<QString>("row");
    // Star at x0 + 35 = 135 for a 110 kV bus at x0 = 100.
    QTest::newRow("110/35/10") << 35.0 << 10.0 << 135.0 + 35 - 3
                               << "100,104,70,70,110.0,35.0,10.0,10,11,12";
    // An MV winding of 10 kV goes to the left of the star, 135 - 15.75 - 10 = 109.25, while one of
    // 35 kV goes to the right, to 167.
    QTest::newRow("110/10/6") << 10.0 << 6.0 << 135.0 - 0.225 * 70 - 10
                              << "100,104,70,70,110.0,10.0,6.0,10,11,12";
}

// Only the HV bus has coordinates. CalcGraph must recognise node 5 as the star and derive the
// places of the other three from the bus.
void TestAutoDraw::generatorThreeWinding()
{
    QFETCH(double, umv);
    QFETCH(double, ulv);
    QFETCH(double, mvX);
    QFETCH(QString, row);
    TestWorkDir wd;
    DialogRecorder rec;
    writeNet({{"1", 110}, {"3", umv}, {"4", ulv}, {"5", 110}},
             {{"10", "1", "5", 1.0}, {"11", "5", "3", umv / 110}, {"12", "5", "4", ulv / 110}});
    writeCoord({{"1", "2", "2", "4"}});
    LoadGraph g("");
    g.ReadNet(1);
    g.CalcGraph();
    // Indices follow the table: 1 is node 3, 2 is node 4 and 3 is the star.
    QCOMPARE(g.m_Nodes[3].star, true);
    QCOMPARE(g.m_Nodes[3].x, 135.0);
    // Bus top 100, bus height 7 and 0.42 of the symbol height 70 give 136.4.
    QCOMPARE(g.m_Nodes[3].y, 100 + 7 + 0.42 * 70);
    QCOMPARE(g.m_Nodes[1].x, mvX);
    QCOMPARE(g.m_Nodes[2].x, 135.0);
    QCOMPARE(g.m_Nodes[1].y, 100.0 + 70 + 7 - 2);
    g.SaveModel("");
    const ReadSxem r;
    QCOMPARE(r.transf3.size(), 1);
    QCOMPARE(r.transf3[0].mid(0, 10).join(','), row);
    QCOMPARE(r.nodes.size(), 3); // the star is not written
}

// The generator has voltage classes of its own: 110 kV is 6 here, while the size functions of the
// editor tests take 8. From 150 kV up the tested voltages share class 7.
void TestAutoDraw::generatorClasses()
{
    LoadGraph g("");
    const QList<QPair<double, int>> t = {{0.4, 0}, {1, 1}, {6, 2}, {10, 3}, {20, 4}, {35, 5},
                                         {110, 6}, {150, 7}, {220, 7}, {330, 7}, {500, 7}, {1150, 7}};
    for (const auto& p : t)
        QCOMPARE(g.classOf(p.first), p.second);
}

// Sx_Convert asks before it writes, and a refusal leaves no file behind.
void TestAutoDraw::generatorFromMainWindow()
{
    TestWorkDir wd;
    DialogRecorder rec;
    writeNet({{"1", 110}, {"2", 110}}, {{"L", "1", "2"}});
    writeCoord({{"1", "2", "2", "4"}, {"2", "4", "2", "4"}});
    Velmor main;
    auto* button = main.findChild<QPushButton*>("Sx_Convert");
    // Drops the boxes the main window may have raised while it was built, so that the list below
    // holds those of the button alone.
    rec.clear();
    rec.buttons.enqueue(Dialogs::No);
    button->click();
    QVERIFY(!wd.exists("Sxema_base.xml"));
    rec.buttons.enqueue(Dialogs::Yes);
    button->click();
    // The first text is from the refused click, the other three from the accepted one. The
    // question comes even when there is no diagram to replace.
    QCOMPARE(rec.texts(), QStringList({"Существующая схема будет заменена новой. Продолжить?",
                                       "Существующая схема будет заменена новой. Продолжить?",
                                       "Данные сохранены",
                                       "Сформирована графическая схема. Откройте ее в редакторе"}));
    QCOMPARE(ReadSxem().lines.size(), 1);
}

// The node and branch cells the editor builds its model from: a comma is the
// point; anything else is named and the model is not built (nothing can
// then be saved over the diagram or the tables).
void TestAutoDraw::editorNumberCells_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("attr");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("built");
    QTest::newRow("Unom comma") << "uzl" << "Unom" << "110,0" << true;
    QTest::newRow("TR1 comma") << "vtv" << "TR1" << "0,5" << true;
    QTest::newRow("Unom x") << "uzl" << "Unom" << "x" << false;
    // A readable number is not enough for a node number: it has to be whole.
    QTest::newRow("number fraction") << "uzl" << "number" << "2.5" << false;
    QTest::newRow("NB 1e999") << "vtv" << "NB" << "1e999" << false;
    QTest::newRow("TR1 nan") << "vtv" << "TR1" << "nan" << false;
}

// Writes a sound network, spoils one cell in the file itself and loads it: the cell of node 2, or
// of the one branch.
void TestAutoDraw::editorNumberCells()
{
    QFETCH(QString, table);
    QFETCH(QString, attr);
    QFETCH(QString, text);
    QFETCH(bool, built);
    TestWorkDir wd;
    DialogRecorder rec;
    writeNet({{"1", 110}, {"2", 110}}, {{"L", "1", "2"}});
    QByteArray b = wd.read(table + ".xml");
    // The space after the tag name keeps the search from stopping at the root elements Nodes and
    // Branches. The second match is node 2.
    const int row = table == "uzl" ? b.indexOf("<Node ", b.indexOf("<Node ") + 1) : b.indexOf("<Branch ");
    // Moves past the space, the name, the equals sign and the quote, hence + 3, to the first
    // character of the value.
    const int at = b.indexOf(" " + attr.toUtf8() + "=\"", row) + attr.size() + 3;
    QVERIFY(row > 0 && at > row);
    b.replace(at, b.indexOf('"', at) - at, text.toUtf8());
    QVERIFY(wd.write(table + ".xml", b));
    SceneHost h(0);
    QCOMPARE(h.rejected, !built);
    // Other boxes name the catalogues this small network lacks.
    const QStringList named = rec.texts().filter(" в файле ");
    if (built) {
        QCOMPARE(named, QStringList());
        // value() gives 0 for an index out of range, so a missing row fails the comparison and
        // does not stop the program.
        QCOMPARE(attr == "Unom" ? h.scene->m_NodeUnom.value(1) : h.scene->m_BranchKT.value(0),
                 attr == "Unom" ? 110.0 : 0.5);
        return;
    }
    QCOMPARE(named.size(), 1);
    QCOMPARE(rec.titles()[rec.texts().indexOf(named[0])], QString("Ошибка"));
    // The box has to lead the user to the cell: file, row, column and the text as it stands. The
    // node is checked without its number, since the number itself may be the spoilt cell.
    QVERIFY2(named[0].contains(" в файле " + table + ".xml: "
                               + (table == "uzl" ? QString("узел ") : QString("ветвь L"))),
             qPrintable(named[0]));
    QVERIFY(named[0].contains("столбец " + attr + " = \"" + text + "\""));
    QVERIFY(named[0].endsWith("\nСхема не построена"));
}

// One cell of coord.xml or of the tables the generator reads spoilt, the
// diagram asked for from the main window: a comma is the point; anything
// else is named and no diagram is made.
void TestAutoDraw::generatorNumberCells_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("x"); // of node 2; empty: refused
    // The expected numbers follow from the scale: 4.5 * 50 = 225, 2.5 * 50 = 125 and 8 * 5 = 40.
    QTest::newRow("Xk comma") << "coord" << 1 << "4,5" << "225";
    QTest::newRow("Yk comma") << "coord" << 2 << "2,5" << "125";
    // The next row gives 374753 * 5 = 1873765, seven digits, of which the usual six-digit form of
    // a double would lose the last.
    QTest::newRow("Bus_H comma") << "coord" << 3 << "8,0" << "40";
    // Far out, as a large network is drawn: every digit of the place.
    QTest::newRow("Bus_H far") << "coord" << 3 << "374753" << "1873765";
    // Twelve rows, four texts for each of the three columns. 3e6 is a proper number and still
    // refused, so the size is checked as well as the form.
    for (int c : {1, 2, 3})
        for (const char* t : {"x", "nan", "1e999", "3e6"})
            QTest::addRow("%s %s", qPrintable(attrCoord[c]), t) << "coord" << c << t << "";
    QTest::newRow("number fraction") << "coord" << 0 << "2.5" << "";
    QTest::newRow("Unom x") << "uzl" << 2 << "x" << "";
    QTest::newRow("NE nan") << "vtv" << 3 << "nan" << "";
}

// A good cell must reach the written diagram with its exact value; a bad one must be named and
// leave the folder without a diagram.
void TestAutoDraw::generatorNumberCells()
{
    QFETCH(QString, table);
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(QString, x);
    TestWorkDir wd;
    DialogRecorder rec;
    writeNet({{"1", 110}, {"2", 110}}, {{"L", "1", "2"}});
    QStringList second{"2", "4", "2", "4"};
    // The rest of the row stays valid, so only the spoilt cell can be the cause of a refusal.
    if (table == "coord")
        second[column] = text;
    writeCoord({{"1", "2", "2", "4"}, second});
    if (table != "coord") {
        // Node 2, or the one branch.
        const QString attr = table == "uzl" ? "Unom" : "NE";
        QByteArray b = wd.read(table + ".xml");
        const int row = table == "uzl" ? b.indexOf("<Node ", b.indexOf("<Node ") + 1) : b.indexOf("<Branch ");
        QVERIFY(row > 0);
        const int at = b.indexOf(attr.toUtf8() + "=\"", row) + attr.size() + 2;
        // A failed search gives -1 and so a value one below this bound; the check stops the test
        // before it overwrites the wrong bytes.
        QVERIFY(at > attr.size() + 2);
        b.replace(at, b.indexOf('"', at) - at, text.toUtf8());
        QVERIFY(wd.write(table + ".xml", b));
    }
    Velmor main;
    main.show();
    // The click below is sent as mouse events, so the window has to be shown and active first.
    QVERIFY(QTest::qWaitForWindowActive(&main));
    auto* button = main.findChild<QPushButton*>("Sx_Convert");
    rec.clear();
    rec.buttons.enqueue(Dialogs::Yes);
    QTest::mouseClick(button, Qt::LeftButton);
    if (!x.isEmpty()) {
        QCOMPARE(rec.texts().last(), QString("Сформирована графическая схема. Откройте ее в редакторе"));
        const ReadSxem r;
        QCOMPARE(r.nodes.size(), 2);
        QCOMPARE(r.nodes[1][SxNodeCol::key], QString("2"));
        // Picks the cell the spoilt column leads to: Yk gives y, Bus_H the width and Xk the x.
        QCOMPARE(r.nodes[1][column == 2 ? SxNodeCol::y : column == 3 ? SxNodeCol::w : SxNodeCol::x], x);
        return;
    }
    // The question and one error box, nothing more: the first bad cell ends the work before
    // anything is saved.
    QCOMPARE(rec.count(), 2);
    const QString box = rec.texts().last();
    const QString file = table + ".xml";
    QVERIFY2(box.contains(" в файле " + file + ": "), qPrintable(box));
    QVERIFY2(box.contains(", столбец " + (table == "coord" ? attrCoord[column]
                                          : table == "uzl" ? QString("Unom") : QString("NE"))
                          + " = \"" + text + "\""),
             qPrintable(box));
    QVERIFY(box.endsWith("\nГрафическая схема не сформирована, существующая схема не изменена"));
    QVERIFY(!wd.exists("Sxema_base.xml"));
}

VELMOR_TEST_MAIN_GUI(TestAutoDraw)
#include "tst_autodraw.moc"
