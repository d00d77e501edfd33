// Flows, currents and losses of a solved regime.

#include "c_urcalc.h"
#include "urformat.h"

#include <algorithm>
#include <cmath>

namespace {

// kA of a three-phase flow in MVA at a line voltage in kV, in amperes.
const double currentFactor = 577.35;

} // namespace

// Goes node by node over the adjacent branches, so a branch between two counted nodes is met from
// both ends. Each end adds its half of the loss to dp and dq, while flow and current go to the
// array of that end. dp, dq, qvl and dPGC are added to and not cleared here, so what they hold on
// entry stays in the result.
void C_URcalc::prnts()
{
    sumDPn = sumDQ = sumDPxx = sumDQxx = sumPn = sumQn = 0;

    for (int i = 0; i < n; ++i) {
        if (type[i] >= 90)
            continue;
        sumPn += Pn[i];
        sumQn += Qn[i];
        const double Ui = U[i];
        const double ci = cosA[i];
        const double si = sinA[i];
        double Gself = G[i];
        double Bself = B[i];
        double sumA = 0, sumB = 0;

        for (int k = 0; k < adjCount[i]; ++k) {
            const int kn = adjNode[colStart[i] + k];
            const int j = adjBranch[adjStart[i] + k];
            // i stands at the start of the branch when the neighbour is its end.
            const bool atStart = kn == iq[j] && i == ip[j];
            double g = gV[j];
            double x = bV[j];
            const double Uk = U[kn];
            double A = (cosA[kn] * g + sinA[kn] * x) * Uk;
            double Bt = (cosA[kn] * x - sinA[kn] * g) * Uk;
            double h = BC[j] / 2;
            double Qc = Ui * Ui * h;

            if (TR1[j] > 0) {
                // A small loaded node is reported in the class of the
                // highest voltage that feeds it.
                if (Pn[i] > 0 && Unom[i] < 15)
                    Ubase[i] = std::max(Ubase[i], Unom[kn]);
                const double t1 = TR1[j];
                const double t2 = TR2[j];
                double K2;
                if (t2 == 0) {
                    A *= t1;
                    Bt *= t1;
                    K2 = t1 * t1;
                } else {
                    // A complex ratio also turns the angle, so the start node multiplies by it and
                    // the end node by its conjugate.
                    K2 = t1 * t1 + t2 * t2;
                    const double a = A, b = Bt;
                    if (atStart) {
                        A = a * t1 - b * t2;
                        Bt = b * t1 + a * t2;
                    } else {
                        A = a * t1 + b * t2;
                        Bt = b * t1 - a * t2;
                    }
                }
                if (atStart) {
                    // The ratio is referred to the start node, so the branch's own admittance is
                    // scaled by K2 only there: a ratio of 0.1 gives 0.01.
                    g *= K2;
                    x *= K2;
                    Gself += g;
                    Bself += x;
                } else {
                    // The magnetising branch sits at the start node only.
                    Qc = 0;
                    h = 0;
                }
            }
            sumA += A;
            sumB += Bt;

            // P is the power leaving the node, hence the minus when it is stored: a flow out of
            // the start node gives a negative ptk1.
            double P = (Ui * g - ci * A + si * Bt) * Ui;
            const double Qs = (Ui * x - ci * Bt - si * A) * Ui;
            // 10 MVA at 110 kV give about 52.5 A. The current is taken before small flows are cut
            // to zero.
            const double I = Ui > 0 ? std::sqrt(P * P + Qs * Qs) / Ui * currentFactor : 0.0;
            if (std::fabs(P) < 0.001)
                P = 0;
            const double Ql = std::fabs(Qs) < 0.001 ? 0.0 : Qs;
            // The half is there because the other end adds its own half; the floor keeps a branch
            // of near-zero admittance from dividing by zero.
            const double L = Ui > 0
                                 ? (P * P + Ql * Ql) / (Ui * Ui) / std::max(g * g + x * x, 1e-6) * 0.5
                                 : 0.0;
            const double dP = g * L;
            const double dQ = x * L;
            sumDPn += dP;
            sumDQ += Qc + dQ;
            sumDQxx += Qc;

            // h adds the charging of this end, which Qs, and so the current, leaves out.
            const double Q = ((x + h) * Ui - ci * Bt - si * A) * Ui;
            // The drop is in per cent of the nominal voltage at the end with the higher actual
            // voltage. With P*R = 2, Q*X = 2 and 10 kV it is 4 %; without a nominal voltage it is
            // 0.
            const double Uref = Ui > Uk ? Unom[i] : Unom[kn];
            const double dU = Uref <= 0.2
                                  ? 0.0
                                  : (std::fabs(P * R[j]) + std::fabs(Q * X[j])) * 100 / (Uref * Uref);

            if (atStart) {
                ptk1[j] = -P;
                qtk1[j] = -Q;
                tok1[j] = I;
                duvl[j] = dU;
                dPGC[j] += GC[j] * Ui * Ui;
            } else {
                ptk2[j] = -P;
                qtk2[j] = -Q;
                tok2[j] = I;
            }
            dp[j] += dP;
            dq[j] += dQ;
            qvl[j] += Qc;
        }

        // Nodes of type 0 keep their Qg; type -2 gets its Pg from the balance as well, own load
        // included.
        if (type[i] != 0)
            Qg[i] = (Bself * Ui - si * sumA - ci * sumB) * Ui + Qn[i];
        if (type[i] == -2)
            Pg[i] = (Gself * Ui + si * sumB - ci * sumA) * Ui + Pn[i];
        if (Gsch[i] > 0 || Bsch[i] != 0) {
            sumDPxx += Gsch[i] * Ui * Ui;
            sumDQxx += Bsch[i] * Ui * Ui;
        }
    }

    if (print <= 0)
        return;
    log << "\n UR: Количество узлов - " + UrFmt::i(n, 4) + ". Количество ветвей - " + UrFmt::i(m, 4)
               + ".";
    log << "Суммарное потребление - " + UrFmt::f(sumPn + sumDPn + sumDPxx, 8, 2) + " МВт +j"
               + UrFmt::f(sumQn, 8, 2) + " мвар. Потери мощности: Нагр -" + UrFmt::f(sumDPn, 8, 2)
               + " ХХ -" + UrFmt::f(sumDPxx, 8, 2) + " +j" + UrFmt::f(sumDQ, 8, 2);
    for (int i = 0; i < n; ++i) {
        if (type[i] == 0)
            continue;
        if (Qg[i] > Qmax[i] + 1.0 || Qg[i] < Qmin[i] - 1.0)
            log << "\tНарушены пределы по Q в узле " + UrFmt::i(number[i]) + " - "
                       + UrFmt::f(Qg[i], 7, 2) + " " + name[i];
    }
}
