// New lines and transformers on the demo, as a user makes them: the node
// menu by a right click, the number typed, the panel's mark picked from
// its list and its length typed; then saved, undone and redone.

#include "cgraph_dms.h"
#include "cmenus.h"
#include "cparam.h"
#include "diagramscene.h"
#include "helper_diagram.h"
#include "nettables.h"
#include "sxemafile.h"
#include "testsupport.h"
#include "vocabulary.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

const QList<int> params = {VtvCol::R, VtvCol::X, VtvCol::GC, VtvCol::BC, VtvCol::S, VtvCol::Info};

// Opens the node menu of a bus by a right click on it.
bool nodeMenu(CGraph_DMS& w, const QString& key)
{
    const ViewMouse m{w.m_pView};
    BusItem* bus = busOf(w.scene(), key);
    QPointF p;
    if (!bus || !m.spotOf(bus, &p))
        return false;
    m.click(p, Qt::RightButton);
    return QTest::qWaitFor([&] { return w.menuNode()->isVisible(); })
           && QTest::qWaitForWindowExposed(w.menuNode());
}

// Joins the bus to the typed number through the node menu.
bool joinByMenu(CGraph_DMS& w, const QString& from, const QString& typed)
{
    if (!nodeMenu(w, from))
        return false;
    CmenuNode* menu = w.menuNode();
    menu->NodeEdit->clear();
    QTest::keyClicks(menu->NodeEdit, typed);
    QTest::mouseClick(menu->NewLineButton, Qt::LeftButton);
    return true;
}

// Opens the list of a combo box by a click and goes to the entry with the
// arrow keys, Enter taking it.
void typeInto(QDoubleSpinBox* spin, const QString& text)
{
    spin->setFocus();
    QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(spin, text);
}

template <class T>
T* child(QWidget* w, const char* name)
{
    return w->findChild<T*>(name);
}

void clickOk(QWidget* panel)
{
    QTest::mouseClick(child<QPushButton>(panel, "OKButton"), Qt::LeftButton);
}

bool openEditor(CGraph_DMS& w)
{
    w.show();
    return QTest::qWaitForWindowActive(&w);
}

} // namespace

class TestNewBranch : public QObject {
    Q_OBJECT
private slots:
    void lineToItselfRefused();
    void lineTakesCatalogueParameters();
    void transformerWindingsTakeCatalogueParameters();
    void threeWindingPanelIsAStep();
    void busesOnOneSpotJoinedByADrawnLine();
};

void TestNewBranch::lineToItselfRefused()
{
    TestWorkDir wd;
    DialogRecorder rec;
    QVERIFY(wd.copyFixture("../../demo", "."));
    const ShablonTable vtv = readVtv();
    CGraph_DMS w("Edit", nullptr);
    QVERIFY(openEditor(w));
    DiagramScene* s = w.scene();
    const QStringList before = drawn(s);
    QVERIFY(joinByMenu(w, "104", "104"));
    QCOMPARE(rec.texts(), QStringList{"Узел не может быть соединен сам с собой. Добавление невозможно"});
    QCOMPARE(rec.titles(), QStringList{"Ошибка"});
    QCOMPARE(s->m_Vtv, vtv);
    QCOMPARE(drawn(s), before);
    QVERIFY(!s->paramUCH()->isVisible());
    QVERIFY(!w.UndoButton->isEnabled()); // no step
    QTest::mouseClick(w.SaveXmLButton, Qt::LeftButton);
    for (const QStringList& r : readVtv())
        QVERIFY2(r[VtvCol::NB] != r[VtvCol::NE], qPrintable(r[VtvCol::id]));
}

