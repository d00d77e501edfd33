/*
 * Drives a diagram editor and a branch table, both open on the same two files, through a seeded
 * random sequence of edits and judges the outcome against a model. The model is uzl and vtv, the
 * files as last read or written, plus the unsaved changes noted in Writers for the editor and in
 * BranchWindow for the table. A step picks one window, acts on it and records the effect; a save
 * compares the written files with the model and then makes them the new model. steadyKeys and
 * heldNodes keep the two writers off each other's rows, so that their expected results can be
 * merged without a conflict.
 */
#include "helper_twowritersbranches.h"

#include "cparam.h"
#include "ctblbranches.h"
#include "diagramscene.h"
#include "helper_diagram.h"
#include "helper_twowriters.h"
#include "nettables.h"
#include "tablegrid.h"
#include "vocabulary.h"

#include <QPushButton>
#include <QRandomGenerator>
#include <QtTest>

namespace {

// What the branch window changed since it last read or saved: names typed
// into rows read, rows it added (by name, with their ends), rows it
// deleted as the file held them then.
struct BranchWindow {
    // Branch id to the last name typed. A row added here and renamed before the save is not
    // entered; its key in added changes instead.
    QHash<QString, QString> renamed;
    // Keyed by name and not by id, because the checks after a save recognise these rows by name
    // whatever id they were written under. The value is the pair of end nodes, from first.
    QHash<QString, QStringList> added;
    QHash<QString, QStringList> removed;

    // Asked before the save button is pressed, to decide whether the file has to differ
    // afterwards.
    bool clean() const { return renamed.isEmpty() && added.isEmpty() && removed.isEmpty(); }
};

// The keys every state of the editor's history holds as the file holds
// them: no undo or redo takes such a row away or changes it.
QSet<QString> steadyKeys(DiagramScene* s, const ShablonTable& file, bool nodes)
{
    // The two columns come from different enums, so both are cast to give the conditional one
    // type.
    const int col = nodes ? int(UzlCol::number) : int(VtvCol::id);
    // Starts with every row of the file and can only shrink: a row survives if each state passed
    // to keep holds it with identical cells.
    QHash<QString, QStringList> steady = byKey(file, col);
    // A key absent from the state yields an empty list, which differs from the file's row, so
    // missing and changed rows are dropped alike. If the file has branch 12 and one undo state
    // predates it, 12 goes. Erasing returns the next iterator, hence no separate increment.
    const auto keep = [&](const ShablonTable& t) {
        const QHash<QString, QStringList> in = byKey(t, col);
        for (auto it = steady.begin(); it != steady.end();)
            it = in.value(it.key()) == it.value() ? std::next(it) : steady.erase(it);
    };
    // The state on screen counts as well as the undo states and the redo tail; a row missing from
    // any of them could vanish on a later click.
    keep(nodes ? s->m_Uzl : s->m_Vtv);
    for (const ShablonTable& t : qAsConst(nodes ? s->m_UndoUzl : s->m_UndoVtv))
        keep(t);
    for (const ShablonTable& t : qAsConst(nodes ? s->m_RedoTail.uzl : s->m_RedoTail.vtv))
        keep(t);
    QSet<QString> out;
    for (auto it = steady.cbegin(); it != steady.cend(); ++it)
        out.insert(it.key());
    return out;
}

} // namespace

