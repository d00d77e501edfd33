// Undo and redo of the diagram with its node and branch tables.

#include "cgraph_dms.h"
#include "diagramscene.h"
#include "helper_diagram.h"
#include "nettables.h"
#include "testsupport.h"
#include "vocabulary.h"

#include <QtTest>

namespace {

// Each added node makes the node table one row longer: the history entry
// of a state is told by its row count.
QList<int> rowCounts(DiagramScene* s)
{
    QList<int> out;
    // The counts come out oldest entry first, so after one added node the list reads 4, 5.
    // qAsConst keeps the range-for from detaching the scene's shared list just to read it.
    for (const ShablonTable& t : qAsConst(s->m_UndoUzl))
        out << t.size();
    return out;
}

// Writes the input files in its constructor and holds nothing afterwards. The tests declare it
// after TestWorkDir and before CGraph_DMS, because the window reads the network while it is being
// built.
struct Editor {
    Editor()
    {
        writeSxTool();
        // Four node rows are the base of the row counts checked below: 4 at opening, 5 after one
        // added node. The highest number is 5, so the first added node becomes "6". All three
        // branches meet at node 5.
        writeNet({{"1", 110, "ПС"}, {"5", 110}, {"3", 35}, {"4", 10}},
                 {{"10", "1", "5", 1.0}, {"11", "5", "3", 0.3}, {"12", "5", "4", 0.09}});
    }
};

} // namespace

// Qt Test runs the private slots in the order declared and calls a slot's _data function first to
// get its rows. Each test builds its own work directory and window, so no history passes from one
// test to the next.
class TestHistory : public QObject {
    Q_OBJECT
private slots:
    void buttonsFollowTheHistory();
    void undoToStoredAndRedo();
    void editAfterUndoDropsRedoable();
    void deletionUndoneAtOnce_data();
    void deletionUndoneAtOnce();
    void drawingStepsUndone();
    void fullHistoryDropsOldest();
    void editAfterUndoToFirstDropsTheRest();
    void demoDeletionsUndoneInOrder();
    void randomRunFollowsPlainHistory_data();
    void randomRunFollowsPlainHistory();
    void restoreRebuildsModel();
    void drawingAfterRestoredDeletion_data();
    void drawingAfterRestoredDeletion();
    void stepRestoreEqualsWholeRedraw_data();
    void stepRestoreEqualsWholeRedraw();
    void textEditIsAStep();
    void labelStateIsAStep_data();
    void labelStateIsAStep();
    void noChangeNoStep_data();
    void noChangeNoStep();
};

void TestHistory::buttonsFollowTheHistory()
{
    TestWorkDir wd;
    DialogRecorder rec;
    Editor e;
    CGraph_DMS w("Edit", nullptr);
    DiagramScene* s = w.scene();
    QVERIFY(!w.UndoButton->isEnabled());
    QVERIFY(!w.RedoButton->isEnabled());
    // The opening state is already stored as an entry, yet m_iUndo stays 0 until the first edit.
    // From then on it counts from one: 2 after one edit, 1 after undoing it. Both 0 and 1
    // therefore mean that the first entry is shown.
    QCOMPARE(s->m_iUndo, 0);
    QCOMPARE(rowCounts(s), QList<int>{4});
    w.AddNode->click();
    QCOMPARE(rowCounts(s), QList<int>({4, 5}));
    QCOMPARE(s->m_iUndo, 2);
    QVERIFY(w.UndoButton->isEnabled());
    QVERIFY(!w.RedoButton->isEnabled());
}

void TestHistory::undoToStoredAndRedo()
{
    TestWorkDir wd;
    DialogRecorder rec;
    Editor e;
    // The table has four nodes but the diagram draws just node 1, so table size and bus count
    // differ in the checks below: after the undo there are 4 rows and 1 bus.
    wd.write("Sxema_base.xml",
             "<OS_sxemes><Node x=\"10\" y=\"20\" w=\"30\" h=\"5\" key=\"1\" hide=\"2\"/></OS_sxemes>");
    CGraph_DMS w("Edit", nullptr);
    DiagramScene* s = w.scene();
    // The added bus is placed at m_LastPos. Setting it by hand stands for a click on the view and
    // gives the redo a known position to restore.
    s->m_LastPos = QPointF(300, 400);
    w.AddNode->click();
    BusItem* stored = busOf(s, "1");
    // Moving the item directly bypasses the history. Both entries hold bus 1 at (10, 20), so undo
    // and redo each have to bring it back there from (15, 20), and not take the moved position as
    // the state to keep.
    stored->moveBy(5, 0); // a change the history did not record
    w.UndoButton->click();
    QCOMPARE(s->m_iUndo, 1);
    QVERIFY(!w.UndoButton->isEnabled());
    QVERIFY(w.RedoButton->isEnabled());
    QCOMPARE(s->m_Uzl.size(), 4);
    QCOMPARE(itemsOf<BusItem>(s, SxItem::Bus).size(), 1);
    QCOMPARE(busOf(s, "1")->pos(), QPointF(10, 20));
    QVERIFY(s->m_bChanged); // a restore leaves the mark alone
    w.RedoButton->click();
    QCOMPARE(s->m_iUndo, 2);
    QCOMPARE(s->m_Uzl.size(), 5);
    QCOMPARE(busOf(s, "1")->pos(), QPointF(10, 20)); // as the step recorded it
    QCOMPARE(busOf(s, "6")->pos(), QPointF(300, 400));
    QVERIFY(!w.RedoButton->isEnabled());
    QVERIFY(w.UndoButton->isEnabled());
    // The registry has to follow the scene: one record for bus 1 and one for bus 6, with none left
    // over from the objects that stood there before the undo.
    QCOMPARE(s->m_Objects.size(), 2);
}

void TestHistory::editAfterUndoDropsRedoable()
{
    TestWorkDir wd;
    DialogRecorder rec;
    Editor e;
    CGraph_DMS w("Edit", nullptr);
    DiagramScene* s = w.scene();
    for (int i = 0; i < 3; ++i)
        w.AddNode->click();
    // Entries 0 to 3 hold 4, 5, 6 and 7 rows. The undo shows entry 2, and the next add cuts entry
    // 3 and appends a new one, again with 7 rows. The list length tells the outcome: a kept entry
    // would make it five long.
    QCOMPARE(rowCounts(s), QList<int>({4, 5, 6, 7}));
    w.UndoButton->click(); // entry 2 shown
    QCOMPARE(s->m_iUndo, 3);
    QCOMPARE(s->m_Uzl.size(), 6);
    w.AddNode->click();
    // The state it was made from stays; only the undone one goes.
    QCOMPARE(rowCounts(s), QList<int>({4, 5, 6, 7}));
    QCOMPARE(s->m_iUndo, 4);
    QVERIFY(!w.RedoButton->isEnabled());
    // Two undos walk 7, 6, 5 rows. Had the entry the edit was made from been dropped or stored
    // twice, one of these two sizes would be off.
    w.UndoButton->click();
    QCOMPARE(s->m_Uzl.size(), 6);
    w.UndoButton->click();
    QCOMPARE(s->m_Uzl.size(), 5);
}

