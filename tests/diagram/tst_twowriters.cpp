// The diagram editor and the table windows write the same tables while the
// program runs: the rows the editor numbered itself stay its own whatever
// the others save under those numbers meanwhile, and every save keeps the
// rows of the others.

#include "cgraph_dms.h"
#include "ctblbranches.h"
#include "ctblnodes.h"
#include "cparam.h"
#include "diagramscene.h"
#include "helper_diagram.h"
#include "helper_twowriters.h"
#include "nettables.h"
#include "sxemafile.h"
#include "tablegrid.h"
#include "testsupport.h"
#include "vocabulary.h"
#include "velmor.h"

#include <QPushButton>
#include <QtTest>

namespace {

template <class T>
T* child(QWidget* w, const char* name)
{
    return w->findChild<T*>(name);
}

QString renumberedBox(const QString& file, const QString& from, const QString& to)
{
    return "В файле " + file
           + " уже есть строки с номерами, которые здесь получили новые строки. Новые строки "
             "записаны под следующими свободными номерами:\n"
           + from + " -> " + to;
}

// A bus the editor adds where the user clicked on an empty spot: its
// number, or "" where no spot was found.
QString addBus(Program& p)
{
    const ViewMouse m{p.editor->m_pView};
    QPointF spot;
    if (!m.emptySpot(&spot))
        return {};
    m.click(spot);
    QTest::mouseClick(p.editor->AddNode, Qt::LeftButton);
    return nodeKey(p.editor->scene()->m_Uzl.last().value(UzlCol::number));
}

// Two drawn buses of one voltage, each with its node row.
bool busesOfOneVoltage(DiagramScene* s, BusItem*& from, BusItem*& to)
{
    from = to = nullptr;
    for (BusItem* a : itemsOf<BusItem>(s, SxItem::Bus))
        for (BusItem* b : itemsOf<BusItem>(s, SxItem::Bus))
            if (!from && a != b && a->m_dUnom == b->m_dUnom && s->m_NodeIndex.contains(a->m_Key)
                && s->m_NodeIndex.contains(b->m_Key)) {
                from = a;
                to = b;
            }
    return from;
}

// "Информация об узлах": a row added, which the window numbers as number,
// saved as "TPX" of 10 kV; the editor active again after it.
void othersNodeSaved(Program& p, const QString& number)
{
    press(p.main, "EditNodes");
    CDlgTblNodes* nodes = p.main.m_pDlgTblNodes;
    QVERIFY(nodes);
    QVERIFY(activate(nodes));
    press(*nodes, "AddButton");
    TableGrid* g = nodes->grid();
    const int r = g->currentRow();
    QCOMPARE(g->text(r, UzlCol::number), number);
    g->setText(r, UzlCol::name, "TPX");
    g->setText(r, UzlCol::Unom, "10");
    p.rec.clear();
    p.rec.buttons.enqueue(Dialogs::Yes);
    press(*nodes, "SaveButton");
    QVERIFY(p.rec.texts().contains("Данные сохранены"));
    QTest::qWait(50);
    QVERIFY(activate(p.editor));
}

} // namespace

class TestTwoWriters : public QObject {
    Q_OBJECT
private slots:
    void editorBusKeepsOthersNode();
    void editorLineKeepsOthersLine();
    void editorBusAfterOthersDeletedNode();
    void undoneBusKeepsOthersNode_data();
    void undoneBusKeepsOthersNode();
    void undoneLineKeepsItsNode();
    void undoneLineKeepsOthersLine();
    void deletedBusTakesOthersBranch_data();
    void deletedBusTakesOthersBranch();
    void undoneBusNumberAtSave_data();
    void undoneBusNumberAtSave();
    void renumberedBusPassesUndoneOne();
    void randomEditorAndNodeWindow_data();
    void randomEditorAndNodeWindow();
};

