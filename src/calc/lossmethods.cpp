#include "lossmethods.h"

#include "c_urtask.h"
#include "dialogs.h"
#include "htmlbody.h"
#include "vocabulary.h"

#include <QFile>
#include <cmath>

namespace LossMethods {

QString pageTitle()
{
    const QString method = pTaskPot >= 0 && pTaskPot < TaskDescr.size() ? TaskDescr[pTaskPot]
                                                                         : QString();
    return "Расчет потерь электроэнергии " + method;
}

void dropPage(C_URtask& task)
{
    const QString path = htmlPagePath(pageTitle());
    if (QFile::exists(path) && !QFile::remove(path))
        task.taskLog << "Не удален прежний файл " + path;
}

bool fillFactorOk(C_URtask& task)
{
    if (task.kz > 0 && std::isfinite(task.kz))
        return true;
    const QString text = "Коэффициент заполнения графика kz = " + QString::number(task.kz)
                         + " должен быть больше 0, расчет потерь невозможен";
    task.taskLog << text;
    Dialogs::warning(text);
    return false;
}

bool readList(C_URtask& task, const QString& name, const QStringList& attrs,
              const QString& elem, ShablonTable& rows)
{
    TableRead status = TableRead::Ok;
    rows = ReadShablonXML(name, attrs, elem, &status);
    if (status != TableRead::Damaged)
        return true;
    task.taskLog << "Файл " + name + ".xml поврежден, расчет не выполнен";
    rows.clear();
    return false;
}

bool wholeCell(const QStringList& row, int col, int& value)
{
    const double v = cellDouble(row, col);
    if (!std::isfinite(v) || std::fabs(v) > 1e6) {
        value = 0;
        return false;
    }
    value = int(v);
    return true;
}

void refuseRows(C_URtask& task, const QStringList& lines, const QString& listCaption)
{
    if (lines.isEmpty())
        return;
    task.taskLog << lines;
    Dialogs::warning("Не учтено строк " + listCaption + ": " + QString::number(lines.size())
                     + " (подробности в task.log)");
}

void unknownIds(C_URtask& task, const QString& caption, const QStringList& ids)
{
    if (ids.isEmpty())
        return;
    QStringList once = ids;
    once.removeDuplicates();
    const QString text = caption + ": " + once.join(", ");
    task.taskLog << text;
    task.pageNotes << text;
    Dialogs::warning(text);
}

} // namespace LossMethods
