#pragma once
// printf-like pieces of the task log, written with Qt so that numbers never
// depend on the locale.

#include <QString>

namespace TaskFmt {

// %<width>.<prec>f
inline QString f(double v, int width, int prec)
{
    return QString("%1").arg(v, width, 'f', prec);
}

// %<width>i
inline QString i(int v, int width = 0)
{
    return QString("%1").arg(v, width);
}

} // namespace TaskFmt