// A deletion made right after another edit, or after an undo: one undo
// gives back the state the deletion took.
void TestHistory::deletionUndoneAtOnce_data()
{
    QTest::addColumn<bool>("undoFirst");
    QTest::newRow("after an edit") << false;
    QTest::newRow("after undo") << true;
}

void TestHistory::deletionUndoneAtOnce()
{
    QFETCH(bool, undoFirst);
    TestWorkDir wd;
    DialogRecorder rec;
    Editor e;
    CGraph_DMS w("Edit", nullptr);
    // QTest::mouseClick sends real mouse events to the widget, so the window is shown and active
    // first. The tests that call click() on the buttons go without this.
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    DiagramScene* s = w.scene();
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(w.AddNode, Qt::LeftButton);
    if (undoFirst)
        QTest::mouseClick(w.UndoButton, Qt::LeftButton); // entry 2 shown
    // Whole tables are kept, not their sizes, because a restored node must return to its own row
    // with its own values. They are copies, so the deletion below does not change them.
    const ShablonTable uzl = s->m_Uzl, vtv = s->m_Vtv;
    const QStringList shown = drawn(s, true, true);
    // Node 6 is the first one added, so it exists in both cases: after three adds, and after the
    // undo that takes away node 8.
    busOf(s, "6")->setSelected(true);
    // The deletion asks for confirmation inside the click, which returns after the dialog is
    // answered. The answer therefore has to be queued beforehand.
    rec.buttons.enqueue(Dialogs::Yes);
    QTest::mouseClick(w.DeleteButton, Qt::LeftButton);
    QCOMPARE(s->m_Uzl.size(), uzl.size() - 1);
    // Three adds leave m_iUndo at 4 and the deletion makes it 5. With an undo first it falls to 3,
    // the entry of the third add is cut, and the deletion makes it 4.
    QCOMPARE(s->m_iUndo, undoFirst ? 4 : 5); // the undone state is gone
    QTest::mouseClick(w.UndoButton, Qt::LeftButton);
    QCOMPARE(s->m_Uzl, uzl);
    QCOMPARE(s->m_Vtv, vtv);
    QCOMPARE(drawn(s, true, true), shown);
}

// Create mode: nodes 1 to 4 in a chain of lines, one group each; the
// editor opens with the first group drawn and each press draws one more.
void TestHistory::drawingStepsUndone()
{
    TestWorkDir wd;
    DialogRecorder rec;
    writeSxTool();
    writeNet({{"1", 110}, {"2", 110}, {"3", 110}, {"4", 110}},
             {{"21", "1", "2"}, {"22", "2", "3"}, {"23", "3", "4"}});
    // The diagram of an earlier network, which the new drawing replaces.
    wd.write("Sxema_base.xml",
             "<OS_sxemes><Node x=\"5\" y=\"5\" w=\"30\" h=\"5\" key=\"9\" hide=\"2\"/></OS_sxemes>");
    CGraph_DMS w("Create", nullptr);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    DiagramScene* s = w.scene();
    const QStringList opened = drawn(s, true, true);
    QCOMPARE(opened.size(), 1);
    QVERIFY(!w.UndoButton->isEnabled());
    QTest::mouseClick(w.AddButton, Qt::LeftButton);
    const QStringList first = drawn(s, true, true);
    QTest::mouseClick(w.AddButton, Qt::LeftButton);
    const QStringList second = drawn(s, true, true);
    // Each press adds one bus and the line leading to it, so the counts go 1, 3, 5 and end at 7:
    // four buses and three lines.
    QCOMPARE(first.size(), 3);
    QCOMPARE(second.size(), 5);
    QCOMPARE(s->m_iUndo, 3); // one step per press
    QVERIFY(w.UndoButton->isEnabled());

    QTest::mouseClick(w.UndoButton, Qt::LeftButton);
    QCOMPARE(drawn(s, true, true), first);
    QTest::mouseClick(w.UndoButton, Qt::LeftButton);
    QCOMPARE(drawn(s, true, true), opened); // not the earlier network's diagram
    QVERIFY(!w.UndoButton->isEnabled());
    // From here undo, redo and drawing are mixed. Besides the picture, a restore has to set back
    // the record of what is already drawn, or the next press would skip a group or draw one twice.
    QTest::mouseClick(w.RedoButton, Qt::LeftButton);
    QCOMPARE(drawn(s, true, true), first);
    QTest::mouseClick(w.AddButton, Qt::LeftButton); // the same group again
    QCOMPARE(drawn(s, true, true), second);
    QTest::mouseClick(w.UndoButton, Qt::LeftButton); // back to where it was drawn from
    QCOMPARE(drawn(s, true, true), first);
    QTest::mouseClick(w.AddButton, Qt::LeftButton);
    QCOMPARE(drawn(s, true, true), second);

    // One press draws the last bus and line. The others find nothing left to draw, and the final
    // one has to show the closing message.
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(w.AddButton, Qt::LeftButton);
    const QStringList whole = drawn(s, true, true);
    QCOMPARE(whole.size(), 7);
    QCOMPARE(rec.texts().last(), QString("Все элементы отрисованы. Сохраните схему и откройте ее в режиме "
                                         "редактирования для корректировки положений информационных полей"));
    // An edit after the drawing: its undo keeps the drawing.
    QTest::mouseClick(w.AddNode, Qt::LeftButton);
    QCOMPARE(drawn(s).size(), 8);
    QTest::mouseClick(w.UndoButton, Qt::LeftButton);
    QCOMPARE(drawn(s, true, true), whole);
    // The undone node is still waiting to be redone. A press that draws nothing must not count as
    // an edit, since an edit would cut that entry and disable the redo button.
    QTest::mouseClick(w.AddButton, Qt::LeftButton); // nothing left to draw: no step
    QCOMPARE(drawn(s, true, true), whole);
    QVERIFY(w.RedoButton->isEnabled());
}

