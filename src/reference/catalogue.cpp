#include "catalogue.h"

#include <QLabel>

#include "tablegrid.h"

#include <QTableWidget>

namespace Catalogue {

const QStringList UnomValues = {"6.3", "10",  "15",  "20",  "35", "66",
                                "110", "150", "220", "330", "500"};

void filterByUnom(TableGrid* grid, int col, const QString& unom)
{
    QTableWidget* t = grid->table();
    for (int r = 0; r < t->rowCount(); ++r)
        grid->setRowFlag(r, 0, grid->text(r, col) == unom);
    grid->applyFlags();
}

void showNotNumber(QLabel* label, const QString& prefix, const QString& column,
                   const QString& text)
{
    // The cell's text may be long, and Unom is a hidden column: the label
    // names the column, its tip the text as well.
    label->setText(prefix + "не число в " + column);
    label->setToolTip("Не число в столбце " + column + ": \"" + text.trimmed() + "\"");
}

} // namespace Catalogue