// "Редактировать схему": a bus; "Информация об узлах": a row of the same
// number saved as "TPX", another node renamed. The editor shows the rename,
// and its save writes its bus under the next free number with the box.
void TestTwoWriters::editorBusKeepsOthersNode()
{
    Program p;
    QVERIFY(p.start());
    DiagramScene* s = p.editor->scene();
    const QString bus = addBus(p);
    QVERIFY(!bus.isEmpty());
    QCOMPARE(s->m_Uzl.last().value(UzlCol::name), QString("Новый узел"));
    const QString next = QString::number(bus.toInt() + 1);

    press(p.main, "EditNodes");
    CDlgTblNodes* nodes = p.main.m_pDlgTblNodes;
    QVERIFY(nodes);
    QVERIFY(activate(nodes));
    press(*nodes, "AddButton");
    TableGrid* g = nodes->grid();
    const int r = g->currentRow();
    QCOMPARE(g->text(r, UzlCol::number), bus);
    g->setText(r, UzlCol::name, "TPX");
    g->setText(r, UzlCol::Unom, "10");
    g->setText(r, UzlCol::Pn, "5");
    const QString renamed = g->text(0, UzlCol::number);
    g->setText(0, UzlCol::name, "ПС Другая");
    p.rec.clear();
    p.rec.buttons.enqueue(Dialogs::Yes);
    press(*nodes, "SaveButton");
    QVERIFY(rowWith(ReadShablonXML("uzl", attrUzl, "Node"), UzlCol::number, bus) >= 0);
    // The editor takes the other window's rows in: the rename shows, its
    // own bus stays its own.
    QTRY_COMPARE(s->m_Uzl.value(rowWith(s->m_Uzl, UzlCol::number, renamed)).value(UzlCol::name),
                 QString("ПС Другая"));
    QCOMPARE(s->m_Uzl.value(rowWith(s->m_Uzl, UzlCol::number, bus)).value(UzlCol::name),
             QString("Новый узел"));

    QVERIFY(activate(p.editor));
    p.rec.clear();
    QTest::mouseClick(p.editor->SaveXmLButton, Qt::LeftButton);
    QCOMPARE(p.rec.texts(),
             QStringList({"Данные сохранены", renumberedBox("uzl.xml", bus, next)}));
    const ShablonTable uzl = ReadShablonXML("uzl", attrUzl, "Node");
    QVERIFY(twice(uzl, UzlCol::number).isEmpty());
    const QStringList tpx = uzl.value(rowWith(uzl, UzlCol::number, bus));
    QCOMPARE(tpx.value(UzlCol::name), QString("TPX"));
    QCOMPARE(tpx.value(UzlCol::Unom).toDouble(), 10.0);
    QCOMPARE(tpx.value(UzlCol::Pn).toDouble(), 5.0);
    QCOMPARE(uzl.value(rowWith(uzl, UzlCol::number, next)).value(UzlCol::name), QString("Новый узел"));
    QCOMPARE(uzl.value(rowWith(uzl, UzlCol::number, renamed)).value(UzlCol::name), QString("ПС Другая"));
    const ReadSxem read(false);
    QVERIFY(rowWith(read.nodes, SxNodeCol::key, next) >= 0);
    QVERIFY(rowWith(read.nodes, SxNodeCol::key, bus) < 0);
    // Then the editor shows both, nothing left to save.
    QTRY_COMPARE(s->m_Uzl.value(rowWith(s->m_Uzl, UzlCol::number, bus)).value(UzlCol::name),
                 QString("TPX"));
    QCOMPARE(s->m_Uzl.value(rowWith(s->m_Uzl, UzlCol::number, next)).value(UzlCol::name),
             QString("Новый узел"));
    QVERIFY(!p.editor->hasUnsavedChanges());
    // The node window shows the file with both rows.
    QTRY_VERIFY(rowWith(g->rows(), UzlCol::number, next) >= 0);
}

