// The regime diagram follows other writers without holding them up: a
// writer's box comes first, the diagram is built anew after it, what a
// later file holds wrong is told over the picture still shown, a switching
// menu open keeps the diagram as it is until it closes, and elements that
// lose their values to a change of the tables are counted in the window.
// Boxes here run an event loop of their own, as the toolkit's modal ones.

#include "c_urtask.h"
#include "cmenus.h"
#include "cregimshow.h"
#include "ctblnodes.h"
#include "diagramscene.h"
#include "helper_regime.h"
#include "netgen.h"
#include "nettables.h"
#include "regimpanels.h"
#include "regimscene.h"
#include "safefile.h"
#include "sxemafile.h"
#include "sxemaitems.h"
#include "tablecells.h"
#include "tablegrid.h"
#include "tablestore.h"
#include "testsupport.h"
#include "vocabulary.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// A recorder whose boxes run a loop of their own, with a look at the
// window as each box comes up and as it goes.
class WatchingRecorder : public DialogRecorder {
public:
    WatchingRecorder() { spinEventLoop = true; }
    std::function<void(const Dialogs::Box&)> onShow, onAnswer;
    int box(const Dialogs::Box& b) override
    {
        if (onShow)
            onShow(b);
        const int answer = DialogRecorder::box(b);
        if (onAnswer)
            onAnswer(b);
        return answer;
    }
};

struct Window {
    std::unique_ptr<CRegimShow> w;
    Window()
    {
        w.reset(new CRegimShow("View", nullptr));
        w->resize(1000, 700);
        w->show();
    }
    CRegimShow* operator->() const { return w.get(); }
};

bool followed(CRegimShow* w)
{
    return QTest::qWaitFor([w] { return w->m_pScene->changedFiles().isEmpty(); }, 20000);
}

BussItem* busOf(CRegimShow* w, const QString& key)
{
    for (BussItem* b : itemsOf<BussItem>(w->m_pScene, RegimItem::Bus))
        if (b->m_Key == key)
            return b;
    return nullptr;
}

// A generated network with its automatic diagram and its steady state.
bool generatedDir(TestWorkDir& wd, int nodes)
{
    if (!writeWorkDir(wd.path().chopped(1), generateNetwork(nodes, 3)))
        return false;
    if (!wd.copyFixture("regime_view/sxtool.xml", "sxtool.xml"))
        return false;
    DiagramScene s(nullptr);
    s.m_iBuild = 1;
    s.CalcModel();
    for (int i = 0; i < 1000000 && (s.m_iNodeLeft > 0 || s.m_iOrderPos < s.m_Order.size()); ++i)
        s.AddPST();
    s.AddPST();
    SxemaLin rec;
    s.fillRecord(rec);
    if (!saveSxemaXML(rec))
        return false;
    C_URtask task;
    return task.mainUR(2, "") == 0;
}

// A node of the node table named anew by another writer.
bool renameNode(const QString& number, const QString& name)
{
    ShablonTable rows = ReadShablonXML("uzl", attrUzl, "Node");
    bool found = false;
    for (QStringList& r : rows)
        if (r.value(UzlCol::number) == number) {
            r[UzlCol::name] = name;
            found = true;
        }
    return found && saveShablonXML("uzl", attrUzl, "Node", "Nodes", rows);
}

// Types a text cell of a table window as a user does; Cyrillic letters
// have no key code of their own.
bool typeText(QTableWidget* table, int row, int col, const QString& text)
{
    table->scrollToItem(table->item(row, col));
    table->setCurrentCell(row, col);
    table->editItem(table->item(row, col));
    auto* e = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    if (!e)
        return false;
    e->selectAll();
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, e, Qt::Key_unknown, QString(c), Qt::NoModifier);
    QTest::keyClick(e, Qt::Key_Return);
    settleEditors();
    return true;
}

QString nameOf(const CRegimShow* w, const QString& number)
{
    const RegimScene& s = *w->m_pScene;
    return s.m_NodeName.value(s.m_NodeIndex.value(number, -1));
}

} // namespace

