#include "branchparams.h"

#include "nettables.h"
#include "reftables.h"

bool branchIsTransformer(const QStringList& row)
{
    return isTransformer(cellDouble(row, VtvCol::TR1));
}

QMap<int, QString> branchParamsFromEntry(const QStringList& row, const QStringList& k,
                                         bool transformer)
{
    QMap<int, QString> out;
    const auto fixed = [](double v, int decimals) {
        return QString::number(v == 0.0 ? 0.0 : v, 'f', decimals); // never "-0.00"
    };
    if (transformer) {
        const double U = cellDouble(k, TrCol::Unom);
        out[VtvCol::S] = cell(k, TrCol::S);
        out[VtvCol::R] = cell(k, TrCol::R);
        out[VtvCol::X] = cell(k, TrCol::X);
        // A class that is no voltage gives no shunt: no "inf" in a cell.
        if (U > 0) {
            const double f = 900.0 / U / U;
            out[VtvCol::GC] = fixed(cellDouble(k, TrCol::Px) * f, 2);
            out[VtvCol::BC] = fixed(cellDouble(k, TrCol::Qx) * f, 1);
        }
    } else {
        const double L = cellDouble(row, VtvCol::L);
        out[VtvCol::R] = fixed(cellDouble(k, LinCol::R) * L, 2);
        out[VtvCol::X] = fixed(cellDouble(k, LinCol::X) * L, 2);
        out[VtvCol::BC] = fixed(-cellDouble(k, LinCol::B) * L, 2);
        out[VtvCol::S] = cell(k, LinCol::S);
    }
    return out;
}

QMap<int, QString> branchParamsFromCatalogue(const QStringList& row, const ShablonTable& katLin,
                                             const ShablonTable& katTR)
{
    QMap<int, QString> out;
    const QString u = cell(row, VtvCol::Unom);
    const QString mark = cell(row, VtvCol::Info);
    const bool tr = branchIsTransformer(row);
    const int nameCol = tr ? int(TrCol::name) : int(LinCol::name);
    const int unomCol = tr ? int(TrCol::Unom) : int(LinCol::Unom);
    for (const QStringList& k : tr ? katTR : katLin) {
        if (cell(k, unomCol) != u || cell(k, nameCol) != mark)
            continue;
        const QMap<int, QString> p = branchParamsFromEntry(row, k, tr);
        for (auto it = p.cbegin(); it != p.cend(); ++it)
            out[it.key()] = it.value();
    }
    return out;
}
