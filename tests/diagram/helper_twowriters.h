#pragma once
// The diagram editor and the table windows under one main window, as the
// program runs them: the demo (or a generated network with a diagram of
// its first buses) shown, the editor open for editing.

#include "cgraph_dms.h"
#include "nettables.h"
#include "tablestore.h"
#include "testsupport.h"
#include "velmor.h"

#include <QHash>
#include <QPointer>
#include <QRandomGenerator>
#include <QSet>
#include <QString>
#include <QStringList>

class BusItem;

class QWidget;

// A button clicked, or a command of the main window's menu chosen.
void press(QWidget& w, const char* name);
// Shows the window and waits until it is active.
bool activate(QWidget* w);
// The row of the table whose key in col is key (node numbers as the
// program reads them), or -1.
int rowWith(const ShablonTable& t, int col, const QString& key);
// The keys in col that stand in the table more than once.
QStringList twice(const ShablonTable& t, int col);

class DiagramScene;

// A row's key as the program reads it: node numbers as "31" for "31.0".
QString keyOf(const QStringList& r, int col);
QHash<QString, QStringList> byKey(const ShablonTable& t, int col);
QSet<QString> keysOf(const ShablonTable& t, int col);
// A row without the cells a save may give new numbers.
QStringList unnumbered(QStringList r, std::initializer_list<int> cols);
// The keys of every state of the editor's history, the screen's included,
// of rows other than the file's (when given).
QSet<QString> historyKeys(DiagramScene* s, bool nodes, const ShablonTable* file = nullptr);
// The buses drawn that have a node row.
QList<BusItem*> drawnBuses(DiagramScene* s);

// What each writer changed since it last read or saved, as the user did it.
struct Writers {
    // The editor: rows it numbered, rows it deleted (keys as read).
    QSet<QString> ownNodes, ownBranches, deletedNodes, deletedBranches;
    // The node window: names typed into rows read, rows it added, and rows
    // it deleted, as the file held them then.
    QHash<QString, QString> renamed;
    QStringList added;
    QHash<QString, QStringList> removed;

    // The editor's rows before and after one of its steps.
    // Rows another writer saved that the program's loop took in meanwhile
    // (rows of the file as it is) are none of the editor's doing.
    void editorStep(const ShablonTable& uzlBefore, const ShablonTable& vtvBefore,
                    const ShablonTable& uzlAfter, const ShablonTable& vtvAfter,
                    const ShablonTable& uzlFile, const ShablonTable& vtvFile)
    {
        const auto note = [](const ShablonTable& before, const ShablonTable& after,
                             const ShablonTable& file, int col, QSet<QString>& own,
                             QSet<QString>& deleted) {
            const QHash<QString, QStringList> was = byKey(before, col), now = byKey(after, col),
                                              inFile = byKey(file, col);
            // A row another writer deleted too is deleted: its number is free.
            for (QMutableSetIterator<QString> k(deleted); k.hasNext();)
                if (!inFile.contains(k.next()))
                    k.remove();
            for (auto r = was.cbegin(); r != was.cend(); ++r)
                if (!now.contains(r.key()) && !own.contains(r.key()) && inFile.contains(r.key()))
                    deleted.insert(r.key());
            for (auto r = now.cbegin(); r != now.cend(); ++r)
                if (!was.contains(r.key()) && !deleted.remove(r.key())
                    && inFile.value(r.key()) != r.value())
                    own.insert(r.key());
        };
        note(uzlBefore, uzlAfter, uzlFile, UzlCol::number, ownNodes, deletedNodes);
        note(vtvBefore, vtvAfter, vtvFile, VtvCol::id, ownBranches, deletedBranches);
    }

    // Rows the editor numbered stay its own while its history holds them.
    void ownLive(DiagramScene* s, const ShablonTable& uzl, const ShablonTable& vtv)
    {
        ownNodes &= historyKeys(s, true, &uzl);
        ownBranches &= historyKeys(s, false, &vtv);
    }
};

struct Program {
    TestWorkDir wd;
    DialogRecorder rec;
    const bool copied;
    Velmor main;
    QPointer<CGraph_DMS> editor;

    Program();
    // generated > 0: a network of that many nodes in place of the demo's.
    bool start(int generated = 0);
};

// The editor's save, whatever it asks answered at random: the files hold
// the editor's own rows (each once, under numbers the file had not) and
// its deletions, every other row of uzl and vtv (the files as last read)
// as it was. uzl and vtv become the files as written.
void editorSave(Program& p, QRandomGenerator& rnd, Writers& w, ShablonTable& uzl,
                ShablonTable& vtv, const QString& at);

// Random steps of the editor and of the node window with the seed; the
// test fails where a check does not hold. redo: a third of the undo steps
// are redo steps instead.
void randomEditorAndNodeWindow(int nodes, quint32 seed, int steps, bool redo = false);
