#pragma once
// The diagram editor and the table windows under one main window, as the
// program runs them: the demo (or a generated network with a diagram of
// its first buses) shown, the editor open for editing.

#include "cgraph_dms.h"
#include "tablestore.h"
#include "testsupport.h"
#include "velmor.h"

#include <QPointer>
#include <QString>
#include <QStringList>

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

// Random steps of the editor and of the node window with the seed; the
// test fails where a check does not hold. redo: a third of the undo steps
// are redo steps instead.
void randomEditorAndNodeWindow(int nodes, quint32 seed, int steps, bool redo = false);
