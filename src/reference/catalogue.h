#pragma once
// What the two catalogue windows share: the voltage classes as the
// catalogues store them, the filter by class and the rows' check boxes.

#include <QString>
#include <QStringList>

class QLabel;
class QTableWidget;
class QTableWidgetItem;
class TableGrid;

namespace Catalogue {

// Stored class of each entry of U_view; the first is "6.3", not "6".
extern const QStringList UnomValues;

// Shows the rows whose class (column col) is exactly unom, hides the rest.
void filterByUnom(TableGrid* grid, int col, const QString& unom);


// A calculator label whose cell (attribute column of the current row) holds
// no number: prefix and the column, the cell's text in its tip.
void showNotNumber(QLabel* label, const QString& prefix, const QString& column,
                   const QString& text);

} // namespace Catalogue
