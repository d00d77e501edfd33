#include "genlist.h"

ShablonTable generationNodes(const ShablonTable& nodes)
{
    ShablonTable out;
    for (const QStringList& row : nodes)
    {
        // "1,5" generates as 1.5 does; a cell that is none generates nothing.
        double pg = 0, qg = 0;
        numberCell(cellRef(row, 2), pg);
        numberCell(cellRef(row, 3), qg);
        if (pg != 0.0 || qg != 0.0)
            out << row;
    }
    return out;
}
