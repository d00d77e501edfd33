#pragma once
// The save flow shared by the reference and variant windows whose files
// carry more than the cell texts (check boxes, colours, a second file) or
// may be emptied: the questions first, then the writes, each of which may
// fail without a word of success.

#include "tablestore.h"

#include <QString>
#include <QStringList>

class TableGrid;
class QWidget;

namespace RefSave {

// Names the file in the list when its reading stopped at damage, so that
// the next save asks before it replaces what could not be read.
void noteRead(QStringList& damaged, TableRead status, const QString& fileName);

// The questions before a save, in turn: cells of number columns that hold
// no number (on Yes they are written empty; on No the first is shown), each
// damaged file, then question. True when every answer was Yes.
bool confirm(TableGrid* grid, const QStringList& damaged, const QString& question);

// The save of a variant list: the questions of confirm, then the write,
// an emptied list as an empty file. True when the file holds the list.
bool saveList(TableGrid* grid, QStringList& damaged);

} // namespace RefSave

// Runs a loss method of the variant windows on the saved list and opens
// its page; a method that stopped has no page (the engine removed the old
// one), so its task log is opened instead. window is the one it runs for.
void runVariantMethod(int mode, const QString& page, QWidget* window);
