#pragma once
// Two windows of one table driven at once through the main window, with
// its event loop between the steps, and now and then another program
// writing the file: random edits of cells and keys, rows added (numbered
// by the window or typed) and deleted, saves with each answer to each
// question, follows. A small model of each window (the rows it read or
// took in, and its user's changes by the row's key as read) says, for
// every save and every answer, which questions come and what the file
// holds afterwards; each window must then show the file with its unsaved
// changes on it.

#include "testsupport.h"

#include <QString>
#include <QStringList>
#include <functional>

class Velmor;
class TableGrid;

struct WriterSide {
    QString control;                       // the main window's control opening it
    std::function<QWidget*(Velmor&)> window;
    std::function<TableGrid*(QWidget*)> grid;
    QList<int> editCols;                   // columns the user types into
    bool addsRows = false;                 // has Добавить and Удалить
    bool editsKeys = false;                // the key column is shown and typed into
    bool announces = true;                 // says "Данные сохранены"
    QList<int> filledCols;                 // cells it fills itself as it shows a row
};

struct WritersRun {
    QString table;         // "uzl" or "vtv"
    QStringList attrs;
    QString rowElem;
    QString rootElem;
    int keyCol = 0;
    int nameCol = 1;
    QList<int> checkCols;  // tick columns: "1" ticked, anything else not
    QList<int> compared;   // columns the user's changes are looked for in
    bool otherProgram = true; // a third writer puts rows into the file itself
    WriterSide a;
    WriterSide b;
};

// Answers every question as the run chose for it, and keeps them all.
class WriterSeam : public DialogRecorder {
public:
    int saveAnswer = Dialogs::Yes;     // "Сохранить изменения?"
    int conflictAnswer = Dialogs::Yes; // both changed, or changed and deleted
    int clashAnswer = Dialogs::Yes;    // "в файле уже есть ..."
    int deleteAnswer = Dialogs::Yes;   // "Удалить запись?"
    int conflicts = 0;                 // such questions since cleared
    int clashes = 0;
    int box(const Dialogs::Box& b) override;
    void reset()
    {
        clear();
        conflicts = clashes = 0;
    }
};

// Runs steps random steps with the seed in the working directory the main
// window was opened on; empty when every check held, else what failed.
QString runWriters(Velmor& main, WriterSeam& seam, const WritersRun& run, quint32 seed,
                   int steps);
// The same in a working directory of its own: a copy of the demo (nodes 0)
// or a network of that many nodes made from the seed, under a main window.
QString runWritersCase(const WritersRun& run, int nodes, quint32 seed, int steps);

// The node and energy windows; the branch and balance windows.
WritersRun nodeWriters();
WritersRun branchWriters();