// Bus 104 to bus 105 (both 10 kV): wire АС-35/6,2 of the 10 kV class,
// r0 0.773, x0 0.366, b0 0 per km, 2 km typed.
void TestNewBranch::lineTakesCatalogueParameters()
{
    DemoEditor d;
    QVERIFY(d.open());
    DialogRecorder& rec = d.rec;
    CGraph_DMS& w = d.w;
    DiagramScene* s = w.scene();
    const QString id = s->guidBranch();
    QVERIFY(joinByMenu(w, "104", "105"));
    QCOMPARE(rec.count(), 0);
    CparamUCH* p = s->paramUCH();
    QVERIFY(QTest::qWaitForWindowExposed(p));
    QVERIFY(pick(child<QComboBox>(p, "Markacombo"), "АС-35/6,2"));
    typeInto(child<QDoubleSpinBox>(p, "DlinaSpin"), "2");
    clickOk(p);
    QVERIFY(!p->isVisible());
    // 0.773 * 2 = 1.546, 0.366 * 2 = 0.732.
    const QStringList made = {"1.55", "0.73", "0", "0.00", "35", "АС-35/6,2"};
    QCOMPARE(cells(rowOf(s->m_Vtv, id), params), made);
    QCOMPARE(rowOf(s->m_Vtv, id)[VtvCol::L], QString("2.000"));

    // The addition and its parameters are one step.
    QTest::mouseClick(w.UndoButton, Qt::LeftButton);
    QVERIFY(rowOf(s->m_Vtv, id).isEmpty());
    QVERIFY(!drawn(s).contains("line " + id));
    QTest::mouseClick(w.RedoButton, Qt::LeftButton);
    QCOMPARE(cells(rowOf(s->m_Vtv, id), params), made);
    QVERIFY(drawn(s).contains("line " + id));
    // A later step undone keeps them as well.
    QPointF empty;
    const ViewMouse m{w.m_pView};
    QVERIFY(m.emptySpot(&empty));
    m.click(empty);
    QTest::mouseClick(w.AddNode, Qt::LeftButton);
    QTest::mouseClick(w.UndoButton, Qt::LeftButton);
    QCOMPARE(cells(rowOf(s->m_Vtv, id), params), made);

    QTest::mouseClick(w.SaveXmLButton, Qt::LeftButton);
    const QStringList saved = rowOf(readVtv(), id);
    QCOMPARE(cells(saved, params), made);
    QCOMPARE(cells(saved, {VtvCol::NB, VtvCol::NE}), QStringList({"104", "105"}));

    // Opened again from the line menu: a new length is a step of its own.
    VLKL_Item* line = nullptr;
    for (VLKL_Item* l : itemsOf<VLKL_Item>(s, SxItem::Line))
        if (l->m_Key == id)
            line = l;
    QVERIFY(line);
    QPointF onLine;
    QVERIFY(m.spotOf(line, &onLine));
    m.click(onLine, Qt::RightButton);
    QVERIFY(QTest::qWaitFor([&] { return w.menuBranch()->isVisible(); }));
    QVERIFY(QTest::qWaitForWindowExposed(w.menuBranch()));
    QTest::mouseClick(w.menuBranch()->ParamButton, Qt::LeftButton);
    QVERIFY(QTest::qWaitForWindowExposed(p));
    typeInto(child<QDoubleSpinBox>(p, "DlinaSpin"), "3");
    clickOk(p);
    // 0.773 * 3 = 2.319, 0.366 * 3 = 1.098.
    QCOMPARE(cells(rowOf(s->m_Vtv, id), {VtvCol::R, VtvCol::X}), QStringList({"2.32", "1.10"}));
    QTest::mouseClick(w.UndoButton, Qt::LeftButton);
    QCOMPARE(cells(rowOf(s->m_Vtv, id), params), made);
    QTest::mouseClick(w.RedoButton, Qt::LeftButton);
    QCOMPARE(cells(rowOf(s->m_Vtv, id), {VtvCol::R, VtvCol::X}), QStringList({"2.32", "1.10"}));
}

// A two-winding transformer on the 110 kV bus 2 with ТДН-16000/110:
// R 4.38, X 86.7, G 19 * 900 / 12100 = 1.413, B 112 * 900 / 12100 = 8.33.
void TestNewBranch::transformerWindingsTakeCatalogueParameters()
{
    DemoEditor d;
    QVERIFY(d.open());
    CGraph_DMS& w = d.w;
    DiagramScene* s = w.scene();
    const QString id = s->guidBranch();
    QVERIFY(nodeMenu(w, "2"));
    QTest::mouseClick(w.menuNode()->AddTpButton, Qt::LeftButton);
    CparamTR2* p = s->paramTR2();
    QVERIFY(QTest::qWaitForWindowExposed(p));
    QVERIFY(pick(child<QComboBox>(p, "Markacombo"), "ТДН-16000/110"));
    clickOk(p);
    const QStringList made = {"4.38", "86.7", "1.41", "8.3", "16000", "ТДН-16000/110"};
    QCOMPARE(cells(rowOf(s->m_Vtv, id), params), made);
    QTest::mouseClick(w.UndoButton, Qt::LeftButton);
    QVERIFY(rowOf(s->m_Vtv, id).isEmpty());
    QTest::mouseClick(w.RedoButton, Qt::LeftButton);
    QCOMPARE(cells(rowOf(s->m_Vtv, id), params), made);
    QTest::mouseClick(w.SaveXmLButton, Qt::LeftButton);
    QCOMPARE(cells(rowOf(readVtv(), id), params), made);
}