class TestRegimWriter : public QObject {
    Q_OBJECT
private slots:
    void nodeSaveShowsItsBoxBeforeTheDiagramFollows();
    void damagedDiagramToldOverThePictureShown();
    void switchingMenuOpenHoldsTheDiagram();
    void elementsWithoutDataCountedInTheWindow();
};

// At 10,000 nodes: a one-cell save of the node window shows "Данные
// сохранены" while the diagram still shows what it showed; the diagram
// takes the save in once the box is answered.
void TestRegimWriter::nodeSaveShowsItsBoxBeforeTheDiagramFollows()
{
    TestWorkDir wd;
    QVERIFY(generatedDir(wd, 10000));
    WatchingRecorder rec;
    Window w;
    QVERIFY(QTest::qWaitForWindowExposed(w.w.get()));
    RegimScene* s = w->m_pScene;
    const int items = s->items().size();
    QVERIFY(items > 10000);
    QCOMPARE(nameOf(w.w.get(), "1").isEmpty(), false);

    CDlgTblNodes nodes(nullptr);
    nodes.show();
    QVERIFY(QTest::qWaitForWindowExposed(&nodes));
    TableGrid* g = nodes.grid();
    int row = -1;
    for (int r = 0; r < g->table()->rowCount() && row < 0; ++r)
        if (g->text(r, UzlCol::number) == "1")
            row = r;
    QVERIFY(row >= 0);
    QVERIFY(typeText(g->table(), row, UzlCol::name, "Узел новый"));
    QVERIFY(g->isModified());

    bool boxShown = false, oldAtShow = false, oldAtAnswer = false;
    QGraphicsItem* first = s->m_FindItems.value(0);
    auto oldPicture = [&] {
        return !s->changedFiles().isEmpty() && s->m_FindItems.value(0) == first && s->items().size() == items
               && nameOf(w.w.get(), "1") != "Узел новый";
    };
    rec.onShow = [&](const Dialogs::Box& b) {
        if (b.text != "Данные сохранены")
            return;
        boxShown = true;
        oldAtShow = oldPicture();
    };
    rec.onAnswer = [&](const Dialogs::Box& b) {
        if (b.text == "Данные сохранены")
            oldAtAnswer = oldPicture();
    };
    rec.buttons.enqueue(Dialogs::Yes); // "Сохранить изменения?"
    QTest::mouseClick(nodes.findChild<QPushButton*>("SaveButton"), Qt::LeftButton);
    QVERIFY2(boxShown, qPrintable(rec.texts().join(" / ")));
    QVERIFY(oldAtShow);
    // Its loop ran while it was up: the diagram waited all the same.
    QVERIFY(oldAtAnswer);
    QVERIFY(followed(w.w.get()));
    QCOMPARE(nameOf(w.w.get(), "1"), QString("Узел новый"));
    rec.onShow = nullptr;
    rec.onAnswer = nullptr;
}

// Sxema_base.xml written damaged while the window shows the diagram: the
// box about it comes over the elements drawn before, which go only after.
void TestRegimWriter::damagedDiagramToldOverThePictureShown()
{
    TestWorkDir wd;
    QVERIFY(fillRegimeDir(wd));
    WatchingRecorder rec;
    Window w;
    QVERIFY(QTest::qWaitForWindowExposed(w.w.get()));
    const int buses = itemsOf<BussItem>(w->m_pScene, RegimItem::Bus).size();
    QCOMPARE(buses, 6);
    BussItem* bus2 = busOf(w.w.get(), "2");
    QVERIFY(bus2);
    QStringList told;
    int busesAtBox = -1;
    bool sameBus = false;
    rec.onShow = [&](const Dialogs::Box& b) {
        if (!b.text.contains("Sxema_base.xml"))
            return;
        told << b.text;
        busesAtBox = itemsOf<BussItem>(w->m_pScene, RegimItem::Bus).size();
        sameBus = w->m_pScene->items().contains(bus2);
    };
    QByteArray xml = wd.read("Sxema_base.xml");
    xml.truncate(xml.indexOf("<Line "));
    QVERIFY(writeFileSafely(wd.file("Sxema_base.xml"), xml));
    QVERIFY(followed(w.w.get()));
    QCOMPARE(told.size(), 1);
    QCOMPARE(busesAtBox, buses);
    QVERIFY(sameBus);
    rec.onShow = nullptr;
}

