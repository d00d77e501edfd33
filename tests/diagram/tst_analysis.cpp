// The network analysis that prepares drawing: branch ends, adjacency,
// transformers, substation groups and the order of drawing them.

#include "diagramscene.h"
#include "helper_diagram.h"
#include "sxemafile.h"
#include "testsupport.h"
#include "vocabulary.h"

#include <QtTest>

// A test puts table files into a TestWorkDir, lets SceneHost load them and then compares the
// arrays of the scene directly. The order of the first lines matters: SceneHost loads in its
// constructor, so the files must be written before it, and the DialogRecorder must already exist
// to catch the boxes that loading raises. Indices in the expected values are rows of the written
// table counted from 0, while the strings are node numbers and branch ids. The class is declared
// in a source file, so its moc output is included at the end.
class TestAnalysis : public QObject {
    Q_OBJECT
private slots:
    void missingEnds();
    void numbersCompareAsIntegers();
    void adjacency();
    void threeWinding_data();
    void threeWinding();
    void ratioWindow();
    void starWithTwoWindings();
    void groupsAndOrder();
    void mainGroupTie();
    void noLines();
    void templates();
    void updateModeCounts();
    void tablesAsTheFullReaderGives_data();
    void tablesAsTheFullReaderGives();
};

// A branch whose end is not in the node table rejects the whole network; nothing is drawn, even
// for the sound branch 3.
void TestAnalysis::missingEnds()
{
    TestWorkDir wd;
    DialogRecorder rec;
    writeSxTool();
    writeNet({{"5", 110}, {"6", 110}}, {{"1", "5", "7"}, {"2", "8", "9"}, {"3", "5", "6"}});
    wd.write("Sxema_base.xml", "<OS_sxemes><Node x=\"1\" y=\"1\" w=\"5\" h=\"5\" key=\"5\"/></OS_sxemes>");
    SceneHost h(0);
    QVERIFY(h.rejected);
    // One message for each missing end, in table order and NB before NE: branch 1 lacks only node
    // 7, branch 2 lacks both and gives two. Numbers are padded to six places.
    QCOMPARE(rec.texts(), QStringList({"Для ветви      5 -      7 нет узла      7",
                                       "Для ветви      8 -      9 нет узла      8",
                                       "Для ветви      8 -      9 нет узла      9"}));
    QCOMPARE(h.scene->items().size(), 0);
    // The tables and the stored diagram are already in the undo lists when the network is
    // rejected, with all three branches, the bad ones included.
    QCOMPARE(h.scene->m_UndoUzl.size(), 1);
    QCOMPARE(h.scene->m_UndoVtv[0].size(), 3);
    QCOMPARE(h.scene->m_UndoSxema[0].nodes.size(), 1);
}

// Ends are matched by value, not by text: NE "7" finds the node written as "007" in row 0. The
// texts themselves are kept as they were.
void TestAnalysis::numbersCompareAsIntegers()
{
    TestWorkDir wd;
    DialogRecorder rec;
    writeSxTool();
    writeNet({{"007", 110}, {"8", 110}}, {{"1", "8", "7"}});
    SceneHost h(0);
    QVERIFY(!h.rejected);
    QCOMPARE(rec.count(), 0);
    QCOMPARE(h.scene->m_BranchNE[0], 0);
    QCOMPARE(h.scene->m_BranchNBNum[0], QString("8"));
}