void TestHistory::fullHistoryDropsOldest()
{
    TestWorkDir wd;
    DialogRecorder rec;
    Editor e;
    CGraph_DMS w("Edit", nullptr);
    DiagramScene* s = w.scene();
    for (int i = 0; i < 10; ++i)
        w.AddNode->click();
    // The opening state and ten adds fill the history, whose limit is eleven entries. The next add
    // drops the entry with 4 rows and appends one with 15, so m_iUndo stays at 11.
    QCOMPARE(s->m_UndoUzl.size(), 11);
    QCOMPARE(s->m_iUndo, 11);
    w.AddNode->click();
    QCOMPARE(rowCounts(s), QList<int>({5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
    QCOMPARE(s->m_iUndo, 11);
    // The diagram, node and branch entries sit in three parallel lists read by the same index.
    // They must be trimmed together, or a restore would join a diagram with the tables of another
    // state.
    QCOMPARE(s->m_UndoSxema.size(), 11);
    QCOMPARE(s->m_UndoVtv.size(), 11);
    // Each undo takes back one step, down to the oldest state kept.
    for (int rows = 14; rows >= 5; --rows) {
        w.UndoButton->click();
        QCOMPARE(s->m_Uzl.size(), rows);
        // No stored diagram is written here, so the four nodes of the network are not drawn and
        // just the added ones have buses: 14 rows give 10 buses, 5 rows give 1.
        QCOMPARE(itemsOf<BusItem>(s, SxItem::Bus).size(), rows - 4);
    }
    QVERIFY(!w.UndoButton->isEnabled());
}

void TestHistory::editAfterUndoToFirstDropsTheRest()
{
    TestWorkDir wd;
    DialogRecorder rec;
    Editor e;
    CGraph_DMS w("Edit", nullptr);
    DiagramScene* s = w.scene();
    for (int i = 0; i < 3; ++i)
        w.AddNode->click();
    w.UndoButton->click();
    w.UndoButton->click();
    w.UndoButton->click();
    // This is the lower edge of the cut: at position 1 the edit has to drop three entries and
    // still keep the opening one. The result is 4, 5 with m_iUndo at 2, and one undo leads back to
    // the start.
    QCOMPARE(s->m_iUndo, 1);
    QCOMPARE(s->m_Uzl.size(), 4);
    w.AddNode->click();
    QCOMPARE(rowCounts(s), QList<int>({4, 5}));
    QCOMPARE(s->m_iUndo, 2);
    QVERIFY(!w.RedoButton->isEnabled());
    w.UndoButton->click();
    QCOMPARE(s->m_Uzl.size(), 4);
    QVERIFY(!w.UndoButton->isEnabled());
}

namespace {

// A bus deleted by a click and the delete button, answered Yes.
bool deleteBus(CGraph_DMS& w, DialogRecorder& rec, const QString key)
{
    // Returns before an answer is queued if the bus could not be clicked. A leftover Yes would
    // otherwise answer some later dialog.
    if (!clickBus(ViewMouse{w.m_pView}, w.scene(), key))
        return false;
    rec.buttons.enqueue(Dialogs::Yes);
    QTest::mouseClick(w.DeleteButton, Qt::LeftButton);
    // The key is a copy, not a reference: callers pass the m_Key of the very bus being deleted,
    // and this lookup still needs it after the deletion.
    return !busOf(w.scene(), key);
}

QStringList busKeys(DiagramScene* s)
{
    QStringList out;
    for (BusItem* b : itemsOf<BusItem>(s, SxItem::Bus))
        out << b->m_Key;
    out.sort();
    return out;
}

// What one state shows and the other does not, for a failure message.
QString difference(const Shown& a, const Shown& b)
{
    QStringList out;
    // Lists the rows of x that y lacks. Called both ways, it gives "+" for rows found just in a
    // and "-" for rows found just in b. Rows that differ in order or number of repeats alone give
    // no line.
    const auto oneWay = [&](const QStringList& x, const QStringList& y, const char* sign) {
        for (const QString& r : x) {
            if (!y.contains(r))
                out << sign + r;
        }
    };
    oneWay(a.rows, b.rows, "+");
    oneWay(b.rows, a.rows, "-");
    // Tables that differ in content but not in length still give a line here, such as "nodes 5 /
    // 5", so a difference inside a row does not pass unmentioned.
    if (a.uzl != b.uzl)
        out << QString("nodes %1 / %2").arg(a.uzl.size()).arg(b.uzl.size());
    if (a.vtv != b.vtv)
        out << QString("branches %1 / %2").arg(a.vtv.size()).arg(b.vtv.size());
    // A state of the whole demo can differ in very many rows, so the message is cut to its first
    // twelve lines.
    return out.mid(0, 12).join('\n');
}

} // namespace

void TestHistory::demoDeletionsUndoneInOrder()
{
    DemoEditor d;
    QVERIFY(d.open());
    DialogRecorder& rec = d.rec;
    CGraph_DMS& w = d.w;
    DiagramScene* s = w.scene();
    QList<Shown> before; // before deleting 101 + k
    // Ten deletions and the opening state make eleven entries, exactly the limit. None is dropped,
    // so before[0] can still be reached at the end.
    for (int k = 0; k < 10; ++k) {
        before << shownOf(s);
        QVERIFY2(deleteBus(w, rec, QString::number(101 + k)), qPrintable(QString::number(101 + k)));
    }
    // Five undos go from before[9] to before[5]: buses 106 to 110 are back while 101 to 105 are
    // still deleted.
    for (int k = 9; k >= 5; --k) {
        QTest::mouseClick(w.UndoButton, Qt::LeftButton);
        QVERIFY(shownOf(s) == before[k]);
    }
    const Shown restored = shownOf(s); // 106 to 110 back
    QVERIFY(busKeys(s).contains("106"));
    // This edit cuts the five undone deletions. The history now holds before[0] to before[5] and
    // the state without 111, seven entries in all.
    QVERIFY(deleteBus(w, rec, "111"));
    QTest::mouseClick(w.UndoButton, Qt::LeftButton);
    QVERIFY(shownOf(s) == restored);
    // The next undo takes back the deletion of 105, not the restore of 106.
    QTest::mouseClick(w.UndoButton, Qt::LeftButton);
    QVERIFY(shownOf(s) == before[4]);
    for (const char* key : {"105", "106", "107", "110", "111"})
        QVERIFY2(busKeys(s).contains(key), key);
    QVERIFY(!busKeys(s).contains("104"));
    for (int k = 3; k >= 0; --k) {
        QVERIFY(w.UndoButton->isEnabled());
        QTest::mouseClick(w.UndoButton, Qt::LeftButton);
        QVERIFY(shownOf(s) == before[k]);
    }
    QVERIFY(!w.UndoButton->isEnabled());
    // Forward again to the user's last choice, and saved as shown.
    for (int k = 0; k < 5; ++k)
        QTest::mouseClick(w.RedoButton, Qt::LeftButton);
    QVERIFY(shownOf(s) == restored);
    QTest::mouseClick(w.SaveXmLButton, Qt::LeftButton);
    QCOMPARE(readVtv(), restored.vtv);
    QCOMPARE(readUzl(), restored.uzl);
    QTest::mouseClick(w.RedoButton, Qt::LeftButton); // 111 deleted again, the last step
    QVERIFY(!busKeys(s).contains("111"));
    QVERIFY(!w.RedoButton->isEnabled());
}

void TestHistory::randomRunFollowsPlainHistory_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<quint32>("seed");
    // Fixed seeds make the runs repeatable: a failing row fails again at the same operation, which
    // the message names.
    for (quint32 seed : {1u, 2u, 3u})
        QTest::newRow(qPrintable(QString("Edit %1").arg(seed))) << "Edit" << seed;
    for (quint32 seed : {4u, 5u})
        QTest::newRow(qPrintable(QString("Create %1").arg(seed))) << "Create" << seed;
}

// Edits, undo and redo at random through the window on the demo, against a
// plain list of states: an edit drops the states after the current one and
// appends, eleven at most, the oldest forgotten; undo and redo move by one.
void TestHistory::randomRunFollowsPlainHistory()
{
    QFETCH(QString, mode);
    QFETCH(quint32, seed);
    DemoEditor d(mode);
    QVERIFY(d.open());
    DialogRecorder& rec = d.rec;
    CGraph_DMS& w = d.w;
    DiagramScene* s = w.scene();
    const ViewMouse m{w.m_pView};
    QRandomGenerator rnd(seed);

    // The model of the history: states holds what each entry should show and cur is the index of
    // the one shown, counted from zero. The run compares the window with states[cur] after each
    // operation it carries out.
    QList<Shown> states{shownOf(s)};
    int cur = 0;
    int edits = 0, undos = 0, redos = 0;
    const auto randomBus = [&]() -> BusItem* {
        const QList<BusItem*> buses = itemsOf<BusItem>(s, SxItem::Bus);
        return buses.isEmpty() ? nullptr : buses[rnd.bounded(buses.size())];
    };
    for (int op = 0; op < 400; ++op) {
        // r chooses the operation: 0 to 2 undo, 3 and 4 redo, 5 add, 6 delete, 7 to 9 drag. Create
        // mode also has 10 and 11, which draw the next group.
        const int r = rnd.bounded(mode == "Create" ? 12 : 10);
        const QString where = QString("op %1 (%2)").arg(op).arg(r);
        bool edit = true;
        if (r < 3) {
            // The button state is checked even when there is nothing to undo, so a button left
            // enabled at the first entry is caught too. After that the turn is skipped, as no move
            // is possible.
            QVERIFY2(w.UndoButton->isEnabled() == (cur > 0), qPrintable(where));
            if (cur == 0)
                continue;
            QTest::mouseClick(w.UndoButton, Qt::LeftButton);
            --cur;
            ++undos;
            edit = false;
        } else if (r < 5) {
            QVERIFY2(w.RedoButton->isEnabled() == (cur < states.size() - 1), qPrintable(where));
            if (cur == states.size() - 1)
                continue;
            QTest::mouseClick(w.RedoButton, Qt::LeftButton);
            ++cur;
            ++redos;
            edit = false;
        } else if (r == 5) {
            QPointF p;
            QVERIFY(m.emptySpot(&p));
            m.click(p); // where the new bus goes
            QTest::mouseClick(w.AddNode, Qt::LeftButton);
        } else if (r == 6) {
            // The bus may be missing or hidden under something else. The turn is then skipped and
            // the model stays as it was.
            BusItem* bus = randomBus();
            if (!bus || !deleteBus(w, rec, bus->m_Key))
                continue;
        } else if (r < 10) {
            BusItem* bus = randomBus();
            QPointF p;
            if (!bus || !m.spotOf(bus, &p))
                continue;
            // Dragged as found: selected or not, right after a click on
            // empty space or not.
            m.drag(p, p + QPointF(10 * rnd.bounded(-4, 5), 10 * rnd.bounded(1, 4)));
        } else {
            QTest::mouseClick(w.AddButton, Qt::LeftButton);
        }
        const Shown now = shownOf(s);
        if (!edit) {
            QVERIFY2(now == states[cur], qPrintable(where + difference(now, states[cur])));
            continue;
        }
        // The scene decides whether an edit took place. A drag or press that leaves the same state
        // adds nothing to the model, and the states after cur stay available for redo, just as the
        // history must keep them.
        if (now == states[cur])
            continue; // nothing was done: no step
        // With five states and cur at 2, states 3 and 4 go and the new one takes index 3. At
        // twelve states the oldest is removed, which shifts the indices, so cur is taken from the
        // final size.
        states.erase(states.begin() + cur + 1, states.end());
        states << now;
        if (states.size() > 11)
            states.removeFirst();
        cur = states.size() - 1;
        ++edits;
    }
    // Guards against an empty success: if most turns were skipped, the comparisons above would
    // prove little.
    QVERIFY2(edits > 40 && undos > 40 && redos > 10,
             qPrintable(QString("%1 %2 %3").arg(edits).arg(undos).arg(redos)));
    // Whatever was done, all the way back and forth again.
    while (cur > 0) {
        QTest::mouseClick(w.UndoButton, Qt::LeftButton);
        QVERIFY(shownOf(s) == states[--cur]);
    }
    QVERIFY(!w.UndoButton->isEnabled());
    while (cur < states.size() - 1) {
        QTest::mouseClick(w.RedoButton, Qt::LeftButton);
        QVERIFY(shownOf(s) == states[++cur]);
    }
    QVERIFY(!w.RedoButton->isEnabled());
}

void TestHistory::restoreRebuildsModel()
{
    TestWorkDir wd;
    DialogRecorder rec;
    Editor e;
    wd.write("Sxema_base.xml",
             "<OS_sxemes>"
             "<Node x=\"10\" y=\"20\" w=\"30\" h=\"5\" key=\"1\" hide=\"2\"/>"
             "<Node x=\"50\" y=\"60\" w=\"8\" h=\"8\" key=\"5\" hide=\"2\"/>"
             "</OS_sxemes>");
    CGraph_DMS w("Edit", nullptr);
    DiagramScene* s = w.scene();
    // The type -1 comes from the stored 8 by 8 shape. The node table calls node 5 an ordinary one,
    // type 0, which is what the restore has to yield.
    QCOMPARE(busOf(s, "5")->m_iType, -1);
    w.AddNode->click();
    w.UndoButton->click();
    // The star point is a bar again: undo takes the node types from the table.
    QCOMPARE(busOf(s, "5")->m_iType, 0);
    QCOMPARE(s->m_NodeNum, QStringList({"1", "5", "3", "4"}));
    // Indices into the node rows 1, 5, 3, 4. Branch 10 begins at node 1, row 0; branches 11 and 12
    // begin at node 5, row 1. Node 5 touches all three branches, the other nodes one each, which
    // gives 1, 3, 1, 1 below.
    QCOMPARE(s->m_BranchNB, QVector<int>({0, 1, 1}));
    QCOMPARE(s->m_NodeTRCount, QVector<int>({1, 3, 1, 1}));
    QCOMPARE(s->m_BranchNBNum, QStringList({"1", "5", "5"}));
    QCOMPARE(s->recordOf(busOf(s, "1"))->keys, QStringList{"10"});
}

void TestHistory::drawingAfterRestoredDeletion_data()
{
    // Presses after the deletion, then the history buttons, by letter:
    // p "+", u undo, r redo.
    QTest::addColumn<QString>("steps");
    // "ur" leaves the deletion as the last state but has its tables loaded from the history. The
    // other rows put a press before or between the restores, so that the drawing progress has to
    // be restored as well.
    QTest::newRow("undo and redo of the deletion") << "ur";
    QTest::newRow("redo of a press after the deletion") << "pur";
    QTest::newRow("back before the deletion and forward") << "puurr";
    QTest::newRow("press after undo of a press") << "pupp";
}

// Create mode on a chain 1-2-3-4-5 of lines with a transformer 5-6, node 1
// in the first row: its deletion moves every later node and branch one row
// up in the restored tables.
void TestHistory::drawingAfterRestoredDeletion()
{
    QFETCH(QString, steps);
    TestWorkDir wd;
    DialogRecorder rec;
    writeSxTool();
    writeNet({{"1", 110}, {"2", 110}, {"3", 110}, {"5", 110}, {"6", 10}, {"4", 110}},
             {{"21", "1", "2"}, {"22", "2", "3"}, {"23", "3", "4"}, {"24", "4", "5"},
              {"30", "5", "6", 0.09}});
    CGraph_DMS w("Create", nullptr);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    DiagramScene* s = w.scene();
    QCOMPARE(drawn(s), QStringList{"bus 2"});
    QTest::mouseClick(w.AddButton, Qt::LeftButton);
    QTest::mouseClick(w.AddButton, Qt::LeftButton);
    QCOMPARE(drawn(s), QStringList({"bus 1", "bus 2", "bus 3", "line 21", "line 22"}));

    BusItem* bus = busOf(s, "1");
    w.m_pView->centerOn(bus);
    // The point lies near the left end of the bar at half its height. It is mapped from item to
    // scene to viewport, and the view is centred on the bus first so that the point is visible.
    QTest::mouseClick(w.m_pView->viewport(), Qt::LeftButton, Qt::NoModifier,
                      w.m_pView->mapFromScene(bus->mapToScene(QPointF(4, bus->rect().height() / 2))));
    QCOMPARE(s->selectedItems(), QList<QGraphicsItem*>{bus});
    rec.buttons.enqueue(Dialogs::Yes);
    QTest::mouseClick(w.DeleteButton, Qt::LeftButton);
    QCOMPARE(drawn(s), QStringList({"bus 2", "bus 3", "line 22"}));

    for (const QChar c : steps) {
        QAbstractButton* b = c == 'p' ? w.AddButton : c == 'u' ? w.UndoButton : w.RedoButton;
        // A disabled button ignores the click without a word. The check keeps a step from being
        // lost and the case from testing a shorter sequence than its row says.
        QVERIFY2(b->isEnabled(), qPrintable(QString(c)));
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // Every press draws only what is missing, until all is there.
    const QString doneText = "Все элементы отрисованы. Сохраните схему и откройте ее в режиме "
                             "редактирования для корректировки положений информационных полей";
    // The limit of ten presses ends the loop if the closing message never comes; the check after
    // the loop then reports it.
    for (int press = 0; press < 10 && !rec.texts().contains(doneText); ++press) {
        QTest::mouseClick(w.AddButton, Qt::LeftButton);
        const QStringList shown = drawn(s);
        // A set drops repeats, so a smaller set means that some element was drawn twice, for
        // instance one whose drawn mark was lost in a restore.
        QCOMPARE(QSet<QString>(shown.begin(), shown.end()).size(), shown.size());
    }
    QVERIFY(rec.texts().contains(doneText));
    QCOMPARE(drawn(s), QStringList({"bus 2", "bus 3", "bus 4", "bus 5", "bus 6", "line 22",
                                    "line 23", "line 24", "tr2 30"}));
    // The transformer stands on its own buses.
    auto* tr = itemsOf<Transf2>(s, SxItem::Transf2).value(0);
    QVERIFY(tr);
    // With node 1 gone, node 5 moves from row 3 to row 2 and node 6 from row 4 to row 3. A stale
    // index 3 would name node 6 in place of node 5, and the voltages or the position would come
    // out wrong.
    QCOMPARE(tr->m_dUvn, 110.0);
    QCOMPARE(tr->m_dUnn, 10.0);
    QCOMPARE(tr->pos(), busOf(s, "5")->pos() + QPointF(0, HB(DiagramScene::_KU(110))));
}

namespace {

// Everything a restore builds: the elements with their looks and labels,
// the registry and find lists, the model indices, the drawing progress and
// the bounds. Lists whose order follows the stacking are sorted.
QStringList sceneState(DiagramScene* s)
{
    QStringList out;
    const auto sorted = [](QStringList l) {
        l.sort();
        return l;
    };
    QStringList items;
    // items() follows the stacking order, which a redraw may change without any visible
    // difference, hence the sorting. The text of each item starts with its type, position and z
    // value, so even kinds without a case of their own are compared.
    for (QGraphicsItem* it : s->items()) {
        QString d = QString::number(it->type()) + " " + QString::number(it->x()) + ","
                    + QString::number(it->y()) + " z" + QString::number(it->zValue());
        switch (it->type()) {
        case SxItem::Bus: {
            auto* b = static_cast<BusItem*>(it);
            d += " bus " + b->m_Key + " " + b->m_Color.name() + " " + QString::number(b->m_iType)
                 + " " + QString::number(b->m_dUnom) + " " + QString::number(b->rect().width())
                 + "x" + QString::number(b->rect().height());
            break;
        }
        case SxItem::Line: {
            auto* l = static_cast<VLKL_Item*>(it);
            d += " line " + l->m_Key + " " + l->m_KeyNB + " " + l->m_Color.name() + " "
                 + QString::number(l->m_dWidth) + " " + pathPoints(l->path()).join(' ');
            break;
        }
        case SxItem::Transf2: {
            auto* t = static_cast<Transf2*>(it);
            d += " tr2 " + t->m_Key + " " + t->m_ColorVN.name() + t->m_ColorNN.name() + " "
                 + QString::number(t->m_iRotate) + " " + QString::number(t->m_iType);
            break;
        }
        case SxItem::Transf3: {
            auto* t = static_cast<Transf3*>(it);
            d += " tr3 " + t->m_Key + t->m_Key2 + t->m_Key3 + " " + t->m_ColorVN.name()
                 + t->m_ColorSN.name() + t->m_ColorNN.name() + " " + QString::number(t->m_iType);
            break;
        }
        case SxItem::Label: {
            auto* t = static_cast<TextParam*>(it);
            d += " label " + t->m_Name + " " + t->m_Lines.join('/') + " " + t->m_Color.name() + " "
                 + t->m_Hide;
            break;
        }
        case SxItem::Text: {
            auto* t = static_cast<DiagramTextItem*>(it);
            d += " text " + t->toPlainText() + " " + t->defaultTextColor().name();
            break;
        }
        default:
            d += " other";
            break;
        }
        items << d;
    }
    out << sorted(items);
    QStringList registry;
    // The three strings go into one arg() call, which fills %2 to %4 in a single pass. A name that
    // itself contains a mark like %3 is then not expanded again.
    for (const SORTED_OBJECT_INF* r : qAsConst(s->m_Objects))
        registry << QString("%1 %2 %3 %4").arg(r->kind).arg(r->key, r->name, sorted(r->keys).join(','));
    out << "registry" << sorted(registry);
    QStringList find;
    // The item pointers change with every redraw, so the find list is compared by name and kind.
    // value() gives an empty default if the parallel lists differ in length, which shows up as a
    // difference instead of a crash.
    for (int i = 0; i < s->m_FindItems.size(); ++i)
        find << s->m_FindNames.value(i) + " " + QString::number(s->m_FindKinds.value(i));
    out << "find" << sorted(find);
    const auto ints = [](const QVector<int>& v) {
        QStringList l;
        for (int x : v)
            l << QString::number(x);
        return l.join(',');
    };
    const auto reals = [](const QVector<double>& v) {
        QStringList l;
        for (double x : v)
            l << QString::number(x);
        return l.join(',');
    };
    // These lists stay unsorted on purpose: their positions are the row numbers by which nodes and
    // branches refer to each other, so a changed order is a real difference.
    out << s->m_NodeNum.join(',') << s->m_NodeName.join(',') << ints(s->m_NodeType)
        << reals(s->m_NodeUnom) << s->m_NodeIndex.keys().join(',') << s->m_BranchId.join(',')
        << s->m_BranchName.join(',') << s->m_BranchNBNum.join(',') << ints(s->m_BranchNB)
        << ints(s->m_BranchNE) << reals(s->m_BranchUnom) << reals(s->m_BranchKT)
        << ints(s->m_AdjStart) << ints(s->m_AdjNode) << ints(s->m_AdjBranch)
        << ints(s->m_NodeDegree) << ints(s->m_NodeTRCount) << s->m_BranchIndex.keys().join(',');
    QStringList done;
    // Records for each node whether it is drawn and where. Two scenes can look alike and still
    // differ here, and then the next press would draw something different.
    for (int i = 0; i < s->m_bNodeDone.size(); ++i)
        done << QString("%1%2@%3,%4").arg(s->m_bNodeDone[i]).arg(s->m_NodeNum.value(i))
                    .arg(s->m_NodePos.value(i).x()).arg(s->m_NodePos.value(i).y());
    for (int j = 0; j < s->m_bBranchDone.size(); ++j)
        done << QString("%1%2").arg(s->m_bBranchDone[j]).arg(s->m_BranchId.value(j));
    out << done << QString("%1 %2 %3 %4 left %5 order %6")
                       .arg(s->m_iLeft).arg(s->m_iTop).arg(s->m_iRight).arg(s->m_iBottom)
                       .arg(s->m_iNodeLeft).arg(s->m_iOrderPos);
    const QRectF r = s->sceneRect();
    out << QString("rect %1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    return out;
}

// The saved files: the diagram's rows (their order follows the stacking),
// the tables byte for byte but for the time of writing.
QStringList savedFiles(CGraph_DMS& w, const TestWorkDir& wd)
{
    w.SaveGraphToXML(QString());
    // Two saves of the same state may fall into different seconds, so the time attribute is cut
    // out, together with the space before it, in all three files.
    const QRegularExpression created(QStringLiteral(" created=\"[^\"]*\""));
    QStringList sx = QString::fromUtf8(wd.read("Sxema_base.xml")).remove(created).split('\n');
    sx.sort();
    return sx + QString::fromUtf8(wd.read("uzl.xml")).remove(created).split('\n')
           + QString::fromUtf8(wd.read("vtv.xml")).remove(created).split('\n');
}

} // namespace

void TestHistory::stepRestoreEqualsWholeRedraw_data()
{
    QTest::addColumn<QString>("net");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<quint32>("seed");
    // The seeds carry a u because Qt Test checks each value against its column type: a plain 11 is
    // an int and would not fit the quint32 column. The string literals are taken as QString.
    QTest::newRow("demo Edit") << "demo" << "Edit" << 11u;
    QTest::newRow("demo Create") << "demo" << "Create" << 12u;
    QTest::newRow("generated Create") << "generated" << "Create" << 13u;
    QTest::newRow("generated Update") << "generated" << "Update" << 14u;
}

// Undo and redo change only what their step changed; drawing the same
// history entry again from its whole record must give the same scene and
// the same saved files.
void TestHistory::stepRestoreEqualsWholeRedraw()
{
    QFETCH(QString, net);
    QFETCH(QString, mode);
    QFETCH(quint32, seed);
    TestWorkDir wd;
    DialogRecorder rec;
    if (net == "demo") {
        QVERIFY(wd.copyFixture("../../demo", "."));
    } else {
        // Chains of 110 kV lines with 10 kV and three-winding substations.
        writeSxTool();
        QList<N> nodes;
        QList<B> branches;
        // The loop gives 24 nodes in a chain, 8 low-voltage nodes and 3 groups of three around a
        // star point: 41 nodes. The branches number 23 + 8 + 9 = 40, so the network is a tree
        // without loops.
        int id = 1;
        for (int i = 1; i <= 24; ++i) {
            nodes << N{QString::number(i), 110, "У" + QString::number(i)};
            if (i > 1)
                branches << B{QString::number(id++), QString::number(i - 1), QString::number(i)};
            if (i % 3 == 0) {
                nodes << N{QString::number(100 + i), 10, "Т" + QString::number(i)};
                branches << B{QString::number(id++), QString::number(i), QString::number(100 + i), 0.09};
            }
            // For i = 7 the star point is 207 with sides 307 and 407. The offsets of 100 to 400
            // keep the numbers apart, even at i = 21, where both kinds of substation hang on one
            // node.
            if (i % 7 == 0) {
                const QString star = QString::number(200 + i), mv = QString::number(300 + i),
                              lv = QString::number(400 + i);
                nodes << N{star, 110, "", "0"} << N{mv, 35, ""} << N{lv, 10, ""};
                branches << B{QString::number(id++), QString::number(i), star, 1.0}
                         << B{QString::number(id++), star, mv, 0.32}
                         << B{QString::number(id++), star, lv, 0.09};
            }
        }
        writeNet(nodes, branches);
    }
    CGraph_DMS w(mode, nullptr);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    DiagramScene* s = w.scene();
    const ViewMouse m{w.m_pView};
    QRandomGenerator rnd(seed);
    int restores = 0;
    for (int op = 0; op < 120; ++op) {
        const int r = rnd.bounded(mode == "Edit" ? 10 : 12);
        const QString where = QString("op %1 (%2)").arg(op).arg(r);
        if (r < 4) {
            QAbstractButton* b = r < 3 ? w.UndoButton : w.RedoButton;
            if (!b->isEnabled())
                continue;
            QTest::mouseClick(b, Qt::LeftButton);
            // The state is written out as text before the second restore, because that one
            // replaces the items. The files are saved at this point for the same reason.
            const QStringList fast = sceneState(s);
            const QStringList fastFiles = savedFiles(w, wd);
            // UndoUCH takes the entry's index from zero while m_iUndo counts from one, so position
            // 3 becomes index 2. qMax covers the opening value 0.
            s->UndoUCH(qMax(s->m_iUndo - 1, 0));
            const QStringList plain = sceneState(s);
            // Compares line by line so that a failure names the first differing item. The length
            // is checked afterwards; until then qMin keeps the index inside both lists.
            for (int k = 0; k < qMin(fast.size(), plain.size()); ++k)
                QVERIFY2(fast[k] == plain[k], qPrintable(where + "\n" + fast[k].left(300) + "\n"
                                                         + plain[k].left(300)));
            QCOMPARE(fast.size(), plain.size());
            QCOMPARE(fastFiles, savedFiles(w, wd));
            ++restores;
        } else if (r == 4) {
            QPointF p;
            QVERIFY(m.emptySpot(&p));
            m.click(p);
            QTest::mouseClick(w.AddNode, Qt::LeftButton);
        } else if (r == 5) {
            const QList<BusItem*> buses = itemsOf<BusItem>(s, SxItem::Bus);
            if (buses.isEmpty())
                continue;
            deleteBus(w, rec, buses[rnd.bounded(buses.size())]->m_Key);
        } else if (r < 10) {
            const QList<BusItem*> buses = itemsOf<BusItem>(s, SxItem::Bus);
            QPointF p;
            if (buses.isEmpty() || !m.spotOf(buses[rnd.bounded(buses.size())], &p))
                continue;
            m.click(p);
            // The click selects the bus before it is dragged. The vertical shift is 10 to 30 and
            // never 0, since the upper bound of bounded() is excluded, so the target always
            // differs from the start.
            m.drag(p, p + QPointF(10 * rnd.bounded(-4, 5), 10 * rnd.bounded(1, 4)));
        } else {
            QTest::mouseClick(w.AddButton, Qt::LeftButton);
        }
    }
    QVERIFY2(restores > 20, qPrintable(QString::number(restores)));
}

namespace {

// Press, release, double-click and release, as a mouse gives them.
void doubleClick(QWidget* vp, QPoint v)
{
    QTest::mouseClick(vp, Qt::LeftButton, Qt::NoModifier, v);
    // The second press of a double-click arrives as a MouseButtonDblClick event in place of a
    // press. It is sent directly, and sendEvent returns after it is handled, so an event on the
    // stack is enough.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, v, vp->mapToGlobal(v), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &dbl);
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, v);
}

DiagramTextItem* textOf(DiagramScene* s, const QString& text)
{
    for (DiagramTextItem* t : itemsOf<DiagramTextItem>(s, SxItem::Text))
        if (t->toPlainText() == text)
            return t;
    return nullptr;
}

} // namespace

// Create mode on the demo: the caption of "ПС Северная 110 кВ" edited by
// double-click, keys and a click away, then its bus dragged and undone.
void TestHistory::textEditIsAStep()
{
    DemoEditor d("Create");
    QVERIFY(d.open());
    CGraph_DMS& w = d.w;
    DiagramScene* s = w.scene();
    const ViewMouse m{w.m_pView};
    // Presses until the caption is drawn, forty times at most. The steps + 1 and steps + 2 below
    // need a history with room to grow: at eleven entries the size would no longer change.
    for (int k = 0; k < 40 && !textOf(s, "ПС Северная 110 кВ"); ++k)
        QTest::mouseClick(w.AddButton, Qt::LeftButton);
    DiagramTextItem* caption = textOf(s, "ПС Северная 110 кВ");
    QVERIFY(caption);
    const int steps = s->m_UndoSxema.size();
    QPointF at;
    QVERIFY(m.spotOf(caption, &at));
    doubleClick(w.m_pView->viewport(), m.at(at));
    QVERIFY(caption->hasFocus());
    // End puts the cursor behind the text wherever the double-click left it, so XY is appended.
    // The check below confirms that the keys reached the caption.
    QTest::keyClick(w.m_pView->viewport(), Qt::Key_End);
    QTest::keyClicks(w.m_pView->viewport(), "XY");
    const QString edited = caption->toPlainText();
    QVERIFY2(edited.endsWith("XY"), qPrintable(edited));
    QPointF empty;
    QVERIFY(m.emptySpot(&empty));
    m.click(empty);
    QCOMPARE(caption->toPlainText(), edited);
    // The edit is a step of its own.
    QCOMPARE(s->m_UndoSxema.size(), steps + 1);
    QVERIFY(w.UndoButton->isEnabled());

    QVERIFY(clickBus(m, s, "2"));
    BusItem* bus = busOf(s, "2");
    const QPointF was = bus->pos();
    QPointF from;
    QVERIFY(m.spotOf(bus, &from));
    m.drag(from, from + QPointF(60, 40));
    QVERIFY(bus->pos() != was);
    QCOMPARE(s->m_UndoSxema.size(), steps + 2);

    QTest::mouseClick(w.UndoButton, Qt::LeftButton);
    // The bus is looked up again and not taken from the pointer above, since a restore may have
    // put a new item in its place.
    QCOMPARE(busOf(s, "2")->pos(), was);
    QVERIFY2(textOf(s, edited), qPrintable(edited));
    QTest::mouseClick(w.UndoButton, Qt::LeftButton);
    QVERIFY(textOf(s, "ПС Северная 110 кВ"));
    QVERIFY(!textOf(s, edited));
    QTest::mouseClick(w.RedoButton, Qt::LeftButton);
    QTest::mouseClick(w.RedoButton, Qt::LeftButton);
    QVERIFY(textOf(s, edited));
    QVERIFY(busOf(s, "2")->pos() != was);
    // An edit after undoing the drag keeps the text.
    QTest::mouseClick(w.UndoButton, Qt::LeftButton);
    QVERIFY(textOf(s, edited));
    QVERIFY(clickBus(m, s, "2"));
    QTest::keyClick(w.m_pView->viewport(), Qt::Key_W);
    QCOMPARE(busOf(s, "2")->pos(), was + QPointF(0, -10));
    QVERIFY(textOf(s, edited));
    QTest::mouseClick(w.SaveXmLButton, Qt::LeftButton);
    QStringList saved;
    for (const QStringList& r : ReadSxem().texts)
        saved << r.value(2);
    QVERIFY2(saved.contains(edited), qPrintable(saved.join('|')));
}

void TestHistory::labelStateIsAStep_data()
{
    QTest::addColumn<bool>("twice");
    QTest::newRow("turned by a double click") << true;
    QTest::newRow("hidden by the right button") << false;
}

// The label of bus 2 on the demo changed by the mouse, then the bus dragged:
// undoing the drag keeps the label as it was made.
void TestHistory::labelStateIsAStep()
{
    QFETCH(bool, twice);
    DemoEditor d;
    QVERIFY(d.open());
    CGraph_DMS& w = d.w;
    DiagramScene* s = w.scene();
    const ViewMouse m{w.m_pView};
    // Finds the label anew at each call, because a pointer kept across an undo may refer to an
    // item that the restore has replaced.
    const auto label = [&]() -> TextParam* {
        for (TextParam* t : itemsOf<TextParam>(s, SxItem::Label))
            if (t->m_Name == "Node2")
                return t;
        return nullptr;
    };
    QVERIFY(label());
    const QString was = label()->m_Hide;
    const int steps = s->m_UndoSxema.size();
    QPointF at;
    QVERIFY(m.spotOf(label(), &at));
    if (twice)
        doubleClick(w.m_pView->viewport(), m.at(at));
    else
        m.click(at, Qt::RightButton);
    const QString made = label()->m_Hide;
    QVERIFY(made != was);
    QCOMPARE(s->m_UndoSxema.size(), steps + 1);

    QVERIFY(clickBus(m, s, "2"));
    QPointF from;
    QVERIFY(m.spotOf(busOf(s, "2"), &from));
    m.drag(from, from + QPointF(40, 30));
    QCOMPARE(s->m_UndoSxema.size(), steps + 2);
    // The first undo takes back the drag and must keep the label as changed; the second takes back
    // the label change. Were the change not a step of its own, the first undo would already lose
    // it.
    QTest::mouseClick(w.UndoButton, Qt::LeftButton);
    QCOMPARE(label()->m_Hide, made);
    QTest::mouseClick(w.UndoButton, Qt::LeftButton);
    QCOMPARE(label()->m_Hide, was);
}

void TestHistory::noChangeNoStep_data()
{
    QTest::addColumn<QString>("action");
    // The test reads these names: a leading "step" makes an edit first, a trailing "drag" chooses
    // the mouse, and otherwise the last two letters are the keys to press.
    QTest::newRow("D then A") << "DA";
    QTest::newRow("W then Z") << "WZ";
    QTest::newRow("drag back") << "drag";
    QTest::newRow("D then A after a step") << "step DA";
    QTest::newRow("drag back after a step") << "step drag";
}

// Bus 104 of the demo selected by a click; what is done to it leaves it
// where it was: no step, and undo still undoes the step before.
void TestHistory::noChangeNoStep()
{
    QFETCH(QString, action);
    DemoEditor d;
    QVERIFY(d.open());
    CGraph_DMS& w = d.w;
    DiagramScene* s = w.scene();
    const ViewMouse m{w.m_pView};
    QWidget* vp = w.m_pView->viewport();
    const Shown first = shownOf(s);
    // Moves another bus so that a step exists. Undo is then enabled, and the end of the test can
    // tell whether one undo leads straight back to the first state.
    if (action.startsWith("step")) {
        QVERIFY(clickBus(m, s, "105"));
        QTest::keyClick(vp, Qt::Key_Z);
    }
    const Shown before = shownOf(s);
    const int steps = s->m_UndoSxema.size();
    const int pos = s->m_iUndo;
    const bool undo = w.UndoButton->isEnabled();
    QVERIFY(clickBus(m, s, "104"));
    BusItem* bus = busOf(s, "104");
    const QPointF was = bus->pos();
    if (action.endsWith("drag")) {
        QPointF from;
        QVERIFY(m.spotOf(bus, &from));
        QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, m.at(from));
        // The cursor goes out in two moves and back to the start while the button is held. The
        // moves are sent as events with the left button in the held-buttons field, which is what
        // marks them as a drag.
        for (const QPointF& p : {from + QPointF(30, 20), from + QPointF(80, 50), from}) {
            const QPoint v = m.at(p);
            QMouseEvent e(QEvent::MouseMove, v, vp->mapToGlobal(v), Qt::NoButton, Qt::LeftButton,
                          Qt::NoModifier);
            QApplication::sendEvent(vp, &e);
        }
        QVERIFY(bus->pos() == was);
        QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, m.at(from));
    } else {
        const QString keys = action.right(2);
        QTest::keyClick(vp, keys.at(0).toLatin1());
        // Confirms that the first key really moved the bus. Without this, keys that did nothing
        // would also pass as "no change".
        QVERIFY(bus->pos() != was);
        QTest::keyClick(vp, keys.at(1).toLatin1());
    }
    QCOMPARE(bus->pos(), was);
    // Holds in both cases: without an earlier step the position stays 0 and undo disabled, with
    // one it stays 2 and undo enabled. Redo stays disabled because the last entry is the one
    // shown.
    QCOMPARE(shownOf(s), before);
    QCOMPARE(s->m_UndoSxema.size(), steps);
    QCOMPARE(s->m_iUndo, pos);
    QCOMPARE(w.UndoButton->isEnabled(), undo);
    QVERIFY(!w.RedoButton->isEnabled());
    if (undo) {
        // The next undo takes back the step before, visibly.
        QTest::mouseClick(w.UndoButton, Qt::LeftButton);
        QCOMPARE(shownOf(s), first);
    }
}

// The Q_OBJECT class is declared in a .cpp file, so the code that moc generates for it has to be
// included at the end, after the full class definition.
VELMOR_TEST_MAIN_GUI(TestHistory)
#include "tst_history.moc"
