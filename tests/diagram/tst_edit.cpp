// Editing the network on the diagram: new nodes, lines and transformers,
// deletion, the parameter panels and the pop-up menus that reach them.

#include "cgraph_dms.h"
#include "cmenus.h"
#include "cparam.h"
#include "diagramscene.h"
#include "helper_diagram.h"
#include "nettables.h"
#include "readmodel.h"
#include "sxemafile.h"
#include "testsupport.h"
#include "vocabulary.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QtTest>

namespace {

// Nodes 1 (110 kV, at 100,100), 2 (110 kV, at 400,100), 3 (35 kV, at
// 100,400) drawn; a line 1-2.
void writeSmall(TestWorkDir& wd)
{
    // Tables and drawing have to agree: each key in the drawing is a number in the tables. The
    // line's ends lie 5 right and 2 down of the corner of each bus, so a bus at 100,100 has its
    // end at 105,102; the lines added by the tests are expected to keep the same offset.
    writeSxTool();
    writeNet({{"1", 110, "ПС 1"}, {"2", 110, "ПС 2"}, {"3", 35, "ПС 3"}}, {{"7", "1", "2"}});
    wd.write("Sxema_base.xml",
             "<OS_sxemes>"
             "<Node x=\"100\" y=\"100\" w=\"40\" h=\"5\" key=\"1\" hide=\"2\"/>"
             "<Node x=\"400\" y=\"100\" w=\"40\" h=\"5\" key=\"2\" hide=\"2\"/>"
             "<Node x=\"100\" y=\"400\" w=\"40\" h=\"5\" key=\"3\" hide=\"2\"/>"
             "<Line points=\"105,102 405,102\" key=\"7\" hide=\"2\"/>"
             "</OS_sxemes>");
}

// A pop-up moved to p, give or take the frame the platform may add.
bool placedAt(QWidget* w, QPoint p)
{
    const QPoint d = w->pos() - p;
    return d.x() >= 0 && d.x() <= 2 && d.y() >= 0 && d.y() <= 2;
}

// A panel opened at p: there, or moved up and left just as far as the
// screen's available area needs (give or take the platform's frame).
bool fittedAt(QWidget* w, QPoint p)
{
    const QRect area = w->screen()->availableGeometry();
    const QRect f = w->frameGeometry();
    // QRect::right() is the last pixel inside, one less than left plus width, hence the + 1. On an
    // area of 0 to 1919 a panel 300 wide may start at 1620 at most, so a wish for 1700 becomes
    // 1620.
    p.setX(qMin(p.x(), area.right() + 1 - f.width()));
    p.setY(qMin(p.y(), area.bottom() + 1 - f.height()));
    const QPoint d = f.topLeft() - p;
    return area.contains(f) && qAbs(d.x()) <= 2 && qAbs(d.y()) <= 2;
}

template <class T>
T* child(QWidget* w, const char* name)
{
    // findChild needs both the type and the object name to match and gives null otherwise, so the
    // names passed here must follow the object names in the panels.
    return w->findChild<T*>(name);
}

// Bus 1 (labelled) with a line 7 (labelled) to bus 2, a two-winding
// transformer 9 to node 4 and a three-winding transformer (windings 10, 11,
// 12 at the star node 8) to nodes 5 and 6; bus 3 has a line 13 to bus 2.
void writeBusWithBranches(TestWorkDir& wd)
{
    writeSxTool();
    writeCatalogues();
    // Node 8 has a row here but no element in the drawing below: it is the star where 10, 11 and
    // 12 meet. The drawing has six buses, two lines and two transformers, the ten elements that
    // deletingBusTakesItsBranches counts, and two labels.
    writeNet({{"1", 110, "ПС 1"}, {"2", 110, "ПС 2"}, {"3", 110, "ПС 3"}, {"4", 10}, {"8", 110},
              {"5", 35}, {"6", 10}},
             {{"7", "1", "2"}, {"9", "1", "4", 0.09}, {"10", "1", "8", 1.0}, {"11", "8", "5", 0.32},
              {"12", "8", "6", 0.09}, {"13", "3", "2"}});
    // Bus 1 is 80 wide, from 100 to 180, so that the line's end at 175 and the two transformers
    // can all start on the same bus.
    wd.write("Sxema_base.xml",
             "<OS_sxemes>"
             "<Node x=\"100\" y=\"100\" w=\"80\" h=\"5\" key=\"1\" xkt=\"100\" ykt=\"80\" hide=\"0\"/>"
             "<Node x=\"400\" y=\"100\" w=\"40\" h=\"5\" key=\"2\" hide=\"2\"/>"
             "<Node x=\"600\" y=\"100\" w=\"40\" h=\"5\" key=\"3\" hide=\"2\"/>"
             "<Node x=\"100\" y=\"200\" w=\"40\" h=\"5\" key=\"4\" hide=\"2\"/>"
             "<Node x=\"160\" y=\"200\" w=\"40\" h=\"5\" key=\"5\" hide=\"2\"/>"
             "<Node x=\"220\" y=\"200\" w=\"40\" h=\"5\" key=\"6\" hide=\"2\"/>"
             "<Line points=\"175,102 405,102\" key=\"7\" xkt=\"300\" ykt=\"60\" hide=\"0\"/>"
             "<Line points=\"605,102 425,102\" key=\"13\" hide=\"2\"/>"
             "<Transf x=\"100\" y=\"110\" w=\"20\" h=\"40\" key=\"9\" hide=\"2\"/>"
             "<Transf_3 x=\"150\" y=\"110\" w=\"40\" h=\"40\" key=\"10\" key2=\"11\" key3=\"12\" hide=\"2\"/>"
             "</OS_sxemes>");
}

QStringList numbers(const ShablonTable& t)
{
    // Cell 0 is the number in the node table and the id in the branch table, so this serves both;
    // the order is that of the rows.
    QStringList out;
    for (const QStringList& r : t)
        out << r[0];
    return out;
}

void clickAt(CGraph_DMS& w, QPointF scenePoint)
{
    // The view receives mouse events through its viewport, and mapFromScene takes the present
    // scroll and zoom into account, so the point must be inside the visible part for the click to
    // land on it.
    QTest::mouseClick(w.m_pView->viewport(), Qt::LeftButton, Qt::NoModifier,
                      w.m_pView->mapFromScene(scenePoint));
}

} // namespace

// The class holds no data: each test sets up its own files and windows. Where a test sets
// m_pNodeItem, m_LastPos or m_BranchKey itself, it stands in for the click or menu that would
// otherwise set them.
class TestEdit : public QObject {
    Q_OBJECT
private slots:
    void newNumbers();
    void newBuses();
    void lineBetweenBuses();
    void lineRefused();
    void lineWithNewNode();
    void renumberedOnSave_data();
    void renumberedOnSave();
    void renumberedThreeWinding();
    void twoWindingTransformer();
    void threeWindingTransformer();
    void deleting();
    void deletingThreeWinding();
    void deletingBusTakesItsBranches();
    void saveKeepsWhatTablesSavedMeanwhile();
    void largeDeletionMatchesSmallOnes();
    void deletingEverything();
    void deleteEmpty();
    void saveWritesChangedTables();
    void linePanel();
    void transformerPanels();
    void damagedCatalogueAppliesNothing();
    void panelAfterRowDeleted();
    void menus();
    void transformerPopup();
    void popupsOfOpenedDiagram_data();
    void popupsOfOpenedDiagram();
};

void TestEdit::newNumbers()
{
    TestWorkDir wd;
    DialogRecorder rec;
    writeSxTool();
    // A new number is one above the highest seen, over the scene's tables and the files together,
    // and the ends of branches count as node numbers. With nodes 1 to 5 and branches 1 and 2 that
    // gives 6 and 3.
    writeNet({{"1", 110}, {"2", 110}, {"3", 110}, {"4", 110}, {"5", 110}},
             {{"1", "1", "2"}, {"2", "2", "3"}});
    SceneHost h(0);
    QCOMPARE(h.scene->guidNode(), QString("6"));
    QCOMPARE(h.scene->guidBranch(), QString("3"));
    // The id x is no number and is passed over, so 7 leads to 8. Node 90 has no row of its own and
    // is just an end of branch 7, yet the next node is 91; a new node 90 would find itself joined
    // to that branch.
    h.scene->m_Vtv = {branchRow({"1", "1", "2"}), branchRow({"7", "2", "90"}), branchRow({"x", "1", "2"})};
    QCOMPARE(h.scene->guidBranch(), QString("8"));
    QCOMPARE(h.scene->guidNode(), QString("91"));
    h.scene->m_Vtv.clear();
    h.scene->m_Uzl.clear();
    // The files as they are now count too: rows another window wrote keep
    // their numbers.
    QCOMPARE(h.scene->guidNode(), QString("6"));
    QCOMPARE(h.scene->guidBranch(), QString("3"));
    writeNet({{"1", 110}, {"12", 110}}, {{"4", "1", "12"}, {"9", "12", "1"}});
    QCOMPARE(h.scene->guidNode(), QString("13"));
    QCOMPARE(h.scene->guidBranch(), QString("10"));
    QVERIFY(QFile::remove(wd.file("uzl.xml")));
    QVERIFY(QFile::remove(wd.file("vtv.xml")));
    // With no rows left in memory or on disk the first number is 0, not 1. lineWithNewNode relies
    // on this when it looks for its line under 0.
    QCOMPARE(h.scene->guidNode(), QString("0"));
    QCOMPARE(h.scene->guidBranch(), QString("0"));
}

