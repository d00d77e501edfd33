// Work in the diagram editor is not thrown away unasked: another editor
// mode opened from the main window or from the regime diagram asks first,
// and the letter keys move a bus with its lines as one step of the history.

#include "cgraph_dms.h"
#include "cregimshow.h"
#include "diagramscene.h"
#include "helper_diagram.h"
#include "testsupport.h"
#include "velmor.h"

#include <QAbstractButton>
#include <QAction>
#include <QPointer>
#include <QtTest>

namespace {

void press(Velmor& main, const char* name)
{
    auto* b = main.findChild<QAbstractButton*>(name);
    QVERIFY2(b, name);
    QTest::mouseClick(b, Qt::LeftButton);
}

QByteArray diagramFile(TestWorkDir& wd)
{
    return wd.read("Sxema_base.xml");
}

// The ends of a line as "x,y" texts.
QStringList ends(VLKL_Item* l)
{
    const QStringList p = pathPoints(l->path());
    return {p.first(), p.last()};
}

QList<VLKL_Item*> linesAt(DiagramScene* s, const QString& bus)
{
    QList<VLKL_Item*> out;
    const QStringList ids = s->recordOf(busOf(s, bus))->keys;
    for (VLKL_Item* l : itemsOf<VLKL_Item>(s, SxItem::Line))
        if (ids.contains(l->m_Key))
            out << l;
    return out;
}

QString shifted(const QString& xy, int dx, int dy)
{
    const QStringList c = xy.split(',');
    return QString("%1,%2").arg(c[0].toDouble() + dx).arg(c[1].toDouble() + dy);
}

} // namespace

class TestKeepWork : public QObject {
    Q_OBJECT
private slots:
    void otherModeAsksFirst_data();
    void otherModeAsksFirst();
    void nothingToAskAbout();
    void regimeDiagramAsksFirst();
    void keysMoveBusWithItsLines();
    void keyRunIsOneStep();
    void stepToNowhereKeepsRedo_data();
    void stepToNowhereKeepsRedo();
};

void TestKeepWork::otherModeAsksFirst_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("Cancel keeps the editor") << int(Dialogs::Cancel);
    QTest::newRow("No drops the drawing") << int(Dialogs::No);
    QTest::newRow("Yes saves it") << int(Dialogs::Yes);
}

// "+" six times and a bus dragged in the Create editor, then
// "Редактировать схему" in the main window.
void TestKeepWork::otherModeAsksFirst()
{
    QFETCH(int, answer);
    TestWorkDir wd;
    DialogRecorder rec;
    QVERIFY(wd.copyFixture("../../demo", "."));
    const QByteArray stored = diagramFile(wd);
    Velmor main;
    main.show();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    rec.buttons.enqueue(Dialogs::Yes); // the existing diagram will be replaced
    press(main, "Sx_Create");
    QPointer<CGraph_DMS> create = main.m_pGraphDMS;
    QVERIFY(create);
    QVERIFY(QTest::qWaitForWindowActive(create));
    DiagramScene* s = create->scene();
    for (int k = 0; k < 6; ++k)
        QTest::mouseClick(create->AddButton, Qt::LeftButton);
    const QList<BusItem*> buses = itemsOf<BusItem>(s, SxItem::Bus);
    QVERIFY(buses.size() > 3);
    const ViewMouse m{create->m_pView};
    QPointF p;
    QVERIFY(m.spotOf(buses[2], &p));
    m.drag(p, p + QPointF(40, 30));
    const QStringList made = drawn(s, false, true);

    rec.clear();
    rec.buttons.enqueue(answer);
    const QString title = create->windowTitle();
    press(main, "Sx_Edit");
    // Asked for another opening, it names itself.
    QCOMPARE(rec.texts().value(0), "Сохранить изменения в окне \"" + title + "\"?");
    QCOMPARE(rec.titles().value(0), QString("Сохранение"));
    if (answer == Dialogs::Cancel) {
        QCOMPARE(rec.count(), 1);
        QVERIFY(create);
        QCOMPARE(main.m_pGraphDMS, create.data());
        QVERIFY(create->isVisible());
        QCOMPARE(s->m_iBuild, 1);
        QCOMPARE(drawn(s, false, true), made);
        QCOMPARE(diagramFile(wd), stored);
        return;
    }
    QVERIFY(!create);
    QVERIFY(main.m_pGraphDMS);
    QCOMPARE(main.m_pGraphDMS->scene()->m_iBuild, 0);
    if (answer == Dialogs::No) {
        QCOMPARE(diagramFile(wd), stored);
        return;
    }
    QVERIFY(diagramFile(wd) != stored);
    QStringList elements;
    for (const QString& e : made)
        elements << e.section('@', 0, 0);
    elements.sort();
    QCOMPARE(drawn(main.m_pGraphDMS->scene()), elements);
}

