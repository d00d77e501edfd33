#include "helper_twowriters.h"

#include "ctblnodes.h"
#include "cparam.h"
#include "diagramscene.h"
#include "helper_diagram.h"
#include "netgen.h"
#include "nettables.h"
#include "sxemafile.h"
#include "tablegrid.h"
#include "vocabulary.h"

#include <QAbstractButton>
#include <QAction>
#include <QPushButton>
#include <QRandomGenerator>
#include <QtTest>

namespace {

template <class T>
T* child(QWidget* w, const char* name)
{
    return w->findChild<T*>(name);
}

// A generated network in place of the demo's, with a diagram of its first
// buses drawn by the editor (a few presses of its drawing button).
bool drawGenerated(int nodes)
{
    if (!writeWorkDir(Velmor_PATH.chopped(1), generateNetwork(nodes, 3))
        || !QFile::remove(Velmor_PATH + "Sxema_base.xml"))
        return false;
    CGraph_DMS draw("Create", nullptr);
    draw.show();
    if (!QTest::qWaitForWindowActive(&draw))
        return false;
    for (int i = 0; i < 25 && draw.scene()->m_iNodeLeft > 0; ++i)
        QTest::mouseClick(draw.AddButton, Qt::LeftButton);
    QTest::mouseClick(draw.SaveXmLButton, Qt::LeftButton);
    return QFile::exists(Velmor_PATH + "Sxema_base.xml");
}


} // namespace

QString keyOf(const QStringList& r, int col)
{
    return col == UzlCol::number ? nodeKey(r.value(col)) : r.value(col);
}

QHash<QString, QStringList> byKey(const ShablonTable& t, int col)
{
    QHash<QString, QStringList> out;
    for (const QStringList& r : t)
        out.insert(keyOf(r, col), r);
    return out;
}

QSet<QString> keysOf(const ShablonTable& t, int col)
{
    QSet<QString> out;
    for (const QStringList& r : t)
        out.insert(keyOf(r, col));
    return out;
}

// A row without the cells a save may give new numbers.
QStringList unnumbered(QStringList r, std::initializer_list<int> cols)
{
    for (int c : cols)
        if (c < r.size())
            r[c].clear();
    return r;
}

// The keys of every state of the editor's history, the screen's included,
// of rows other than the file's (when given).
QList<BusItem*> drawnBuses(DiagramScene* s)
{
    QList<BusItem*> out;
    for (BusItem* b : itemsOf<BusItem>(s, SxItem::Bus))
        if (s->m_NodeIndex.contains(b->m_Key))
            out << b;
    return out;
}

QSet<QString> historyKeys(DiagramScene* s, bool nodes, const ShablonTable* file)
{
    QSet<QString> keys;
    const int col = nodes ? int(UzlCol::number) : int(VtvCol::id);
    const QHash<QString, QStringList> inFile = file ? byKey(*file, col) : QHash<QString, QStringList>();
    const auto see = [&](const ShablonTable& t) {
        for (const QStringList& r : t)
            if (!file || inFile.value(keyOf(r, col)) != r)
                keys.insert(keyOf(r, col));
    };
    see(nodes ? s->m_Uzl : s->m_Vtv);
    for (const ShablonTable& t : qAsConst(nodes ? s->m_UndoUzl : s->m_UndoVtv))
        see(t);
    for (const ShablonTable& t : qAsConst(nodes ? s->m_RedoTail.uzl : s->m_RedoTail.vtv))
        see(t);
    return keys;
}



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

Program::Program() : copied(wd.copyFixture("../../demo", "."))
{
}

bool Program::start(int generated)
{
    if (generated > 0 && !drawGenerated(generated))
        return false;
    if (!copied || !activate(&main))
        return false;
    auto* b = main.findChild<QAbstractButton*>("Sx_Edit");
    if (!b)
        return false;
    QTest::mouseClick(b, Qt::LeftButton);
    editor = main.m_pGraphDMS;
    return editor && QTest::qWaitForWindowActive(editor);
}

