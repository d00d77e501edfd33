/*
 * Reports unreadable cells in two ways: as lines at the end of task.log and as a text returned for
 * a box. The tell functions combine both, while readFaultsText logs only the attributes of no
 * column.
 */
#include "badcells.h"

#include "safefile.h"
#include "vocabulary.h"

#include <QFile>

QString badCellsText(const QVector<BadNumber>& bad, const QString& outcome)
{
    return badNumbersText(bad, outcome);
}

void logBadCells(const QVector<BadNumber>& bad)
{
    if (bad.isEmpty())
        return;
    const QString path = osFileName(Velmor_PATH + "task.log");
    // When the file cannot be opened, log stays empty and the new lines become the whole content.
    QByteArray log;
    QFile f(path);
    if (f.open(QIODevice::ReadOnly))
        log = f.readAll();
    f.close();
    // Without this, an unfinished last line would run into the first new one.
    if (!log.isEmpty() && !log.endsWith('\n'))
        log += '\n';
    for (const BadNumber& b : bad)
        log += badNumberLine(b).toUtf8() + '\n';
    writeFileSafely(path, log);
}

QString tellBadCells(const QVector<BadNumber>& bad, const QString& outcome)
{
    logBadCells(bad);
    return badCellsText(bad, outcome);
}

QString tellOtherAttributes(const QVector<BadNumber>& other, const QString& before)
{
    if (other.isEmpty())
        return before;
    logBadCells(other);
    const QString text = badNumbersText(other, QStringLiteral("Эти атрибуты не прочитаны"));
    return before.isEmpty() ? text : before + '\n' + text;
}

QString readFaultsText(const QVector<BadNumber>& bad, const QString& outcome,
                       const QVector<BadNumber>& other)
{
    return tellOtherAttributes(other, bad.isEmpty() ? QString() : badNumbersText(bad, outcome, false));
}
