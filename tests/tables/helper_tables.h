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
// The text a cell's editor opens with (null when none opens); the editor is
// closed again without committing.
QString editorStartText(QTableWidget* table, int row, int col);