// The adjacency is one flat list: the entries of node i begin at m_AdjStart[i] and run for
// m_NodeDegree[i].
void TestAnalysis::adjacency()
{
    TestWorkDir wd;
    DialogRecorder rec;
    writeSxTool();
    // Node 2 ends branch a, starts b and c, ends d; branch e loops on node 3.
    writeNet({{"1", 110}, {"2", 35}, {"3", 10}},
             {{"a", "1", "2"}, {"b", "2", "3", 0.3}, {"e", "3", "3"}, {"c", "2", "1"},
              {"d", "3", "2", -1}});
    SceneHost h(0);
    DiagramScene* s = h.scene;
    // A loop counts twice at its node: node 3 has b, d and both ends of e, which makes 4. The
    // starts are the running sums of the degrees: 0, 0 + 2, 2 + 4.
    QCOMPARE(s->m_NodeDegree, QVector<int>({2, 4, 4}));
    QCOMPARE(s->m_AdjStart, QVector<int>({0, 2, 6}));
    const auto entries = [&](int i) {
        QStringList out;
        for (int k = s->m_AdjStart[i]; k < s->m_AdjStart[i] + s->m_NodeDegree[i]; ++k)
            out << s->m_BranchId[s->m_AdjBranch[k]] + ">" + s->m_NodeNum[s->m_AdjNode[k]];
        return out;
    };
    QCOMPARE(entries(0), QStringList({"a>2", "c>2"}));
    // The branches that begin at the node come first, then those that end there, each part in
    // table order. So a, the first row, stands behind b and c here, and the loop e appears in both
    // parts of node 3.
    QCOMPARE(entries(1), QStringList({"b>3", "c>1", "a>1", "d>3"}));
    QCOMPARE(entries(2), QStringList({"e>3", "d>2", "b>2", "e>3"}));
    QCOMPARE(s->m_NodeTRCount, QVector<int>({0, 1, 1})); // a negative ratio is not counted
    // A branch takes the voltage of its NB node: a runs from 110 to 35 and gets 110, c runs back
    // and gets 35.
    QCOMPARE(s->m_BranchUnom, QVector<double>({110, 35, 10, 35, 10}));
    QCOMPARE(s->m_iNodeLeft, 3);
}

// u1 belongs to node 1, the star and node 6, u2 to node 3 and u3 to node 4; mv and lv are the node
// numbers expected for the two lower windings.
void TestAnalysis::threeWinding_data()
{
    QTest::addColumn<double>("u1");
    QTest::addColumn<double>("u2");
    QTest::addColumn<double>("u3");
    QTest::addColumn<QString>("mv");
    QTest::addColumn<QString>("lv");
    QTest::addColumn<int>("type");
    QTest::newRow("110/35/10") << 110.0 << 35.0 << 10.0 << "3" << "4" << 0;
    // The windings are sorted by voltage and not by table order: here node 4 has 35 kV and becomes
    // the middle one.
    QTest::newRow("110/10/35") << 110.0 << 10.0 << 35.0 << "4" << "3" << 0;
    // With equal voltages the later node, 4, takes the middle place, and the type differs from
    // that of 110/35/10.
    QTest::newRow("110/10/10") << 110.0 << 10.0 << 10.0 << "4" << "3" << 1;
    QTest::newRow("220/110/10") << 220.0 << 110.0 << 10.0 << "3" << "4" << 2;
    QTest::newRow("150/35/10") << 150.0 << 35.0 << 10.0 << "3" << "4" << 0;
}

// Branch 10 with ratio 1.0 leads to the middle node 5, from which 11 and 12 go on to the lower
// windings. The three branches must become one TR3link, and none of them may remain as a
// two-winding transformer.
void TestAnalysis::threeWinding()
{
    QFETCH(double, u1);
    QFETCH(double, u2);
    QFETCH(double, u3);
    QFETCH(QString, mv);
    QFETCH(QString, lv);
    QFETCH(int, type);
    TestWorkDir wd;
    DialogRecorder rec;
    writeSxTool();
    writeNet({{"1", u1}, {"3", u2}, {"4", u3}, {"5", u1}, {"6", u1}},
             {{"10", "1", "5", 1.0}, {"11", "5", "3", u2 / u1}, {"12", "5", "4", u3 / u1},
              {"20", "6", "1"}});
    SceneHost h(0);
    DiagramScene* s = h.scene;
    QCOMPARE(rec.count(), 0);
    QCOMPARE(s->m_TR3.size(), 1);
    const TR3link t = s->m_TR3[0];
    QCOMPARE(s->m_NodeNum[t.hv], QString("1"));
    QCOMPARE(s->m_NodeNum[t.mv], mv);
    QCOMPARE(s->m_NodeNum[t.lv], lv);
    QCOMPARE(s->m_NodeNum[t.star], QString("5"));
    QCOMPARE(t.idHV, QString("10"));
    // The branch ids must follow the nodes when the windings change places, otherwise the symbol
    // would carry the key of the wrong winding.
    QCOMPARE(t.idMV, mv == "3" ? QString("11") : QString("12"));
    QCOMPARE(t.idLV, lv == "3" ? QString("11") : QString("12"));
    QCOMPARE(t.type, type);
    QCOMPARE(t.uHV, u1);
    // The star point counts as done from the start, as it is never drawn as a bus; of the five
    // nodes four are left to draw.
    QCOMPARE(s->m_NodeType[t.star], -1);
    QVERIFY(s->m_bNodeDone[t.star]);
    QCOMPARE(s->m_iNodeLeft, 4);
    QVERIFY(s->m_TR2.isEmpty());
    // One group: HV, star, MV and LV; the line to node 6 is its line.
    QCOMPARE(s->m_PSNodes[0], QStringList({"1", "5", "3", "4"}));
    // A three-winding transformer is listed in its group once, under the id of its HV branch.
    QCOMPARE(s->m_PSTR3[0], QStringList{"10"});
    QCOMPARE(s->m_PSTR2[0], QStringList());
    QCOMPARE(s->m_PSLines[0], QStringList{"20"});
}

