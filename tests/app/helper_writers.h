#pragma once
// Two windows of one table driven at once through the main window, with
// its event loop between the steps: random edits, rows added and deleted,
// saves with each answer, follows. After every save the file is checked
// against what each window changed since it last read or saved.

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
    bool announces = true;                 // says "Данные сохранены"
};

struct WritersRun {
    QString table;         // "uzl" or "vtv"
    QStringList attrs;
    QString rowElem;
    int keyCol = 0;
    int nameCol = 1;
    QList<int> checkCols;  // tick columns: "1" ticked, anything else not
    QList<int> compared;   // columns the check compares
    WriterSide a;
    WriterSide b;
};

// Answers the save's questions as the run chose, every other question Yes.
class WriterSeam : public DialogRecorder {
public:
    int answer = Dialogs::Yes; // to the conflict and clash questions
    int clash = 0;             // to the clash question, when not answer
    int asked = 0;             // such questions since the count was reset
    int box(const Dialogs::Box& b) override;
};

// Runs steps random steps with the seed in the working directory the main
// window was opened on; empty when every check held, else what failed.
QString runWriters(Velmor& main, WriterSeam& seam, const WritersRun& run, quint32 seed,
                   int steps);