void TestKeepWork::nothingToAskAbout()
{
    TestWorkDir wd;
    DialogRecorder rec;
    QVERIFY(wd.copyFixture("../../demo", "."));
    Velmor main;
    main.show();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    press(main, "Sx_Edit");
    QPointer<CGraph_DMS> first = main.m_pGraphDMS;
    QVERIFY(first);
    press(main, "Sx_Update");
    QCOMPARE(rec.count(), 0);
    QVERIFY(!first);
    // Saved work is no loss either.
    QPointer<CGraph_DMS> second = main.m_pGraphDMS;
    QVERIFY(QTest::qWaitForWindowActive(second));
    QTest::mouseClick(second->AddNode, Qt::LeftButton);
    QTest::mouseClick(second->SaveXmLButton, Qt::LeftButton);
    rec.clear();
    press(main, "Sx_Edit");
    QVERIFY(!rec.texts().contains("Сохранить изменения?"));
    QVERIFY(!second);
}

void TestKeepWork::regimeDiagramAsksFirst()
{
    TestWorkDir wd;
    DialogRecorder rec;
    QVERIFY(wd.copyFixture("../../demo", "."));
    Velmor main;
    main.show();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    press(main, "Sx_Edit");
    QPointer<CGraph_DMS> editor = main.m_pGraphDMS;
    QVERIFY(QTest::qWaitForWindowActive(editor));
    const ViewMouse m{editor->m_pView};
    QPointF p;
    QVERIFY(m.emptySpot(&p));
    m.click(p);
    QTest::mouseClick(editor->AddNode, Qt::LeftButton);
    const QStringList made = drawn(editor->scene());

    press(main, "Sx_Show");
    CRegimShow* view = main.m_pRegimShow;
    QVERIFY(view);
    QVERIFY(QTest::qWaitForWindowActive(view));
    // The editor open for editing comes to the front with its work.
    rec.clear();
    rec.buttons.enqueue(Dialogs::Yes); // go to the editor
    view->EditGraphAction->click();
    QCOMPARE(rec.texts(), QStringList({"Перейти в режим редактирования?"}));
    QVERIFY(editor);
    QCOMPARE(main.m_pGraphDMS, editor.data());
    QCOMPARE(drawn(editor->scene()), made);
    QVERIFY(editor->isVisible());
    QVERIFY(QTest::qWaitForWindowActive(editor));
    QVERIFY(!view->isVisible());

    // A closed editor is built anew from the files; its work is asked about.
    // The hidden regime window is built anew too.
    press(main, "Sx_Show");
    view = main.m_pRegimShow;
    QVERIFY(view);
    QVERIFY(QTest::qWaitForWindowActive(view));
    editor->hide();
    // Asked for another opening, the editor names itself.
    const QString question = "Сохранить изменения в окне \"" + editor->windowTitle() + "\"?";
    rec.clear();
    rec.buttons.enqueue(Dialogs::Yes);    // go to the editor
    rec.buttons.enqueue(Dialogs::Cancel); // but keep the work
    view->EditGraphAction->click();
    QCOMPARE(rec.texts(), QStringList({"Перейти в режим редактирования?", question}));
    QVERIFY(editor);
    QCOMPARE(main.m_pGraphDMS, editor.data());
    QCOMPARE(drawn(editor->scene()), made);
    QVERIFY(view->isVisible());

    editor->hide();
    rec.clear();
    rec.buttons.enqueue(Dialogs::Yes);
    rec.buttons.enqueue(Dialogs::No);
    view->EditGraphAction->click();
    QCOMPARE(rec.texts(), QStringList({"Перейти в режим редактирования?", question}));
    QVERIFY(!editor);
    QVERIFY(main.m_pGraphDMS);
    QVERIFY(!view->isVisible());
}