// The editor's line between two buses of one voltage; the branch window
// saves a line of the same id meanwhile. The editor's save writes its line
// under the next free id, the other line as the branch window wrote it.
void TestTwoWriters::editorLineKeepsOthersLine()
{
    Program p;
    QVERIFY(p.start());
    DiagramScene* s = p.editor->scene();
    BusItem* from = nullptr;
    BusItem* to = nullptr;
    QVERIFY(busesOfOneVoltage(s, from, to));
    const QString fromKey = from->m_Key, toKey = to->m_Key;
    const ViewMouse m{p.editor->m_pView};
    QVERIFY(clickBus(m, s, fromKey));
    s->m_pNodeItem = from; // as the bus's pop-up menu sets it
    s->AddLine(toKey);
    const QString line = s->m_Vtv.last().value(VtvCol::id);
    QCOMPARE(s->m_Vtv.last().value(VtvCol::name), QString("Новая линия"));
    child<QPushButton>(s->paramUCH(), "OKButton")->click();
    const QString next = QString::number(line.toInt() + 1);

    press(p.main, "EditBranches");
    CDlgTblBranches* branches = p.main.m_pDlgTblBranches;
    QVERIFY(branches);
    QVERIFY(activate(branches));
    TableGrid* g = branches->grid();
    const QStringList first = g->rowTexts(0);
    press(*branches, "AddButton");
    const int r = g->currentRow();
    QCOMPARE(g->text(r, VtvCol::id), line);
    g->setText(r, VtvCol::NB, first.value(VtvCol::NB));
    g->setText(r, VtvCol::NE, first.value(VtvCol::NE));
    g->setText(r, VtvCol::name, "Чужая линия");
    p.rec.clear();
    p.rec.buttons.enqueue(Dialogs::Yes);
    press(*branches, "SaveButton");
    QVERIFY(rowWith(ReadShablonXML("vtv", attrVtv, "Branch"), VtvCol::id, line) >= 0);
    QTest::qWait(50);
    QCOMPARE(s->m_Vtv.value(rowWith(s->m_Vtv, VtvCol::id, line)).value(VtvCol::name),
             QString("Новая линия"));

    QVERIFY(activate(p.editor));
    p.rec.clear();
    QTest::mouseClick(p.editor->SaveXmLButton, Qt::LeftButton);
    QCOMPARE(p.rec.texts(),
             QStringList({"Данные сохранены", renumberedBox("vtv.xml", line, next)}));
    const ShablonTable vtv = ReadShablonXML("vtv", attrVtv, "Branch");
    QVERIFY(twice(vtv, VtvCol::id).isEmpty());
    const QStringList others = vtv.value(rowWith(vtv, VtvCol::id, line));
    QCOMPARE(others.value(VtvCol::name), QString("Чужая линия"));
    QCOMPARE(nodeKey(others.value(VtvCol::NB)), nodeKey(first.value(VtvCol::NB)));
    const QStringList mine = vtv.value(rowWith(vtv, VtvCol::id, next));
    QCOMPARE(mine.value(VtvCol::name), QString("Новая линия"));
    QCOMPARE(QStringList({nodeKey(mine.value(VtvCol::NB)), nodeKey(mine.value(VtvCol::NE))}),
             QStringList({fromKey, toKey}));
    const ReadSxem read(false);
    QVERIFY(rowWith(read.lines, SxLineCol::key, next) >= 0);
    QVERIFY(rowWith(read.lines, SxLineCol::key, line) < 0);
    QTRY_COMPARE(s->m_Vtv.value(rowWith(s->m_Vtv, VtvCol::id, line)).value(VtvCol::name),
                 QString("Чужая линия"));
    QVERIFY(!p.editor->hasUnsavedChanges());
}

// "Редактировать схему": a bus, saved; "Информация об узлах" deletes its
// node and saves. The editor keeps the bus drawn; its next bus takes
// another number, so that the diagram never names two buses by one.
void TestTwoWriters::editorBusAfterOthersDeletedNode()
{
    Program p;
    QVERIFY(p.start());
    DiagramScene* s = p.editor->scene();
    const QString bus = addBus(p);
    QVERIFY(!bus.isEmpty());
    QTest::mouseClick(p.editor->SaveXmLButton, Qt::LeftButton);
    QVERIFY(rowWith(ReadShablonXML("uzl", attrUzl, "Node"), UzlCol::number, bus) >= 0);

    press(p.main, "EditNodes");
    CDlgTblNodes* nodes = p.main.m_pDlgTblNodes;
    QVERIFY(nodes);
    QVERIFY(activate(nodes));
    TableGrid* g = nodes->grid();
    const int r = rowWith(g->rows(), UzlCol::number, bus);
    QVERIFY(r >= 0);
    g->table()->setCurrentCell(r, UzlCol::name);
    p.rec.clear();
    p.rec.buttons.enqueue(Dialogs::Yes); // "Удалить запись?"
    press(*nodes, "DelButton");
    p.rec.buttons.enqueue(Dialogs::Yes); // "Сохранить изменения?"
    press(*nodes, "SaveButton");
    QVERIFY(rowWith(ReadShablonXML("uzl", attrUzl, "Node"), UzlCol::number, bus) < 0);
    QTRY_VERIFY(rowWith(s->m_Uzl, UzlCol::number, bus) < 0);

    QVERIFY(activate(p.editor));
    const QString next = addBus(p);
    QVERIFY(!next.isEmpty());
    QVERIFY2(next != bus, qPrintable(next));
    p.rec.clear();
    QTest::mouseClick(p.editor->SaveXmLButton, Qt::LeftButton);
    const ReadSxem read(false);
    QVERIFY2(twice(read.nodes, SxNodeCol::key).isEmpty(),
             qPrintable(twice(read.nodes, SxNodeCol::key).join(", ")));
    QVERIFY(rowWith(read.nodes, SxNodeCol::key, next) >= 0);
    QVERIFY(rowWith(ReadShablonXML("uzl", attrUzl, "Node"), UzlCol::number, next) >= 0);
}