void TestEdit::newBuses()
{
    TestWorkDir wd;
    DialogRecorder rec;
    writeSmall(wd);
    CGraph_DMS w("Edit", nullptr);
    DiagramScene* s = w.scene();
    // Where AddNode puts the bus. Nothing moves it between the two clicks, so bus 5 is expected
    // there as well.
    s->m_LastPos = QPointF(500, 500);
    w.UnomCombo->setCurrentIndex(4); // 35 kV
    w.AddNode->click();
    w.UnomCombo->setCurrentIndex(0); // 6 kV
    w.AddNode->click();
    QCOMPARE(s->m_Uzl.size(), 5);
    const QStringList a = s->m_Uzl[3], b = s->m_Uzl[4];
    QCOMPARE(cells(a, {0, 1, 2, 3, 4, 5}), QStringList({"4", "Новый узел", "1", "1", "35.0", "0"}));
    QCOMPARE(cells(b, {0, 1, 3, 4}), QStringList({"5", "Новый узел", "1", "6.0"}));
    QCOMPARE(a.size(), 22);
    BusItem* bus = busOf(s, "5");
    QCOMPARE(bus->pos(), QPointF(500, 500));
    QCOMPARE(bus->rect(), QRectF(0, 0, WB(6), HB(6))); // sized by class 6
    QCOMPARE(bus->m_Color, CL(2));                       // coloured by its own voltage
    QVERIFY(itemsOf<TextParam>(s, SxItem::Label).isEmpty());
    QVERIFY(s->m_bChanged);
    QCOMPARE(s->m_UndoUzl.size(), 3);
}

void TestEdit::lineBetweenBuses()
{
    TestWorkDir wd;
    DialogRecorder rec;
    writeSmall(wd);
    CGraph_DMS w("Edit", nullptr);
    DiagramScene* s = w.scene();
    s->m_pNodeItem = busOf(s, "1");
    s->AddLine("2");
    QCOMPARE(rec.count(), 0);
    // 7 is the only branch so far, so the new one is 8. It takes its voltage, 110.0, from the
    // buses and starts switched on with a length of 1 and a ratio of 0.
    const QStringList row = rowOf(s->m_Vtv, "8");
    QCOMPARE(cells(row, {0, 1, 2, 3, 6, 11, 13, 14, 15}),
             QStringList({"8", "1", "2", "Новая линия", "Вкл", "0", "110.0", "1", "120"}));
    VLKL_Item* line = itemsOf<VLKL_Item>(s, SxItem::Line).last();
    QCOMPARE(pathPoints(line->path()), QStringList({"105,102", "405,102"}));
    QCOMPARE(line->m_KeyNB, QString("1"));
    // Both buses must list the line: a bus drags the lines in its record, and one missing here
    // would stay behind when the bus is moved.
    QCOMPARE(s->recordOf(busOf(s, "1"))->keys, QStringList({"7", "8"}));
    QCOMPARE(s->recordOf(busOf(s, "2"))->keys, QStringList({"7", "8"}));
    QVERIFY(s->paramUCH()->isVisible());
    QVERIFY(fittedAt(s->paramUCH(), QPoint(400, 100)));
    QCOMPARE(s->m_BranchKey, QString("8"));
    QCOMPARE(s->m_UndoVtv.size(), 2);
}

void TestEdit::lineRefused()
{
    TestWorkDir wd;
    DialogRecorder rec;
    writeSmall(wd);
    CGraph_DMS w("Edit", nullptr);
    DiagramScene* s = w.scene();
    s->m_pNodeItem = busOf(s, "1");
    const int items = s->items().size();
    // In turn: a bus of 35 kV against 110 kV, a number no node has, an empty text and the starting
    // bus itself. Each is refused with a box before anything is drawn, added to the table or
    // recorded for undo, which the counts below confirm.
    s->AddLine("3");
    s->AddLine("2.5");
    s->AddLine("");
    s->AddLine("1");
    QCOMPARE(rec.texts(), QStringList({"Второй узел имеет другое номинальное напряжение. Добавление невозможно",
                                       "Одного из узлов нет в модели сети. Добавление невозможно",
                                       "Одного из узлов нет в модели сети. Добавление невозможно",
                                       "Узел не может быть соединен сам с собой. Добавление невозможно"}));
    QCOMPARE(rec.titles(), QStringList({"Ошибка", "Ошибка", "Ошибка", "Ошибка"}));
    QCOMPARE(s->m_Vtv.size(), 1);
    QCOMPARE(s->items().size(), items);
    QCOMPARE(s->m_UndoVtv.size(), 1);
    // A node deleted while the editor is open... keeps its number listed but
    // has no bus any more.
    busOf(s, "2")->setSelected(true);
    // Without the bus there is no place for the line to end, so the number is refused like an
    // unknown one even though m_NodeNum still holds it.
    s->DelItems();
    rec.clear();
    s->AddLine("2");
    QCOMPARE(rec.texts(), QStringList{"Одного из узлов нет в модели сети. Добавление невозможно"});
}

void TestEdit::lineWithNewNode()
{
    TestWorkDir wd;
    DialogRecorder rec;
    writeSxTool();
    writeNet({{"1", 110}}, {});
    wd.write("Sxema_base.xml",
             "<OS_sxemes><Node x=\"1000\" y=\"700\" w=\"40\" h=\"5\" key=\"1\" hide=\"2\"/></OS_sxemes>");
    CGraph_DMS w("Edit", nullptr);
    DiagramScene* s = w.scene();
    // The drawing area comes out as 1200 by 800 for a bus at 1000,700. The new bus goes to
    // 1195,850, below the old bottom edge, so the area has to grow, to 1300 by 900, and the
    // scene's rectangle with it.
    QCOMPARE(s->m_iRight, 1200);
    QCOMPARE(s->m_iBottom, 800);
    s->m_pNodeItem = busOf(s, "1");
    s->AddLineBus();
    QCOMPARE(busOf(s, "2")->pos(), QPointF(1195, 850));
    QCOMPARE(busOf(s, "2")->rect(), QRectF(0, 0, WB(6), HB(6)));
    // No branch existed, so the new line's id is 0, and both buses list it under that number.
    QCOMPARE(s->recordOf(busOf(s, "2"))->keys, QStringList{"0"});
    QCOMPARE(s->recordOf(busOf(s, "1"))->keys, QStringList{"0"});
    const VLKL_Item* line = itemsOf<VLKL_Item>(s, SxItem::Line)[0];
    // The line leaves bus 1 at 1005,702, runs level to x = 1202 and then drops to the new bus at y
    // = 852, with one corner in all.
    QCOMPARE(pathPoints(line->path()), QStringList({"1005,702", "1202,702", "1202,852"}));
    QCOMPARE(s->m_iRight, 1300);
    QCOMPARE(s->m_iBottom, 900);
    QCOMPARE(s->sceneRect(), QRectF(0, 0, 1300, 900));
    QCOMPARE(cells(s->m_Uzl[1], {0, 1, 4}), QStringList({"2", "Новый узел", "110.0"}));
    QCOMPARE(cells(s->m_Vtv[0], {0, 1, 2, 3, 13}), QStringList({"0", "1", "2", "Новая линия", "110.0"}));
    QVERIFY(fittedAt(s->paramUCH(), QPoint(1220, 870)));
    QCOMPARE(s->m_UndoUzl.size(), 2);

    // A bus of a number no longer in the network cannot grow lines.
    s->m_pNodeItem = new BusItem;
    static_cast<BusItem*>(s->m_pNodeItem)->m_Key = "77";
    rec.clear();
    s->AddLineBus();
    s->AddTP(10);
    s->AddTP3(35, 10);
    const QString info = "Данного узла нет в модели сети. Добавление невозможно";
    QCOMPARE(rec.texts(), QStringList({info, info, info}));
    QCOMPARE(rec.titles(), QStringList({"Информация", "Информация", "Информация"}));
    QCOMPARE(s->m_UndoUzl.size(), 2);
    delete s->m_pNodeItem;
}

void TestEdit::renumberedOnSave_data()
{
    // The two tables are renumbered independently of each other, so the rows cover both clashes,
    // either one and neither.
    QTest::addColumn<bool>("nodeTaken");
    QTest::addColumn<bool>("branchTaken");
    QTest::newRow("bus and line taken") << true << true;
    QTest::newRow("bus taken") << true << false;
    QTest::newRow("line taken") << false << true;
    QTest::newRow("nothing taken") << false << false;
}

