#pragma once
// Shared helpers of the reference and variant window tests.

#include "tablecells.h"
#include "testsupport.h"
#include "xmlrows.h"

#include <QMap>
#include <QStringList>
#include <QVector>

class QTableWidget;
class QWidget;

// True when a double-click style edit of the cell opens any editor.
bool cellOpensEditor(QTableWidget* table, int row, int col);
// The minimum and maximum of the spin box a cell's editor opens with.
bool editorRange(QTableWidget* table, int row, int col, double& min, double& max, int& decimals);

// Settings of April 2024 (30 days), fill factor kz.
void writeSettings(TestWorkDir& wd, const QString& kz = "0.70");

// Clicks a push button or check box of a window by object name.
void clickButton(QWidget* w, const char* name);