void TestTwoWriters::undoneBusKeepsOthersNode_data()
{
    QTest::addColumn<bool>("undoFirst");
    QTest::newRow("undone after the other's save") << false;
    QTest::newRow("undone before the other's save") << true;
}

// "Редактировать схему": a bus, saved, deleted, saved again; "Информация об
// узлах" adds a row, which takes the bus's old number, and saves. An undo in
// the editor brings its bus back: that bus is the editor's own new row
// again, and its save writes it under the next free number with the box,
// never over the other's row.
void TestTwoWriters::undoneBusKeepsOthersNode()
{
    QFETCH(bool, undoFirst);
    Program p;
    QVERIFY(p.start());
    DiagramScene* s = p.editor->scene();
    const QString bus = addBus(p);
    QVERIFY(!bus.isEmpty());
    const QString next = QString::number(bus.toInt() + 1);
    QTest::mouseClick(p.editor->SaveXmLButton, Qt::LeftButton);
    QVERIFY(rowWith(ReadShablonXML("uzl", attrUzl, "Node"), UzlCol::number, bus) >= 0);
    s->clearSelection();
    BusItem* item = nullptr;
    for (BusItem* b : itemsOf<BusItem>(s, SxItem::Bus))
        if (b->m_Key == bus)
            item = b;
    QVERIFY(item);
    item->setSelected(true);
    p.rec.buttons.enqueue(Dialogs::Yes);
    QTest::mouseClick(p.editor->DeleteButton, Qt::LeftButton);
    QTest::mouseClick(p.editor->SaveXmLButton, Qt::LeftButton);
    QVERIFY(rowWith(ReadShablonXML("uzl", attrUzl, "Node"), UzlCol::number, bus) < 0);
    const auto undo = [&] {
        QVERIFY(p.editor->UndoButton->isEnabled());
        QTest::mouseClick(p.editor->UndoButton, Qt::LeftButton);
        QCOMPARE(s->m_Uzl.value(rowWith(s->m_Uzl, UzlCol::number, bus)).value(UzlCol::name),
                 QString("Новый узел"));
    };
    if (undoFirst)
        undo();

    othersNodeSaved(p, bus);
    QVERIFY(!QTest::currentTestFailed());
    if (!undoFirst)
        undo();
    p.rec.clear();
    QTest::mouseClick(p.editor->SaveXmLButton, Qt::LeftButton);
    const ShablonTable uzl = ReadShablonXML("uzl", attrUzl, "Node");
    QVERIFY(twice(uzl, UzlCol::number).isEmpty());
    QCOMPARE(uzl.value(rowWith(uzl, UzlCol::number, bus)).value(UzlCol::name), QString("TPX"));
    QCOMPARE(p.rec.texts(),
             QStringList({"Данные сохранены", renumberedBox("uzl.xml", bus, next)}));
    QCOMPARE(uzl.value(rowWith(uzl, UzlCol::number, next)).value(UzlCol::name), QString("Новый узел"));
    const ReadSxem read(false);
    QVERIFY(rowWith(read.nodes, SxNodeCol::key, next) >= 0);
    QVERIFY(rowWith(read.nodes, SxNodeCol::key, bus) < 0);
    // Then the editor shows both.
    QTRY_COMPARE(s->m_Uzl.value(rowWith(s->m_Uzl, UzlCol::number, bus)).value(UzlCol::name),
                 QString("TPX"));
    QVERIFY(!p.editor->hasUnsavedChanges());
}