// The editor adds bus 4 with line 8 to bus 1; another writer meanwhile
// saves node 4 and/or a line 8 from 2 to 3. The editor's save writes its
// own under the next free numbers, its line and elements following.
void TestEdit::renumberedOnSave()
{
    QFETCH(bool, nodeTaken);
    QFETCH(bool, branchTaken);
    TestWorkDir wd;
    DialogRecorder rec;
    writeSmall(wd);
    CGraph_DMS w("Edit", nullptr);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    DiagramScene* s = w.scene();
    QVERIFY(clickBus(ViewMouse{w.m_pView}, s, "1"));
    s->m_pNodeItem = busOf(s, "1"); // as the bus's pop-up menu sets it
    s->AddLineBus();
    QVERIFY(busOf(s, "4"));
    QCOMPARE(cells(rowOf(s->m_Vtv, "8"), {VtvCol::NB, VtvCol::NE}), QStringList({"1", "4"}));
    child<QPushButton>(s->paramUCH(), "OKButton")->click();

    // The other writer: rows are added to what the files hold now and saved straight to disk,
    // after the editor read them. The editor knows nothing of the new rows and still holds 4 and 8
    // as its own.
    ShablonTable uzl = ReadShablonXML("uzl", attrUzl, "Node");
    ShablonTable vtv = ReadShablonXML("vtv", attrVtv, "Branch");
    if (nodeTaken)
        uzl << nodeRow({"4", 110, "Чужой узел"});
    if (branchTaken)
        vtv << branchRow({"8", "2", "3", 0, "Чужая линия"});
    QVERIFY(saveShablonXML("uzl", attrUzl, "Node", "Nodes", uzl));
    QVERIFY(saveShablonXML("vtv", attrVtv, "Branch", "Branches", vtv));

    rec.clear();
    QTest::mouseClick(w.SaveXmLButton, Qt::LeftButton);
    // 4 is taken in the file, so the editor's node moves to 5, the next free number; the line
    // moves from 8 to 9 in the same way. Without a clash the numbers stay.
    const QString bus = nodeTaken ? "5" : "4";
    const QString line = branchTaken ? "9" : "8";
    // Saving reports success first. A second box follows if anything was renumbered, a single one
    // even if both tables were, with a blank line between the two parts.
    QStringList boxes{"Данные сохранены"};
    QStringList said;
    if (nodeTaken)
        said << "В файле uzl.xml уже есть строки с номерами, которые здесь получили новые "
                "строки. Новые строки записаны под следующими свободными номерами:\n4 -> 5";
    if (branchTaken)
        said << "В файле vtv.xml уже есть строки с номерами, которые здесь получили новые "
                "строки. Новые строки записаны под следующими свободными номерами:\n8 -> 9";
    if (!said.isEmpty())
        boxes << said.join("\n\n");
    QCOMPARE(rec.texts(), boxes);

    // The tables hold each number once, the other writer's rows as written.
    const ShablonTable uzlNow = ReadShablonXML("uzl", attrUzl, "Node");
    const ShablonTable vtvNow = ReadShablonXML("vtv", attrVtv, "Branch");
    QStringList numbers, ids;
    for (const QStringList& r : uzlNow)
        numbers << r.value(UzlCol::number);
    for (const QStringList& r : vtvNow)
        ids << r.value(VtvCol::id);
    numbers.sort();
    ids.sort();
    QCOMPARE(numbers, nodeTaken ? QStringList({"1", "2", "3", "4", "5"})
                                : QStringList({"1", "2", "3", "4"}));
    QCOMPARE(ids, branchTaken ? QStringList({"7", "8", "9"}) : QStringList({"7", "8"}));
    QCOMPARE(rowOf(uzlNow, bus).value(UzlCol::name), QString("Новый узел"));
    if (nodeTaken)
        QCOMPARE(rowOf(uzlNow, "4").value(UzlCol::name), QString("Чужой узел"));
    // The line's NE has to change together with the node: left at 4 it would lead to the other
    // writer's node.
    QCOMPARE(cells(rowOf(vtvNow, line), {VtvCol::NB, VtvCol::NE, VtvCol::name}),
             QStringList({"1", bus, "Новая линия"}));
    if (branchTaken)
        QCOMPARE(cells(rowOf(vtvNow, "8"), {VtvCol::NB, VtvCol::NE, VtvCol::name}),
                 QStringList({"2", "3", "Чужая линия"}));
    // Built after the save, as a check from the reading side: no number occurs twice and no table
    // is reported as damaged.
    const ReadModel model;
    QVERIFY(model.dupNumber.empty());
    QVERIFY(model.dupId.empty());
    QVERIFY(model.damaged.isEmpty());
    QCOMPARE(model.nUzl, int(numbers.size()));
    QCOMPARE(model.nVtv, int(ids.size()));

    // The diagram's elements name the numbers written.
    const auto keys = [](const ShablonTable& t, int col) {
        QStringList k;
        for (const QStringList& r : t)
            k << r.value(col);
        k.sort();
        return k;
    };
    {
        const ReadSxem read(false);
        QCOMPARE(read.status, SxemaRead::Ok);
        QCOMPARE(keys(read.nodes, SxNodeCol::key), QStringList({"1", "2", "3", bus}));
        QCOMPARE(keys(read.lines, SxLineCol::key), QStringList({"7", line}));
    }
    // The editor shows what it wrote, with nothing left to save.
    QCOMPARE(drawn(s), QStringList({"bus 1", "bus 2", "bus 3", "bus " + bus, "line 7", "line " + line}));
    // The record in memory is renumbered as well; with the old key in it the bus would no longer
    // drag its line.
    QCOMPARE(s->recordOf(busOf(s, bus))->keys, QStringList{line});
    QVERIFY(!w.hasUnsavedChanges());

    // Opened again, the bus comes with its line.
    {
        CGraph_DMS again("Edit", nullptr);
        DiagramScene* a = again.scene();
        QCOMPARE(drawn(a), QStringList({"bus 1", "bus 2", "bus 3", "bus " + bus, "line 7",
                                        "line " + line}));
        QCOMPARE(a->recordOf(busOf(a, bus))->keys, QStringList{line});
        QCOMPARE(cells(rowOf(a->m_Vtv, line), {VtvCol::NB, VtvCol::NE}), QStringList({"1", bus}));
    }

    // Undoing the addition takes the renumbered bus and line away, and the
    // next save deletes them alone.
    QVERIFY(w.UndoButton->isEnabled());
    QTest::mouseClick(w.UndoButton, Qt::LeftButton);
    QCOMPARE(drawn(s), QStringList({"bus 1", "bus 2", "bus 3", "line 7"}));
    QVERIFY(rowOf(s->m_Uzl, bus).isEmpty());
    QVERIFY(rowOf(s->m_Vtv, line).isEmpty());
    QTest::mouseClick(w.SaveXmLButton, Qt::LeftButton);
    numbers.removeAll(bus);
    ids.removeAll(line);
    QCOMPARE(keys(ReadShablonXML("uzl", attrUzl, "Node"), UzlCol::number), numbers);
    QCOMPARE(keys(ReadShablonXML("vtv", attrVtv, "Branch"), VtvCol::id), ids);
    const ReadSxem read(false);
    QCOMPARE(keys(read.nodes, SxNodeCol::key), QStringList({"1", "2", "3"}));
    QCOMPARE(keys(read.lines, SxLineCol::key), QStringList{"7"});
}

// A three-winding transformer's middle winding and its node taken by
// another writer: the winding's end and the symbol's second key follow.
void TestEdit::renumberedThreeWinding()
{
    TestWorkDir wd;
    DialogRecorder rec;
    writeSmall(wd);
    CGraph_DMS w("Edit", nullptr);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    DiagramScene* s = w.scene();
    s->m_pNodeItem = busOf(s, "1");
    s->AddTP3(35, 10.5); // windings 8, 9, 10; star 4, nodes 5 and 6
    QCOMPARE(cells(rowOf(s->m_Vtv, "9"), {VtvCol::NB, VtvCol::NE}), QStringList({"4", "5"}));
    ShablonTable uzl = ReadShablonXML("uzl", attrUzl, "Node");
    ShablonTable vtv = ReadShablonXML("vtv", attrVtv, "Branch");
    // Only the middle winding's node and branch are taken. 6 and 10 are already used by the
    // editor's own third winding, so the next free numbers are 7 and 11.
    uzl << nodeRow({"5", 35, "Чужой узел"});
    vtv << branchRow({"9", "2", "3", 0, "Чужая линия"});
    QVERIFY(saveShablonXML("uzl", attrUzl, "Node", "Nodes", uzl));
    QVERIFY(saveShablonXML("vtv", attrVtv, "Branch", "Branches", vtv));
    rec.clear();
    QTest::mouseClick(w.SaveXmLButton, Qt::LeftButton);
    QCOMPARE(rec.texts().value(0), QString("Данные сохранены"));
    QVERIFY(rec.texts().value(1).contains(":\n5 -> 7\n\n"));
    QVERIFY(rec.texts().value(1).endsWith(":\n9 -> 11"));

    const ShablonTable vtvNow = ReadShablonXML("vtv", attrVtv, "Branch");
    QCOMPARE(cells(rowOf(vtvNow, "8"), {VtvCol::NB, VtvCol::NE}), QStringList({"1", "4"}));
    // The renumbered winding still starts at star 4, which was not taken, and now ends at 7.
    QCOMPARE(cells(rowOf(vtvNow, "11"), {VtvCol::NB, VtvCol::NE, VtvCol::name}),
             QStringList({"4", "7", "Обмотка-2"}));
    QCOMPARE(cells(rowOf(vtvNow, "10"), {VtvCol::NB, VtvCol::NE}), QStringList({"4", "6"}));
    QCOMPARE(cells(rowOf(vtvNow, "9"), {VtvCol::NB, VtvCol::NE}), QStringList({"2", "3"}));
    QCOMPARE(rowOf(ReadShablonXML("uzl", attrUzl, "Node"), "7").value(UzlCol::name),
             QString("Узел обмотки СН"));
    const ReadModel model;
    QVERIFY(model.dupNumber.empty());
    QVERIFY(model.dupId.empty());
    // Nodes 1 to 7 with the foreign 5 among them, and branches 7 to 11 with the foreign 9.
    QCOMPARE(model.nUzl, 7);
    QCOMPARE(model.nVtv, 5);
    const ReadSxem read(false);
    // One symbol carries the ids of all three windings, and just the second moves, from 9 to 11.
    QCOMPARE(read.transf3.size(), 1);
    QCOMPARE(cells(read.transf3[0], {SxTransf3Col::key, SxTransf3Col::key2, SxTransf3Col::key3}),
             QStringList({"8", "11", "10"}));
    QStringList buses;
    for (const QStringList& r : read.nodes)
        buses << r.value(SxNodeCol::key);
    buses.sort();
    QCOMPARE(buses, QStringList({"1", "2", "3", "6", "7"}));
    QVERIFY(!w.hasUnsavedChanges());
}

