#include "c_urnewton.h"
#include "urformat.h"
#include "urprobe.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

bool outOfCalc(int t) { return t >= 91; }

// The header keeps the Latin H and E of the original table.
const QString kHeader = QStringLiteral(
    "ШАГ Hебаланс по P  (Pn), УЗЕЛ  Hебаланс по Q  (Qn), УЗEЛ  Шаг по углу,УЗEЛ Шаг по напряж,УЗEЛ");

// Limits of the recovery: added slack nodes and attempts of one call.
const int kMaxNewSlacks = 10;
const int kMaxAttempts = 60;

// Bound of the limited step, in s = tan(theta/2) and in U/Unom. From the
// flat start the first full step of a long, heavily loaded network
// overshoots, its mismatches being linearised at zero angles. A step of 0.3
// in s turns a node by at most 34 degrees (dtheta/ds <= 2), where sine and
// cosine still follow their linear terms closely; 30 % of Unom keeps the
// voltages inside the range a regime has. Near the solution the steps fall
// far below it, so the last passes stay plain Newton steps. On networks of
// 80-105 degrees a bound of 0.1 took twice the passes, 0.5 saved at most
// one, and with 0.8 the attempt still diverged.
const double kStepBound = 0.3;

QString num(int v) { return QString::number(v); }

// The elimination's operations on the mismatches, shared with their replay
// so that both round alike.
inline void pivotQ(double& dq, double dp, double jd, double l)
{
    dq = (dq - dp * jd) / l;
}
inline void reduce(double& d, double a, double dp, double b, double dq)
{
    d -= a * dp + b * dq;
}

// A block row holds pairs (by angle, by voltage); the vector unit takes a
// pair at once, each lane rounded as the plain operation rounds it.
inline void divideRow(double* a, int pairs, double h)
{
#if defined(__SSE2__)
    const __m128d vh = _mm_set1_pd(h);
    for (int k = 0; k < pairs; ++k)
        _mm_storeu_pd(a + 2 * k, _mm_div_pd(_mm_loadu_pd(a + 2 * k), vh));
#else
    for (int k = 0; k < 2 * pairs; ++k)
        a[k] /= h;
#endif
}
inline void pivotRowQ(double* q, const double* p, int pairs, double jd, double l)
{
#if defined(__SSE2__)
    const __m128d vj = _mm_set1_pd(jd), vl = _mm_set1_pd(l);
    for (int k = 0; k < pairs; ++k) {
        const __m128d t = _mm_sub_pd(_mm_loadu_pd(q + 2 * k), _mm_mul_pd(vj, _mm_loadu_pd(p + 2 * k)));
        _mm_storeu_pd(q + 2 * k, _mm_div_pd(t, vl));
    }
#else
    for (int k = 0; k < 2 * pairs; ++k)
        q[k] = (q[k] - jd * p[k]) / l;
#endif
}

} // namespace

C_URnewton::C_URnewton(C_URcalc& calc) : c(calc), n(calc.n), nFill(calc.nFill)
{
    const size_t nn = size_t(n);
    for (auto* v : {&dP, &dQ, &Pcalc, &Qcalc, &Hd, &Nd, &Jd, &Ld, &w, &ds, &du})
        v->assign(nn, 0.0);
    cnt.assign(nn, 0);
    cap.assign(nn, 0);
    pos.assign(nn, -1);
    for (int i = 0; i < n; ++i)
        cap[i] = (i + 1 < n ? c.colStart[i + 1] : c.nFill - 10) - c.colStart[i];
    col.assign(size_t(std::max(c.nFill, 0)), -1);
    off.assign(size_t(std::max(c.nFill, 0)) * 4, 0.0);
    c.cosA.resize(nn, 0.0);
    c.sinA.resize(nn, 0.0);
    rank.assign(nn, 0);
    for (int step = 0; step < n; ++step)
        rank[c.order[step]] = step;
    takeLinks();
}

void C_URnewton::takeLinks()
{
    linkStart.assign(size_t(n) + 1, 0);
    gOwn.assign(size_t(n), 0.0);
    bOwn.assign(size_t(n), 0.0);
    links.clear();
    for (int i = 0; i < n; ++i) {
        linkStart[i] = int(links.size());
        double gi = c.G[i], bi = c.B[i];
        for (int k = 0, count = c.adjCount[i]; k < count; ++k) {
            const int j = c.adjNode[c.colStart[i] + k];
            const int b = c.adjBranch[c.adjStart[i] + k];
            Link l{c.gV[b], c.bV[b], c.TR1[b], 0.0, j, false};
            if (l.t1 > 0) {
                l.t2 = c.TR2[b];
                l.toEnd = j == c.iq[b];
                if (l.toEnd) {
                    const double k2 = l.t1 * l.t1 + l.t2 * l.t2;
                    gi += l.g * k2;
                    bi += l.x * k2;
                }
            }
            links.push_back(l);
        }
        gOwn[i] = gi;
        bOwn[i] = bi;
    }
    linkStart[n] = int(links.size());
}

void C_URnewton::prepareCall()
{
    if (first.on && linksKept)
        return;
    takeLinks();
    linksKept = first.on;
}

void C_URnewton::angles()
{
    int i = 0;
#if defined(__SSE2__)
    // Two nodes at a time, each lane rounded as below.
    const __m128d one = _mm_set1_pd(1.0), two = _mm_set1_pd(2.0);
    for (; i + 1 < n; i += 2) {
        const __m128d s = _mm_loadu_pd(c.s.data() + i);
        const __m128d ss = _mm_mul_pd(s, s);
        const __m128d d = _mm_add_pd(one, ss);
        _mm_storeu_pd(c.cosA.data() + i, _mm_div_pd(_mm_sub_pd(one, ss), d));
        _mm_storeu_pd(c.sinA.data() + i, _mm_div_pd(_mm_mul_pd(two, s), d));
        _mm_storeu_pd(w.data() + i, _mm_div_pd(_mm_mul_pd(two, _mm_loadu_pd(c.U.data() + i)), d));
    }
#endif
    for (; i < n; ++i) {
        const double s = c.s[i];
        const double d = 1.0 + s * s;
        c.cosA[i] = (1.0 - s * s) / d;
        c.sinA[i] = 2.0 * s / d;
        w[i] = 2.0 * c.U[i] / d;
    }
}

void C_URnewton::assemble()
{
    assembledToPlan = intoPlan;
    intoPlan = false;
    if (assembledToPlan)
        assembleAs<true, true>();
    else
        assembleAs<true, false>();
}

void C_URnewton::mismatches()
{
    assembleAs<false, false>();
}

