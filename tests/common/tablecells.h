#pragma once
// Driving windows and their tables in tests as a user does, and the table
// files they start from.

#include "testsupport.h"

#include <QByteArray>
#include <QStringList>

class QComboBox;
class QDoubleSpinBox;
class QTableWidget;
class QWidget;

// Triggers the action or clicks the button of that object name in the
// window; fails the test when there is none.
void pressControl(QWidget& window, const QString& name);

// A table file of rows given as attribute strings ("number=\"5\" Unom=\"110\"").
QByteArray tableXml(const QString& root, const QString& elem, const QStringList& rows);

// Lets pending events run and closed editors go for good, so that the next
// lookup finds only a new editor.
void settleEditors();

// Opens the editor of a cell; the spin box it opened, or null.
QDoubleSpinBox* openSpinEditor(QTableWidget* table, int row, int col);
// Edits a number cell the way a user does: opens its editor, selects the
// text, types text and presses Enter. False when no spin-box editor opened.
bool typeIntoCell(QTableWidget* table, int row, int col, const QString& text);

// Texts of the visible rows in one column, top to bottom.
QStringList visibleColumn(QTableWidget* table, int col);

// Number of "report" entries naming the file.
int reportsOf(const DialogRecorder& rec, const QString& name);

// Clicks a visible cell with the mouse (the window must be shown).
void clickCell(QTableWidget* table, int row, int col);
// Clicks the entry of that text in the open list of a combo box. False when
// the list is not open or has no such entry.
bool clickInOpenList(QComboBox* combo, const QString& text);
// Opens the list of a combo box by a click and clicks the entry.
bool pickFromCombo(QComboBox* combo, const QString& text);
// Clicks a choice cell and then the entry of that text in the list that
// opens. False when no list opened or it has no such entry.
bool chooseInCell(QTableWidget* table, int row, int col, const QString& text);
// Clicks the header of a column, as a user sorts by it.
void clickHeader(QTableWidget* table, int col);
