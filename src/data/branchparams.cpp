/*
 * Derives a branch's electrical cells from the catalogues. branchParamsFromCatalogue picks the
 * winding or wire table by TR1, finds the rows that match the branch and lets
 * branchParamsFromEntry compute the texts of each. NumberCells readers collect unreadable cells on
 * the way, and a single one empties the result.
 */
#include "branchparams.h"

#include "nettables.h"
#include "reftables.h"
#include "vocabulary.h"

namespace {

// The branch as the table names it in a message.
QString branchRowName(const QStringList& row)
{
    return "ветвь " + cell(row, VtvCol::id);
}

// A text copied from the catalogue as the number it reads as: "0,422"
// becomes "0.422", every other readable text stays as written.
QString copied(const QString& text)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return t;
}

} // namespace

bool branchIsTransformer(const QStringList& row)
{
    double k = 0;
    numberCell(cellRef(row, VtvCol::TR1), k);
    return isTransformer(k);
}

QMap<int, QString> branchParamsFromEntry(const QStringList& row, const QStringList& k,
                                         bool transformer, QVector<BadNumber>* bad)
{
    QMap<int, QString> out;
    const auto fixed = [](double v, int decimals) {
        return QString::number(v == 0.0 ? 0.0 : v, 'f', decimals); // never "-0.00"
    };
    NumberCells kat(transformer ? QStringLiteral("kat_tr.xml") : QStringLiteral("kat_lin.xml"));
    kat.row(catalogueRowName(k));
    if (transformer) {
        const double U = kat.number(k, TrCol::Unom, attrTR);
        // The values of these reads are dropped: they are made so that kat records a cell it
        // cannot read before its text is copied below.
        kat.whole(k, TrCol::S, attrTR);
        kat.number(k, TrCol::R, attrTR);
        kat.number(k, TrCol::X, attrTR);
        const double Px = kat.number(k, TrCol::Px, attrTR);
        const double Qx = kat.number(k, TrCol::Qx, attrTR);
        out[VtvCol::S] = copied(cell(k, TrCol::S));
        out[VtvCol::R] = copied(cell(k, TrCol::R));
        out[VtvCol::X] = copied(cell(k, TrCol::X));
        // A class that is no voltage gives no shunt: no "inf" in a cell.
        if (U > 0) {
            // The factor falls with the square of the voltage: U 30 gives 1 and U 10 gives 9, so a
            // Px of 2 becomes a GC of "18.00".
            const double f = 900.0 / U / U;
            out[VtvCol::GC] = fixed(Px * f, 2);
            out[VtvCol::BC] = fixed(Qx * f, 1);
        }
    } else {
        // A reader of its own, so that a bad length is reported under vtv.xml and the branch, not
        // under the catalogue row.
        NumberCells branch(QStringLiteral("vtv.xml"));
        branch.row(branchRowName(row));
        const double L = branch.number(row, VtvCol::L, attrVtv);
        const double R = kat.number(k, LinCol::R, attrLin);
        const double X = kat.number(k, LinCol::X, attrLin);
        const double B = kat.number(k, LinCol::B, attrLin);
        kat.whole(k, LinCol::S, attrLin);
        // Catalogue values are multiplied by the length: R 0.42 and L 10 give "4.20".
        out[VtvCol::R] = fixed(R * L, 2);
        out[VtvCol::X] = fixed(X * L, 2);
        // The branch table holds the opposite sign to the catalogue. A zero B makes the product
        // minus zero, which fixed turns into "0.00".
        out[VtvCol::BC] = fixed(-B * L, 2);
        out[VtvCol::S] = copied(cell(k, LinCol::S));
        if (!branch.clean()) {
            if (bad)
                *bad += branch.bad();
            out.clear();
        }
    }
    // Checked after all the reads, so that one pass gathers the bad cells of both the branch and
    // the catalogue row.
    if (!kat.clean()) {
        if (bad)
            *bad += kat.bad();
        out.clear();
    }
    return out;
}

QMap<int, QString> branchParamsFromCatalogue(const QStringList& row, const ShablonTable& katLin,
                                             const ShablonTable& katTR, QVector<BadNumber>* bad)
{
    QMap<int, QString> out;
    const QString u = cell(row, VtvCol::Unom);
    const QString mark = cell(row, VtvCol::Info);
    NumberCells branch(QStringLiteral("vtv.xml"));
    branch.row(branchRowName(row));
    const bool tr = isTransformer(branch.number(row, VtvCol::TR1, attrVtv));
    if (!branch.clean()) {
        // Not even the catalogue to look in is known.
        if (bad)
            *bad += branch.bad();
        return out;
    }
    const int nameCol = tr ? int(TrCol::name) : int(LinCol::name);
    const int unomCol = tr ? int(TrCol::Unom) : int(LinCol::Unom);
    QVector<BadNumber> unread;
    for (const QStringList& k : tr ? katTR : katLin) {
        // Both are compared as text, so "110" does not match "110.0".
        if (cell(k, unomCol) != u || cell(k, nameCol) != mark)
            continue;
        const QMap<int, QString> p = branchParamsFromEntry(row, k, tr, &unread);
        for (auto it = p.cbegin(); it != p.cend(); ++it)
            out[it.key()] = it.value();
    }
    // One unreadable matching row also discards what the readable ones gave.
    if (!unread.isEmpty()) {
        if (bad)
            *bad += unread;
        out.clear();
    }
    return out;
}