// The three-winding transformer 7/8/9 of the demo: its medium and low
// windings lead to nodes of 35 and 10 kV and carry marks of those classes.
void TestNewBranch::threeWindingPanelIsAStep()
{
    DemoEditor d;
    QVERIFY(d.open());
    CGraph_DMS& w = d.w;
    DiagramScene* s = w.scene();
    const ShablonTable vtv = s->m_Vtv;
    Transf3* t = nullptr;
    for (Transf3* x : itemsOf<Transf3>(s, SxItem::Transf3))
        if (x->m_Key == "7")
            t = x;
    QVERIFY(t);
    const ViewMouse m{w.m_pView};
    QPointF at;
    QVERIFY(m.spotOf(t, &at));
    m.click(at, Qt::RightButton);
    CparamTR3* p = s->paramTR3();
    QVERIFY(QTest::qWaitFor([&] { return p->isVisible(); }));
    QVERIFY(QTest::qWaitForWindowExposed(p));
    QVERIFY(pick(child<QComboBox>(p, "Markacombo"), "ТДТН-16000/110 ВН"));
    QVERIFY(pick(child<QComboBox>(p, "Markacombo_3"), "ТДТН-16000/110 НН"));
    clickOk(p);
    // 31 * 900 / 12100 = 2.306 would be the 25000's; 23 and 112 give 1.711
    // and 8.33. The 10 kV winding: 900 / 100 times 0 and 0.
    QCOMPARE(cells(rowOf(s->m_Vtv, "7"), params),
             QStringList({"2.6", "88.9", "1.71", "8.3", "16000", "ТДТН-16000/110 ВН"}));
    QCOMPARE(cells(rowOf(s->m_Vtv, "9"), params),
             QStringList({"2.6", "52", "0.00", "0.0", "16000", "ТДТН-16000/110 НН"}));
    // The medium winding was not touched: its mark and S stay.
    QCOMPARE(cells(rowOf(s->m_Vtv, "8"), {VtvCol::S, VtvCol::Info}),
             QStringList({"25000", "ТДТН-25000/110 СН"}));
    QVERIFY(w.UndoButton->isEnabled());
    QTest::mouseClick(w.UndoButton, Qt::LeftButton);
    QCOMPARE(s->m_Vtv, vtv);
    QTest::mouseClick(w.RedoButton, Qt::LeftButton);
    QCOMPARE(rowOf(s->m_Vtv, "9")[VtvCol::X], QString("52"));
}

void TestNewBranch::busesOnOneSpotJoinedByADrawnLine()
{
    TestWorkDir wd;
    DialogRecorder rec;
    QVERIFY(wd.copyFixture("../../demo", "."));
    QString id;
    QString a, b;
    {
        CGraph_DMS w("Edit", nullptr);
        QVERIFY(openEditor(w));
        DiagramScene* s = w.scene();
        const ViewMouse m{w.m_pView};
        QPointF spot;
        QVERIFY(m.emptySpot(&spot));
        m.click(spot);
        a = s->guidNode();
        QTest::mouseClick(w.AddNode, Qt::LeftButton);
        b = s->guidNode();
        QTest::mouseClick(w.AddNode, Qt::LeftButton);
        QCOMPARE(busOf(s, a)->pos(), busOf(s, b)->pos());
        id = s->guidBranch();
        QVERIFY(joinByMenu(w, b, a));
        QCOMPARE(rec.texts().join("|"), QString());
        QVERIFY(QTest::qWaitForWindowExposed(s->paramUCH()));
        clickOk(s->paramUCH());
        VLKL_Item* line = nullptr;
        for (VLKL_Item* l : itemsOf<VLKL_Item>(s, SxItem::Line))
            if (l->m_Key == id)
                line = l;
        QVERIFY(line);
        QVERIFY(line->path().boundingRect().width() > 10);
        QVERIFY(line->path().boundingRect().height() > 10);
        QTest::mouseClick(w.SaveXmLButton, Qt::LeftButton);
    }
    CGraph_DMS w("Edit", nullptr);
    QVERIFY(openEditor(w));
    QVERIFY(drawn(w.scene()).contains("line " + id));
    for (VLKL_Item* l : itemsOf<VLKL_Item>(w.scene(), SxItem::Line)) {
        if (l->m_Key != id)
            continue;
        const QRectF r = l->path().boundingRect();
        QVERIFY(r.width() > 10 && r.height() > 10);
        // Both ends at the buses' point.
        const QPointF end = busOf(w.scene(), a)->pos() + QPointF(5, 2);
        QCOMPARE(QPointF(l->path().elementAt(0)), end);
        QCOMPARE(QPointF(l->path().elementAt(l->path().elementCount() - 1)), end);
    }
}

VELMOR_TEST_MAIN_GUI(TestNewBranch)
#include "tst_newbranch.moc"