void TestEdit::twoWindingTransformer()
{
    TestWorkDir wd;
    DialogRecorder rec;
    writeSmall(wd);
    CGraph_DMS w("Edit", nullptr);
    DiagramScene* s = w.scene();
    s->m_pNodeItem = busOf(s, "3"); // 35 kV at 100,400
    // 10.5 / 35 = 0.3000 is the ratio of the new branch 8, and a new node 4 is made for its other
    // end.
    s->AddTP(10.5);
    const QStringList tr = rowOf(s->m_Vtv, "8");
    QCOMPARE(cells(tr, {0, 1, 2, 3, 11, 13, 14, 15}),
             QStringList({"8", "3", "4", "Новый тр-р", "0.3000", "35.0", "0", "1000"}));
    QCOMPARE(cells(s->m_Uzl.last(), {0, 1, 4}), QStringList({"4", "Узел обмотки НН", "10.5"}));
    Transf2* t = itemsOf<Transf2>(s, SxItem::Transf2)[0];
    QCOMPARE(t->pos(), QPointF(90, 405));
    QCOMPARE(t->m_iWidth, W2(6));
    QCOMPARE(t->m_iHeight, H2(6));
    // The new bus sits one symbol height, H2(6), below the starting bus at 100,400, so the symbol
    // fits between the two.
    QCOMPARE(busOf(s, "4")->pos(), QPointF(100, 400 + H2(6)));
    QCOMPARE(busOf(s, "4")->rect(), QRectF(0, 0, 10, 5));
    QCOMPARE(s->m_pTransItem, static_cast<QGraphicsItem*>(t));
    CparamTR2* p = s->paramTR2();
    QVERIFY(p->isVisible());
    QVERIFY(fittedAt(p, QPoint(220, 500)));
    QVERIFY(child<QRadioButton>(p, "radioTR1")->isChecked());
    // The kind picked in the panel reaches the symbol's m_iType and the scene's m_iTrType on OK.
    // The undo list keeps its two steps, the state as opened and the addition.
    child<QRadioButton>(p, "radioTR2")->setChecked(true);
    child<QPushButton>(p, "OKButton")->click();
    QCOMPARE(t->m_iType, 1);
    QCOMPARE(s->m_iTrType, 1);
    QCOMPARE(s->m_UndoVtv.size(), 2); // the panel adds no step

    // A node added afterwards keeps the template's type and name.
    s->m_LastPos = QPointF(1, 1);
    // AddTP gave its node another name; that name must not carry over to nodes added later.
    s->AddNewBus(6);
    QCOMPARE(cells(s->m_Uzl.last(), {1, 3}), QStringList({"Новый узел", "1"}));
}

void TestEdit::threeWindingTransformer()
{
    TestWorkDir wd;
    DialogRecorder rec;
    writeSmall(wd);
    CGraph_DMS w("Edit", nullptr);
    DiagramScene* s = w.scene();
    s->m_pNodeItem = busOf(s, "1");
    // One call makes three branches and three nodes: star 4, then 5 for 35 kV and 6 for 10.5 kV.
    // The high winding runs from bus 1 to the star with ratio 1.0; the others start at the star,
    // with 35 / 110 = 0.3182 and 10.5 / 110 = 0.0955.
    s->AddTP3(35, 10.5);
    const int S = W3(8);
    Transf3* t = itemsOf<Transf3>(s, SxItem::Transf3)[0];
    QCOMPARE(t->pos(), QPointF(85, 105));
    QCOMPARE(QStringList({t->m_Key, t->m_Key2, t->m_Key3}), QStringList({"8", "9", "10"}));
    QCOMPARE(s->m_iNewNumber, 4);
    const QList<int> cols = {0, 1, 2, 3, 11, 13};
    QCOMPARE(cells(rowOf(s->m_Vtv, "8"), cols), QStringList({"8", "1", "4", "Обмотка ВН", "1.0", "110.0"}));
    QCOMPARE(cells(rowOf(s->m_Vtv, "9"), cols), QStringList({"9", "4", "5", "Обмотка-2", "0.3182", "110.0"}));
    QCOMPARE(cells(rowOf(s->m_Vtv, "10"), cols), QStringList({"10", "4", "6", "Обмотка-3", "0.0955", "110.0"}));
    const QList<int> ncols = {0, 1, 3, 4};
    QCOMPARE(cells(s->m_Uzl[3], ncols), QStringList({"4", "Ср. точка тр-ра", "0", "110.0"}));
    QCOMPARE(cells(s->m_Uzl[4], ncols), QStringList({"5", "Узел обмотки СН", "1", "35.0"}));
    QCOMPARE(cells(s->m_Uzl[5], ncols), QStringList({"6", "Узел обмотки НН", "1", "10.5"}));
    QVERIFY(!busOf(s, "4"));
    QCOMPARE(busOf(s, "5")->pos(), QPointF(100 + S - 15, 100 + S / 2.0));
    QCOMPARE(busOf(s, "6")->pos(), QPointF(100 + S / 2.0 - 15, 100 + S));
    // m_NodeIndex maps a number to its row in m_Uzl: the three old nodes and the star take rows 0
    // to 3.
    QCOMPARE(s->m_NodeIndex.value("5"), 4);
    QCOMPARE(s->m_NodeIndex.value("6"), 5);
    // Unlike AddTP and AddLine, AddTP3 opens no panel.
    QVERIFY(!s->paramTR3()->isVisible());
    QCOMPARE(s->m_UndoVtv.size(), 2);
    // A two-winding transformer added afterwards has its own ratio only.
    s->m_pNodeItem = busOf(s, "2");
    s->AddTP(10);
    // 10 / 110 = 0.0909, under the next id after winding 10. A ratio or name left over from the
    // three windings would show here.
    QCOMPARE(rowOf(s->m_Vtv, "11")[VtvCol::TR1], QString("0.0909"));
    QCOMPARE(rowOf(s->m_Vtv, "11")[VtvCol::name], QString("Новый тр-р"));
}

void TestEdit::deleting()
{
    TestWorkDir wd;
    DialogRecorder rec;
    writeSmall(wd);
    CGraph_DMS w("Edit", nullptr);
    DiagramScene* s = w.scene();
    busOf(s, "2")->setSelected(true);
    // Answers are queued before the click, since the question box takes the next one from the
    // queue while the click is being handled.
    rec.buttons.enqueue(Dialogs::No);
    w.DeleteButton->click();
    QCOMPARE(rec.texts(), QStringList{"Вы действительно хотите удалить выбранные объекты со схемы и из базы данных?"
                                      "\nВместе с выбранными узлами будут удалены ветви: 1"});
    QVERIFY(busOf(s, "2"));
    rec.buttons.enqueue(Dialogs::Yes);
    w.DeleteButton->click();
    QVERIFY(!busOf(s, "2"));
    QCOMPARE(s->m_Uzl.size(), 2);
    QVERIFY(s->m_Vtv.isEmpty()); // its line went with it
    QVERIFY(itemsOf<VLKL_Item>(s, SxItem::Line).isEmpty());
    QCOMPARE(s->m_Objects.size(), 2);
    QVERIFY(s->m_NodeNum.contains("2")); // the number stays listed
    // The bus at the other end no longer drags the line that went.
    QVERIFY(s->recordOf(busOf(s, "1"))->keys.isEmpty());
    w.UndoButton->click();

    // A line selected with both its buses: nothing goes beyond the selection.
    itemsOf<VLKL_Item>(s, SxItem::Line)[0]->setSelected(true);
    busOf(s, "1")->setSelected(true);
    busOf(s, "2")->setSelected(true);
    rec.clear();
    rec.buttons.enqueue(Dialogs::Yes);
    w.DeleteButton->click();
    // The line is part of the selection, so the box has no second sentence: it counts branches the
    // user did not select.
    QCOMPARE(rec.texts(), QStringList{"Вы действительно хотите удалить выбранные объекты со схемы и из базы данных?"});
    QVERIFY(s->m_Vtv.isEmpty());
    QCOMPARE(numbers(s->m_Uzl), QStringList{"3"});
    QCOMPARE(s->m_Objects.size(), 1);
    QCOMPARE(s->m_FindItems.size(), 1);
    QCOMPARE(s->m_UndoVtv.size(), 2); // the undone deletion could only be redone: gone
}

void TestEdit::deletingThreeWinding()
{
    TestWorkDir wd;
    DialogRecorder rec;
    writeSmall(wd);
    CGraph_DMS w("Edit", nullptr);
    DiagramScene* s = w.scene();
    s->m_pNodeItem = busOf(s, "1");
    s->AddTP3(35, 10);
    QCOMPARE(s->m_Vtv.size(), 4);
    itemsOf<Transf3>(s, SxItem::Transf3)[0]->setSelected(true);
    s->DelItems();
    QCOMPARE(s->m_Vtv.size(), 1);
    QStringList nodes;
    for (const QStringList& r : qAsConst(s->m_Uzl))
        nodes << r[0];
    // Star 4 has no bus and nothing left to join, so it goes with the windings; 5 and 6 stay as
    // drawn buses.
    QCOMPARE(nodes, QStringList({"1", "2", "3", "5", "6"})); // the star is gone
    QVERIFY(busOf(s, "5") && busOf(s, "6"));
}