// "Редактировать схему": a line deleted and saved, which leaves the node at
// its far end without branches; "Информация об узлах" deletes that node and
// saves. An undo in the editor brings the line back with its node, and the
// save writes both: the file never holds a branch to a node it has not.
void TestTwoWriters::undoneLineKeepsItsNode()
{
    Program p;
    QVERIFY(p.start());
    DiagramScene* s = p.editor->scene();
    QHash<QString, int> branchesAt;
    for (const QStringList& b : qAsConst(s->m_Vtv))
        for (int c : {int(VtvCol::NB), int(VtvCol::NE)})
            ++branchesAt[nodeKey(b.value(c))];
    VLKL_Item* line = nullptr;
    QString end;
    for (VLKL_Item* l : itemsOf<VLKL_Item>(s, SxItem::Line)) {
        const QStringList b = s->m_Vtv.value(rowWith(s->m_Vtv, VtvCol::id, l->m_Key));
        for (int c : {int(VtvCol::NB), int(VtvCol::NE)})
            if (!line && branchesAt.value(nodeKey(b.value(c))) == 1) {
                line = l;
                end = nodeKey(b.value(c));
            }
    }
    QVERIFY(line);
    const QString id = line->m_Key;
    const QStringList endRow = s->m_Uzl.value(rowWith(s->m_Uzl, UzlCol::number, end));
    const QStringList lineRow = s->m_Vtv.value(rowWith(s->m_Vtv, VtvCol::id, id));
    bool endDrawn = false;
    for (BusItem* b : itemsOf<BusItem>(s, SxItem::Bus))
        endDrawn = endDrawn || b->m_Key == end;
    s->clearSelection();
    line->setSelected(true);
    p.rec.buttons.enqueue(Dialogs::Yes);
    QTest::mouseClick(p.editor->DeleteButton, Qt::LeftButton);
    QVERIFY(rowWith(s->m_Vtv, VtvCol::id, id) < 0);
    QTest::mouseClick(p.editor->SaveXmLButton, Qt::LeftButton);
    QVERIFY(rowWith(ReadShablonXML("vtv", attrVtv, "Branch"), VtvCol::id, id) < 0);

    press(p.main, "EditNodes");
    CDlgTblNodes* nodes = p.main.m_pDlgTblNodes;
    QVERIFY(nodes);
    QVERIFY(activate(nodes));
    TableGrid* g = nodes->grid();
    const int r = rowWith(g->rows(), UzlCol::number, end);
    QVERIFY(r >= 0);
    g->table()->setCurrentCell(r, UzlCol::name);
    p.rec.buttons.enqueue(Dialogs::Yes); // "Удалить запись?"
    press(*nodes, "DelButton");
    p.rec.buttons.enqueue(Dialogs::Yes); // "Сохранить изменения?"
    press(*nodes, "SaveButton");
    QVERIFY(rowWith(ReadShablonXML("uzl", attrUzl, "Node"), UzlCol::number, end) < 0);
    QTRY_VERIFY(rowWith(s->m_Uzl, UzlCol::number, end) < 0);

    QVERIFY(activate(p.editor));
    QVERIFY(p.editor->UndoButton->isEnabled());
    QTest::mouseClick(p.editor->UndoButton, Qt::LeftButton);
    QCOMPARE(s->m_Vtv.value(rowWith(s->m_Vtv, VtvCol::id, id)), lineRow);
    QCOMPARE(s->m_Uzl.value(rowWith(s->m_Uzl, UzlCol::number, end)), endRow);
    p.rec.clear();
    QTest::mouseClick(p.editor->SaveXmLButton, Qt::LeftButton);
    QCOMPARE(p.rec.texts(), QStringList({"Данные сохранены"}));
    const ShablonTable uzl = ReadShablonXML("uzl", attrUzl, "Node");
    const ShablonTable vtv = ReadShablonXML("vtv", attrVtv, "Branch");
    QSet<QString> numbers;
    for (const QStringList& n : uzl)
        numbers.insert(nodeKey(n.value(UzlCol::number)));
    for (const QStringList& b : vtv)
        QVERIFY2(numbers.contains(nodeKey(b.value(VtvCol::NB)))
                     && numbers.contains(nodeKey(b.value(VtvCol::NE))),
                 qPrintable(b.join('|')));
    QCOMPARE(vtv.value(rowWith(vtv, VtvCol::id, id)), lineRow);
    QCOMPARE(uzl.value(rowWith(uzl, UzlCol::number, end)), endRow);
    const ReadSxem read(false);
    QVERIFY(rowWith(read.lines, SxLineCol::key, id) >= 0);
    QCOMPARE(rowWith(read.nodes, SxNodeCol::key, end) >= 0, endDrawn);
    QVERIFY(!p.editor->hasUnsavedChanges());
}


