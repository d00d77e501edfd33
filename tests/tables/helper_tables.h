#pragma once
// Shared helpers of the table-window tests.

#include "testsupport.h"
#include "xmlrows.h"

#include <QStringList>
#include <QVector>

class QTableWidget;


// Edits a cell the way a user does: opens its editor, selects the text,
// types text and presses Enter. False when no spin-box editor opened.
bool typeIntoCell(QTableWidget* table, int row, int col, const QString& text);
// Opens the editor of a cell and leaves it with Enter, typing nothing.
bool enterThroughCell(QTableWidget* table, int row, int col);
// The editor value a cell's editor opens with (NaN when none opens); the
// editor is closed again without committing.
double editorStartValue(QTableWidget* table, int row, int col);

// Texts of the visible rows in one column, top to bottom.
QStringList visibleColumn(QTableWidget* table, int col);

// Number of "report" entries naming the file.
int reportsOf(const DialogRecorder& rec, const QString& name);

// A table file of rows given as attribute strings ("number=\"5\" Unom=\"110\"").
QByteArray tableXml(const QString& root, const QString& elem, const QStringList& rows);

// Clicks a visible cell with the mouse (the window must be shown).
void clickCell(QTableWidget* table, int row, int col);