void TestEdit::deletingBusTakesItsBranches()
{
    TestWorkDir wd;
    DialogRecorder rec;
    writeBusWithBranches(wd);
    CGraph_DMS w("Edit", nullptr);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    DiagramScene* s = w.scene();
    const QStringList before = drawn(s);
    QCOMPARE(before.size(), 10);
    const QStringList shown = drawn(s, true);
    QCOMPARE(shown.size(), 12);
    const ShablonTable uzl = s->m_Uzl, vtv = s->m_Vtv;

    // Inside bus 1, which covers 100 to 180 by 100 to 105, and clear of the line's end at 175.
    clickAt(w, QPointF(120, 102));
    QCOMPARE(s->selectedItems(), QList<QGraphicsItem*>{busOf(s, "1")});
    rec.buttons.enqueue(Dialogs::No);
    QTest::mouseClick(w.DeleteButton, Qt::LeftButton);
    // Branches 7, 9, 10, 11 and 12: each winding of the three-winding transformer counts by
    // itself.
    QCOMPARE(rec.texts(), QStringList{"Вы действительно хотите удалить выбранные объекты со схемы и из базы данных?"
                                      "\nВместе с выбранными узлами будут удалены ветви: 5"});
    QCOMPARE(rec.titles(), QStringList{"Предупреждение"});
    QCOMPARE(drawn(s), before); // declined: nothing changes
    QCOMPARE(s->m_Uzl, uzl);
    QCOMPARE(s->m_Vtv, vtv);
    QCOMPARE(s->m_UndoVtv.size(), 1);

    // The line, the two-winding transformer's branch, the three windings
    // and the star node go with the bus, and so do the labels of all of
    // them; the buses at their other ends stay.
    rec.buttons.enqueue(Dialogs::Yes);
    QTest::mouseClick(w.DeleteButton, Qt::LeftButton);
    QCOMPARE(numbers(s->m_Uzl), QStringList({"2", "3", "4", "5", "6"}));
    QCOMPARE(numbers(s->m_Vtv), QStringList{"13"});
    QCOMPARE(drawn(s, true), QStringList({"bus 2", "bus 3", "bus 4", "bus 5", "bus 6", "line 13"}));
    // Bus 2 still drags line 13, and only it.
    QCOMPARE(s->recordOf(busOf(s, "2"))->keys, QStringList{"13"});

    // One undo gives all of it back, one redo takes it again.
    QTest::mouseClick(w.UndoButton, Qt::LeftButton);
    QCOMPARE(drawn(s, true), shown); // no label the screen did not show
    QCOMPARE(s->m_Uzl, uzl);
    QCOMPARE(s->m_Vtv, vtv);
    QTest::mouseClick(w.RedoButton, Qt::LeftButton);
    QCOMPARE(numbers(s->m_Vtv), QStringList{"13"});
    QCOMPARE(drawn(s), QStringList({"bus 2", "bus 3", "bus 4", "bus 5", "bus 6", "line 13"}));

    // Saved and opened again: a sound network.
    rec.clear();
    QTest::mouseClick(w.SaveXmLButton, Qt::LeftButton);
    // One box alone: nothing had to be renumbered or settled, and opening the result again gives
    // no box at all.
    QCOMPARE(rec.texts(), QStringList({"Данные сохранены"}));
    QCOMPARE(numbers(readVtv()), QStringList{"13"});
    QCOMPARE(numbers(readUzl()), QStringList({"2", "3", "4", "5", "6"}));
    rec.clear();
    CGraph_DMS again("Edit", nullptr);
    QCOMPARE(rec.texts(), QStringList());
    QCOMPARE(drawn(again.scene()), QStringList({"bus 2", "bus 3", "bus 4", "bus 5", "bus 6", "line 13"}));
}

void TestEdit::saveKeepsWhatTablesSavedMeanwhile()
{
    TestWorkDir wd;
    DialogRecorder rec;
    writeSmall(wd);
    CGraph_DMS w("Edit", nullptr);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    clickAt(w, QPointF(700, 600)); // where the new node goes
    QTest::mouseClick(w.AddNode, Qt::LeftButton);
    QCOMPARE(w.scene()->m_Uzl.size(), 4);

    // Meanwhile the node table window saves a renamed node, and the branch
    // window a renamed branch.
    ShablonTable uzl = readUzl();
    uzl[0][1] = "ПС 1 Новая";
    QVERIFY(saveShablonXML("uzl", attrUzl, "Node", "Nodes", uzl));
    ShablonTable vtv = readVtv();
    vtv[0][VtvCol::name] = "Линия 7 новая";
    QVERIFY(saveShablonXML("vtv", attrVtv, "Branch", "Branches", vtv));

    // The editor puts its new node onto them, asking nothing.
    QTest::mouseClick(w.SaveXmLButton, Qt::LeftButton);
    QCOMPARE(rec.texts(), QStringList{"Данные сохранены"});
    // Changes in different rows are merged: three nodes from the file, one of them renamed, plus
    // the editor's new one.
    const ShablonTable saved = readUzl();
    QCOMPARE(saved.size(), 4);
    QCOMPARE(saved[0][1], QString("ПС 1 Новая"));
    QCOMPARE(readVtv()[0][VtvCol::name], QString("Линия 7 новая"));
    QCOMPARE(ReadSxem().nodes.size(), 4);

    // The same cell changed on both sides asks: Нет keeps the file's.
    w.scene()->m_Uzl[1][1] = "ПС 2 редактор";
    w.scene()->m_bChanged = true;
    uzl = readUzl();
    uzl[1][1] = "ПС 2 таблица";
    QVERIFY(saveShablonXML("uzl", attrUzl, "Node", "Nodes", uzl));
    const QByteArray uzlDisk = wd.read("uzl.xml");
    rec.clear();
    // Cancel leaves the file byte for byte as it was, and the editor's change stays pending, so
    // the next save meets the same conflict. No then keeps the file's name for the node and still
    // completes the save.
    rec.buttons.enqueue(Dialogs::Cancel);
    QTest::mouseClick(w.SaveXmLButton, Qt::LeftButton);
    QCOMPARE(rec.count(), 1);
    QVERIFY(rec.texts()[0].startsWith("Файл uzl.xml изменен после того, как эти данные были прочитаны:\n"
                                      "узел 2, столбец \"name\": здесь \"ПС 2 редактор\", в файле "
                                      "\"ПС 2 таблица\""));
    QCOMPARE(wd.read("uzl.xml"), uzlDisk); // cancelled: nothing is written
    rec.clear();
    rec.buttons.enqueue(Dialogs::No);
    QTest::mouseClick(w.SaveXmLButton, Qt::LeftButton);
    QCOMPARE(rec.texts().last(), QString("Данные сохранены"));
    QCOMPARE(readUzl()[1][1], QString("ПС 2 таблица"));
}

namespace {

// 150 buses in a chain of 149 lines, each with its label, and a free text.
void writeChain(TestWorkDir& wd)
{
    writeSxTool();
    QList<N> nodes;
    QList<B> branches;
    QByteArray xml = "<OS_sxemes>";
    for (int i = 1; i <= 150; ++i) {
        nodes << N{QString::number(i), 110};
        const int x = 60 * i, y = 40 * (i % 7);
        // %1 stands twice in the pattern, and arg fills both places, so the label gets the x of
        // its bus; its y is 20 above.
        xml += QString("<Node x=\"%1\" y=\"%2\" w=\"40\" h=\"5\" key=\"%3\" xkt=\"%1\" ykt=\"%4\" hide=\"0\"/>")
                   .arg(x).arg(y).arg(i).arg(y - 20).toUtf8();
        if (i > 1) {
            branches << B{QString::number(1000 + i), QString::number(i - 1), QString::number(i)};
            xml += QString("<Line points=\"%1,%2 %3,%4\" key=\"%5\" hide=\"2\"/>")
                       .arg(60 * (i - 1) + 5).arg(40 * ((i - 1) % 7) + 2).arg(x + 5).arg(y + 2)
                       .arg(1000 + i).toUtf8();
        }
    }
    xml += "<static-text x=\"5\" y=\"5\" name=\"Подпись\" color=\"rgb(1,2,3)\" font=\"Arial\" size=\"10\" rotate=\"0\"/>";
    xml += "</OS_sxemes>";
    writeNet(nodes, branches);
    wd.write("Sxema_base.xml", xml);

}

} // namespace

// A large deletion takes the scene's fast way: the diagram, the tables and
// the stacking of what stays are those of the same deletion done in small
// parts.
void TestEdit::largeDeletionMatchesSmallOnes()
{
    TestWorkDir wd;
    DialogRecorder rec;
    writeChain(wd);

    // Buses 30 to 119, a third of their labels, and a text.
    const auto select = [](DiagramScene* s, int from, int to) {
        // The range is half open: to itself is left out. Lines are not selected here; they go
        // because a bus at one of their ends does. mid(4) drops the first four characters of a
        // label's name to reach the number.
        for (QGraphicsItem* it : s->items()) {
            if (it->type() == SxItem::Bus) {
                const int k = static_cast<BusItem*>(it)->m_Key.toInt();
                it->setSelected(k >= from && k < to);
            } else if (it->type() == SxItem::Label) {
                const int k = static_cast<TextParam*>(it)->m_Name.mid(4).toInt();
                it->setSelected(k >= from && k < to && k % 3 == 0);
            } else if (it->type() == SxItem::Text) {
                // 30 is the first start in both ways of deleting, so the one text is selected once
                // on each side.
                it->setSelected(from == 30);
            }
        }
    };
    CGraph_DMS large("Edit", nullptr);
    CGraph_DMS small("Edit", nullptr);
    DiagramScene* a = large.scene();
    DiagramScene* b = small.scene();
    a->itemAt(QPointF(0, 0), QTransform()); // indexed, as an open editor is
    b->itemAt(QPointF(0, 0), QTransform());
    select(a, 30, 120);
    // 90 buses, 30 labels and the text are selected here, well above 64; each part below has 10
    // buses with 3 or 4 labels, plus the text the first time. A chain or range made much shorter
    // would no longer test a large deletion.
    QVERIFY(a->selectedItems().size() >= 64);
    a->DelItems();
    for (int from = 30; from < 120; from += 10) {
        select(b, from, from + 10);
        QVERIFY(b->selectedItems().size() < 64);
        b->DelItems();
    }
    QCOMPARE(a->m_Uzl, b->m_Uzl);
    QCOMPARE(a->m_Vtv, b->m_Vtv);
    QCOMPARE(a->m_Uzl.size(), 60);
    QCOMPARE(a->m_Vtv.size(), 58);
    SxemaLin ra, rb;
    a->fillRecord(ra);
    b->fillRecord(rb);
    QCOMPARE(ra.nodes, rb.nodes);
    QCOMPARE(ra.lines, rb.lines);
    QCOMPARE(ra.texts, rb.texts);
    QCOMPARE(drawn(a, true), drawn(b, true));
    // Ascending order is the order of painting, so equal lists mean that what stays is stacked
    // with the same z values in the same order.
    QList<qreal> za, zb;
    for (QGraphicsItem* it : a->items(Qt::AscendingOrder))
        za << it->zValue();
    for (QGraphicsItem* it : b->items(Qt::AscendingOrder))
        zb << it->zValue();
    QCOMPARE(za, zb);
    QCOMPARE(a->m_Objects.size(), b->m_Objects.size());
    QCOMPARE(a->m_FindNames, b->m_FindNames);
    // The scene finds what stays by its place again.
    QCOMPARE(a->itemIndexMethod(), QGraphicsScene::BspTreeIndex);
    // at the depth the editor opened with, not one deepening with the items
    // (painting a large diagram spent seconds building that).
    QCOMPARE(a->bspTreeDepth(), b->bspTreeDepth());
    QVERIFY(a->bspTreeDepth() > 0);
    // Bus 140 lies at 8400,0 and is 40 by 5, so 8420,2 is a point inside it.
    QCOMPARE(a->itemAt(QPointF(60 * 140 + 20, 40 * (140 % 7) + 2), QTransform()), busOf(a, "140"));
    // And one undo brings the whole of it back.
    large.UndoButton->click();
    QCOMPARE(a->m_Uzl.size(), 150);
    QCOMPARE(drawn(a).size(), 150 + 149);
}

