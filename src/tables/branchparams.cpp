/*
 * Works out the electrical cells of one branch row from the catalogues. The TR1 cell decides which
 * catalogue is searched, and rows with the same class text and mark supply the values. The row
 * itself is not changed: the result maps column numbers to new cell texts, and columns without an
 * entry got no new value.
 */
#include "branchparams.h"

#include "nettables.h"
#include "reftables.h"

bool branchIsTransformer(const QStringList& row)
{
    return isTransformer(cellDouble(row, VtvCol::TR1));
}

QMap<int, QString> branchParamsFromCatalogue(const QStringList& row, const ShablonTable& katLin,
                                             const ShablonTable& katTR)
{
    QMap<int, QString> out;
    const QString u = cell(row, VtvCol::Unom);
    const double U = cellDouble(row, VtvCol::Unom);
    const QString mark = cell(row, VtvCol::Info);
    const auto fixed = [](double v, int decimals) {
        return QString::number(v == 0.0 ? 0.0 : v, 'f', decimals); // never "-0.00"
    };
    if (branchIsTransformer(row)) {
        // No break here: of several matching rows the last one wins, and without a match the map
        // stays empty.
        for (const QStringList& k : katTR) {
            if (cell(k, TrCol::Unom) != u || cell(k, TrCol::name) != mark)
                continue;
            out[VtvCol::S] = cell(k, TrCol::S);
            out[VtvCol::R] = cell(k, TrCol::R);
            out[VtvCol::X] = cell(k, TrCol::X);
            // A class that is no voltage gives no shunt: no "inf" in a cell.
            if (U > 0) {
                // With U = 30 the factor is 1, so a Px of 50 gives "50.00".
                const double f = 900.0 / U / U;
                out[VtvCol::GC] = fixed(cellDouble(k, TrCol::Px) * f, 2);
                out[VtvCol::BC] = fixed(cellDouble(k, TrCol::Qx) * f, 1);
            }
        }
    } else {
        const double L = cellDouble(row, VtvCol::L);
        for (const QStringList& k : katLin) {
            if (cell(k, LinCol::Unom) != u || cell(k, LinCol::name) != mark)
                continue;
            out[VtvCol::R] = fixed(cellDouble(k, LinCol::R) * L, 2);
            out[VtvCol::X] = fixed(cellDouble(k, LinCol::X) * L, 2);
            // The sign turns over: B = 2.5 with L = 10 gives "-25.00".
            out[VtvCol::BC] = fixed(-cellDouble(k, LinCol::B) * L, 2);
            out[VtvCol::S] = cell(k, LinCol::S);
        }
    }
    return out;
}