// The editor's save, whatever it asks answered at random; the files checked
// against the model.
void editorSave(Program& p, QRandomGenerator& rnd, Writers& w, ShablonTable& uzl,
                ShablonTable& vtv, const QString& at)
{
    CGraph_DMS* e = p.editor;
    DiagramScene* s = e->scene();
    for (int k = 0; k < 4; ++k)
        p.rec.buttons.enqueue(rnd.bounded(2) ? Dialogs::Yes : Dialogs::No);
    w.ownLive(s, uzl, vtv);
    const ShablonTable shownUzl = s->m_Uzl, shownVtv = s->m_Vtv;
    QTest::mouseClick(e->SaveXmLButton, Qt::LeftButton);
    QVERIFY2(p.rec.texts().value(0) == "Данные сохранены",
             qPrintable(at + ": " + p.rec.texts().join(" | ")));
    const ShablonTable uzlNow = ReadShablonXML("uzl", attrUzl, "Node");
    const ShablonTable vtvNow = ReadShablonXML("vtv", attrVtv, "Branch");
    QVERIFY2(twice(uzlNow, UzlCol::number).isEmpty(), qPrintable(at));
    QVERIFY2(twice(vtvNow, VtvCol::id).isEmpty(), qPrintable(at));
    // Rows of the file before: as they were, but those the editor deleted.
    const QHash<QString, QStringList> nodesNow = byKey(uzlNow, UzlCol::number);
    for (const QStringList& r : uzl) {
        const QString k = keyOf(r, UzlCol::number);
        if (w.deletedNodes.contains(k))
            QVERIFY2(!nodesNow.contains(k), qPrintable(at + ": node " + k));
        else
            QVERIFY2(nodesNow.value(k) == r,
                     qPrintable(at + ": node " + k + " was " + r.join('|') + " now "
                                + nodesNow.value(k).join('|') + " shown "
                                + byKey(shownUzl, UzlCol::number).value(k).join('|')));
    }
    const QHash<QString, QStringList> branchesNow = byKey(vtvNow, VtvCol::id);
    for (const QStringList& r : vtv) {
        const QString k = r.value(VtvCol::id);
        // A branch goes with a node the editor deleted, though the editor
        // could not show it (its own new line held that id).
        const auto goneEnd = [&](int c) {
            return w.deletedNodes.contains(nodeKey(r.value(c))) && !nodesNow.contains(nodeKey(r.value(c)));
        };
        if (w.deletedBranches.contains(k) || goneEnd(VtvCol::NB) || goneEnd(VtvCol::NE))
            QVERIFY2(!branchesNow.contains(k), qPrintable(at + ": branch " + k));
        else
            QVERIFY2(branchesNow.value(k) == r, qPrintable(at + ": branch " + k));
    }
    // The editor's own rows shown: each once, under numbers the file had not.
    QStringList ownShown, ownWritten;
    for (const QStringList& r : shownUzl)
        if (w.ownNodes.contains(keyOf(r, UzlCol::number)))
            ownShown << unnumbered(r, {UzlCol::number}).join('|');
    const QSet<QString> before = keysOf(uzl, UzlCol::number);
    for (const QStringList& r : uzlNow)
        if (!before.contains(keyOf(r, UzlCol::number)))
            ownWritten << unnumbered(r, {UzlCol::number}).join('|');
    ownShown.sort();
    ownWritten.sort();
    QStringList ownKeys;
    for (const QStringList& r : shownUzl)
        if (w.ownNodes.contains(keyOf(r, UzlCol::number)))
            ownKeys << keyOf(r, UzlCol::number);
    QVERIFY2(ownShown == ownWritten,
             qPrintable(at + ": " + ownShown.join(" ; ") + " written " + ownWritten.join(" ; ")
                        + " (own " + ownKeys.join(", ") + ")"));
    QStringList ownLines, linesWritten;
    for (const QStringList& r : shownVtv)
        if (w.ownBranches.contains(r.value(VtvCol::id)))
            ownLines << unnumbered(r, {VtvCol::id, VtvCol::NB, VtvCol::NE}).join('|');
    const QSet<QString> idsBefore = keysOf(vtv, VtvCol::id);
    for (const QStringList& r : vtvNow) {
        if (!idsBefore.contains(r.value(VtvCol::id)))
            linesWritten << unnumbered(r, {VtvCol::id, VtvCol::NB, VtvCol::NE}).join('|');
        // Every branch ends at nodes the file has.
        QVERIFY2(nodesNow.contains(nodeKey(r.value(VtvCol::NB))) && nodesNow.contains(nodeKey(r.value(VtvCol::NE))),
                 qPrintable(at + ": ends of " + r.value(VtvCol::id) + " " + r.join('|')));
    }
    ownLines.sort();
    linesWritten.sort();
    QVERIFY2(ownLines == linesWritten, qPrintable(at));
    // The diagram names each bus once, and every node the editor added.
    const ReadSxem read(false);
    QVERIFY2(twice(read.nodes, SxNodeCol::key).isEmpty(),
             qPrintable(at + ": buses " + twice(read.nodes, SxNodeCol::key).join(", ")
                        + " drawn twice"));
    const QSet<QString> drawn = keysOf(read.nodes, SxNodeCol::key);
    for (const QStringList& r : uzlNow)
        if (!before.contains(keyOf(r, UzlCol::number)) && r.value(UzlCol::name) == "Новый узел")
            QVERIFY2(drawn.contains(keyOf(r, UzlCol::number)), qPrintable(at));
    uzl = uzlNow;
    vtv = vtvNow;
    // What the history holds and the file not (rows undone) is
    // the editor's own: a redo brings it back.
    w.ownNodes = historyKeys(s, true) - keysOf(uzlNow, UzlCol::number);
    w.ownBranches = historyKeys(s, false) - keysOf(vtvNow, VtvCol::id);
    w.deletedNodes.clear();
    w.deletedBranches.clear();
    QVERIFY2(!e->hasUnsavedChanges(), qPrintable(at));
}