// With jacobian false only the injections, mismatches and outputs, by the
// same operations as the full assembly.
template <bool jacobian, bool toPlan>
void C_URnewton::assembleAs()
{
    double* const blk = toPlan ? plan.blk.data() : nullptr;
    const int* const rowSlot = toPlan ? plan.rowSlot.data() : nullptr;
    const std::vector<double>& cs = c.cosA;
    const std::vector<double>& sn = c.sinA;
    Norms nm;
    for (int i = 0; i < n; ++i) {
        const int t = c.type[i];
        if (jacobian)
            cnt[i] = 0;
        if (outOfCalc(t)) {
            c.s[i] = c.U[i] = c.Pn[i] = c.Qn[i] = c.Pg[i] = c.Qg[i] = 0;
            dP[i] = dQ[i] = Pcalc[i] = Qcalc[i] = 0;
            if (jacobian)
                Hd[i] = Nd[i] = Jd[i] = Ld[i] = 0;
            continue;
        }
        const bool slack = t == -2;
        const bool held = t == 1;
        const double ui = c.U[i], ci = cs[i], si = sn[i];
        const double gi = gOwn[i], bi = bOwn[i];
        double s1 = 0, s2 = 0;
        const int rowP = c.rowP[i], rowQ = c.rowQ[i], cols = c.colStart[i];
        int prev = -1, block = -1;
        double *bP = nullptr, *bQ = nullptr;
        for (const Link *l = links.data() + linkStart[i], *e = links.data() + linkStart[i + 1]; l != e; ++l) {
            const int j = l->j;
            const double g = l->g, x = l->x;
            double e1 = g * cs[j] + x * sn[j];
            double e2 = x * cs[j] - g * sn[j];
            const double t1 = l->t1;
            if (t1 > 0) {
                const double t2 = l->t2;
                const bool toEnd = l->toEnd;
                if (t2 == 0) {
                    e1 *= t1;
                    e2 *= t1;
                } else if (toEnd) {
                    const double a = t1 * e1 - t2 * e2;
                    e2 = t2 * e1 + t1 * e2;
                    e1 = a;
                } else {
                    const double a = t1 * e1 + t2 * e2;
                    e2 = t1 * e2 - t2 * e1;
                    e1 = a;
                }
            }
            s1 += c.U[j] * e1;
            s2 += c.U[j] * e2;
            if (!jacobian || slack)
                continue;
            if (j != prev) {
                prev = j;
                const int tj = c.type[j];
                if (tj == -2 || outOfCalc(tj)) {
                    block = -1;
                } else {
                    block = cnt[i]++;
                    if (toPlan) {
                        // The plan's slot of this block: both rows side by side.
                        bP = blk + 4 * (rowSlot[i] + block);
                        bQ = bP + 2;
                    } else {
                        col[cols + block] = j;
                        bP = off.data() + rowP + 2 * block;
                        bQ = off.data() + rowQ + 2 * block;
                    }
                    bP[0] = bP[1] = bQ[0] = bQ[1] = 0;
                }
            }
            if (block < 0)
                continue;
            const bool heldJ = c.type[j] == 1;
            const double p1 = ci * e2 + si * e1;
            const double p2 = ci * e1 - si * e2;
            bP[0] += -w[j] * ui * p1;
            if (!heldJ)
                bP[1] += -ui * p2;
            if (!held) {
                bQ[0] += w[j] * ui * p2;
                if (!heldJ)
                    bQ[1] += -ui * p1;
            }
        }
        const double p = ui * ui * gi - ui * (ci * s1 - si * s2);
        const double q = ui * ui * bi - ui * (si * s1 + ci * s2);
        Pcalc[i] = p;
        Qcalc[i] = q;
        if (slack) {
            dP[i] = dQ[i] = 0;
            if (jacobian)
                Hd[i] = Nd[i] = Jd[i] = Ld[i] = 0;
            c.Pg[i] = c.Pn[i] + p;
            c.Qg[i] = c.Qn[i] + q;
            nm.take(i, dP[i], dQ[i], c.Unom[i]);
            continue;
        }
        dP[i] = c.Pg[i] - c.Pn[i] - p;
        if (jacobian)
            Hd[i] = w[i] * (si * s1 + ci * s2);
        if (held) {
            dQ[i] = 0;
            if (jacobian)
                Nd[i] = Jd[i] = Ld[i] = 0;
            c.Qg[i] = c.Qn[i] + q;
        } else {
            dQ[i] = c.Qg[i] - c.Qn[i] - q;
            if (jacobian) {
                Nd[i] = 2.0 * ui * gi - (ci * s1 - si * s2);
                Jd[i] = w[i] * (si * s2 - ci * s1);
                Ld[i] = 2.0 * ui * bi - (si * s1 + ci * s2);
            }
        }
        nm.take(i, dP[i], dQ[i], c.Unom[i]);
    }
    passNorms = nm;
}

bool C_URnewton::block(int i, int j, double out[4]) const
{
    for (int k = 0; k < cnt[i]; ++k) {
        if (col[c.colStart[i] + k] != j)
            continue;
        out[0] = off[c.rowP[i] + 2 * k];
        out[1] = off[c.rowP[i] + 2 * k + 1];
        out[2] = off[c.rowQ[i] + 2 * k];
        out[3] = off[c.rowQ[i] + 2 * k + 1];
        return true;
    }
    return false;
}

void C_URnewton::Norms::take(int i, double dp, double dq, double unom)
{
#if defined(__SSE2__)
    // Both quotients in one division, each lane rounded alike.
    const __m128d absMask = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
    const __m128d v = _mm_div_pd(_mm_and_pd(_mm_set_pd(dq, dp), absMask), _mm_set1_pd(unom));
    const double p = _mm_cvtsd_f64(v);
    const double q = _mm_cvtsd_f64(_mm_unpackhi_pd(v, v));
#else
    const double p = std::abs(dp) / unom;
    const double q = std::abs(dq) / unom;
#endif
    if (!std::isfinite(p) || !std::isfinite(q))
        finite = false;
    if (p > dP) {
        dP = p;
        iP = i;
    }
    if (q > dQ) {
        dQ = q;
        iQ = i;
    }
}


