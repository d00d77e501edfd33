#pragma once
// The nodes with generation that the reverse-flow and transit windows list.

#include "tablestore.h"

// Rows of the node table whose WPg or WQg (columns 2 and 3 of rows read as
// number, name, WPg, WQg) read as a number is not 0; text that is no
// number counts 0.
ShablonTable generationNodes(const ShablonTable& nodes);
