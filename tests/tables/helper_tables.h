#pragma once
// Shared helpers of the table-window tests.

#include "tablecells.h"
#include "testsupport.h"
#include "xmlrows.h"

#include <QStringList>
#include <QVector>

class QTableWidget;


// Opens the editor of a cell and leaves it with Enter, typing nothing.
bool enterThroughCell(QTableWidget* table, int row, int col);
// The editor value a cell's editor opens with (NaN when none opens); the
// editor is closed again without committing.
double editorStartValue(QTableWidget* table, int row, int col);