// Everything selected leaves at once, as the same deletion in parts leaves
// it: no row, element, label, text or registry entry stays, and one undo
// brings the whole diagram back.
void TestEdit::deletingEverything()
{
    TestWorkDir wd;
    DialogRecorder rec;
    writeChain(wd);
    CGraph_DMS all("Edit", nullptr);
    CGraph_DMS parts("Edit", nullptr);
    DiagramScene* a = all.scene();
    DiagramScene* b = parts.scene();
    a->itemAt(QPointF(0, 0), QTransform()); // indexed, as an open editor is
    b->itemAt(QPointF(0, 0), QTransform());
    SxemaLin before;
    a->fillRecord(before);
    const QStringList drawnBefore = drawn(a, true);
    for (QGraphicsItem* it : a->items())
        it->setSelected(true);
    QVERIFY(a->selectedItems().size() >= 64);
    a->DelItems();
    for (int from = 1; from <= 150; from += 10) {
        for (QGraphicsItem* it : b->items()) {
            int k = -1;
            if (it->type() == SxItem::Bus)
                k = static_cast<BusItem*>(it)->m_Key.toInt();
            else if (it->type() == SxItem::Label)
                k = static_cast<TextParam*>(it)->m_Name.mid(4).toInt() % 1000;
            else if (it->type() == SxItem::Line)
                k = static_cast<VLKL_Item*>(it)->m_Key.toInt() % 1000;
            else if (it->type() == SxItem::Text)
                k = from;
            it->setSelected(k >= from && k < from + 10);
        }
        QVERIFY(b->selectedItems().size() < 64);
        b->DelItems();
    }
    // Rows, elements and registries have to be empty together: an entry left in m_Objects or
    // m_FindItems would refer to an element no longer on the scene.
    for (DiagramScene* s : {a, b}) {
        QVERIFY(s->items().isEmpty());
        QVERIFY(s->m_Uzl.isEmpty());
        QVERIFY(s->m_Vtv.isEmpty());
        QVERIFY(s->m_Objects.isEmpty());
        QVERIFY(s->m_FindItems.isEmpty());
        QVERIFY(s->m_bChanged);
    }
    QCOMPARE(a->itemIndexMethod(), QGraphicsScene::BspTreeIndex);
    QCOMPARE(a->bspTreeDepth(), b->bspTreeDepth());
    SxemaLin ra, rb;
    a->fillRecord(ra);
    b->fillRecord(rb);
    QVERIFY(ra.nodes.isEmpty() && ra.lines.isEmpty() && ra.texts.isEmpty());
    QCOMPARE(rb.nodes, ra.nodes);
    QCOMPARE(rb.texts, ra.texts);

    all.UndoButton->click();
    QCOMPARE(a->m_Uzl.size(), 150);
    QCOMPARE(a->m_Vtv.size(), 149);
    QCOMPARE(drawn(a, true), drawnBefore);
    SxemaLin back;
    a->fillRecord(back);
    // The order of rows is left out of the comparison: each of the five tables is turned into a
    // sorted list of joined rows, so an undo that puts rows back in another order still passes.
    for (int t = 0; t < 5; ++t) {
        QStringList was, now;
        for (const QStringList& r : tableOf(before, t))
            was << r.join('|');
        for (const QStringList& r : tableOf(back, t))
            now << r.join('|');
        was.sort();
        now.sort();
        QCOMPARE(now, was);
    }
    // Redo takes it all again.
    all.RedoButton->click();
    QVERIFY(a->items().isEmpty());
    QVERIFY(a->m_Uzl.isEmpty());
}

void TestEdit::deleteEmpty()
{
    TestWorkDir wd;
    DialogRecorder rec;
    writeSmall(wd);
    QByteArray xml = wd.read("Sxema_base.xml");
    CGraph_DMS w("Edit", nullptr);
    // In the small network every element has its row, so after the yes the second box says there
    // is nothing to delete.
    rec.buttons.enqueue(Dialogs::Yes);
    w.DelEmpty->click();
    QCOMPARE(rec.texts(), QStringList({"Вы действительно хотите удалить неиспользуемые объекты со схемы?",
                                       "Нет объектов для удаления"}));
    QCOMPARE(rec.titles()[1], QString("Информация"));
    // Buses 90 and 91 and transformer 99 have no rows in the tables, which is what makes them
    // unused.
    xml.replace("</OS_sxemes>",
                "<Node x=\"1\" y=\"1\" w=\"4\" h=\"4\" key=\"90\"/><Node x=\"2\" y=\"2\" w=\"4\" h=\"4\" key=\"91\"/>"
                "<Transf x=\"5\" y=\"5\" w=\"4\" h=\"4\" key=\"99\"/></OS_sxemes>");
    wd.write("Sxema_base.xml", xml);
    CGraph_DMS w2("Edit", nullptr);
    DiagramScene* s = w2.scene();
    const int steps = s->m_UndoSxema.size();
    rec.clear();
    rec.buttons.enqueue(Dialogs::Yes);
    w2.DelEmpty->click();
    QCOMPARE(rec.texts()[1], QString("Удалено объектов - 3"));
    QCOMPARE(itemsOf<BusItem>(s, SxItem::Bus).size(), 3);
    QVERIFY(itemsOf<Transf2>(s, SxItem::Transf2).isEmpty());
    // Unlike an ordinary deletion, this clean-up adds no undo step and does not mark the diagram
    // as changed.
    QCOMPARE(s->m_UndoSxema.size(), steps);
    QVERIFY(!s->m_bChanged);
}

void TestEdit::saveWritesChangedTables()
{
    TestWorkDir wd;
    DialogRecorder rec;
    writeSmall(wd);
    const QByteArray uzl = wd.read("uzl.xml");
    CGraph_DMS w("Edit", nullptr);
    // With nothing changed the node table is not rewritten, and so no backup appears.
    w.SaveXmLButton->click();
    QVERIFY(!wd.exists("uzl.bak"));
    w.scene()->m_LastPos = QPointF(7, 8);
    w.AddNode->click();
    rec.clear();
    w.SaveXmLButton->click();
    QCOMPARE(rec.texts(), QStringList{"Данные сохранены"});
    QCOMPARE(wd.read("uzl.bak"), uzl);
    QCOMPARE(readUzl().size(), 4);
    QCOMPARE(readVtv().size(), 1);
    // The branches are as they were: not written, no backup made.
    QVERIFY(!wd.exists("vtv.bak"));
    QCOMPARE(ReadSxem().nodes.size(), 4);
}

