#include "helper_tables.h"

#include <QDoubleSpinBox>
#include <QtTest>
#include <cmath>

bool enterThroughCell(QTableWidget* table, int row, int col)
{
    QDoubleSpinBox* spin = openSpinEditor(table, row, col);
    if (!spin)
        return false;
    QTest::keyClick(spin, Qt::Key_Return);
    settleEditors();
    return true;
}

double editorStartValue(QTableWidget* table, int row, int col)
{
    QDoubleSpinBox* spin = openSpinEditor(table, row, col);
    if (!spin)
        return std::nan("");
    const double v = spin->value();
    QTest::keyClick(spin, Qt::Key_Escape);
    settleEditors();
    return v;
}
