#include "genlist.h"

ShablonTable generationNodes(const ShablonTable& nodes)
{
    ShablonTable out;
    for (const QStringList& row : nodes)
        if (cellDouble(row, 2) != 0.0 || cellDouble(row, 3) != 0.0)
            out << row;
    return out;
}
