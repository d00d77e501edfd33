#pragma once
// Shared helpers of the reference and variant window tests.

#include "testsupport.h"
#include "xmlrows.h"

#include <QMap>
#include <QStringList>
#include <QVector>

class QTableWidget;
class QWidget;

// A table file of rows given as attribute strings ("name=\"x\" Unom=\"110\"").
QByteArray tableXml(const QString& root, const QString& elem, const QStringList& rows);

// Edits a number cell as a user does: opens its editor, selects the text,
// types and presses Enter. False when no spin-box editor opened.
bool typeIntoCell(QTableWidget* table, int row, int col, const QString& text);
// True when a double-click style edit of the cell opens any editor.
bool cellOpensEditor(QTableWidget* table, int row, int col);
// The minimum and maximum of the spin box a cell's editor opens with.
bool editorRange(QTableWidget* table, int row, int col, double& min, double& max, int& decimals);

// Texts of the visible rows in one column, top to bottom.
QStringList visibleColumn(QTableWidget* table, int col);

// Number of "report" entries naming the file (and of the given kind).
int reportsOf(const DialogRecorder& rec, const QString& name);

// Settings of April 2024 (30 days), fill factor kz.
void writeSettings(TestWorkDir& wd, const QString& kz = "0.70");

// Clicks a push button or check box of a window by object name.
void clickButton(QWidget* w, const char* name);

// Clicks a visible cell with the mouse (the window must be shown).
void clickCell(QTableWidget* table, int row, int col);
