#pragma once
// printf-style fields for the solver and task logs, built with Qt so that
// numbers do not depend on the locale. A text field width counts UTF-8
// bytes, as the logs have always been aligned that way.

#include <QString>
#include <QStringList>

namespace UrFmt {

// %<width>i
QString i(long long v, int width = 0);
// %<width>.<prec>f
QString f(double v, int width, int prec);
// %<width>s, right-aligned; width in UTF-8 bytes, never truncated
QString s(const QString& v, int width = 0);

// The first lines of a reason for a box, with a line counting the rest,
// which task.log holds.
QStringList boxLines(const QStringList& all);

} // namespace UrFmt