// The same with a line: the editor's line, saved, deleted and saved; the
// branch window saves a line of the same id; the editor's undo brings its
// line back, and its save writes it under the next free id.
void TestTwoWriters::undoneLineKeepsOthersLine()
{
    Program p;
    QVERIFY(p.start());
    DiagramScene* s = p.editor->scene();
    BusItem* from = nullptr;
    BusItem* to = nullptr;
    QVERIFY(busesOfOneVoltage(s, from, to));
    const ViewMouse m{p.editor->m_pView};
    QVERIFY(clickBus(m, s, from->m_Key));
    s->m_pNodeItem = from; // as the bus's pop-up menu sets it
    s->AddLine(to->m_Key);
    const QString line = s->m_Vtv.last().value(VtvCol::id);
    child<QPushButton>(s->paramUCH(), "OKButton")->click();
    const QString next = QString::number(line.toInt() + 1);
    QTest::mouseClick(p.editor->SaveXmLButton, Qt::LeftButton);
    QVERIFY(rowWith(ReadShablonXML("vtv", attrVtv, "Branch"), VtvCol::id, line) >= 0);
    s->clearSelection();
    for (VLKL_Item* l : itemsOf<VLKL_Item>(s, SxItem::Line))
        l->setSelected(l->m_Key == line);
    QCOMPARE(s->selectedItems().size(), 1);
    p.rec.buttons.enqueue(Dialogs::Yes);
    QTest::mouseClick(p.editor->DeleteButton, Qt::LeftButton);
    QTest::mouseClick(p.editor->SaveXmLButton, Qt::LeftButton);
    QVERIFY(rowWith(ReadShablonXML("vtv", attrVtv, "Branch"), VtvCol::id, line) < 0);

    press(p.main, "EditBranches");
    CDlgTblBranches* branches = p.main.m_pDlgTblBranches;
    QVERIFY(branches);
    QVERIFY(activate(branches));
    TableGrid* g = branches->grid();
    const QStringList first = g->rowTexts(0);
    press(*branches, "AddButton");
    const int r = g->currentRow();
    QCOMPARE(g->text(r, VtvCol::id), line);
    g->setText(r, VtvCol::NB, first.value(VtvCol::NB));
    g->setText(r, VtvCol::NE, first.value(VtvCol::NE));
    g->setText(r, VtvCol::name, "Чужая линия");
    p.rec.buttons.enqueue(Dialogs::Yes);
    press(*branches, "SaveButton");
    QVERIFY(rowWith(ReadShablonXML("vtv", attrVtv, "Branch"), VtvCol::id, line) >= 0);
    QTest::qWait(50);

    QVERIFY(activate(p.editor));
    QTest::mouseClick(p.editor->UndoButton, Qt::LeftButton);
    QCOMPARE(s->m_Vtv.value(rowWith(s->m_Vtv, VtvCol::id, line)).value(VtvCol::name),
             QString("Новая линия"));
    p.rec.clear();
    QTest::mouseClick(p.editor->SaveXmLButton, Qt::LeftButton);
    const ShablonTable vtv = ReadShablonXML("vtv", attrVtv, "Branch");
    QVERIFY(twice(vtv, VtvCol::id).isEmpty());
    QCOMPARE(vtv.value(rowWith(vtv, VtvCol::id, line)).value(VtvCol::name), QString("Чужая линия"));
    QCOMPARE(vtv.value(rowWith(vtv, VtvCol::id, next)).value(VtvCol::name), QString("Новая линия"));
    QCOMPARE(p.rec.texts(),
             QStringList({"Данные сохранены", renumberedBox("vtv.xml", line, next)}));
}


void TestTwoWriters::deletedBusTakesOthersBranch_data()
{
    QTest::addColumn<bool>("ownLine");
    QTest::newRow("the editor sees the branch") << false;
    QTest::newRow("the branch has the id of the editor's new line") << true;
}