void TestEdit::linePanel()
{
    TestWorkDir wd;
    DialogRecorder rec;
    writeSmall(wd);
    CGraph_DMS w("Edit", nullptr);
    DiagramScene* s = w.scene();
    // The mark is found in the catalogue without regard to case, as the list then shows АС-120,
    // and yet the cell keeps the row's own small letters when it is written back.
    s->m_Vtv[0][VtvCol::Info] = "ас-120";
    s->m_Vtv[0][VtvCol::L] = "1";
    s->m_Vtv[0][VtvCol::R] = "4.5";
    s->m_BranchKey = "7";
    s->ParamUCH(4, QPoint(30, 40));
    CparamUCH* p = s->paramUCH();
    QVERIFY(p->isVisible());
    QVERIFY(fittedAt(p, QPoint(30, 40)));
    auto* marks = child<QComboBox>(p, "Markacombo");
    QStringList offered;
    for (int i = 0; i < marks->count(); ++i)
        offered << marks->itemText(i);
    QCOMPARE(offered, QStringList({"АС-70", "АС-120"}));
    QCOMPARE(marks->currentText(), QString("АС-120"));
    QCOMPARE(child<QDoubleSpinBox>(p, "DlinaSpin")->text(), QString("1.000"));
    child<QLineEdit>(p, "KommEdit")->setText("ВЛ новая");
    child<QCheckBox>(p, "checkOtkl")->setChecked(true);
    // Taken before OK, with the two changed cells filled in afterwards, so that any other cell
    // that moves makes the comparison fail.
    QStringList expected = s->m_Vtv[0];
    child<QPushButton>(p, "OKButton")->click();
    QVERIFY(!p->isVisible());
    // Its own mark and length untouched: only the name and the state the
    // user changed; R, X and B stay as the row has them.
    expected[VtvCol::name] = "ВЛ новая";
    expected[VtvCol::State] = "Откл";
    QCOMPARE(s->m_Vtv[0], expected);
    QVERIFY(s->m_bChanged);

    // A new length gives R, X and B of its own mark's wire: 0.2, 0.4 and
    // -2.7 per km, 2 km; mark and S stay.
    s->ParamUCH(4, QPoint(30, 40));
    child<QDoubleSpinBox>(p, "DlinaSpin")->setValue(2);
    child<QPushButton>(p, "OKButton")->click();
    // 0.2 * 2 = 0.40, 0.4 * 2 = 0.80 and -2.7 * 2 = -5.40. The empty S cell and the spelling of
    // the mark are as before, since the user picked no other mark.
    QCOMPARE(cells(s->m_Vtv[0], {7, 8, 10, 14, 15, 16}),
             QStringList({"0.40", "0.80", "-5.40", "2.000", "", "ас-120"}));
    s->m_Vtv[0][VtvCol::L] = "1";

    // Another mark picked by key: it is written with its S and parameters.
    s->ParamUCH(4, QPoint(30, 40));
    marks->setFocus();
    // One step up from АС-120 reaches АС-70. With the length back at 1 its R and X are both 0.40,
    // and because the mark was picked the S cell is now filled, with 70.
    QTest::keyClick(marks, Qt::Key_Up);
    QCOMPARE(marks->currentText(), QString("АС-70"));
    child<QPushButton>(p, "OKButton")->click();
    QCOMPARE(cells(s->m_Vtv[0], {7, 8, 15, 16}), QStringList({"0.40", "0.40", "70", "АС-70"}));

    s->m_Vtv[0][VtvCol::Info] = "нет такой";
    // Small letters are not read as switched off here, unlike in the mark: the box comes up
    // unchecked, and since the user leaves it alone the cell is written back as it stood.
    s->m_Vtv[0][VtvCol::State] = "откл";
    s->ParamUCH(4, QPoint(0, 0));
    // A mark the catalogue lacks is offered as the row's own.
    offered.clear();
    for (int i = 0; i < marks->count(); ++i)
        offered << marks->itemText(i);
    QCOMPARE(offered, QStringList({"АС-70", "АС-120", "нет такой"}));
    QCOMPARE(marks->currentText(), QString("нет такой"));
    QVERIFY(!child<QCheckBox>(p, "checkOtkl")->isChecked());
    child<QPushButton>(p, "OKButton")->click();
    // The state box untouched: the cell as it stood.
    QCOMPARE(cells(s->m_Vtv[0], {6, 7, 15, 16}), QStringList({"откл", "0.40", "70", "нет такой"}));

    // A key without a row opens nothing. The panel is hidden first so that the check does not
    // depend on an earlier opening.
    s->m_BranchKey = "missing";
    p->hide();
    s->ParamUCH(4, QPoint(0, 0));
    QVERIFY(!p->isVisible());
}

void TestEdit::transformerPanels()
{
    TestWorkDir wd;
    DialogRecorder rec;
    writeSmall(wd);
    CGraph_DMS w("Edit", nullptr);
    DiagramScene* s = w.scene();
    s->m_pNodeItem = busOf(s, "1");
    s->AddTP3(35, 10);
    s->m_Vtv[1][VtvCol::TR1] = "0.5";
    s->m_Vtv[2][VtvCol::Info] = "ТДТН-16000/110";
    s->m_Vtv[3][VtvCol::State] = "Откл";
    Transf3* t = itemsOf<Transf3>(s, SxItem::Transf3)[0];
    t->m_iType = 1;
    // Emitting the signal by hand stands in for a right click. The panel opens when queued events
    // are processed, so the next call is needed before any check.
    emit t->TransMenu(QPointF(200, 300), "8", t);
    QCoreApplication::processEvents();
    CparamTR3* p = s->paramTR3();
    QVERIFY(p->isVisible());
    QVERIFY(fittedAt(p, QPoint(220, 280)));
    QVERIFY(child<QRadioButton>(p, "radioTR2")->isChecked());
    QCOMPARE(child<QDoubleSpinBox>(p, "spinOtv")->text(), QString("0.8000"));
    // Each winding's list by the voltage of its own node (110, 35, 10 kV),
    // with the row's own mark.
    const auto offered = [&](const char* name) {
        auto* c = child<QComboBox>(p, name);
        QStringList out;
        for (int i = 0; i < c->count(); ++i)
            out << c->itemText(i);
        return out;
    };
    QCOMPARE(offered("Markacombo"), QStringList({"ТДН-10000/110", "ТДТН-16000/110"}));
    // The middle winding's own mark is not among those offered for 35 kV, so it is added at the
    // end of the list and selected.
    QCOMPARE(offered("Markacombo_2"), QStringList({"ТМН-6300/35", "ТДТН-16000/110"}));
    QCOMPARE(offered("Markacombo_3"), QStringList());
    QCOMPARE(child<QComboBox>(p, "Markacombo_2")->currentText(), QString("ТДТН-16000/110"));
    // The new high winding has no mark: none is selected.
    QCOMPARE(child<QComboBox>(p, "Markacombo")->currentIndex(), -1);
    QVERIFY(child<QCheckBox>(p, "checkOtkl_3")->isChecked());
    child<QLineEdit>(p, "KommEdit")->setText("Т-1");
    QStringList windings[] = {s->m_Vtv[1], s->m_Vtv[2], s->m_Vtv[3]};
    child<QPushButton>(p, "OKButton")->click();
    // Only the name changes; the high winding keeps its empty mark and S,
    // the ratio 0.5 the box cannot hold is written as it stood (the box
    // showed 0.8), the others keep their mark and S.
    windings[0][VtvCol::name] = "Т-1";
    QCOMPARE(s->m_Vtv[1], windings[0]);
    QCOMPARE(cells(s->m_Vtv[1], {3, 11, 16}), QStringList({"Т-1", "0.5", ""}));
    QCOMPARE(s->m_Vtv[2], windings[1]);
    QCOMPARE(s->m_Vtv[3], windings[2]);
    QCOMPARE(t->m_iType, 1);
    emit t->TransMenu(QPointF(200, 300), "8", t);
    QCoreApplication::processEvents();
    // The buttons radioTR1, radioTR2 and radioTR3 stand for the types 0, 1 and 2 of a symbol.
    child<QRadioButton>(p, "radioTR3")->setChecked(true);
    child<QPushButton>(p, "OKButton")->click();
    QCOMPARE(t->m_iType, 2);

    // Two-winding: opened as an autotransformer, OK alone changes no kind.
    s->m_Vtv << branchRow({"20", "1", "2", 0.5});
    s->TRAdd(QPointF(600, 600), 20, 40, 110, 10, "20", "Т", 0, 1, "2", QPointF());
    Transf2* t2 = itemsOf<Transf2>(s, SxItem::Transf2)[0];
    emit t2->TransMenu(QPointF(10, 10), "20", t2);
    QCoreApplication::processEvents();
    CparamTR2* p2 = s->paramTR2();
    QVERIFY(p2->isVisible());
    QVERIFY(child<QRadioButton>(p2, "radioTR2")->isChecked());
    // Watches the panel's own signal as well as the symbol: a kind left as it was must not even be
    // announced.
    QSignalSpy kind(p2, &CparamTR2::signalAT2changed);
    child<QPushButton>(p2, "OKButton")->click();
    QCOMPARE(kind.size(), 0);
    QCOMPARE(t2->m_iType, 1);
    emit t2->TransMenu(QPointF(10, 10), "20", t2);
    QCoreApplication::processEvents();
    // 0.5 fits this box, whose least value is below that of the three-winding panel, so it is
    // shown as it is and can be changed to 0.2500.
    QCOMPARE(child<QDoubleSpinBox>(p2, "spinOtv")->text(), QString("0.5000"));
    child<QDoubleSpinBox>(p2, "spinOtv")->setValue(0.25);
    child<QRadioButton>(p2, "radioTR1")->setChecked(true);
    child<QPushButton>(p2, "OKButton")->click();
    QCOMPARE(t2->m_iType, 0);
    QCOMPARE(rowOf(s->m_Vtv, "20")[VtvCol::TR1], QString("0.2500"));
}

void TestEdit::damagedCatalogueAppliesNothing()
{
    // A cut catalogue gave a partial mark list and OK applied its entries
    // with only the store's warning at opening.
    TestWorkDir wd;
    DialogRecorder rec;
    writeSmall(wd);
    // Each cut after its second entry, without the end of the root.
    for (const auto& f : {std::make_pair("kat_lin.xml", "<Wire"), std::make_pair("kat_tr.xml", "<Obm_tr")}) {
        // Finds the second entry by searching from one past the first, then its closing />, and
        // keeps the text up to there. Two whole entries remain and the root is never closed, so a
        // reader gets usable entries before it meets the damage.
        const QByteArray whole = wd.read(f.first);
        const int second = whole.indexOf(f.second, whole.indexOf(f.second) + 1);
        const int cut = whole.indexOf("/>", second);
        // indexOf gives -1 when nothing is found, so a changed catalogue layout fails here and
        // does not go on with a different cut.
        QVERIFY(second > 0 && cut > 0);
        wd.write(f.first, whole.left(cut + 2));
    }
    CGraph_DMS w("Edit", nullptr);
    DiagramScene* s = w.scene();
    // Opening reports the line catalogue once and the transformer catalogue twice. The mid(3)
    // further down skips these three boxes.
    QCOMPARE(rec.texts(), QStringList({"Файл поврежден -" + wd.file("kat_lin.xml"),
                                       "Файл поврежден -" + wd.file("kat_tr.xml"),
                                       "Файл поврежден -" + wd.file("kat_tr.xml")}));
    s->m_Vtv[0][VtvCol::Info] = "АС-70";
    s->m_Vtv[0][VtvCol::L] = "1";
    s->m_Vtv[0][VtvCol::R] = "4.5";
    const QStringList before = s->m_Vtv[0];
    s->m_BranchKey = "7";
    s->ParamUCH(4, QPoint(30, 40));
    CparamUCH* p = s->paramUCH();
    // A new length would take the wire's parameters from the cut file.
    child<QDoubleSpinBox>(p, "DlinaSpin")->setValue(2);
    child<QPushButton>(p, "OKButton")->click();
    QCOMPARE(rec.texts().mid(3),
             QStringList{"Файл kat_lin.xml поврежден\nПараметры ветви не изменены"});
    // The refusal leaves the panel open, the row as it was and the diagram unmarked, so the OK has
    // not been half applied.
    QVERIFY(p->isVisible());
    QCOMPARE(s->m_Vtv[0], before);
    QVERIFY(!s->m_bChanged);
    p->hide();

    s->m_Vtv << branchRow({"20", "1", "2", 0.5});
    s->m_Vtv.last()[VtvCol::Info] = "ТДН-10000/110";
    s->m_Vtv.last()[VtvCol::Unom] = "110";
    s->TRAdd(QPointF(600, 600), 20, 40, 110, 10, "20", "Т", 0, 1, "2", QPointF());
    const QStringList trBefore = s->m_Vtv.last();
    Transf2* t2 = itemsOf<Transf2>(s, SxItem::Transf2)[0];
    emit t2->TransMenu(QPointF(10, 10), "20", t2);
    QCoreApplication::processEvents();
    CparamTR2* p2 = s->paramTR2();
    QCOMPARE(child<QComboBox>(p2, "Markacombo")->currentText(), QString("ТДН-10000/110"));
    // Untouched, OK takes nothing of the catalogue and needs none of it.
    child<QPushButton>(p2, "OKButton")->click();
    // The same four boxes as before: three from the opening and one from the line panel. The row
    // comes back cell for cell, ratio included.
    QCOMPARE(rec.texts().size(), 4);
    QVERIFY(!p2->isVisible());
    QCOMPARE(rowOf(s->m_Vtv, "20"), trBefore);
}