bool C_URnewton::eliminate()
{
    // The column map must be free again for the next solve.
    auto failed = [this]() {
        std::fill(pos.begin(), pos.end(), -1);
        return false;
    };
    const bool record = recording;
    if (record) {
        first.rows.clear();
        first.factors.clear();
    }
    for (int step = 0; step < n; ++step) {
        const int p = c.order[step];
        const int np = cnt[p];
        double* pP = off.data() + c.rowP[p];
        double* pQ = off.data() + c.rowQ[p];
        const int* pc = col.data() + c.colStart[p];
        if (record) {
            first.rows.push_back(Hd[p] != 0);
            first.rows.push_back(Ld[p] != 0);
            first.rows.push_back(np);
            first.factors.push_back(Hd[p]);
            first.factors.push_back(Jd[p]);
        }

        // Normalise the pivot rows; a row without its equation counts as 0.
        if (Hd[p] != 0) {
            const double h = Hd[p];
            dP[p] /= h;
            Nd[p] /= h;
            divideRow(pP, np, h);
        } else {
            dP[p] = 0;
            Nd[p] = 0;
            for (int k = 0; k < 2 * np; ++k)
                pP[k] = 0;
        }
        if (Ld[p] != 0) {
            const double l = Ld[p] - Nd[p] * Jd[p];
            Ld[p] = l;
            pivotQ(dQ[p], dP[p], Jd[p], l);
            pivotRowQ(pQ, pP, np, Jd[p], l);
        } else {
            dQ[p] = 0;
            for (int k = 0; k < 2 * np; ++k)
                pQ[k] = 0;
        }
        if (record)
            first.factors.push_back(Ld[p]);

        for (int kb = 0; kb < np; ++kb) {
            const int j = pc[kb];
            const int base = c.colStart[j];
            double* jP = off.data() + c.rowP[j];
            double* jQ = off.data() + c.rowQ[j];
            int* jc = col.data() + base;
            int nj = cnt[j];
            for (int k = 0; k < nj; ++k)
                pos[jc[k]] = k;
            const int at = pos[p];
            if (at < 0)
                return failed();
            const double hjp = jP[2 * at], njp = jP[2 * at + 1];
            const double jjp = jQ[2 * at], ljp = jQ[2 * at + 1];
            // Row j's block in column p goes; the others keep their order.
            pos[p] = -1;
            for (int k = at; k + 1 < nj; ++k) {
                jc[k] = jc[k + 1];
                pos[jc[k]] = k;
                jP[2 * k] = jP[2 * k + 2];
                jP[2 * k + 1] = jP[2 * k + 3];
                jQ[2 * k] = jQ[2 * k + 2];
                jQ[2 * k + 1] = jQ[2 * k + 3];
            }
            --nj;

            const double np1 = njp - hjp * Nd[p];
            const double lp1 = ljp - jjp * Nd[p];
            reduce(dP[j], hjp, dP[p], np1, dQ[p]);
            reduce(dQ[j], jjp, dP[p], lp1, dQ[p]);
            if (record) {
                first.rows.push_back(rank[j]);
                first.factors.insert(first.factors.end(), {hjp, np1, jjp, lp1});
            }
#if defined(__SSE2__)
            const __m128d vh = _mm_set1_pd(hjp), vn = _mm_set1_pd(np1);
            const __m128d vj = _mm_set1_pd(jjp), vl = _mm_set1_pd(lp1);
#endif
            for (int kc = 0; kc < np; ++kc) {
                const int cc = pc[kc];
#if defined(__SSE2__)
                const __m128d va = _mm_loadu_pd(pP + 2 * kc), vb = _mm_loadu_pd(pQ + 2 * kc);
                const __m128d vp = _mm_add_pd(_mm_mul_pd(vh, va), _mm_mul_pd(vn, vb));
                const __m128d vq = _mm_add_pd(_mm_mul_pd(vj, va), _mm_mul_pd(vl, vb));
#else
                const double as = pP[2 * kc], au = pP[2 * kc + 1];
                const double bs = pQ[2 * kc], bu = pQ[2 * kc + 1];
                const double ps = hjp * as + np1 * bs;
                const double pu = hjp * au + np1 * bu;
                const double qs = jjp * as + lp1 * bs;
                const double qu = jjp * au + lp1 * bu;
#endif
                if (cc == j) {
#if defined(__SSE2__)
                    const double ps = _mm_cvtsd_f64(vp), pu = _mm_cvtsd_f64(_mm_unpackhi_pd(vp, vp));
                    const double qs = _mm_cvtsd_f64(vq), qu = _mm_cvtsd_f64(_mm_unpackhi_pd(vq, vq));
#endif
                    if (Hd[j] != 0) {
                        Hd[j] -= ps;
                        Nd[j] -= pu;
                    }
                    if (Ld[j] != 0) {
                        Jd[j] -= qs;
                        Ld[j] -= qu;
                    }
                    continue;
                }
                int k = pos[cc];
                if (k < 0) {
                    if (nj >= cap[j])
                        return failed();
                    k = nj++;
                    jc[k] = cc;
                    pos[cc] = k;
                    jP[2 * k] = jP[2 * k + 1] = jQ[2 * k] = jQ[2 * k + 1] = 0;
                }
#if defined(__SSE2__)
                _mm_storeu_pd(jP + 2 * k, _mm_sub_pd(_mm_loadu_pd(jP + 2 * k), vp));
                _mm_storeu_pd(jQ + 2 * k, _mm_sub_pd(_mm_loadu_pd(jQ + 2 * k), vq));
#else
                jP[2 * k] -= ps;
                jP[2 * k + 1] -= pu;
                jQ[2 * k] -= qs;
                jQ[2 * k + 1] -= qu;
#endif
            }
            for (int k = 0; k < nj; ++k)
                pos[jc[k]] = -1;
            cnt[j] = nj;
        }
    }
    return true;
}

bool C_URnewton::solve()
{
    if (first.on && !recording) {
        if (!planFits())
            makePlan();
        if (plan.usable) {
            solveByPlan();
            assembledToPlan = false;
            return true;
        }
    }
    assembledToPlan = false;
    if (!eliminate())
        return false;
    backSubstitute(off, col, cnt, Hd, Nd, Ld);
    return true;
}

bool C_URnewton::planFits() const
{
    return plan.valid && c.type.size() == size_t(n)
           && std::memcmp(c.type.data(), plan.type.data(), size_t(n) * sizeof(int)) == 0;
}

// The elimination below run on the columns alone, right after an assembly.
// Slots: every block of the assembly, rows in elimination order, then every
// fill-in as it comes.
void C_URnewton::makePlan()
{
    Plan& pl = plan;
    pl.valid = true;
    pl.usable = false;
    pl.type = c.type;
    const size_t nn = size_t(n);
    // Per node its live blocks in the elimination's order: column, slot.
    std::vector<std::vector<std::pair<int, int>>> rows(nn);
    pl.initSlot.clear();
    pl.initP.clear();
    pl.initQ.clear();
    pl.fillSlots.clear();
    int slots = 0;
    pl.rowSlot.assign(nn, 0);
    for (int step = 0; step < n; ++step) {
        const int i = c.order[step];
        pl.rowSlot[i] = slots;
        for (int k = 0; k < cnt[i]; ++k) {
            rows[i].push_back({col[c.colStart[i] + k], slots});
            pl.initSlot.push_back(slots++);
            pl.initP.push_back(c.rowP[i] + 2 * k);
            pl.initQ.push_back(c.rowQ[i] + 2 * k);
        }
    }
    pl.entStart.assign(nn + 1, 0);
    pl.entSlot.clear();
    pl.entCol.clear();
    pl.ops.clear();
    std::vector<int> at(nn, -1);
    for (int step = 0; step < n; ++step) {
        const int p = c.order[step];
        pl.entStart[step] = int(pl.entSlot.size());
        const std::vector<std::pair<int, int>> pr = rows[p];
        for (const auto& e : pr) {
            pl.entSlot.push_back(e.second);
            pl.entCol.push_back(rank[e.first]);
        }
        for (const auto& e : pr) {
            const int j = e.first;
            std::vector<std::pair<int, int>>& rj = rows[j];
            for (int k = 0; k < int(rj.size()); ++k)
                at[rj[k].first] = k;
            const int a = at[p];
            for (const auto& x : rj)
                at[x.first] = -1;
            if (a < 0)
                return;
            pl.ops.push_back(rj[a].second);
            rj.erase(rj.begin() + a);
            for (int k = 0; k < int(rj.size()); ++k)
                at[rj[k].first] = k;
            for (const auto& x : pr) {
                const int cc = x.first;
                if (cc == j) {
                    pl.ops.push_back(-1);
                    continue;
                }
                if (at[cc] < 0) {
                    if (int(rj.size()) >= cap[j]) {
                        for (const auto& y : rj)
                            at[y.first] = -1;
                        return;
                    }
                    at[cc] = int(rj.size());
                    rj.push_back({cc, slots});
                    pl.fillSlots.push_back(slots++);
                }
                pl.ops.push_back(rj[at[cc]].second);
            }
            for (const auto& y : rj)
                at[y.first] = -1;
        }
    }
    pl.entStart[nn] = int(pl.entSlot.size());
    pl.blk.assign(size_t(slots) * 4, 0.0);
    pl.diag.assign(nn, StepDiag());
    pl.step.assign(nn, StepPair());
    pl.usable = true;
}