// Random steps of the editor (a bus, a line with its bus, a move, a
// deletion, undo or redo, save) and of the node window (a row added, a name typed,
// save), the program's loop running between them. After each save the
// files hold every writer's own changes and nothing else changed; each
// window shows the files with its unsaved changes on them.
void randomEditorAndNodeWindow(int nodes, quint32 seed, int steps, bool redo)
{
    Program p;
    QVERIFY(p.start(nodes));
    QRandomGenerator rnd(seed);
    CGraph_DMS* e = p.editor;
    DiagramScene* s = e->scene();
    press(p.main, "EditNodes");
    QPointer<CDlgTblNodes> nw = p.main.m_pDlgTblNodes;
    QVERIFY(nw);
    TableGrid* g = nw->grid();
    QVERIFY(activate(e));

    Writers w;
    ShablonTable uzl = ReadShablonXML("uzl", attrUzl, "Node");
    ShablonTable vtv = ReadShablonXML("vtv", attrVtv, "Branch");
    int names = 0;
    // The nodes the lines on the editor's screen end at.
    const auto lineEnds = [&] {
        QSet<QString> ends;
        for (const QStringList& b : qAsConst(s->m_Vtv))
            ends << nodeKey(b.value(VtvCol::NB)) << nodeKey(b.value(VtvCol::NE));
        return ends;
    };
    // The editor shows the file's rows, its own changes on them.
    const auto editorShowsFile = [&]() -> bool {
        const QHash<QString, QStringList> shown = byKey(s->m_Uzl, UzlCol::number);
        for (const QStringList& r : uzl) {
            const QString k = keyOf(r, UzlCol::number);
            if (w.deletedNodes.contains(k) || w.ownNodes.contains(k))
                continue;
            if (shown.value(k) != r)
                return false;
        }
        // Nothing else but its own rows: none another writer deleted, but
        // a node a line on the screen still ends at.
        const QSet<QString> inFile = keysOf(uzl, UzlCol::number);
        const QSet<QString> ends = lineEnds();
        for (auto it = shown.cbegin(); it != shown.cend(); ++it)
            if (!inFile.contains(it.key()) && !w.ownNodes.contains(it.key())
                && !ends.contains(it.key()))
                return false;
        return true;
    };
    // The node window shows the file's rows, its own names on them.
    const auto gridShowsFile = [&]() -> bool {
        const QHash<QString, QStringList> shown = byKey(g->rows(), UzlCol::number);
        for (const QStringList& r : uzl) {
            const QString k = keyOf(r, UzlCol::number);
            if (w.removed.contains(k)) {
                if (shown.contains(k))
                    return false;
                continue;
            }
            const QStringList row = shown.value(k);
            if (row.value(UzlCol::name) != w.renamed.value(k, r.value(UzlCol::name)))
                return false;
        }
        return true;
    };

    for (int step = 0; step < steps; ++step) {
        const QString at = QString("step %1").arg(step);
        const int op = int(rnd.bounded(100));
        p.rec.clear();
        p.rec.buttons.clear();
        if (op < 55) {
            // The editor.
            QVERIFY(e && nw);
            if (!e->isActiveWindow())
                QVERIFY(activate(e));
            const ShablonTable uzlBefore = s->m_Uzl, vtvBefore = s->m_Vtv;
            const QList<BusItem*> all = drawnBuses(s);
            BusItem* bus = all.isEmpty() ? nullptr : all[int(rnd.bounded(all.size()))];
            if (op < 12) {
                s->clearSelection();
                QTest::mouseClick(e->AddNode, Qt::LeftButton);
            } else if (op < 20 && bus && !w.removed.contains(bus->m_Key)) {
                s->clearSelection();
                bus->setSelected(true);
                s->m_pNodeItem = bus; // as the bus's pop-up menu sets it
                s->AddLineBus();
                if (QWidget* panel = s->paramUCH())
                    if (auto* ok = child<QPushButton>(panel, "OKButton"))
                        ok->click();
            } else if (op < 30 && bus) {
                s->clearSelection();
                bus->setSelected(true);
                s->moveSelectedItemsByKey(int(rnd.bounded(3)) - 1, int(rnd.bounded(3)) - 1);
                s->SaveGraf();
            } else if (op < 38 && bus && !w.renamed.contains(bus->m_Key)) {
                s->clearSelection();
                bus->setSelected(true);
                p.rec.buttons.enqueue(Dialogs::Yes);
                QTest::mouseClick(e->DeleteButton, Qt::LeftButton);
            } else if (op < 46) {
                if (redo && rnd.bounded(3) == 0) {
                    if (e->RedoButton->isEnabled())
                        QTest::mouseClick(e->RedoButton, Qt::LeftButton);
                } else if (e->UndoButton->isEnabled())
                    QTest::mouseClick(e->UndoButton, Qt::LeftButton);
            } else {
                // The editor's save, whatever it asks answered at random.
                editorSave(p, rnd, w, uzl, vtv, at);
                if (QTest::currentTestFailed())
                    return;
            }
            if (op < 46)
                w.editorStep(uzlBefore, vtvBefore, s->m_Uzl, s->m_Vtv, uzl, vtv);
        } else {
            // The node window.
            QVERIFY(e && nw);
            if (!nw->isActiveWindow())
                QVERIFY(activate(nw));
            if (op < 67) {
                press(*nw, "AddButton");
                const QString name = QString("W%1").arg(++names);
                const int r = g->currentRow();
                g->setText(r, UzlCol::name, name);
                g->setText(r, UzlCol::Unom, "10");
                w.added << name;
            } else if (op < 80) {
                const ShablonTable rows = g->rows();
                const int r = int(rnd.bounded(rows.size()));
                const QString k = keyOf(rows[r], UzlCol::number);
                // A row added here may stand under the number of a row the
                // editor saved meanwhile: it stays this window's new row.
                const int a = w.added.indexOf(rows[r].value(UzlCol::name));
                if (a >= 0) {
                    const QString name = QString("W%1").arg(++names);
                    g->setText(r, UzlCol::name, name);
                    w.added[a] = name;
                }
                // A row the editor deleted or numbered itself is left alone.
                else if (!w.deletedNodes.contains(k) && !w.ownNodes.contains(k)
                         && keysOf(uzl, UzlCol::number).contains(k)) {
                    const QString name = QString("N%1").arg(++names);
                    g->setText(r, UzlCol::name, name);
                    w.renamed.insert(k, name);
                }
            } else if (op < 88) {
                // A row deleted, whatever the editor does with its bus
                // meanwhile; a node no branch ends at, so that the network
                // stays one every reader takes (a lone node the editor or
                // this window added).
                QSet<QString> ends;
                for (const ShablonTable* t : {&vtv, &s->m_Vtv})
                    for (const QStringList& b : *t)
                        ends << nodeKey(b.value(VtvCol::NB)) << nodeKey(b.value(VtvCol::NE));
                const QSet<QString> inFile = keysOf(uzl, UzlCol::number);
                QList<int> lone;
                for (int r = 0; r < g->table()->rowCount(); ++r) {
                    const QString k = nodeKey(g->text(r, UzlCol::number));
                    // Not a row added here that took a number the editor saved meanwhile.
                    if (!g->table()->isRowHidden(r) && !w.added.contains(g->text(r, UzlCol::name))
                        && inFile.contains(k) && !ends.contains(k)
                        && !w.deletedNodes.contains(k)
                        && !w.ownNodes.contains(k) && !w.renamed.contains(k))
                        lone << r;
                }
                if (!lone.isEmpty()) {
                    const int r = lone[int(rnd.bounded(lone.size()))];
                    const QString k = nodeKey(g->text(r, UzlCol::number));
                    const int f = rowWith(uzl, UzlCol::number, k);
                    g->table()->setCurrentCell(r, UzlCol::name);
                    p.rec.buttons.enqueue(Dialogs::Yes); // "Удалить запись?"
                    press(*nw, "DelButton");
                    int left = 0;
                    for (const QStringList& x : g->rows())
                        left += keyOf(x, UzlCol::number) == k && !w.added.contains(x.value(UzlCol::name));
                    QVERIFY2(left == 0, qPrintable(at + ": node " + k + " not deleted, rows of it "
                                                   + QString::number(left) + ", current "
                                                   + QString::number(g->currentRow()) + "/"
                                                   + QString::number(r) + ": "
                                                   + p.rec.texts().join(" | ")));
                    w.removed.insert(k, uzl[f]);
                }
            } else {
                p.rec.buttons.enqueue(Dialogs::Yes); // "Сохранить изменения?"
                // Whatever else it asks answered at random.
                for (int k = 0; k < 4; ++k)
                    p.rec.buttons.enqueue(rnd.bounded(2) ? Dialogs::Yes : Dialogs::No);
                const bool edits = g->isModified();
                w.ownLive(s, uzl, vtv);
                ShablonTable ownBefore;
                for (const QStringList& r : s->m_Uzl)
                    if (w.ownNodes.contains(keyOf(r, UzlCol::number)))
                        ownBefore << r;
                press(*nw, "SaveButton");
                const QStringList said = p.rec.texts();
                QVERIFY2(!edits || said.contains("Данные сохранены"),
                         qPrintable(at + ": " + said.join(" | ").replace('\n', ' ')));
                const ShablonTable uzlNow = ReadShablonXML("uzl", attrUzl, "Node");
                QVERIFY2(twice(uzlNow, UzlCol::number).isEmpty(), qPrintable(at));
                QCOMPARE(ReadShablonXML("vtv", attrVtv, "Branch"), vtv);
                const QHash<QString, QStringList> nodesNow = byKey(uzlNow, UzlCol::number);
                for (const QStringList& r : uzl) {
                    const QString k = keyOf(r, UzlCol::number);
                    // Deleted here: gone, unless the editor changed it since
                    // (the question answered Нет keeps the file's row).
                    if (w.removed.contains(k)) {
                        // (Its number may go to a row added here.)
                        if (w.removed.value(k) == r)
                            QVERIFY2(!nodesNow.contains(k)
                                         || w.added.contains(nodesNow.value(k).value(UzlCol::name)),
                                     qPrintable(at + ": node " + k + " deleted here"));
                        else
                            QVERIFY2(nodesNow.value(k) == r, qPrintable(at + ": node " + k + " deleted here, changed there"));
                        continue;
                    }
                    QStringList want = r;
                    if (w.renamed.contains(k))
                        want[UzlCol::name] = w.renamed.value(k);
                    QVERIFY2(nodesNow.value(k).value(UzlCol::name) == want.value(UzlCol::name),
                             qPrintable(at + ": node " + k));
                    if (!w.renamed.contains(k))
                        QVERIFY2(nodesNow.value(k) == want, qPrintable(at + ": node " + k + " was " + r.join('|') + " now " + nodesNow.value(k).join('|')));
                }
                const QSet<QString> before = keysOf(uzl, UzlCol::number);
                QStringList added;
                for (const QStringList& r : uzlNow) {
                    const QString k = keyOf(r, UzlCol::number);
                    // Renamed here, deleted there (a transformer's neutral
                    // goes with its transformer): Да to the question
                    // writes the row back as renamed.
                    if (!before.contains(k) && w.renamed.contains(k)
                        && !w.added.contains(r.value(UzlCol::name))) {
                        QVERIFY2(r.value(UzlCol::name) == w.renamed.value(k),
                                 qPrintable(at + ": node " + k + " " + r.join('|')));
                        continue;
                    }
                    if (!before.contains(k)
                        || (w.removed.contains(k) && w.added.contains(r.value(UzlCol::name))))
                        added << r.value(UzlCol::name);
                }
                QStringList addedKeys;
                for (const QStringList& r : uzlNow)
                    if (!before.contains(keyOf(r, UzlCol::number)))
                        addedKeys << keyOf(r, UzlCol::number) + "=" + r.value(UzlCol::name);
                added.sort();
                w.added.sort();
                QVERIFY2(added == w.added, qPrintable(at + ": " + added.join(",") + " / " + w.added.join(",")
                                                      + " (" + addedKeys.join(", ") + ")"));
                uzl = uzlNow;
                w.added.clear();
                w.renamed.clear();
                w.removed.clear();
                QCoreApplication::processEvents();
                const auto showsDiff = [&] {
                    QString d = at;
                    const QHash<QString, QStringList> shown = byKey(s->m_Uzl, UzlCol::number);
                    for (const QStringList& r : uzl) {
                        const QString k = keyOf(r, UzlCol::number);
                        if (!w.deletedNodes.contains(k) && !w.ownNodes.contains(k) && shown.value(k) != r)
                            d += " " + k + ": " + r.join('|') + " shown " + shown.value(k).join('|');
                    }
                    const QSet<QString> inFile = keysOf(uzl, UzlCol::number);
                    for (auto it = shown.cbegin(); it != shown.cend(); ++it)
                        if (!inFile.contains(it.key()) && !w.ownNodes.contains(it.key())
                            && !lineEnds().contains(it.key()))
                            d += " " + it.key() + " shown, not in the file: " + it.value().join('|');
                    return d;
                };
                QTRY_VERIFY2(editorShowsFile(), qPrintable(showsDiff()));
                // A node deleted here that a line of the editor (one an undo
                // brought back) still ends at stays in the editor's states:
                // it is the editor's own again, and its save writes it back.
                w.ownNodes |= historyKeys(s, true) - keysOf(uzl, UzlCol::number);
                // The editor's own rows stay on the screen as they were.
                const QHash<QString, QStringList> shownAfter = byKey(s->m_Uzl, UzlCol::number);
                for (const QStringList& r : ownBefore)
                    QVERIFY2(shownAfter.value(keyOf(r, UzlCol::number)) == r,
                             qPrintable(at + ": " + r.join('|') + " shown " + shownAfter.value(keyOf(r, UzlCol::number)).join('|')));
            }
        }
        QCoreApplication::processEvents();
        if (op >= 46 && op < 55 && w.renamed.isEmpty() && w.added.isEmpty()
            && w.removed.isEmpty())
            QTRY_VERIFY2(gridShowsFile(), qPrintable(at));
    }
}