// "Информация о ветвях" saves a branch between two drawn buses; the editor
// takes it in (or, holding a new line of that id, cannot show it), deletes
// one of the buses and saves. The branch goes with its node: the file never
// holds a branch to a node it has not; the editor's line is written under
// the next free id.
void TestTwoWriters::deletedBusTakesOthersBranch()
{
    QFETCH(bool, ownLine);
    Program p;
    QVERIFY(p.start());
    DiagramScene* s = p.editor->scene();
    BusItem* from = nullptr;
    BusItem* to = nullptr;
    QVERIFY(busesOfOneVoltage(s, from, to));
    QString gone, other;
    for (BusItem* b : itemsOf<BusItem>(s, SxItem::Bus))
        if (b != from && b != to && s->m_NodeIndex.contains(b->m_Key)) {
            if (gone.isEmpty())
                gone = b->m_Key;
            else if (other.isEmpty())
                other = b->m_Key;
        }
    QVERIFY(!other.isEmpty());
    QString line;
    if (ownLine) {
        const ViewMouse m{p.editor->m_pView};
        QVERIFY(clickBus(m, s, from->m_Key));
        s->m_pNodeItem = from; // as the bus's pop-up menu sets it
        s->AddLine(to->m_Key);
        line = s->m_Vtv.last().value(VtvCol::id);
        child<QPushButton>(s->paramUCH(), "OKButton")->click();
    }

    press(p.main, "EditBranches");
    CDlgTblBranches* branches = p.main.m_pDlgTblBranches;
    QVERIFY(branches);
    QVERIFY(activate(branches));
    TableGrid* g = branches->grid();
    press(*branches, "AddButton");
    const int r = g->currentRow();
    const QString id = g->text(r, VtvCol::id);
    if (ownLine)
        QCOMPARE(id, line);
    g->setText(r, VtvCol::NB, gone);
    g->setText(r, VtvCol::NE, other);
    g->setText(r, VtvCol::name, "Чужая линия");
    p.rec.buttons.enqueue(Dialogs::Yes);
    press(*branches, "SaveButton");
    QVERIFY(rowWith(ReadShablonXML("vtv", attrVtv, "Branch"), VtvCol::id, id) >= 0);
    if (ownLine)
        QTest::qWait(50);
    else
        QTRY_VERIFY(rowWith(s->m_Vtv, VtvCol::id, id) >= 0);

    QVERIFY(activate(p.editor));
    s->clearSelection();
    for (BusItem* b : itemsOf<BusItem>(s, SxItem::Bus))
        b->setSelected(b->m_Key == gone);
    p.rec.buttons.enqueue(Dialogs::Yes);
    QTest::mouseClick(p.editor->DeleteButton, Qt::LeftButton);
    p.rec.clear();
    QTest::mouseClick(p.editor->SaveXmLButton, Qt::LeftButton);
    QCOMPARE(p.rec.texts().value(0), QString("Данные сохранены"));
    const ShablonTable uzl = ReadShablonXML("uzl", attrUzl, "Node");
    const ShablonTable vtv = ReadShablonXML("vtv", attrVtv, "Branch");
    QVERIFY(twice(vtv, VtvCol::id).isEmpty());
    QVERIFY(rowWith(uzl, UzlCol::number, gone) < 0);
    QVERIFY(rowWith(vtv, VtvCol::id, id) < 0);
    for (const QStringList& b : vtv)
        QVERIFY2(rowWith(uzl, UzlCol::number, nodeKey(b.value(VtvCol::NB))) >= 0
                     && rowWith(uzl, UzlCol::number, nodeKey(b.value(VtvCol::NE))) >= 0,
                 qPrintable(b.join('|')));
    if (ownLine) {
        const QString next = QString::number(line.toInt() + 1);
        QCOMPARE(vtv.value(rowWith(vtv, VtvCol::id, next)).value(VtvCol::name), QString("Новая линия"));
    }
}

void TestTwoWriters::undoneBusNumberAtSave_data()
{
    QTest::addColumn<bool>("othersRow");
    QTest::newRow("nobody wrote its number") << false;
    QTest::newRow("the node window saved a row under its number") << true;
}

// "Редактировать схему": a bus added and undone, then a save. A redo brings
// the bus back under its own number where the file holds none; where the
// node window saved a row under that number meanwhile, the bus comes back
// under another and the other's row stays.
void TestTwoWriters::undoneBusNumberAtSave()
{
    QFETCH(bool, othersRow);
    Program p;
    QVERIFY(p.start());
    DiagramScene* s = p.editor->scene();
    const QString bus = addBus(p);
    QVERIFY(!bus.isEmpty());
    QTest::mouseClick(p.editor->UndoButton, Qt::LeftButton);
    QVERIFY(rowWith(s->m_Uzl, UzlCol::number, bus) < 0);
    if (othersRow) {
        othersNodeSaved(p, bus);
        QVERIFY(!QTest::currentTestFailed());
    }
    p.rec.clear();
    QTest::mouseClick(p.editor->SaveXmLButton, Qt::LeftButton);
    QCOMPARE(p.rec.texts(), QStringList({"Данные сохранены"}));
    QTRY_COMPARE(s->m_Uzl.value(rowWith(s->m_Uzl, UzlCol::number, bus)).value(UzlCol::name),
                 QString(othersRow ? "TPX" : ""));
    QVERIFY(p.editor->RedoButton->isEnabled());
    QTest::mouseClick(p.editor->RedoButton, Qt::LeftButton);
    QString back;
    for (const QStringList& r : qAsConst(s->m_Uzl))
        if (r.value(UzlCol::name) == "Новый узел")
            back = nodeKey(r.value(UzlCol::number));
    QVERIFY(!back.isEmpty());
    QCOMPARE(back == bus, !othersRow);
    p.rec.clear();
    QTest::mouseClick(p.editor->SaveXmLButton, Qt::LeftButton);
    QCOMPARE(p.rec.texts(), QStringList({"Данные сохранены"}));
    const ShablonTable uzl = ReadShablonXML("uzl", attrUzl, "Node");
    QVERIFY(twice(uzl, UzlCol::number).isEmpty());
    QCOMPARE(uzl.value(rowWith(uzl, UzlCol::number, back)).value(UzlCol::name), QString("Новый узел"));
    if (othersRow)
        QCOMPARE(uzl.value(rowWith(uzl, UzlCol::number, bus)).value(UzlCol::name), QString("TPX"));
    const ReadSxem read(false);
    QVERIFY(rowWith(read.nodes, SxNodeCol::key, back) >= 0);
}