void TestAnalysis::ratioWindow()
{
    TestWorkDir wd;
    DialogRecorder rec;
    writeSxTool();
    // Three windings at the middle node 5, but the "HV" ratio sits on the
    // window's bounds: both are two-winding transformers.
    writeNet({{"1", 110}, {"2", 110}, {"5", 110}, {"3", 35}},
             {{"a", "1", "5", 0.8}, {"b", "2", "5", 1.2}, {"c", "5", "3", 0.3}});
    SceneHost h(0);
    QCOMPARE(rec.count(), 0);
    // The window excludes its bounds, so neither 0.8 nor 1.2 marks an HV winding, although node 5
    // has three transformer branches.
    QVERIFY(h.scene->m_TR3.isEmpty());
    QCOMPARE(h.scene->m_TR2.size(), 3);
    QCOMPARE(h.scene->m_TR2[1].id, QString("b"));
    QCOMPARE(h.scene->m_TR2[1].uNE, 110.0);
}

// Ratio 1.0 makes node 45 look like a star, but it has two transformer branches and not three. The
// user is warned, the network is still accepted, and both branches stay in m_TR2 with the node as
// an ordinary one.
void TestAnalysis::starWithTwoWindings()
{
    TestWorkDir wd;
    DialogRecorder rec;
    writeSxTool();
    writeNet({{"1", 110}, {"45", 110}, {"3", 35}}, {{"a", "1", "45", 1.0}, {"b", "45", "3", 0.3}});
    SceneHost h(0);
    QCOMPARE(rec.texts(), QStringList{"Недостаточно связей для средней точки трансформатора     45. "
                                      "Объект не будет отрисован"});
    QCOMPARE(rec.titles(), QStringList{"Ошибка"});
    QVERIFY(!h.rejected);
    QCOMPARE(h.scene->m_TR2.size(), 2);
    QCOMPARE(h.scene->m_TR2[0].id, QString("a"));
    QCOMPARE(h.scene->m_NodeType[1], 0);
}

// Transformers join nodes into one group, lines connect groups. A group is numbered by its first
// node in the table, so node 12 in row 7 still belongs to group 1, because T1 ties it to node 2.
void TestAnalysis::groupsAndOrder()
{
    TestWorkDir wd;
    DialogRecorder rec;
    writeSxTool();
    // Groups by lowest row: g0 {1}, g1 {2,12}, g2 {3,13}, g3 {4}, g4 {5}, g5 {6},
    // g6 {7}; 220 kV: 1, 2; 110 kV: 12, 13, 3; 35 kV: 4; 10 kV: 5, 6, 7.
    writeNet({{"1", 220}, {"2", 220}, {"3", 110}, {"4", 35}, {"5", 10}, {"6", 10}, {"7", 10},
              {"12", 110}, {"13", 35}},
             {{"L1", "1", "2"},     // 220 line: g0-g1
              {"L2", "2", "1"},     // again: g1 has 2 lines with L9
              {"T1", "2", "12", 0.5},
              {"L9", "12", "3"},    // 110 line g1-g2
              {"T2", "3", "13", 0.3},
              {"L3", "13", "4"},    // 35 line g2-g3
              {"L4", "4", "5"},     // 35/10 line g3-g4
              {"L5", "6", "7"}});   // isolated 10 kV pair g5-g6
    SceneHost h(0);
    DiagramScene* s = h.scene;
    QCOMPARE(s->m_PSNodes, QVector<QStringList>({{"1"}, {"2", "12"}, {"3", "13"}, {"4"}, {"5"},
                                                 {"6"}, {"7"}}));
    // The lines are gathered node by node in adjacency order: L2 begins at node 2 and precedes L1,
    // which ends there; L9 comes with node 12.
    QCOMPARE(s->m_PSLines[1], QStringList({"L2", "L1", "L9"}));
    QCOMPARE(s->m_PSTR2[1], QStringList{"T1"});
    // The highest voltage of the group decides in which pass it can enter: group 2 holds 110 and
    // 35 kV and counts as 110.
    QCOMPARE(s->m_PSUmax, QVector<double>({220, 220, 110, 35, 10, 10, 10}));
    // Main: g1 (most lines above 176 kV); then g0 sharing its lines; the
    // 110 pass brings g2, the 35 pass g3; 10 kV groups never enter.
    QCOMPARE(s->m_Order, QVector<int>({1, 0, 2, 3}));
}

