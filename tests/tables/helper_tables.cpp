/*
 * Opens a cell's spin box editor and closes it by key, with Enter to commit or Escape to cancel,
 * then lets the editors settle.
 */
#include "helper_tables.h"

#include <QDoubleSpinBox>
#include <QtTest>

bool enterThroughCell(QTableWidget* table, int row, int col)
{
    QDoubleSpinBox* spin = openSpinEditor(table, row, col);
    if (!spin)
        return false;
    QTest::keyClick(spin, Qt::Key_Return);
    settleEditors();
    return true;
}

QString editorStartText(QTableWidget* table, int row, int col)
{
    QDoubleSpinBox* spin = openSpinEditor(table, row, col);
    if (!spin)
        return QString();
    // Copied first, since Escape ends the editor.
    const QString v = spin->text();
    QTest::keyClick(spin, Qt::Key_Escape);
    settleEditors();
    return v;
}
