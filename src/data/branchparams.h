#pragma once
// Electrical parameters of a branch taken from the wire or winding
// catalogue by the brand of its first section: one rule for the branch
// table's recalculation and the diagram editor's panels.

#include "tablestore.h"

#include <QMap>

// row: a branch in attrVtv order. entry: one catalogue row that fits it,
// a winding (attrTR order) when transformer, else a wire (attrLin order).
// Returns the new texts by column. A transformer's shunt is taken at the entry's voltage
// class (the branch's own, where the table matches them by text). Numbers
// are read as every reader of the files reads them (a decimal comma is the
// point, and is written back as one); a cell of the entry or the branch's
// length that holds no number gives nothing and is added to bad (when
// given), so that no parameter is made from a number that is not there.
QMap<int, QString> branchParamsFromEntry(const QStringList& row, const QStringList& entry,
                                         bool transformer, QVector<BadNumber>* bad = nullptr);

// row: a branch in attrVtv order, Unom as its combo shows it. katLin rows in
// attrLin order, katTR rows in attrTR order. Returns the new texts by
// column; every fitting catalogue row is applied in turn, so the last one
// decides; nothing fits, or a cell it needs is no number (added to bad):
// empty.
QMap<int, QString> branchParamsFromCatalogue(const QStringList& row, const ShablonTable& katLin,
                                             const ShablonTable& katTR,
                                             QVector<BadNumber>* bad = nullptr);

// The catalogue a branch draws from: windings for a transformer (TR1 not 0),
// wires for a line.
bool branchIsTransformer(const QStringList& row);