// eliminate() and backSubstitute() by the plan: node values by step, the
// blocks in their slots.
void C_URnewton::solveByPlan()
{
    Plan& pl = plan;
    const int* order = c.order.data();
    StepDiag* D = pl.diag.data();
    for (int step = 0; step < n; ++step) {
        const int i = order[step];
        D[step].H = Hd[i];
        D[step].N = Nd[i];
        D[step].J = Jd[i];
        D[step].L = Ld[i];
        D[step].P = dP[i];
        D[step].Q = dQ[i];
    }
    double* blk = pl.blk.data();
    for (size_t k = 0; !assembledToPlan && k < pl.initSlot.size(); ++k) {
        double* b = blk + 4 * pl.initSlot[k];
        b[0] = off[pl.initP[k]];
        b[1] = off[pl.initP[k] + 1];
        b[2] = off[pl.initQ[k]];
        b[3] = off[pl.initQ[k] + 1];
    }
    for (int f : pl.fillSlots)
        std::fill(blk + 4 * f, blk + 4 * f + 4, 0.0);

    const int* ops = pl.ops.data();
    for (int s = 0; s < n; ++s) {
        const int* es = pl.entSlot.data() + pl.entStart[s];
        const int* ec = pl.entCol.data() + pl.entStart[s];
        const int np = pl.entStart[s + 1] - pl.entStart[s];
        if (D[s].H != 0) {
            const double h = D[s].H;
            D[s].P /= h;
            D[s].N /= h;
            for (int k = 0; k < np; ++k)
                divideRow(blk + 4 * es[k], 1, h);
        } else {
            D[s].P = 0;
            D[s].N = 0;
            for (int k = 0; k < np; ++k)
                blk[4 * es[k]] = blk[4 * es[k] + 1] = 0;
        }
        if (D[s].L != 0) {
            const double l = D[s].L - D[s].N * D[s].J;
            D[s].L = l;
            pivotQ(D[s].Q, D[s].P, D[s].J, l);
            for (int k = 0; k < np; ++k)
                pivotRowQ(blk + 4 * es[k] + 2, blk + 4 * es[k], 1, D[s].J, l);
        } else {
            D[s].Q = 0;
            for (int k = 0; k < np; ++k)
                blk[4 * es[k] + 2] = blk[4 * es[k] + 3] = 0;
        }
        for (int kb = 0; kb < np; ++kb) {
            const int j = ec[kb];
            const double* a = blk + 4 * *ops++;
            const double hjp = a[0], njp = a[1], jjp = a[2], ljp = a[3];
            const double np1 = njp - hjp * D[s].N;
            const double lp1 = ljp - jjp * D[s].N;
            reduce(D[j].P, hjp, D[s].P, np1, D[s].Q);
            reduce(D[j].Q, jjp, D[s].P, lp1, D[s].Q);
            // The pivot's own column is the diagonal block of row j, the
            // kb-th; every other goes to the slot the plan gives.
            const int* tg = ops;
            ops += np;
#if defined(__SSE2__)
            const __m128d vh = _mm_set1_pd(hjp), vn = _mm_set1_pd(np1);
            const __m128d vj = _mm_set1_pd(jjp), vl = _mm_set1_pd(lp1);
            auto product = [&](int kc, __m128d& vp, __m128d& vq) {
                const double* pk = blk + 4 * es[kc];
                const __m128d va = _mm_loadu_pd(pk), vb = _mm_loadu_pd(pk + 2);
                vp = _mm_add_pd(_mm_mul_pd(vh, va), _mm_mul_pd(vn, vb));
                vq = _mm_add_pd(_mm_mul_pd(vj, va), _mm_mul_pd(vl, vb));
            };
            auto toBlock = [&](int kc) {
                __m128d vp, vq;
                product(kc, vp, vq);
                double* d = blk + 4 * tg[kc];
                _mm_storeu_pd(d, _mm_sub_pd(_mm_loadu_pd(d), vp));
                _mm_storeu_pd(d + 2, _mm_sub_pd(_mm_loadu_pd(d + 2), vq));
            };
            for (int kc = 0; kc < kb; ++kc)
                toBlock(kc);
            for (int kc = kb + 1; kc < np; ++kc)
                toBlock(kc);
            __m128d vp, vq;
            product(kb, vp, vq);
            const double ps = _mm_cvtsd_f64(vp), pu = _mm_cvtsd_f64(_mm_unpackhi_pd(vp, vp));
            const double qs = _mm_cvtsd_f64(vq), qu = _mm_cvtsd_f64(_mm_unpackhi_pd(vq, vq));
#else
            auto product = [&](int kc, double out[4]) {
                const double* pk = blk + 4 * es[kc];
                const double as = pk[0], au = pk[1], bs = pk[2], bu = pk[3];
                out[0] = hjp * as + np1 * bs;
                out[1] = hjp * au + np1 * bu;
                out[2] = jjp * as + lp1 * bs;
                out[3] = jjp * au + lp1 * bu;
            };
            for (int kc = 0; kc < np; ++kc) {
                if (kc == kb)
                    continue;
                double q[4];
                product(kc, q);
                double* d = blk + 4 * tg[kc];
                d[0] -= q[0];
                d[1] -= q[1];
                d[2] -= q[2];
                d[3] -= q[3];
            }
            double q[4];
            product(kb, q);
            const double ps = q[0], pu = q[1], qs = q[2], qu = q[3];
#endif
            if (D[j].H != 0) {
                D[j].H -= ps;
                D[j].N -= pu;
            }
            if (D[j].L != 0) {
                D[j].J -= qs;
                D[j].L -= qu;
            }
        }
    }

    StepPair* X = pl.step.data();
    for (int s = n - 1; s >= 0; --s) {
        const int* es = pl.entSlot.data() + pl.entStart[s];
        const int* ec = pl.entCol.data() + pl.entStart[s];
        const int np = pl.entStart[s + 1] - pl.entStart[s];
        double u = 0;
        if (D[s].L != 0) {
            u = D[s].Q;
            for (int k = 0; k < np; ++k) {
                const double* b = blk + 4 * es[k];
                u -= b[2] * X[ec[k]].s + b[3] * X[ec[k]].u;
            }
        }
        X[s].u = u;
        double a = 0;
        if (D[s].H != 0) {
            a = D[s].P - D[s].N * u;
            for (int k = 0; k < np; ++k) {
                const double* b = blk + 4 * es[k];
                a -= b[0] * X[ec[k]].s + b[1] * X[ec[k]].u;
            }
        }
        X[s].s = a;
    }
    for (int s = 0; s < n; ++s) {
        ds[order[s]] = X[s].s;
        du[order[s]] = X[s].u;
    }
}