// Two buses, the second undone; the node window saves a row under the
// first's number. The editor's save writes the first under a number past
// the undone one, so that a redo never shows two buses of one number.
void TestTwoWriters::renumberedBusPassesUndoneOne()
{
    Program p;
    QVERIFY(p.start());
    DiagramScene* s = p.editor->scene();
    QStringList buses;
    for (int i = 0; i < 2; ++i) {
        buses << addBus(p);
        QVERIFY(!buses.last().isEmpty());
    }
    QTest::mouseClick(p.editor->UndoButton, Qt::LeftButton);
    QVERIFY(rowWith(s->m_Uzl, UzlCol::number, buses[1]) < 0);

    othersNodeSaved(p, buses[0]);
    QVERIFY(!QTest::currentTestFailed());
    const QString past = QString::number(buses[1].toInt() + 1);
    p.rec.clear();
    QTest::mouseClick(p.editor->SaveXmLButton, Qt::LeftButton);
    QCOMPARE(p.rec.texts(),
             QStringList({"Данные сохранены", renumberedBox("uzl.xml", buses[0], past)}));
    QTest::mouseClick(p.editor->RedoButton, Qt::LeftButton);
    QVERIFY(twice(s->m_Uzl, UzlCol::number).isEmpty());
    p.rec.clear();
    QTest::mouseClick(p.editor->SaveXmLButton, Qt::LeftButton);
    QCOMPARE(p.rec.texts(), QStringList({"Данные сохранены"}));
    const ShablonTable uzl = ReadShablonXML("uzl", attrUzl, "Node");
    QVERIFY(twice(uzl, UzlCol::number).isEmpty());
    QCOMPARE(uzl.value(rowWith(uzl, UzlCol::number, buses[0])).value(UzlCol::name), QString("TPX"));
    QCOMPARE(uzl.value(rowWith(uzl, UzlCol::number, buses[1])).value(UzlCol::name),
             QString("Новый узел"));
    QCOMPARE(uzl.value(rowWith(uzl, UzlCol::number, past)).value(UzlCol::name), QString("Новый узел"));
    const ReadSxem read(false);
    QVERIFY(twice(read.nodes, SxNodeCol::key).isEmpty());
}


void TestTwoWriters::randomEditorAndNodeWindow_data()
{
    QTest::addColumn<int>("nodes");
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("steps");
    // Seeds 1 and 2 each found a fault once: an undone bus meeting the
    // number a save gave another (1), another writer's row under the
    // number of a bus undone long before (2).
    QTest::newRow("demo, seed 1") << 0 << quint32(1) << 400;
    QTest::newRow("demo, seed 2") << 0 << quint32(2) << 400;
    QTest::newRow("demo, seed 4") << 0 << quint32(4) << 400;
    // Seed 5: a bus the editor saved, deleted and saved again, brought back
    // by an undo after the node window saved a row under its number (step
    // 301). Seed 26: a line undone after the node window deleted the node
    // it ends at (step 69). Seed 18: a name typed for a transformer's
    // neutral that the editor deleted with its transformer (step 54).
    QTest::newRow("demo, seed 5") << 0 << quint32(5) << 320;
    QTest::newRow("demo, seed 18") << 0 << quint32(18) << 60;
    QTest::newRow("demo, seed 26") << 0 << quint32(26) << 80;
}

// Random steps of the editor (a bus, a line with its bus, a move, a
// deletion, undo, save) and of the node window (a row added, a name typed,
// a row deleted, save), the program's loop running between them.
void TestTwoWriters::randomEditorAndNodeWindow()
{
    QFETCH(int, nodes);
    QFETCH(quint32, seed);
    QFETCH(int, steps);
    ::randomEditorAndNodeWindow(nodes, seed, steps);
}

VELMOR_TEST_MAIN_GUI(TestTwoWriters)
#include "tst_twowriters.moc"