void TestAnalysis::mainGroupTie()
{
    TestWorkDir wd;
    DialogRecorder rec;
    writeSxTool();
    writeNet({{"1", 110}, {"2", 110}, {"3", 100}, {"4", 110}},
             {{"a", "1", "2"}, {"b", "3", "4"}});
    SceneHost h(0);
    // Each of the four groups has one line, so the first one leads. The pair 3-4 has no connection
    // to it and still gets into the order.
    QCOMPARE(h.scene->m_Order, QVector<int>({0, 1, 2, 3}));
    // Node 1 has no line now and its group drops out of the order. Groups 1 and 3 follow by their
    // number, not by the order of the branches a and b.
    writeNet({{"1", 110}, {"2", 110}, {"3", 110}, {"4", 110}},
             {{"a", "3", "4"}, {"b", "2", "3"}});
    SceneHost h2(0);
    // Group 2 has two lines: it leads.
    QCOMPARE(h2.scene->m_Order, QVector<int>({2, 1, 3}));
}

// Without lines just the leading group is ordered: nodes 1 and 2 form group 0 through the
// transformer, while node 3 stays out. An empty network is no error and gives an empty order.
void TestAnalysis::noLines()
{
    TestWorkDir wd;
    DialogRecorder rec;
    writeSxTool();
    writeNet({{"1", 110}, {"2", 10}, {"3", 35}}, {{"t", "1", "2", 0.1}});
    SceneHost h(0);
    QCOMPARE(h.scene->m_Order, QVector<int>{0});
    writeNet({}, {});
    SceneHost empty(1);
    QVERIFY(!empty.rejected);
    QVERIFY(empty.scene->m_Order.isEmpty());
    QCOMPARE(empty.scene->items().size(), 0);
}

// The rows for new elements must have the full width of their tables, as cells are addressed by
// column number. In column 11 the line has 0 where the transformer has 1.0.
void TestAnalysis::templates()
{
    TestWorkDir wd;
    DialogRecorder rec;
    writeSxTool();
    writeNet({{"1", 110}}, {});
    SceneHost h(0);
    const QStringList& l = h.scene->m_NewLine;
    QCOMPARE(l.size(), 26);
    QCOMPARE(l.mid(3, 4), QStringList({"Новая линия", "1", "Нет", "Вкл"}));
    QCOMPARE(l.mid(11, 5), QStringList({"0", "0", "110", "1", "120"}));
    QCOMPARE(h.scene->m_NewTR.mid(11, 5), QStringList({"1.0", "0", "110", "0", "1000"}));
    QCOMPARE(h.scene->m_NewNode.size(), 22);
    QCOMPARE(h.scene->m_NewNode.mid(1, 4), QStringList({"Новый узел", "1", "1", "110"}));
    QCOMPARE(h.scene->m_NewNode[14], QString());
}

