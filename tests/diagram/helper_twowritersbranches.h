#pragma once
// The diagram editor and the branch window under one main window, driven
// at random as the program runs them.

#include <QtGlobal>

// Random steps of the editor and of the branch window with the seed; the
// test fails where a check does not hold. nodes > 0: a generated network
// of that many nodes in place of the demo's.
void randomEditorAndBranchWindow(int nodes, quint32 seed, int steps);
