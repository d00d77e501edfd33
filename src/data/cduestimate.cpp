#include "cduestimate.h"

#include "nettables.h"
#include "reftables.h"

#include <QtGlobal>
#include <cmath>

namespace {

// Coefficients of a line's voltage class.
struct LineClass {
    double x0; // Ohm/km assumed
    double b0; // µS/km assumed
    double c3; // factor of the length check
    int Fmin;  // mm², smallest section of the class
};

const LineClass& lineClass(int unom)
{
    static const LineClass c220 = {0.43, 2.7, 8.0, 240};
    static const LineClass c110 = {0.41, 2.6, 4.0, 120};
    static const LineClass c35 = {0.42, 2.5, 2.25, 70};
    static const LineClass c10 = {0.42, 2.5, 0.8, 25};
    if (unom >= 170)
        return c220;
    if (unom >= 80)
        return c110;
    if (unom > 25)
        return c35;
    return c10;
}

// Reactance per km taken when the susceptance says nothing about X.
const double xNoCharging = 0.08;
// Resistivities, Ohm·mm²/km: cable (charging dominates) and overhead line.
const double rhoCable = 16.5;
const double rhoLine = 31.0;
// A catalogue entry whose weighted error reaches this is never chosen.
const double noFit = 10000.0;

// A catalogue voltage that a whole branch voltage can equal, as its key.
bool wholeKey(double u, int& key)
{
    if (!std::isfinite(u) || std::fabs(u) > 1e9 || u != std::floor(u))
        return false;
    key = int(u);
    return true;
}

} // namespace

const QVector<int>& CduEstimator::standardSections()
{
    static const QVector<int> s = {16, 25, 35, 50, 70, 95, 120, 150, 185, 240, 300, 400, 500, 600};
    return s;
}

CduEstimator::CduEstimator(const ReadKatLin& lin, const ReadKatTR& tr) : m_lin(lin), m_tr(tr)
{
    int key = 0;
    for (int i = 0; i < int(lin.name.size()); ++i)
        if (wholeKey(lin.Unom[size_t(i)], key))
            m_wires[qMakePair(lin.S[size_t(i)], key)].append(i);
    for (int i = 0; i < int(tr.name.size()); ++i)
        if (wholeKey(tr.Unom[size_t(i)], key))
            m_windings[key].append(i);
}

CduLineGuess CduEstimator::line(int unom, double R, double X, double B) const
{
    CduLineGuess g;
    const double b = std::fabs(B);
    // A line without any impedance gets the class of its own voltage too, so
    // its section never depends on the card before it.
    const LineClass& c = lineClass(unom);

    const double Lb = b / c.b0;
    const double Lx = (b > 5.0 * X && b > 0.0) ? X / c.x0 : X / xNoCharging;
    double L = qMax(Lb, Lx);
    const double check = Lx + c.c3 * X;
    if (Lb > check && check > 0.0)
        L /= 2.0;
    g.length = L;

    double F = c.Fmin;
    if (R > 0.0) {
        F = L * (Lb > 3.0 * Lx ? rhoCable : rhoLine) / R;
        if (F < c.Fmin)
            F = c.Fmin;
    }
    g.section = F;

    // First standard section with a 15 % margin; beyond the list the
    // largest one.
    const QVector<int>& sections = standardSections();
    g.S = sections.last();
    for (int s : sections) {
        if (1.15 * s > F) {
            g.S = s;
            break;
        }
    }

    double wireR = 0.0;
    if (L > 0.0) {
        const double r = R / L;
        const double x = X / L;
        const double b1 = b / L;
        double best = noFit;
        const auto it = m_wires.constFind(qMakePair(g.S, unom));
        if (it != m_wires.constEnd()) {
            for (int i : it.value()) {
                const size_t k = size_t(i);
                const double err = 100.0 * std::fabs(m_lin.R[k] - r)
                                   + 25.0 * std::fabs(m_lin.X[k] - x)
                                   + 10.0 * std::fabs(m_lin.B[k] - b1);
                if (err < best) {
                    best = err;
                    g.wire = i;
                    wireR = m_lin.R[k];
                }
            }
        }
    }

    g.L = QString::number(g.wire >= 0 && wireR > 0.0 ? R / wireR : 0.0, 'f', 1);
    g.Scell = QString::number(g.S);
    g.Info = g.wire >= 0 ? m_lin.name[size_t(g.wire)] : QStringLiteral("no");
    return g;
}

CduTransformerGuess CduEstimator::transformer(int unom, double R, double X, double k) const
{
    CduTransformerGuess g;
    g.TR1 = QString::number(k, 'f', 4);
    double best = noFit;
    const auto it = m_windings.constFind(unom);
    if (it != m_windings.constEnd()) {
        for (int i : it.value()) {
            const size_t e = size_t(i);
            const double err = 100.0 * std::fabs(m_tr.R[e] - R) + 25.0 * std::fabs(m_tr.X[e] - X);
            if (err < best) {
                best = err;
                g.entry = i;
            }
        }
    }
    // Ratings are whole kVA: written in full.
    g.Scell = QString::number(g.entry >= 0 ? m_tr.S[size_t(g.entry)] : 0);
    g.Info = g.entry >= 0 ? m_tr.name[size_t(g.entry)] : QStringLiteral("no");
    return g;
}

void CduEstimator::fill(QStringList& row, int unom, double R, double X, double B, double k) const
{
    if (!isTransformer(k)) {
        const CduLineGuess g = line(unom, R, X, B);
        row[VtvCol::L] = g.L;
        row[VtvCol::S] = g.Scell;
        row[VtvCol::Info] = g.Info;
    } else {
        const CduTransformerGuess g = transformer(unom, R, X, k);
        row[VtvCol::TR1] = g.TR1;
        row[VtvCol::S] = g.Scell;
        row[VtvCol::Info] = g.Info;
    }
}
