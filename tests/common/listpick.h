#pragma once
// A chooser list driven as the user has it: the window shown and active
// (so the list holds the keyboard focus and a current row of its own),
// entries picked by a click or by the arrow keys.

class QAbstractButton;
class QListWidget;
class QWidget;

// Shows the window and waits until it is active; false when it never is.
bool showActive(QWidget* window);
// Clicks the entry of the given row.
void clickEntry(QListWidget* list, int row);
// Clicks a button in its middle.
void clickButton(QAbstractButton* button);