// A switching menu open on a line: a write of the node table leaves the
// diagram as it is until the menu closes; it follows at once then.
void TestRegimWriter::switchingMenuOpenHoldsTheDiagram()
{
    TestWorkDir wd;
    QVERIFY(fillRegimeDir(wd));
    DialogRecorder rec;
    Window w;
    QVERIFY(QTest::qWaitForWindowExposed(w.w.get()));
    auto* l1 = itemsOf<VLKLs_Item>(w->m_pScene, RegimItem::Line).value(0);
    QVERIFY(l1);
    emit l1->LineMenu(QPointF(100, 200), l1->m_Key);
    QTRY_VERIFY(w->m_pMenuLine->isVisible());
    QVERIFY(renameNode("2", "ПС Новая"));
    QTest::qWait(300);
    QVERIFY(!w->m_pScene->changedFiles().isEmpty());
    QCOMPARE(nameOf(w.w.get(), "2"), QString("ПС Южная 110"));
    QTest::keyClick(w->m_pMenuLine, Qt::Key_Escape);
    QVERIFY(!w->m_pMenuLine->isVisible());
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    QCOMPARE(nameOf(w.w.get(), "2"), QString("ПС Новая"));
    QVERIFY(w->m_pScene->changedFiles().isEmpty());
}

// A node renamed under the regime drawn: its bus, line L1 and winding T2
// lose their values, and the window says so in a line of its own, without
// a box; a second node renamed adds its bus and cable L5; the same tables
// written again say nothing new; the names given back, or a new regime,
// take the line away.
void TestRegimWriter::elementsWithoutDataCountedInTheWindow()
{
    TestWorkDir wd;
    QVERIFY(fillRegimeDir(wd));
    DialogRecorder rec;
    Window w;
    QVERIFY(QTest::qWaitForWindowExposed(w.w.get()));
    QLabel* note = w->findChild<QLabel*>("m_pDataNote");
    QVERIFY(note);
    QVERIFY(!note->isVisible());
    QVERIFY(!busOf(w.w.get(), "2")->m_bNoData);
    const int boxes = rec.count();

    QVERIFY(renameNode("2", "ПС Другая"));
    QVERIFY(followed(w.w.get()));
    QVERIFY(busOf(w.w.get(), "2")->m_bNoData);
    QVERIFY(note->isVisible());
    QCOMPARE(note->text(), QString("Элементов без данных режима после изменения таблиц сети - 3; "
                                   "их данные даст новый \"Расчет УР\""));
    QCOMPARE(rec.count(), boxes);

    QVERIFY(renameNode("3", "ПС Третья"));
    QVERIFY(followed(w.w.get()));
    QVERIFY(note->text().contains(" - 5;"));
    QVERIFY(writeFileSafely(wd.file("uzl.xml"), wd.read("uzl.xml")));
    QVERIFY(followed(w.w.get()));
    QVERIFY(note->text().contains(" - 5;"));
    QCOMPARE(rec.count(), boxes);

    QVERIFY(renameNode("2", "ПС Южная 110"));
    QVERIFY(renameNode("3", "ПС Южная 10 с очень длинным названием"));
    QVERIFY(followed(w.w.get()));
    QVERIFY(!note->isVisible());

    QVERIFY(renameNode("2", "ПС Другая"));
    QVERIFY(followed(w.w.get()));
    QVERIFY(note->isVisible());
    // A regime written anew is drawn as it is: what it lacks is its own
    // box's to tell.
    QVERIFY(writeFileSafely(wd.file("regim.xml"), wd.read("regim.xml")));
    QVERIFY(followed(w.w.get()));
    QVERIFY(!note->isVisible());
}

VELMOR_TEST_MAIN_GUI(TestRegimWriter)
#include "tst_regimwriter.moc"
