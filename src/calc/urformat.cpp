/*
 * Turns numbers and texts into fixed-width log fields by adding spaces on the left; a value wider
 * than its field goes out whole.
 */
#include "urformat.h"

namespace {

QString padLeft(const QString& text, int fill)
{
    return fill > 0 ? QString(fill, QLatin1Char(' ')) + text : text;
}

} // namespace

namespace UrFmt {

QString i(long long v, int width)
{
    const QString t = QString::number(v);
    return padLeft(t, width - t.size());
}

QString f(double v, int width, int prec)
{
    const QString t = QString::number(v, 'f', prec);
    return padLeft(t, width - t.size());
}

QString s(const QString& v, int width)
{
    // A Cyrillic letter takes two bytes, so five of them in a field of 12 get 2 spaces.
    return padLeft(v, width - v.toUtf8().size());
}

QStringList boxLines(const QStringList& all)
{
    // At most this many lines of a reason in a box.
    const int shown = 5;
    QStringList lines = all.mid(0, shown);
    if (all.size() > shown)
        lines << "и еще " + QString::number(all.size() - shown) + " (подробности в task.log)";
    return lines;
}

} // namespace UrFmt
