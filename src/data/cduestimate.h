#pragma once
// What a "ЦДУ" branch card does not carry: a line's length, cross-section
// and wire mark, a transformer's mark and rating. They are estimated from
// R, X and B and fitted against the wire and transformer catalogues.

#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

class ReadKatLin;
class ReadKatTR;

struct CduLineGuess {
    double length = 0;  // km, from X and B (before the catalogue fit)
    double section = 0; // required cross-section F, mm²
    int S = 0;          // standard section taken, mm²
    int wire = -1;      // catalogue row chosen, -1 when none
    // Cells of the branch row.
    QString L, Scell, Info;
};

struct CduTransformerGuess {
    int entry = -1; // catalogue row chosen, -1 when none
    QString TR1, Scell, Info;
};

class CduEstimator {
public:
    // The catalogues must outlive the estimator.
    CduEstimator(const ReadKatLin& lin, const ReadKatTR& tr);

    // unom: whole kV of the branch (0 when unknown); R, X in Ohm; B in µS
    // (a line's susceptance is 0 or below).
    CduLineGuess line(int unom, double R, double X, double B) const;
    CduTransformerGuess transformer(int unom, double R, double X, double k) const;

    // Fills L, S and Info of a line (k == 0), or TR1, S and Info of a
    // transformer, in a branch row of attrVtv.
    void fill(QStringList& row, int unom, double R, double X, double B, double k) const;

    // Standard cross-sections, mm², ascending.
    static const QVector<int>& standardSections();

private:
    const ReadKatLin& m_lin;
    const ReadKatTR& m_tr;
    // Rows of each (section, voltage) and of each voltage, in file order;
    // only whole voltages, since a branch's voltage is always whole.
    QHash<QPair<int, int>, QVector<int>> m_wires;
    QHash<int, QVector<int>> m_windings;
};