// Random steps of the editor (a bus, a line with its bus, a line between
// two buses, a move, a deletion of a bus or a line, undo or redo, save) and
// of the branch window (a row added, a name typed, a row deleted, save),
// the program's loop running between them. After each save the files hold
// every writer's own changes and nothing else changed, no key twice, every
// branch ending at nodes the file has; each window shows the files with
// its unsaved changes on them.
void randomEditorAndBranchWindow(int nodes, quint32 seed, int steps)
{
    Program p;
    QVERIFY(p.start(nodes));
    QRandomGenerator rnd(seed);
    CGraph_DMS* e = p.editor;
    DiagramScene* s = e->scene();
    // Opening the table this way sets m_pDlgTblBranches, which is read straight after.
    press(p.main, "EditBranches");
    QPointer<CDlgTblBranches> bw = p.main.m_pDlgTblBranches;
    QVERIFY(bw);
    TableGrid* g = bw->grid();
    QVERIFY(activate(e));

    Writers w;
    BranchWindow b;
    // The model of the files. Both tables are replaced only after a save, and the diffs below
    // compare the windows with them, not with a fresh read.
    ShablonTable uzl = ReadShablonXML("uzl", attrUzl, "Node");
    ShablonTable vtv = ReadShablonXML("vtv", attrVtv, "Branch");
    // One counter serves both the B and the R names, giving for instance B1, R2, B3. No name is
    // used twice, which the maps keyed by name depend on.
    int names = 0;
    // The ends of the rows the branch window added or renamed: the editor
    // leaves those nodes and branches alone.
    const auto heldNodes = [&] {
        // Only the ends of added rows are collected here. Renamed branches are looked up by id in
        // the deletion step.
        QSet<QString> held;
        for (const QStringList& ends : qAsConst(b.added))
            held << ends.value(0) << ends.value(1);
        return held;
    };
    // The editor shows the file's rows, its own changes on them, and
    // nothing else but its own rows.
    const auto editorDiff = [&]() -> QString {
        // An empty result means a match; otherwise the text lists the differences and goes into
        // the failure message. The lambda reads the current state at each call, so it can be
        // polled while the event loop runs.
        QString d;
        const QHash<QString, QStringList> shown = byKey(s->m_Vtv, VtvCol::id);
        for (const QStringList& r : qAsConst(vtv)) {
            const QString k = r.value(VtvCol::id);
            // A branch at a node the editor deleted goes with it, though
            // the editor could not show it under the id of its own line.
            if (w.deletedNodes.contains(nodeKey(r.value(VtvCol::NB)))
                || w.deletedNodes.contains(nodeKey(r.value(VtvCol::NE))))
                continue;
            // A row not shown compares as an empty list and is therefore reported too. Rows the
            // editor deleted or numbered itself may differ from the file until it saves.
            if (!w.deletedBranches.contains(k) && !w.ownBranches.contains(k) && shown.value(k) != r)
                d += " " + k + ": " + r.join('|') + " shown " + shown.value(k).join('|')
                     + " ends on screen " + QString::number(rowWith(s->m_Uzl, UzlCol::number, nodeKey(r.value(VtvCol::NB))))
                     + "/" + QString::number(rowWith(s->m_Uzl, UzlCol::number, nodeKey(r.value(VtvCol::NE))))
                     + " in history " + QString::number(historyKeys(s, false).contains(k))
                     + " own " + QString::number(w.ownBranches.contains(k)) + " deleted " + QString::number(w.deletedBranches.contains(k));
        }
        // The opposite direction: a row on screen that the file lacks must be one the editor
        // numbered.
        const QSet<QString> inFile = keysOf(vtv, VtvCol::id);
        for (auto it = shown.cbegin(); it != shown.cend(); ++it)
            if (!inFile.contains(it.key()) && !w.ownBranches.contains(it.key()))
                d += " " + it.key() + " shown, not in the file: " + it.value().join('|');
        return d;
    };
    // The branch window shows the file's rows, its own changes on them.
    const auto gridDiff = [&]() -> QString {
        QString d;
        QHash<QString, QStringList> shown;
        QStringList addedShown;
        for (const QStringList& r : g->rows()) {
            // Tested before the id, so that an added row which happens to carry the id of a file
            // row is not taken for a duplicate of it.
            if (b.added.contains(r.value(VtvCol::name)))
                addedShown << r.value(VtvCol::name);
            else if (shown.contains(r.value(VtvCol::id)))
                d += " " + r.value(VtvCol::id) + " shown twice";
            else
                shown.insert(r.value(VtvCol::id), r);
        }
        for (const QStringList& r : qAsConst(vtv)) {
            const QString k = r.value(VtvCol::id);
            if (b.removed.contains(k)) {
                if (shown.contains(k))
                    d += " " + k + " deleted here, shown";
                continue;
            }
            // The expected row is the file's row with the typed name laid over it; the other cells
            // must still be the file's.
            QStringList want = r;
            if (b.renamed.contains(k))
                want[VtvCol::name] = b.renamed.value(k);
            // The voltage combo shows a text it does not offer (the
            // editor's "10.0") as its first entry.
            if (!U_noms.contains(want.value(VtvCol::Unom)))
                want[VtvCol::Unom] = "Все";
            // The two end cells are compared through nodeKey, so "31.0" in the file matches "31"
            // in the grid. The remaining cells must be equal as text.
            if (unnumbered(shown.value(k), {VtvCol::NB, VtvCol::NE}) != unnumbered(want, {VtvCol::NB, VtvCol::NE})
                || nodeKey(shown.value(k).value(VtvCol::NB)) != nodeKey(want.value(VtvCol::NB))
                || nodeKey(shown.value(k).value(VtvCol::NE)) != nodeKey(want.value(VtvCol::NE)))
                d += " " + k + ": " + want.join('|') + " shown " + shown.value(k).join('|');
            // Matched rows are taken out, so what is left after the loop has no row in the file to
            // stand for.
            shown.remove(k);
        }
        for (auto it = shown.cbegin(); it != shown.cend(); ++it)
            d += " " + it.key() + " shown, not in the file";
        // A hash returns its keys in no fixed order, so both lists are sorted before they are
        // compared.
        addedShown.sort();
        QStringList addedHere = b.added.keys();
        addedHere.sort();
        if (addedShown != addedHere)
            d += " added " + addedHere.join(',') + " shown " + addedShown.join(',');
        return d;
    };

    for (int step = 0; step < steps; ++step) {
        const QString at = QString("step %1").arg(step);
        // One draw selects the action: 0 to 54 go to the editor, with 46 to 54 its save, and 55 to
        // 99 to the branch window, with 88 to 99 its save. Moving a bound shifts how often the
        // actions occur and what a given seed replays.
        const int op = int(rnd.bounded(100));
        p.rec.clear();
        // A save queues more answers than it may use. Leftovers must not reply to a question of
        // this step.
        p.rec.buttons.clear();
        if (op < 55) {
            // The editor.
            QVERIFY(e && bw);
            if (!e->isActiveWindow())
                QVERIFY(activate(e));
            // Taken before the action, because editorStep works out what the editor did from the
            // difference between these and the tables afterwards.
            const ShablonTable uzlBefore = s->m_Uzl, vtvBefore = s->m_Vtv;
            const QList<BusItem*> all = drawnBuses(s);
            BusItem* bus = all.isEmpty() ? nullptr : all[int(rnd.bounded(all.size()))];
            if (op < 10) {
                s->clearSelection();
                QTest::mouseClick(e->AddNode, Qt::LeftButton);
            } else if (op < 22 && bus) {
                // With no bus drawn, draws 10 to 29 fail both conditions that need one and fall
                // through to the deletion branch, where a line can still be picked.
                s->clearSelection();
                bus->setSelected(true);
                s->m_pNodeItem = bus; // as the bus's pop-up menu sets it
                if (op < 16) {
                    s->AddLineBus();
                } else {
                    // Only another bus with the same m_dUnom qualifies as the far end. If there is
                    // none, no line is added in this step.
                    QList<BusItem*> others;
                    for (BusItem* o : all)
                        if (o != bus && o->m_dUnom == bus->m_dUnom)
                            others << o;
                    if (!others.isEmpty())
                        s->AddLine(others[int(rnd.bounded(others.size()))]->m_Key);
                }
                // Either kind of line may leave a parameter panel open; it is confirmed here if it
                // exists.
                if (QWidget* panel = s->paramUCH())
                    if (auto* ok = panel->findChild<QPushButton*>("OKButton"))
                        ok->click();
            } else if (op < 30 && bus) {
                s->clearSelection();
                bus->setSelected(true);
                // Each offset is -1, 0 or 1, so a step may also leave the bus where it is.
                s->moveSelectedItemsByKey(int(rnd.bounded(3)) - 1, int(rnd.bounded(3)) - 1);
                s->SaveGraf();
            } else if (op < 38) {
                // A bus or a line deleted, unless it takes a branch the
                // branch window renamed or a node a row added there ends at.
                s->clearSelection();
                if (rnd.bounded(2) == 0) {
                    if (bus)
                        bus->setSelected(true);
                } else {
                    const QList<VLKL_Item*> lines = itemsOf<VLKL_Item>(s, SxItem::Line);
                    if (!lines.isEmpty())
                        lines[int(rnd.bounded(lines.size()))]->setSelected(true);
                }
                // Works out what the current selection would take before anything is deleted, so
                // the step can still be dropped.
                const DiagramScene::Deletion d = s->planDeletion();
                // Joins the end nodes with the keys of the planned nodes, since a branch window
                // row may depend on either.
                QSet<QString> goneNodes = d.endNodes;
                for (auto it = d.nodes.cbegin(); it != d.nodes.cend(); ++it)
                    goneNodes << it.key();
                bool takesHeld = goneNodes.intersects(heldNodes());
                // A renamed branch is lost if it is deleted itself or if one of its ends goes.
                // With node 31 planned, a renamed branch from "31.0" is held, because nodeKey
                // turns the cell into "31".
                for (const QStringList& r : qAsConst(s->m_Vtv))
                    if (b.renamed.contains(r.value(VtvCol::id))
                        && (d.branches.contains(r.value(VtvCol::id)) || goneNodes.contains(nodeKey(r.value(VtvCol::NB)))
                            || goneNodes.contains(nodeKey(r.value(VtvCol::NE)))))
                        takesHeld = true;
                // Clearing the selection cancels the step, and the test below then skips the
                // click, as it does when nothing could be selected.
                if (takesHeld)
                    s->clearSelection();
                if (!s->selectedItems().isEmpty()) {
                    // Queued before the click, because the question is asked while the click is
                    // being handled.
                    p.rec.buttons.enqueue(Dialogs::Yes);
                    QTest::mouseClick(e->DeleteButton, Qt::LeftButton);
                }
            } else if (op < 46) {
                // One draw in three asks for redo. If that button is disabled the step does
                // nothing; it does not turn to undo.
                if (rnd.bounded(3) == 0) {
                    if (e->RedoButton->isEnabled())
                        QTest::mouseClick(e->RedoButton, Qt::LeftButton);
                } else if (e->UndoButton->isEnabled())
                    QTest::mouseClick(e->UndoButton, Qt::LeftButton);
            } else {
                editorSave(p, rnd, w, uzl, vtv, at);
                // A failed check inside editorSave returns from that function only, so the failure
                // has to be passed on here before the model is used further.
                if (QTest::currentTestFailed())
                    return;
            }
            // Saves are left out: editorSave receives the model itself and updates it.
            if (op < 46) {
                w.editorStep(uzlBefore, vtvBefore, s->m_Uzl, s->m_Vtv, uzl, vtv);
                // No undo, redo or deletion took what the branch window holds.
                const QHash<QString, QStringList> shown = byKey(s->m_Vtv, VtvCol::id);
                for (auto it = b.renamed.cbegin(); it != b.renamed.cend(); ++it)
                    QVERIFY2(!w.deletedBranches.contains(it.key()),
                             qPrintable(at + ": the editor deleted branch " + it.key()
                                        + " renamed there"));
                // Nodes are looked up on screen, not in the file, since the editor's unsaved
                // deletions show up there first.
                const QSet<QString> shownNodes = keysOf(s->m_Uzl, UzlCol::number);
                for (const QString& n : heldNodes())
                    QVERIFY2(shownNodes.contains(n),
                             qPrintable(at + " op " + QString::number(op) + ": the editor deleted node " + n
                                        + " a row added there ends at"));
            }
        } else {
            // The branch window.
            QVERIFY(e && bw);
            if (!bw->isActiveWindow())
                QVERIFY(activate(bw));
            if (op < 67) {
                // A row of the window's number between two nodes of the
                // file that no step of the editor takes away.
                QStringList ends = (steadyKeys(s, uzl, true) - w.deletedNodes - w.ownNodes).values();
                // Two different nodes are needed; with fewer, the loop that redraws the second end
                // would never finish.
                if (ends.size() >= 2) {
                    // The order of a hash set can differ between runs. Sorting makes the same seed
                    // pick the same nodes.
                    std::sort(ends.begin(), ends.end());
                    const QString from = ends[int(rnd.bounded(ends.size()))];
                    QString to = from;
                    while (to == from)
                        to = ends[int(rnd.bounded(ends.size()))];
                    press(*bw, "AddButton");
                    // Relies on the add button leaving the new row current; the cells below are
                    // written to that row.
                    const int r = g->currentRow();
                    const QString name = QString("B%1").arg(++names);
                    g->setText(r, VtvCol::NB, from);
                    g->setText(r, VtvCol::NE, to);
                    g->setText(r, VtvCol::name, name);
                    b.added.insert(name, {from, to});
                }
            } else if (op < 80) {
                const ShablonTable rows = g->rows();
                const int r = int(rnd.bounded(rows.size()));
                const QString k = rows[r].value(VtvCol::id);
                const QString old = rows[r].value(VtvCol::name);
                if (b.added.contains(old)) {
                    const QString name = QString("B%1").arg(++names);
                    g->setText(r, VtvCol::name, name);
                    // Moves the ends to the new name: B3 renamed to B5 leaves a single entry, B5,
                    // with the ends of B3.
                    b.added.insert(name, b.added.take(old));
                } else if (!w.deletedBranches.contains(k) && !w.ownBranches.contains(k)
                           && steadyKeys(s, vtv, false).contains(k)) {
                    const QString name = QString("R%1").arg(++names);
                    g->setText(r, VtvCol::name, name);
                    // Overwrites an earlier entry for the same branch, so after R4 and then R7 the
                    // save is expected to write R7.
                    b.renamed.insert(k, name);
                }
            } else if (op < 88) {
                // A branch of the file the editor has not touched.
                const QSet<QString> steady = steadyKeys(s, vtv, false);
                QList<int> free;
                for (int r = 0; r < g->table()->rowCount(); ++r) {
                    const QString k = g->text(r, VtvCol::id);
                    // Hidden rows are not offered for deletion. Renamed rows are left out as well,
                    // so no branch stands in both renamed and removed.
                    if (!g->table()->isRowHidden(r) && !b.added.contains(g->text(r, VtvCol::name))
                        && steady.contains(k) && !w.deletedBranches.contains(k)
                        && !w.ownBranches.contains(k) && !b.renamed.contains(k))
                        free << r;
                }
                if (!free.isEmpty()) {
                    const int r = free[int(rnd.bounded(free.size()))];
                    const QString k = g->text(r, VtvCol::id);
                    // The delete button works on the current row, so it has to be set first.
                    g->table()->setCurrentCell(r, VtvCol::name);
                    p.rec.buttons.enqueue(Dialogs::Yes); // "Удалить запись?"
                    press(*bw, "DelButton");
                    // Counts rows that still carry the id, ignoring added ones, which may bear the
                    // same number without being the deleted branch.
                    int left = 0;
                    for (const QStringList& x : g->rows())
                        left += x.value(VtvCol::id) == k && !b.added.contains(x.value(VtvCol::name));
                    QVERIFY2(left == 0, qPrintable(at + ": branch " + k + " not deleted: "
                                                   + p.rec.texts().join(" | ")));
                    b.removed.insert(k, vtv.value(rowWith(vtv, VtvCol::id, k)));
                }
            } else {
                p.rec.buttons.enqueue(Dialogs::Yes); // "Сохранить изменения?"
                // The first answer confirms the save; these four random ones serve whatever else
                // it asks. Unused answers are dropped at the start of the next step.
                for (int k = 0; k < 4; ++k)
                    p.rec.buttons.enqueue(rnd.bounded(2) ? Dialogs::Yes : Dialogs::No);
                // Drops ids the editor's history no longer holds, so that the rows gathered next
                // are ones it still owns.
                w.ownLive(s, uzl, vtv);
                // The editor's unsaved branches as they stand now. The table's save makes the
                // editor take in new file rows, and these must come through unchanged.
                ShablonTable ownBefore;
                for (const QStringList& r : qAsConst(s->m_Vtv))
                    if (w.ownBranches.contains(r.value(VtvCol::id)))
                        ownBefore << r;
                const bool edits = !b.clean();
                press(*bw, "SaveButton");
                const QString said = p.rec.texts().join(" | ").replace('\n', ' ');
                const ShablonTable vtvNow = ReadShablonXML("vtv", attrVtv, "Branch");
                const ShablonTable uzlNow = ReadShablonXML("uzl", attrUzl, "Node");
                QVERIFY2(uzlNow == uzl, qPrintable(at + ": the branch window wrote uzl"));
                QVERIFY2(twice(vtvNow, VtvCol::id).isEmpty(),
                         qPrintable(at + ": ids " + twice(vtvNow, VtvCol::id).join(", ") + " twice: " + said));
                const QHash<QString, QStringList> now = byKey(vtvNow, VtvCol::id);
                // Without edits the file is not required to change; the row checks below still
                // require its old rows to be intact.
                if (edits)
                    QVERIFY2(vtvNow != vtv, qPrintable(at + ": nothing written: " + said));
                for (const QStringList& r : qAsConst(vtv)) {
                    const QString k = r.value(VtvCol::id);
                    if (b.removed.contains(k)) {
                        // A deleted id may appear again if an added row took it: with 12 deleted,
                        // B5 may be saved as 12. Any other row under that id means the deletion
                        // was lost.
                        QVERIFY2(!now.contains(k) || b.added.contains(now.value(k).value(VtvCol::name)),
                                 qPrintable(at + ": branch " + k + " deleted here: " + said));
                        continue;
                    }
                    QStringList want = r;
                    if (b.renamed.contains(k))
                        want[VtvCol::name] = b.renamed.value(k);
                    // Compares the entire row, so the save may change nothing in it beyond the
                    // typed name.
                    QVERIFY2(now.value(k) == want,
                             qPrintable(at + ": branch " + k + " was " + want.join('|') + " now "
                                        + now.value(k).join('|') + ": " + said));
                }
                const QSet<QString> before = keysOf(vtv, VtvCol::id);
                QHash<QString, QStringList> added;
                // A row counts as new if its id was not in the file, or if it reuses a deleted id
                // under an added name. Testing the id alone would miss the second case.
                for (const QStringList& r : vtvNow)
                    if (!before.contains(r.value(VtvCol::id))
                        || (b.removed.contains(r.value(VtvCol::id)) && b.added.contains(r.value(VtvCol::name))))
                        added.insert(r.value(VtvCol::name),
                                     {nodeKey(r.value(VtvCol::NB)), nodeKey(r.value(VtvCol::NE))});
                QStringList addedNames = added.keys(), wanted = b.added.keys();
                addedNames.sort();
                wanted.sort();
                // Equal name lists show both that no added row was lost and that no unexpected one
                // was written.
                QVERIFY2(addedNames == wanted,
                         qPrintable(at + ": added " + addedNames.join(",") + " / " + wanted.join(",")
                                    + ": " + said));
                for (auto it = added.cbegin(); it != added.cend(); ++it)
                    QVERIFY2(it.value() == b.added.value(it.key()), qPrintable(at + ": ends of " + it.key()));
                // The ends are checked against the node file just read, so a node that exists only
                // on the editor's screen does not count.
                const QSet<QString> nodesNow = keysOf(uzlNow, UzlCol::number);
                for (const QStringList& r : vtvNow)
                    QVERIFY2(nodesNow.contains(nodeKey(r.value(VtvCol::NB))) && nodesNow.contains(nodeKey(r.value(VtvCol::NE))),
                             qPrintable(at + ": branch " + r.value(VtvCol::id) + " ends at a missing node: "
                                        + r.join('|') + " model file " + QString::number(rowWith(uzl, UzlCol::number, nodeKey(r.value(VtvCol::NB))))
                                        + "/" + QString::number(rowWith(uzl, UzlCol::number, nodeKey(r.value(VtvCol::NE))))
                                        + " screen " + QString::number(rowWith(s->m_Uzl, UzlCol::number, nodeKey(r.value(VtvCol::NB))))
                                        + "/" + QString::number(rowWith(s->m_Uzl, UzlCol::number, nodeKey(r.value(VtvCol::NE))))
                                        + " said " + said));
                // The model moves on only after the checks, which need the old file and the
                // pending changes. From here the written file is the base and the window has
                // nothing unsaved.
                vtv = vtvNow;
                b = BranchWindow();
                QCoreApplication::processEvents();
                // The editor takes in the new file through the event loop, so the comparison is
                // repeated until it matches or times out.
                QTRY_VERIFY2(editorDiff().isEmpty(), qPrintable(at + editorDiff()));
                // Rows another writer deleted that the editor's history
                // still holds are its own again.
                w.ownBranches |= historyKeys(s, false) - keysOf(vtv, VtvCol::id);
                // Looked up by id and compared in full, so the editor's row must keep both its
                // number and its contents.
                const QHash<QString, QStringList> shownAfter = byKey(s->m_Vtv, VtvCol::id);
                for (const QStringList& r : qAsConst(ownBefore))
                    QVERIFY2(shownAfter.value(r.value(VtvCol::id)) == r,
                             qPrintable(at + ": " + r.join('|') + " shown "
                                        + shownAfter.value(r.value(VtvCol::id)).join('|')));
            }
        }
        QCoreApplication::processEvents();
        // Checked after the editor's saves, the steps in which the file changes underneath the
        // branch window. Its unsaved names, additions and deletions must still lie over the new
        // rows.
        if (op >= 46 && op < 55)
            QTRY_VERIFY2(gridDiff().isEmpty(), qPrintable(at + gridDiff()));
    }
}