// Bus 104 of the demo by D three times and Z twice: its lines' ends go
// with it; one Undo takes the run back.
void TestKeepWork::keysMoveBusWithItsLines()
{
    DemoEditor d;
    QVERIFY(d.open());
    CGraph_DMS& w = d.w;
    DiagramScene* s = w.scene();
    const ViewMouse m{w.m_pView};
    const Shown before = shownOf(s);
    const QList<VLKL_Item*> lines = linesAt(s, "104");
    QVERIFY(lines.size() >= 1);
    QList<QStringList> endsBefore;
    for (VLKL_Item* l : lines)
        endsBefore << ends(l);
    BusItem* bus = busOf(s, "104");
    const QPointF at = bus->pos();
    QVERIFY(clickBus(m, s, "104"));
    const int steps = s->m_UndoSxema.size();
    for (Qt::Key k : {Qt::Key_D, Qt::Key_D, Qt::Key_D, Qt::Key_Z, Qt::Key_Z})
        QTest::keyClick(w.m_pView, k);
    QCOMPARE(bus->pos(), at + QPointF(30, 20));
    for (int i = 0; i < lines.size(); ++i) {
        VLKL_Item* l = lines[i];
        const int end = l->m_KeyNB == "104" ? 0 : 1;
        QStringList want = endsBefore[i];
        want[end] = shifted(want[end], 30, 20);
        QCOMPARE(ends(l), want);
    }
    QCOMPARE(s->m_UndoSxema.size(), steps + 1);
    const Shown moved = shownOf(s);
    QTest::mouseClick(w.UndoButton, Qt::LeftButton);
    QVERIFY(shownOf(s) == before);
    QTest::mouseClick(w.RedoButton, Qt::LeftButton);
    QVERIFY(shownOf(s) == moved);
    QTest::mouseClick(w.SaveXmLButton, Qt::LeftButton);
    const SxemaLin saved = ReadSxem();
    for (const QStringList& r : saved.nodes)
        if (r.value(SxNodeCol::key) == "104")
            QCOMPARE(QPointF(r[SxNodeCol::x].toDouble(), r[SxNodeCol::y].toDouble()), at + QPointF(30, 20));
}

void TestKeepWork::keyRunIsOneStep()
{
    DemoEditor d;
    QVERIFY(d.open());
    CGraph_DMS& w = d.w;
    DiagramScene* s = w.scene();
    const ViewMouse m{w.m_pView};
    const Shown start = shownOf(s);
    QVERIFY(clickBus(m, s, "104"));
    for (int k = 0; k < 12; ++k)
        QTest::keyClick(w.m_pView, Qt::Key_A);
    QCOMPARE(s->m_UndoSxema.size(), 2);
    const Shown first = shownOf(s);
    // Another selection: a step of its own.
    QVERIFY(clickBus(m, s, "105"));
    QTest::keyClick(w.m_pView, Qt::Key_W);
    QTest::keyClick(w.m_pView, Qt::Key_W);
    QCOMPARE(s->m_UndoSxema.size(), 3);
    // A click between presses on the same bus ends the run.
    QVERIFY(clickBus(m, s, "105"));
    QTest::keyClick(w.m_pView, Qt::Key_Z);
    QCOMPARE(s->m_UndoSxema.size(), 4);
    QTest::mouseClick(w.UndoButton, Qt::LeftButton);
    QTest::mouseClick(w.UndoButton, Qt::LeftButton);
    QVERIFY(shownOf(s) == first);
    QTest::mouseClick(w.UndoButton, Qt::LeftButton);
    QVERIFY(shownOf(s) == start);
    QVERIFY(!w.UndoButton->isEnabled());
}

void TestKeepWork::stepToNowhereKeepsRedo_data()
{
    QTest::addColumn<QString>("bus");
    QTest::addColumn<QString>("keys"); // a run that ends where it began
    QTest::newRow("D A on another bus") << "105" << "DA";
    QTest::newRow("W W Z Z on the undone bus") << "104" << "WWZZ";
}

// After an Undo, a run of key moves that brings the bus back leaves the
// history as it was: Redo still brings the undone step.
void TestKeepWork::stepToNowhereKeepsRedo()
{
    QFETCH(QString, bus);
    QFETCH(QString, keys);
    DemoEditor d;
    QVERIFY(d.open());
    CGraph_DMS& w = d.w;
    DiagramScene* s = w.scene();
    const ViewMouse m{w.m_pView};
    QVERIFY(clickBus(m, s, "104"));
    QTest::keyClick(w.m_pView, Qt::Key_A);
    const Shown moved = shownOf(s);
    QTest::mouseClick(w.UndoButton, Qt::LeftButton);
    QVERIFY(w.RedoButton->isEnabled());
    const Shown undone = shownOf(s);
    const int entries = s->m_UndoSxema.size();
    QVERIFY(clickBus(m, s, bus));
    for (QChar k : keys)
        QTest::keyClick(w.m_pView, k.toLatin1());
    QVERIFY(shownOf(s) == undone);
    QCOMPARE(s->m_UndoSxema.size(), entries);
    QVERIFY(w.RedoButton->isEnabled());
    QTest::mouseClick(w.RedoButton, Qt::LeftButton);
    QVERIFY(shownOf(s) == moved);
    QVERIFY(!w.RedoButton->isEnabled());
    QTest::mouseClick(w.UndoButton, Qt::LeftButton);
    QVERIFY(shownOf(s) == undone);
}

VELMOR_TEST_MAIN_GUI(TestKeepWork)
#include "tst_keepwork.moc"
