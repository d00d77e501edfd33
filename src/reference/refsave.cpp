/*
 * Collects the names of files that could not be read whole, asks about them before a save, and
 * writes the grid's rows. noteRead fills the list while reading, confirm goes through it, and
 * saveList empties it after a good write. runVariantMethod stands apart from that flow and runs
 * one calculation under the busy state.
 */
#include "refsave.h"

#include "busy.h"
#include "c_urtask.h"
#include "dialogs.h"
#include "tablegrid.h"

namespace RefSave {

void noteRead(QStringList& damaged, TableRead status, const QString& fileName)
{
    if (status == TableRead::Damaged && !damaged.contains(fileName))
        damaged << fileName;
}

bool confirm(TableGrid* grid, const QStringList& damaged, const QString& question)
{
    if (!grid->confirmBadNumbers())
        return false;
    for (const QString& f : damaged) {
        // A nonzero answer of MsgBox is a refusal.
        if (MsgBox("Файл " + f + " был прочитан не полностью: он поврежден. При сохранении он "
                   "будет заменен данными этого окна. Продолжить?",
                   QStringLiteral("Сохранение")))
            return false;
    }
    return grid->confirmSave(question);
}

bool saveList(TableGrid* grid, QStringList& damaged)
{
    if (!confirm(grid, damaged, QStringLiteral("Сохранить изменения?")))
        return false;
    // An emptied list is written empty, so that the calculation no longer
    // uses the entries the user removed.
    if (!grid->writeRows(grid->rows(), EmptyTable::WriteRoot))
        return false;
    // Not reached after a failed write, so the next attempt asks about the damaged file again.
    damaged.clear();
    return true;
}

} // namespace RefSave

void runVariantMethod(int mode, const QString& page, QWidget* window)
{
    CalcBusy busy(window);
    C_URtask* task = new C_URtask;
    const int result = task->mainUR(mode, "");
    task->deleteLater();
    openMethodOutcome(result, page);
}