// A stored diagram is completed with what it lacks. The stored keys 99 and zz are not in the
// tables and must not disturb the counts.
void TestAnalysis::updateModeCounts()
{
    TestWorkDir wd;
    DialogRecorder rec;
    writeSxTool();
    writeNet({{"1", 110}, {"2", 110}, {"3", 110}}, {{"a", "1", "2"}, {"b", "2", "3"}});
    wd.write("Sxema_base.xml",
             "<OS_sxemes>"
             "<Node x=\"100\" y=\"100\" w=\"20\" h=\"5\" key=\"1\" hide=\"2\"/>"
             "<Node x=\"100\" y=\"300\" w=\"20\" h=\"5\" key=\"99\" hide=\"2\"/>"
             "<Line points=\"1,1 2,2\" key=\"a\" hide=\"2\"/>"
             "<Line points=\"1,1 2,2\" key=\"zz\" hide=\"2\"/>"
             "</OS_sxemes>");
    SceneHost h(2);
    DiagramScene* s = h.scene;
    // Two branches less the stored a; zz takes nothing off.
    QCOMPARE(s->m_iBranchLeft, 1);
    QCOMPARE(s->m_NodePos[0], QPointF(100, 100));
    QVERIFY(s->m_bBranchDone[0]);
    // The first open group of the order (node 2, main) was drawn at once.
    QCOMPARE(s->m_Order, QVector<int>({1, 0, 2}));
    QCOMPARE(busOf(s, "2")->pos(), QPointF(100, 10));
    QVERIFY(!busOf(s, "3"));
    // Three nodes, less the stored node 1 and the node 2 just drawn.
    QCOMPARE(s->m_iNodeLeft, 1);
    QCOMPARE(itemsOf<DiagramTextItem>(s, SxItem::Text)[0]->pos(), QPointF(200, 365));
    // One press passes over group 0, whose node is already placed, and draws node 3 together with
    // b, whose second end now exists.
    s->AddPST();
    QCOMPARE(busOf(s, "3")->pos(), QPointF(150, 15));
    QCOMPARE(s->m_iNodeLeft, 0);
    QList<VLKL_Item*> lines = itemsOf<VLKL_Item>(s, SxItem::Line);
    QCOMPARE(lines.size(), 3); // stored a, placeholder zz, new b
    // A line ends 5 to the right of and 2 below the corner of its bus: (100, 10) gives 105,12.
    QCOMPARE(pathPoints(lines.last()->path()), QStringList({"105,12", "155,17"}));
    rec.clear();
    s->AddPST();
    QCOMPARE(rec.titles(), QStringList{"Информация"});
}

VELMOR_TEST_MAIN_GUI(TestAnalysis)
void TestAnalysis::tablesAsTheFullReaderGives_data()
{
    QTest::addColumn<QString>("net");
    QTest::newRow("demo") << "demo";
    QTest::newRow("written") << "written";
    QTest::newRow("by hand") << "by hand";
    QTest::newRow("with a mark") << "with a mark";
}

// The editor reads the node and branch tables by the quick row reader; it
// must hold what the full XML reader gives, on our files and on others.
void TestAnalysis::tablesAsTheFullReaderGives()
{
    QFETCH(QString, net);
    TestWorkDir wd;
    DialogRecorder rec;
    if (net == "demo") {
        QVERIFY(wd.copyFixture("../../demo", "."));
    } else if (net == "written") {
        // Names with quotes, angle brackets, an ampersand, outer spaces or no text at all go
        // through our own writer, which has to escape them.
        writeSxTool();
        writeNet({{"1", 110, "ПС \"Южная\" <1> & Ко"}, {"2", 35, " Б ", "БУ"}, {"3", 10, ""}},
                 {{"7", "1", "2", 0.318}, {"8", "2", "3", 0, "ВЛ 35 кВ"}});
    } else {
        writeSxTool();
        // The mark is the UTF-8 byte order mark, which may stand before the XML declaration.
        const QByteArray mark = net == "with a mark" ? "\xEF\xBB\xBF" : "";
        // Valid XML in forms the quick reader could trip over: attributes in another order, single
        // quotes, an unknown attribute, a missing one, character references, a comment between
        // rows and a Node nested in another element.
        wd.write("uzl.xml", mark + "<?xml version=\"1.0\"?>\n<Nodes><Node name=\"  А&amp;Б \" "
                            "number=\" 1 \" Unom=\"110\"/>\n<x><Node Unom='35' number='2' extra='z'/>"
                            "</x><Node number=\"3\" Unom=\"10\" name=\"line&#10;two\"/></Nodes>\n");
        wd.write("vtv.xml", mark + "<Branches>\n<Branch NE=\"2\" NB=\"1\" id=\"5\" TR1=\"0.32\"/>"
                            "<!-- c --><Branch id=\"6\" NB=\"2\" NE=\"3\" name=\"&lt;Л&gt;\"/>"
                            "</Branches>\n");
    }
    SceneHost h(0);
    QVERIFY(!h.rejected);
    // Two empty tables would be equal too. The files by hand hold exactly three nodes, so the
    // nested one has to be found as well.
    QVERIFY(h.scene->m_Uzl.size() >= 3);
    QCOMPARE(h.scene->m_Uzl, ReadShablonXML("uzl", attrUzl, "Node"));
    QCOMPARE(h.scene->m_Vtv, ReadShablonXML("vtv", attrVtv, "Branch"));
}

#include "tst_analysis.moc"