void C_URnewton::backSubstitute(const std::vector<double>& offv, const std::vector<int>& colv,
                                const std::vector<int>& cntv, const std::vector<double>& h,
                                const std::vector<double>& nd, const std::vector<double>& l)
{
    for (int step = n - 1; step >= 0; --step) {
        const int p = c.order[step];
        const double* pP = offv.data() + c.rowP[p];
        const double* pQ = offv.data() + c.rowQ[p];
        const int* pc = colv.data() + c.colStart[p];
        const int np = cntv[p];
        double u = 0;
        if (l[p] != 0) {
            u = dQ[p];
            for (int k = 0; k < np; ++k)
                u -= pQ[2 * k] * ds[pc[k]] + pQ[2 * k + 1] * du[pc[k]];
        }
        du[p] = u;
        double a = 0;
        if (h[p] != 0) {
            a = dP[p] - nd[p] * u;
            for (int k = 0; k < np; ++k)
                a -= pP[2 * k] * ds[pc[k]] + pP[2 * k + 1] * du[pc[k]];
        }
        ds[p] = a;
    }
}

void C_URnewton::keepFirstPass(bool on)
{
    first.on = on;
    first.valid = false;
    linksKept = false;
    plan.valid = false;
}

// The present state is the recorded one, bit for bit.
bool C_URnewton::atFirst() const
{
    const size_t nn = size_t(n);
    return first.on && first.valid && c.U.size() == nn && c.s.size() == nn && c.type.size() == nn
           && std::memcmp(c.U.data(), first.U.data(), nn * sizeof(double)) == 0
           && std::memcmp(c.s.data(), first.s.data(), nn * sizeof(double)) == 0
           && std::memcmp(c.type.data(), first.type.data(), nn * sizeof(int)) == 0;
}

bool C_URnewton::recordFirstHere()
{
    if (!first.on)
        return false;
    if (atFirst())
        return true;
    first.valid = false;
    // As the first pass of an attempt records it.
    angles();
    intoPlan = false;
    assemble();
    keepFirstState();
    recording = true;
    const bool solved = solve();
    recording = false;
    if (solved)
        recordFirst();
    return solved;
}

void C_URnewton::keepFirstState()
{
    first.U = c.U;
    first.s = c.s;
    first.type = c.type;
    first.cosA = c.cosA;
    first.sinA = c.sinA;
    first.Pcalc = Pcalc;
    first.Qcalc = Qcalc;
}

// Right after an assembly and a successful elimination with recording.
void C_URnewton::recordFirst()
{
    FirstPass& f = first;
    const size_t nn = size_t(n);
    f.diag.assign(nn, StepDiag());
    f.step.assign(nn, StepPair());
    f.entStart.assign(nn + 1, 0);
    f.entCol.clear();
    f.ent.clear();
    for (int s = 0; s < n; ++s) {
        const int p = c.order[s];
        f.entStart[s] = int(f.entCol.size());
        for (int k = 0; k < cnt[p]; ++k) {
            f.entCol.push_back(rank[col[c.colStart[p] + k]]);
            const double* bP = off.data() + c.rowP[p] + 2 * k;
            const double* bQ = off.data() + c.rowQ[p] + 2 * k;
            f.ent.insert(f.ent.end(), {bP[0], bP[1], bQ[0], bQ[1]});
        }
        f.diag[s].H = Hd[p];
        f.diag[s].N = Nd[p];
        f.diag[s].L = Ld[p];
    }
    f.entStart[nn] = int(f.entCol.size());

    f.haveBase = false;
    f.rowAt.assign(nn, 0);
    f.factorAt.assign(nn, 0);
    f.inStart.assign(nn + 1, 0);
    f.mark.assign(nn, 0);
    {
        const int* r = f.rows.data();
        int fa = 0;
        for (int s = 0; s < n; ++s) {
            f.rowAt[s] = int(r - f.rows.data());
            f.factorAt[s] = fa;
            const int np = r[2];
            r += 3;
            fa += 3;
            for (int kb = 0; kb < np; ++kb, ++r, fa += 4)
                ++f.inStart[*r + 1];
        }
        for (int s = 0; s < n; ++s)
            f.inStart[s + 1] += f.inStart[s];
        f.inFrom.assign(size_t(f.inStart[nn]), 0);
        f.inFactor.assign(size_t(f.inStart[nn]), 0);
        std::vector<int> fillAt(f.inStart.begin(), f.inStart.end() - 1);
        r = f.rows.data();
        fa = 0;
        for (int s = 0; s < n; ++s) {
            const int np = r[2];
            r += 3;
            fa += 3;
            for (int kb = 0; kb < np; ++kb, ++r, fa += 4) {
                const int k = fillAt[*r]++;
                f.inFrom[k] = s;
                f.inFactor[k] = fa;
            }
        }
    }
    first.valid = true;
}

// The assembly's mismatches and outputs from the injections recorded for
// these voltages and angles, with the loads and generation as they are now.
void C_URnewton::mismatchesAtFirst()
{
    Norms nm;
    for (int i = 0; i < n; ++i) {
        const int t = c.type[i];
        if (outOfCalc(t)) {
            c.s[i] = c.U[i] = c.Pn[i] = c.Qn[i] = c.Pg[i] = c.Qg[i] = 0;
            dP[i] = dQ[i] = Pcalc[i] = Qcalc[i] = 0;
            continue;
        }
        const double p = first.Pcalc[i];
        const double q = first.Qcalc[i];
        Pcalc[i] = p;
        Qcalc[i] = q;
        if (t == -2) {
            dP[i] = dQ[i] = 0;
            c.Pg[i] = c.Pn[i] + p;
            c.Qg[i] = c.Qn[i] + q;
            nm.take(i, dP[i], dQ[i], c.Unom[i]);
            continue;
        }
        dP[i] = c.Pg[i] - c.Pn[i] - p;
        if (t == 1) {
            dQ[i] = 0;
            c.Qg[i] = c.Qn[i] + q;
        } else {
            dQ[i] = c.Qg[i] - c.Qn[i] - q;
        }
        nm.take(i, dP[i], dQ[i], c.Unom[i]);
    }
    passNorms = nm;
}

// The recorded elimination replayed on the present mismatches, then the
// back substitution through the recorded blocks.
void C_URnewton::solveAtFirst()
{
    FirstPass& fp = first;
    const int* order = c.order.data();
    StepDiag* D = fp.diag.data();
    for (int s = 0; s < n; ++s) {
        D[s].P = dP[order[s]];
        D[s].Q = dQ[order[s]];
    }
    if (!fp.haveBase) {
        fp.before.resize(size_t(n));
        for (int s = 0; s < n; ++s)
            fp.before[s] = {D[s].P, D[s].Q};
    }
    if (fp.haveBase && replayChanged()) {
        // D holds the eliminated mismatches.
    } else {
        replayAll();
        if (!fp.haveBase) {
            fp.haveBase = true;
            fp.after.resize(size_t(n));
            for (int s = 0; s < n; ++s)
                fp.after[s] = {D[s].P, D[s].Q};
        }
    }
    backSubstituteFirst();
}

