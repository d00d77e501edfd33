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
#include "nettables.h"
#include "sxemafile.h"
#include "tablegrid.h"
#include "testsupport.h"
#include "vocabulary.h"
#include "velmor.h"

#include <QAbstractButton>
#include <QAction>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

namespace {

// A button clicked, or a command of the main window's menu chosen.
void press(QWidget& w, const char* name)
{
    if (auto* b = w.findChild<QAbstractButton*>(name)) {
        QTest::mouseClick(b, Qt::LeftButton);
        return;
    }
    auto* a = w.findChild<QAction*>(name);
    QVERIFY2(a, name);
    a->trigger();
}

template <class T>
T* child(QWidget* w, const char* name)
{
    return w->findChild<T*>(name);
}

bool activate(QWidget* w)
{
    w->show();
    w->activateWindow();
    w->raise();
    return QTest::qWaitForWindowActive(w);
}

int rowWith(const ShablonTable& t, int col, const QString& key)
{
    for (int i = 0; i < t.size(); ++i)
        if (col == UzlCol::number ? nodeKey(t[i].value(col)) == key : t[i].value(col) == key)
            return i;
    return -1;
}

// How often each key stands in the file's table.
QStringList twice(const ShablonTable& t, int col)
{
    QSet<QString> seen;
    QStringList out;
    for (const QStringList& r : t) {
        const QString k = col == UzlCol::number ? nodeKey(r.value(col)) : r.value(col);
        if (seen.contains(k))
            out << k;
        seen.insert(k);
    }
    return out;
}

QString renumberedBox(const QString& file, const QString& from, const QString& to)
{
    return "В файле " + file
           + " уже есть строки с номерами, которые здесь получили новые строки. Новые строки "
             "записаны под следующими свободными номерами:\n"
           + from + " -> " + to;
}

// The demo under the main window, shown, with the editor open for editing.
struct Program {
    TestWorkDir wd;
    DialogRecorder rec;
    const bool copied = wd.copyFixture("../../demo", ".");
    Velmor main;
    QPointer<CGraph_DMS> editor;

    bool start()
    {
        if (!copied || !activate(&main))
            return false;
        auto* b = main.findChild<QAbstractButton*>("Sx_Edit");
        if (!b)
            return false;
        QTest::mouseClick(b, Qt::LeftButton);
        editor = main.m_pGraphDMS;
        return editor && QTest::qWaitForWindowActive(editor);
    }
};

} // namespace

class TestTwoWriters : public QObject {
    Q_OBJECT
private slots:
    void editorBusKeepsOthersNode();
    void editorLineKeepsOthersLine();
};

// "Редактировать схему": a bus; "Информация об узлах": a row of the same
// number saved as "TPX", another node renamed. The editor shows the rename,
// and its save writes its bus under the next free number with the box.
void TestTwoWriters::editorBusKeepsOthersNode()
{
    Program p;
    QVERIFY(p.start());
    DiagramScene* s = p.editor->scene();
    const ViewMouse m{p.editor->m_pView};
    QPointF spot;
    QVERIFY(m.emptySpot(&spot));
    m.click(spot);
    QTest::mouseClick(p.editor->AddNode, Qt::LeftButton);
    const QString bus = nodeKey(s->m_Uzl.last().value(UzlCol::number));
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
    for (BusItem* a : itemsOf<BusItem>(s, SxItem::Bus)) {
        for (BusItem* b : itemsOf<BusItem>(s, SxItem::Bus))
            if (a != b && a->m_dUnom == b->m_dUnom && s->m_NodeIndex.contains(a->m_Key)
                && s->m_NodeIndex.contains(b->m_Key)) {
                from = a;
                to = b;
                break;
            }
        if (from)
            break;
    }
    QVERIFY(from);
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

VELMOR_TEST_MAIN_GUI(TestTwoWriters)
#include "tst_twowriters.moc"
