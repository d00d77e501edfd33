#pragma once
// The checks the node and branch tables run before they save: each turns
// the rows as they stand in the window and the other table's file into
// finding lines; reportFindings writes and shows them as "err.log".

#include "tablestore.h"

#include <QStringList>

// Node rows in attrUzl order (type as the combo shows it) against the start
// and end node numbers of the branch file.
QStringList checkNodeRows(const ShablonTable& nodes, const QStringList& branchNB,
                          const QStringList& branchNE);

// Branch rows in attrVtv order (KA, State, Unom as the combos show them)
// against the numbers and nominal voltages of the node file.
QStringList checkBranchRows(const ShablonTable& branches, const QStringList& nodeNumbers,
                            const QStringList& nodeUnom);

// No finding: nothing written or shown, 0. Otherwise "Всего ошибок N" is
// added, "err.log" rewritten and opened as text; returns N. When err.log
// cannot be written the user is told so, and no older list is shown as if
// it were this one.
int reportFindings(QStringList findings);