void C_URnewton::replayAll()
{
    FirstPass& fp = first;
    StepDiag* D = fp.diag.data();
    const int* r = fp.rows.data();
    const double* f = fp.factors.data();
    for (int s = 0; s < n; ++s) {
        const bool hOn = r[0] != 0, lOn = r[1] != 0;
        const int np = r[2];
        r += 3;
        const double h = f[0], jd = f[1], l = f[2];
        f += 3;
        if (hOn)
            D[s].P /= h;
        else
            D[s].P = 0;
        if (lOn)
            pivotQ(D[s].Q, D[s].P, jd, l);
        else
            D[s].Q = 0;
        for (int kb = 0; kb < np; ++kb, ++r, f += 4) {
            const int j = *r;
            reduce(D[j].P, f[0], D[s].P, f[1], D[s].Q);
            reduce(D[j].Q, f[2], D[s].P, f[3], D[s].Q);
        }
    }
}

// The replay of the steps whose mismatches differ from those of the base
// replay and of the steps they reduce; false when too many differ.
bool C_URnewton::replayChanged()
{
    FirstPass& fp = first;
    StepDiag* D = fp.diag.data();
    const StepPair* before = fp.before.data();
    auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof(double)) == 0; };
    std::vector<int>& changed = fp.changed;
    changed.clear();
    char* mark = fp.mark.data();
    for (int s = 0; s < n; ++s)
        if (!same(D[s].P, before[s].s) || !same(D[s].Q, before[s].u))
            mark[s] = 1;
    // A changed step changes every row it reduces.
    for (int s = 0; s < n; ++s) {
        if (!mark[s])
            continue;
        changed.push_back(s);
        const int* r = fp.rows.data() + fp.rowAt[s];
        for (int kb = 0; kb < r[2]; ++kb)
            mark[r[3 + kb]] = 1;
    }
    if (changed.size() > size_t(n) / 8) {
        for (int a : changed)
            mark[a] = 0;
        return false;
    }
    const StepPair* after = fp.after.data();
    // Unchanged steps take the base's result, changed ones are made below
    // in step order, each after every step that reduces it.
    for (int s = 0; s < n; ++s) {
        if (mark[s])
            continue;
        D[s].P = after[s].s;
        D[s].Q = after[s].u;
    }
    for (int j : changed) {
        mark[j] = 0;
        double P = D[j].P, Q = D[j].Q;
        for (int k = fp.inStart[j]; k < fp.inStart[j + 1]; ++k) {
            const int s = fp.inFrom[k];
            const double* f = fp.factors.data() + fp.inFactor[k];
            reduce(P, f[0], D[s].P, f[1], D[s].Q);
            reduce(Q, f[2], D[s].P, f[3], D[s].Q);
        }
        const int* r = fp.rows.data() + fp.rowAt[j];
        const double* f = fp.factors.data() + fp.factorAt[j];
        if (r[0] != 0)
            P /= f[0];
        else
            P = 0;
        if (r[1] != 0)
            pivotQ(Q, P, f[1], f[2]);
        else
            Q = 0;
        D[j].P = P;
        D[j].Q = Q;
    }
    return true;
}

// As backSubstitute() on the recorded blocks.
void C_URnewton::backSubstituteFirst()
{
    FirstPass& fp = first;
    const int* order = c.order.data();
    StepDiag* D = fp.diag.data();
    StepPair* X = fp.step.data();
    const int* ec = fp.entCol.data();
    const double* b = fp.ent.data();
    for (int s = n - 1; s >= 0; --s) {
        const int from = fp.entStart[s], to = fp.entStart[s + 1];
        double u = 0;
        if (D[s].L != 0) {
            u = D[s].Q;
            for (int k = from; k < to; ++k)
                u -= b[4 * k + 2] * X[ec[k]].s + b[4 * k + 3] * X[ec[k]].u;
        }
        X[s].u = u;
        double a = 0;
        if (D[s].H != 0) {
            a = D[s].P - D[s].N * u;
            for (int k = from; k < to; ++k)
                a -= b[4 * k] * X[ec[k]].s + b[4 * k + 1] * X[ec[k]].u;
        }
        X[s].s = a;
    }
    for (int s = 0; s < n; ++s) {
        ds[order[s]] = X[s].s;
        du[order[s]] = X[s].u;
    }
}

void C_URnewton::limitStep()
{
    double largest = 0;
    for (int i = 0; i < n; ++i) {
        if (outOfCalc(c.type[i]))
            continue;
        largest = std::max({largest, std::abs(ds[i]), std::abs(du[i]) / c.Unom[i]});
    }
    if (!(largest > stepBound))
        return;
    // One factor for the whole step keeps its direction.
    const double f = stepBound / largest;
    for (int i = 0; i < n; ++i) {
        ds[i] *= f;
        du[i] *= f;
    }
}

C_URnewton::Outcome C_URnewton::attempt(int& candidate)
{
    steps = 0;
    double prevP = 0, prevQ = 0, stepS = 0, stepU = 0;
    for (;;) {
        const bool reuse = steps == 0 && atFirst();
        const bool record = steps == 0 && first.on && !first.valid;
        // From the third pass on a pass mostly converges: its Jacobian is
        // made only when it does not.
        bool jacobian = true;
        if (reuse) {
            // The recorded angles' cosines and sines are put in place only
            // when the attempt ends on this pass; the next pass makes its own.
            mismatchesAtFirst();
        } else {
            angles();
            jacobian = steps < 2;
            intoPlan = !record && first.on && plan.usable && planFits();
            if (jacobian)
                assemble();
            else
                mismatches();
        }
        if (record)
            keepFirstState();
        // Taken by the assembly as it went.
        const Norms nm = passNorms;
        auto end = [&](Outcome o) {
            if (reuse) {
                std::copy(first.cosA.begin(), first.cosA.end(), c.cosA.begin());
                std::copy(first.sinA.begin(), first.sinA.end(), c.sinA.begin());
            }
            return o;
        };
        if (nm.finite && c.eps > nm.dP + nm.dQ)
            return end(Outcome::Converged);
        if (!nm.finite)
            return end(Outcome::Diverged);
        if (steps > 0
            && (nm.dP > prevP + 1.0 || nm.dQ > prevQ + 1.0 || stepS > 0.8 || stepU > 50.0))
            return end(Outcome::Diverged);
        if (steps >= maxSteps)
            return end(Outcome::Diverged);
        if (!jacobian && !reuse)
            assemble();
        const double netP = nm.iP >= 0 ? c.Pg[nm.iP] - c.Pn[nm.iP] : 0.0;
        const double netQ = nm.iQ >= 0 ? c.Qg[nm.iQ] - c.Qn[nm.iQ] : 0.0;
        if (reuse) {
            solveAtFirst();
        } else {
            recording = record;
            const bool solved = solve();
            recording = false;
            if (!solved)
                return Outcome::Diverged;
            if (record)
                recordFirst();
        }
        if (stepBound > 0)
            limitStep();

        stepS = stepU = 0;
        int iS = -1, iU = -1;
        auto take = [&](int i, double u) {
            c.s[i] += ds[i];
            c.U[i] += du[i];
            if (outOfCalc(c.type[i]))
                return;
            const double a = std::abs(ds[i]);
            if (a > stepS) {
                stepS = a;
                iS = i;
            }
            if (u > stepU) {
                stepU = u;
                iU = i;
            }
        };
        int i = 0;
#if defined(__SSE2__)
        // The voltage steps' quotients two nodes at a time, rounded alike.
        const __m128d absMask = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
        for (; i + 1 < n; i += 2) {
            const __m128d v = _mm_div_pd(_mm_and_pd(_mm_loadu_pd(du.data() + i), absMask),
                                         _mm_loadu_pd(c.Unom.data() + i));
            take(i, _mm_cvtsd_f64(v));
            take(i + 1, _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)));
        }
