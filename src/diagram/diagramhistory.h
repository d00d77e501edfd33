#pragma once
// The diagram record's row tables by number, shared by the history and the
// editing operations that hand it their rows.

#include "sxemafile.h"
#include "tablestore.h"

// Node, Line, Transf, Transf_3 and static-text: tables 0 to 4.
const int sxTables = 5;
ShablonTable& tableOf(SxemaLin& r, int t);
const ShablonTable& tableOf(const SxemaLin& r, int t);
