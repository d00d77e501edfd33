#include "refsave.h"

#include "c_urtask.h"
#include "dialogs.h"
#include "tablegrid.h"

#include <QTableWidget>

namespace {
constexpr int MaxListedBadCells = 10;
}

namespace RefSave {

void noteRead(QStringList& damaged, TableRead status, const QString& fileName)
{
    if (status == TableRead::Damaged && !damaged.contains(fileName))
        damaged << fileName;
}

bool confirm(TableGrid* grid, const QStringList& damaged, const QString& question)
{
    QTableWidget* t = grid->table();
    const QList<QPair<int, int>> bad = grid->badNumberCells();
    if (!bad.isEmpty()) {
        QStringList lines;
        for (int i = 0; i < bad.size() && i < MaxListedBadCells; ++i) {
            const int r = bad[i].first;
            const int c = bad[i].second;
            const QTableWidgetItem* h = t->horizontalHeaderItem(c);
            const QString header =
                h && !h->text().isEmpty() ? h->text() : grid->spec().attrs.value(c);
            lines << "строка " + QString::number(r + 1) + ", столбец \"" + header + "\": \""
                         + grid->text(r, c) + "\"";
        }
        if (bad.size() > MaxListedBadCells)
            lines << "и еще " + QString::number(bad.size() - MaxListedBadCells);
        if (MsgBox("В числовых столбцах есть значения, которые не являются числами:\n"
                       + lines.join("\n")
                       + "\nПри сохранении эти ячейки останутся пустыми. Сохранить?",
                   QStringLiteral("Сохранение"))) {
            // Shown, so that it can be mended, even when a filter hid it.
            const int r = bad.first().first;
            t->setRowHidden(r, false);
            t->setCurrentCell(r, bad.first().second);
            t->scrollToItem(t->item(r, bad.first().second));
            return false;
        }
    }
    for (const QString& f : damaged) {
        if (MsgBox("Файл " + f + " был прочитан не полностью: он поврежден. При сохранении он "
                   "будет заменен данными этого окна. Продолжить?",
                   QStringLiteral("Сохранение")))
            return false;
    }
    return !MsgBox(question, QStringLiteral("Сохранение"));
}

bool write(TableGrid* grid, ShablonTable rows, EmptyTable empty)
{
    const QList<QPair<int, int>> bad = grid->badNumberCells();
    for (const auto& b : bad)
        if (b.first < rows.size() && b.second < rows[b.first].size())
            rows[b.first][b.second].clear();
    const TableSpec& s = grid->spec();
    if (!saveShablonXML(s.name, s.attrs, s.rowElem, s.rootElem, rows, empty))
        return false;
    // The table shows what the file holds.
    TableGrid::SortPause pause(grid);
    for (const auto& b : bad)
        grid->setText(b.first, b.second, QString());
    return true;
}

} // namespace RefSave

void runVariantMethod(int mode, const QString& page)
{
    C_URtask* task = new C_URtask;
    const int result = task->mainUR(mode, "");
    task->deleteLater();
    if (result == 0)
        Dialogs::seam().openReport(page, true);
    else
        Dialogs::seam().openReport(QStringLiteral("task.log"), false);
}