#endif
        for (; i < n; ++i)
            take(i, std::abs(du[i]) / c.Unom[i]);
        if (steps == 0) {
            if (c.print >= 1)
                c.log << kHeader;
            // The worst node of the first pass, unless it was a slack node
            // in the task's data.
            int cand = nm.iP >= 0 ? nm.iP : candidate;
            for (int next : {nm.iQ, iS, iU}) {
                if (c.type0[cand] >= 0)
                    break;
                if (next >= 0)
                    cand = next;
            }
            candidate = cand;
        }
        ++steps;
        auto numberOf = [this](int i) { return i >= 0 ? c.number[i] : 0; };
        if (c.print >= 1)
            c.log << UrFmt::i(steps, 3) + ' ' + UrFmt::f(nm.dP, 8, 1) + " (" + UrFmt::f(netP, 7, 1) + ") "
                    + UrFmt::i(numberOf(nm.iP)) + ' ' + UrFmt::f(nm.dQ, 9, 1) + " (" + UrFmt::f(netQ, 7, 1)
                    + ") " + UrFmt::i(numberOf(nm.iQ)) + ' ' + UrFmt::f(stepS, 8, 4) + ' '
                    + UrFmt::i(numberOf(iS)) + ' ' + UrFmt::f(stepU, 10, 2) + ' ' + UrFmt::i(numberOf(iU));
        prevP = nm.dP;
        prevQ = nm.dQ;
    }
}

void C_URcalc::neut()
{
    UrProbe::mark("newton", true);
    int passes = 0;
    iterate(passes);
    UrProbe::mark("newton", false, passes);
}

C_URnewton& C_URcalc::workspace(std::unique_ptr<C_URnewton>& fresh)
{
    if (!keepWorkspace) {
        fresh.reset(new C_URnewton(*this));
        return *fresh;
    }
    if (!m_newton.p || !m_newton.p->fits(*this))
        m_newton.p.reset(new C_URnewton(*this));
    return *m_newton.p;
}

const C_URnewton* C_URcalc::firstPassHere()
{
    if (!keepWorkspace || !keepFirstPass)
        return nullptr;
    std::unique_ptr<C_URnewton> fresh;
    C_URnewton& nr = workspace(fresh);
    if (!nr.keepsFirstPass())
        nr.keepFirstPass(true);
    nr.prepareCall();
    return nr.recordFirstHere() ? &nr : nullptr;
}

