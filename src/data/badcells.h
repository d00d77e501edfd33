#pragma once
// Cells of a file a diagram window could not read, told where the user
// looks for them: every one in lines appended to "task.log" (the last
// calculation's lines stay), the first few in the box with their count.

#include "tablestore.h"

#include <QString>
#include <QVector>

// The box text: the first few cells, the count and the outcome.
QString badCellsText(const QVector<BadNumber>& bad, const QString& outcome);
// Appends a line per cell to task.log.
void logBadCells(const QVector<BadNumber>& bad);
// Both: logs the cells and returns the box text.
QString tellBadCells(const QVector<BadNumber>& bad, const QString& outcome);
// Attributes of no column that stand for none of the columns read, their
// rows read as usual: logs them and returns before followed by the text the
// tables give them ("Эти атрибуты не прочитаны"); before alone when none.
QString tellOtherAttributes(const QVector<BadNumber>& other, const QString& before = QString());
// The box of a reading that met cells it cannot read (bad, with what became
// of their elements; their lines are not logged) and attributes of no
// column (other, logged); empty when it met neither.
QString readFaultsText(const QVector<BadNumber>& bad, const QString& outcome,
                       const QVector<BadNumber>& other);
