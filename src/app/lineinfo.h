#pragma once
// The page "Информация по участкам сети": every line of the computed regime
// with its flows, current, losses, loading and voltage drop.

#include <QString>
#include <QStringList>

class ReadRegim;

extern const QString lineInfoTitle;

// Table rows of the page for HtmlBody: the header cells, one row per line
// in file order, and the end of the table.
QStringList lineInfoRows(const ReadRegim& regim);