void C_URcalc::iterate(int& passes)
{
    std::unique_ptr<C_URnewton> fresh;
    C_URnewton& nr = workspace(fresh);
    nr.stepBound = 0;
    if (nr.keepsFirstPass() != keepFirstPass)
        nr.keepFirstPass(keepFirstPass);
    nr.prepareCall();
    status = 0;
    typeChanged.clear();
    loadDropped.clear();
    lowVoltage.clear();

    // Assigned into the workspace's vectors, which keep their room. An
    // attempt changes no node type, so the copies that only the recovery
    // reads are taken when it starts.
    nr.pgEntry = Pg;
    nr.qgEntry = Qg;
    // The kept first pass holds the voltages and angles it starts from.
    const bool fromFirst = nr.startsAtFirst();
    if (!fromFirst) {
        nr.uEntry = U;
        nr.sEntry = s;
    }
    nr.pnEntry = Pn;
    nr.qnEntry = Qn;
    const std::vector<int>& typeEntry = nr.typeEntry;
    std::vector<int>& refType = nr.refType;
    std::vector<double>& startU = nr.startU;
    std::vector<double>& fallbackS = nr.fallbackS;
    const std::vector<double>& pgEntry = nr.pgEntry;
    const std::vector<double>& qgEntry = nr.qgEntry;
    const std::vector<double>& uEntry = fromFirst ? nr.firstU() : nr.uEntry;
    const std::vector<double>& sEntry = fromFirst ? nr.firstS() : nr.sEntry;
    const std::vector<double>& pnEntry = nr.pnEntry;
    const std::vector<double>& qnEntry = nr.qnEntry;

    enum class Phase { Normal, LimitedStep, FlatStart, FlatCheck, ZeroAngles, NewSlack, Return };
    Phase phase = Phase::Normal;
    int candidate = 0;
    int newSlacks = 0;
    int back = -1;              // node being given back
    double backPg = 0, backQg = 0;
    int backType = 0;
    bool zeroTried = false;
    bool recovering = false;
    bool flatTried = false;
    auto nodeText = [this](int i) { return num(number[i]) + QStringLiteral("  ") + name[i]; };
    auto lowCount = [this]() {
        int k = 0;
        for (int i = 0; i < n; ++i)
            k += !outOfCalc(type[i]) && U[i] < 0.5 * Unom[i];
        return k;
    };
    // Every node that holds no voltage of its own at its Unom, all angles 0.
    auto toFlatStart = [this](const std::vector<double>& held) {
        for (int i = 0; i < n; ++i)
            U[i] = type[i] == -2 || type[i] == 1 ? held[i] : Unom[i];
        std::fill(s.begin(), s.end(), 0.0);
    };
    // The regime with low voltages while the flat start is tried against it.
    struct Kept {
        std::vector<double> U, s, cosA, sinA, Pg, Qg;
        int low = 0;
    } kept;

    // What the box of a failed solve says.
    QString gaveUp;
    int lastAttempt = 0, lastSteps = 0;
    divergence.clear();

    enum class End { Running, Solved, Failed };
    End end = End::Running;
    for (int attempt = 1; end == End::Running; ++attempt) {
        if (attempt > kMaxAttempts) {
            end = End::Failed;
            gaveUp = "попыток больше делать нельзя (предел " + QString::number(kMaxAttempts) + ")";
            break;
        }
        C_URnewton::Outcome outcome = nr.attempt(candidate);
        passes += nr.steps;
        lastAttempt = attempt;
        lastSteps = nr.steps;
        nr.stepBound = 0;
        // Walked in short steps from a far start, the limited attempt can
        // settle on a root with a voltage through zero: no regime.
        if (phase == Phase::LimitedStep && outcome == C_URnewton::Outcome::Converged
            && std::any_of(U.begin(), U.end(), [](double u) { return u < 0; }))
            outcome = C_URnewton::Outcome::Diverged;
        if (phase == Phase::FlatCheck) {
            // The first on a tie.
            if (outcome != C_URnewton::Outcome::Converged || lowCount() >= kept.low) {
                U = kept.U;
                s = kept.s;
                cosA = kept.cosA;
                sinA = kept.sinA;
                Pg = kept.Pg;
                Qg = kept.Qg;
            }
            end = End::Solved;
            break;
        }
        if (outcome == C_URnewton::Outcome::Converged) {
            if (phase == Phase::Normal || phase == Phase::LimitedStep || phase == Phase::FlatStart) {
                const int low = flatStart && !flatTried ? lowCount() : 0;
                if (low > 0) {
                    flatTried = true;
                    kept = Kept{U, s, cosA, sinA, Pg, Qg, low};
                    if (print >= 1)
                        log << QStringLiteral("*** Попытка расчета УР с плоского старта ***");
                    toFlatStart(uEntry);
                    Pg = pgEntry;
                    Qg = qgEntry;
                    phase = Phase::FlatCheck;
                    continue;
                }
                end = End::Solved;
                break;
            }
            startU = U;
            fallbackS = s;
            // Give the changed nodes back one at a time, the lightest first.
            back = -1;
            double lightest = 0;
            for (int i = 0; i < n; ++i) {
                if (type[i] == refType[i])
                    continue;
                const double weight = std::abs(Pg[i]) / (Unom[i] * Unom[i]);
                if (weight < 100.0 && (back < 0 || weight < lightest)) {
                    back = i;
                    lightest = weight;
                }
            }
            if (back < 0) {
                end = End::Solved;
                break;
            }
            backPg = Pg[back];
            backQg = Qg[back];
            backType = type[back];
            type[back] = refType[back];
            Pg[back] = pgEntry[back];
            Qg[back] = qgEntry[back];
            if (print >= 1)
                log << QStringLiteral("Возвращен исходный статус узлa  ") + nodeText(back);
            zeroTried = false;
            phase = Phase::Return;
            continue;
        }

        if (!recovering) {
            recovering = true;
            nr.typeEntry = type;
            nr.refType = type;
            nr.startU = uEntry;
            nr.fallbackS = sEntry;
        }
        switch (phase) {
        case Phase::Normal:
            if (limitedRetry) {
                if (print >= 1)
                    log << QStringLiteral("*** Попытка расчета УР с ограничением шага ***");
                U = startU;
                s = fallbackS;
                nr.stepBound = kStepBound;
                phase = Phase::LimitedStep;
                break;
            }
            [[fallthrough]];
        case Phase::LimitedStep:
            if (flatStart && !flatTried) {
                flatTried = true;
                if (print >= 1)
                    log << QStringLiteral("*** Попытка расчета УР с плоского старта ***");
                toFlatStart(startU);
                phase = Phase::FlatStart;
                break;
            }
            [[fallthrough]];
        case Phase::FlatStart:
        case Phase::FlatCheck:
            if (print >= 1)
                log << QStringLiteral("*** Попытка расчета УР с нулевыми углами ***");
            U = startU;
            std::fill(s.begin(), s.end(), 0.0);
            phase = Phase::ZeroAngles;
            break;
        case Phase::ZeroAngles:
        case Phase::NewSlack:
            // A candidate that already balances or stands outside would
            // only repeat the same divergence.
            if (newSlacks >= kMaxNewSlacks || type[candidate] == -2 || outOfCalc(type[candidate])) {
                end = End::Failed;
                gaveUp = newSlacks >= kMaxNewSlacks
                             ? "новых БУ больше назначать нельзя (предел " + QString::number(kMaxNewSlacks) + ")"
                             : "узел наибольшего небаланса " + nodeText(candidate)
                                   + (type[candidate] == -2 ? " уже балансирующий" : " вне расчета");
                break;
            }
            ++newSlacks;
            type[candidate] = -2;
            startU[candidate] = 1.05 * Unom[candidate];
            if (print >= 1)
                log << QStringLiteral("* Назначен новый БУ: ") + nodeText(candidate);
            U = startU;
            std::fill(s.begin(), s.end(), 0.0);
            Pg = pgEntry;
            Qg = qgEntry;
            phase = Phase::NewSlack;
            break;
        case Phase::Return:
            if (print >= 1)
                log << QStringLiteral("*  Невозможно вернуть статус узла: ") + nodeText(back);
            U = startU;
            s = fallbackS;
            if (!zeroTried && Pn[back] != 0) {
                if (print >= 1)
                    log << QStringLiteral("Попытка расчета с нулевой нагрузкой: ") + nodeText(back);
                Pn[back] = Qn[back] = Pg[back] = Qg[back] = 0;
                zeroTried = true;
                loadDropped.push_back(back);
            } else {
                Pg[back] = backPg;
                Qg[back] = backQg;
                type[back] = backType;
                refType[back] = backType;
            }
            break;
        }
    }

    if (end == End::Failed) {
        // Nothing of a failed solve stays behind.
        log << QStringLiteral("*** Итерационный процесс расходится, расчет УР невозможен ***");
        const int tens = newSlacks % 100, ones = newSlacks % 10;
        const char* nodes = (tens >= 11 && tens <= 14) || ones == 0 || ones >= 5 ? " узлов"
                            : ones == 1                                        ? " узел"
                                                                               : " узла";
        divergence = QStringLiteral("Итерационный процесс расходится: ")
                     + (newSlacks > 0 ? "восстановление сделало балансирующими (БУ) "
                                            + QString::number(newSlacks) + QString::fromUtf8(nodes)
                                      : QStringLiteral("восстановление не назначило новых БУ"))
                     + ", попытка " + QString::number(lastAttempt) + " разошлась после шага "
                     + QString::number(lastSteps) + "; " + gaveUp;
        type = typeEntry;
        U = uEntry;
        s = sEntry;
        Pn = pnEntry;
        Qn = qnEntry;
        Pg = pgEntry;
        Qg = qgEntry;
        loadDropped.clear();
        status = 3;
        return;
    }

    for (int i = 0; recovering && i < n; ++i) {
        if (type[i] == typeEntry[i])
            continue;
        typeChanged.push_back(i);
        log << QStringLiteral("Изменен тип узла на БУ- %1 (Pn= %2 Qn= %3) %4")
                   .arg(num(number[i]), UrFmt::f(Pn[i], 7, 2), UrFmt::f(Qn[i], 7, 2), name[i]);
    }
    if (flatStart)
        for (int i = 0; i < n; ++i)
            if (!outOfCalc(type[i]) && U[i] < 0.5 * Unom[i])
                lowVoltage.push_back(i);
    if (!typeChanged.empty()) {
        status = 1;
        if (print >= 1)
            log << QStringLiteral("* Расчет УР окончен с изменением типа узлов");
    } else {
        status = 0;
        if (print >= 2)
            log << QStringLiteral("Расчет УР окончен");
    }
}