void TestEdit::panelAfterRowDeleted()
{
    TestWorkDir wd;
    DialogRecorder rec;
    writeSmall(wd);
    CGraph_DMS w("Edit", nullptr);
    DiagramScene* s = w.scene();
    s->m_BranchKey = "7";
    s->ParamUCH(4, QPoint(0, 0));
    // The panel is still open on branch 7 while its row is removed from under it. OK then finds no
    // row with that id and must neither add one nor write to another.
    itemsOf<VLKL_Item>(s, SxItem::Line)[0]->setSelected(true);
    s->DelItems();
    const ShablonTable before = s->m_Vtv;
    child<QPushButton>(s->paramUCH(), "OKButton")->click();
    QCOMPARE(s->m_Vtv, before);
}

void TestEdit::menus()
{
    TestWorkDir wd;
    DialogRecorder rec;
    writeSmall(wd);
    CGraph_DMS w("Edit", nullptr);
    DiagramScene* s = w.scene();
    BusItem* bus = busOf(s, "3");
    // Emitted as if the bus had been right-clicked at 100.5,200.4. The menu goes 20 right and 40
    // up, rounded: 120.5 gives 121 and 160.4 gives 160.
    emit bus->NodeMenu(QPointF(100.5, 200.4), "3", bus);
    QVERIFY(!w.menuNode()->isVisible()); // queued: shown after the event
    QCoreApplication::processEvents();
    QVERIFY(w.menuNode()->isVisible());
    QVERIFY(placedAt(w.menuNode(), QPoint(121, 160)));
    QCOMPARE(s->m_NodeKey, QString("3"));
    w.menuNode()->AddTpButton->click();
    QVERIFY(!w.menuNode()->isVisible());
    QCOMPARE(rowOf(s->m_Vtv, "8")[VtvCol::TR1], QString("0.3000")); // 10.5 / 35
    s->paramTR2()->hide();
    emit bus->NodeMenu(QPointF(0, 0), "3", bus);
    QCoreApplication::processEvents();
    w.menuNode()->AddT3Button->click();
    // This transformer has windings 9, 10 and 11; the middle one is 35 kV against a 35 kV bus.
    QCOMPARE(rowOf(s->m_Vtv, "10")[VtvCol::TR1], QString("1.0000")); // 35 / 35
    QCOMPARE(rowOf(s->m_Vtv, "11")[VtvCol::TR1], QString("0.3000"));
    emit bus->NodeMenu(QPointF(0, 0), "3", bus);
    QCoreApplication::processEvents();
    // Node 1 is 110 kV and the menu's bus 35 kV, so the line is refused by the same rule as in
    // lineRefused.
    w.menuNode()->NodeEdit->setText("1");
    w.menuNode()->NewLineButton->click();
    QCOMPARE(rec.texts().last(), QString("Второй узел имеет другое номинальное напряжение. Добавление невозможно"));

    VLKL_Item* line = itemsOf<VLKL_Item>(s, SxItem::Line)[0];
    // The place of the click on the line, which AddButton turns into a new bend between the two
    // ends. DelButton below takes the bend out again.
    line->m_ptMenu = QPointF(250, 104);
    emit line->BranchMenu(QPointF(100.5, 200.4), "7", line);
    QCoreApplication::processEvents();
    QVERIFY(w.menuBranch()->isVisible());
    // A line's menu goes 20 right and 20 up: 200.4 - 20 = 180.4 gives 180.
    QVERIFY(placedAt(w.menuBranch(), QPoint(121, 180)));
    w.menuBranch()->AddButton->click();
    QCOMPARE(pathPoints(line->path()), QStringList({"105,102", "250,104", "405,102"}));
    emit line->BranchMenu(QPointF(300, 400), "7", line);
    QCoreApplication::processEvents();
    w.menuBranch()->ParamButton->click();
    QVERIFY(s->paramUCH()->isVisible());
    QVERIFY(fittedAt(s->paramUCH(), QPoint(320, 420)));
    s->paramUCH()->hide();
    emit line->BranchMenu(QPointF(300, 400), "7", line);
    QCoreApplication::processEvents();
    w.menuBranch()->DelButton->click();
    QCOMPARE(pathPoints(line->path()), QStringList({"105,102", "405,102"}));
}

void TestEdit::transformerPopup()
{
    TestWorkDir wd;
    DialogRecorder rec;
    writeSmall(wd);
    CGraph_DMS w("Edit", nullptr);
    DiagramScene* s = w.scene();
    s->m_pNodeItem = busOf(s, "1");
    s->AddTP(10);
    // AddTP has opened the panel, so it is hidden here; otherwise the check below would see the
    // old opening.
    s->paramTR2()->hide();
    Transf2* t = itemsOf<Transf2>(s, SxItem::Transf2)[0];
    t->m_iType = 1;
    emit t->TransMenu(QPointF(50.5, 60.5), "8", t);
    QCoreApplication::processEvents();
    // For a transformer neither menu appears: the right click leads straight to the parameter
    // panel, 20 right and 20 up, with halves rounded up (70.5 to 71, 40.5 to 41).
    QVERIFY(!w.menuNode()->isVisible());
    QVERIFY(!w.menuBranch()->isVisible());
    QVERIFY(s->paramTR2()->isVisible());
    QVERIFY(placedAt(s->paramTR2(), QPoint(71, 41)));
    QCOMPARE(s->m_iTrType, 1);
    QCOMPARE(w.m_dMenuX, 50.5);
}

void TestEdit::popupsOfOpenedDiagram_data()
{
    QTest::addColumn<int>("type");
    // The casts make the value an int, as the column is declared; Qt Test checks that the type
    // streamed in matches the column's.
    QTest::newRow("bus") << int(SxItem::Bus);
    QTest::newRow("line") << int(SxItem::Line);
    QTest::newRow("two-winding") << int(SxItem::Transf2);
    QTest::newRow("three-winding") << int(SxItem::Transf3);
}

// Every element drawn from the stored diagram (tens of thousands in a large
// one) reports its right click to the window, after the event.
void TestEdit::popupsOfOpenedDiagram()
{
    QFETCH(int, type);
    DemoEditor demo;
    QVERIFY(demo.open());
    DiagramScene* s = demo.w.scene();
    QList<QGraphicsItem*> drawnOfType;
    // recordOf gives null for an element with no record, and those are left out.
    for (QGraphicsItem* it : s->items(Qt::AscendingOrder)) {
        if (it->type() == type && s->recordOf(it))
            drawnOfType << it;
    }
    QVERIFY(drawnOfType.size() >= 2);
    for (QGraphicsItem* it : {drawnOfType.first(), drawnOfType.last()}) {
        const QString key = s->recordOf(it)->key;
        QWidget* shown = nullptr;
        // Points at the scene's field that remembers the clicked element for this type, so that
        // one set of checks serves all four. Both transformer types share m_pTransItem.
        QGraphicsItem** noted = nullptr;
        switch (type) {
        case SxItem::Bus:
            emit static_cast<BusItem*>(it)->NodeMenu(QPointF(100, 200), key, it);
            shown = demo.w.menuNode();
            noted = &s->m_pNodeItem;
            break;
        case SxItem::Line:
            emit static_cast<VLKL_Item*>(it)->BranchMenu(QPointF(100, 200), key, it);
            shown = demo.w.menuBranch();
            noted = &s->m_pBranchItem;
            break;
        case SxItem::Transf2:
            emit static_cast<Transf2*>(it)->TransMenu(QPointF(100, 200), key, it);
            shown = s->paramTR2();
            noted = &s->m_pTransItem;
            break;
        default:
            emit static_cast<Transf3*>(it)->TransMenu(QPointF(100, 200), key, it);
            shown = s->paramTR3();
            noted = &s->m_pTransItem;
            break;
        }
        // The slot must not run inside the emit. The field is cleared and the widget hidden at the
        // end of each round so that these two checks also hold for the second element.
        QVERIFY(*noted != it); // queued: nothing yet
        QVERIFY(!shown->isVisible());
        QCoreApplication::processEvents();
        QCOMPARE(*noted, it);
        QVERIFY(shown->isVisible());
        shown->hide();
        *noted = nullptr;
    }
}

VELMOR_TEST_MAIN_GUI(TestEdit)
#include "tst_edit.moc"
