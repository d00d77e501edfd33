#include "c_urchord.h"

#include "c_urcalc.h"
#include "c_urnewton.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int L = C_URchord::lanes;

// A chord step leaves the voltage about a fraction of its last move away
// from the solution, the fraction by which the step cut the mismatch: the
// steps go on until that remainder is below this share of the drop, so that
// the drop is settled to far better than 0.01 %. The drop counts as at
// least the smallest that gives a current.
const double dropShare = 1e-5;
const double smallestDrop = 5e-05;

// The lanes of one quantity of a step side by side, each lane rounded as
// the plain operation rounds it. Each vector of a Work holds two quantities
// per step, one after the other.
typedef double V __attribute__((vector_size(8 * L), aligned(8)));
inline V& at(double* p, int k) { return *reinterpret_cast<V*>(p + 2 * L * k); }
inline const V& at(const double* p, int k) { return *reinterpret_cast<const V*>(p + 2 * L * k); }

bool outOfCalc(int t) { return t >= 91; }

} // namespace

// The sweeps over the network, also made for processors with wider vector
// units where there are any; no fused operations, so every lane rounds alike
// on either.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define VELMOR_LANES_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define VELMOR_LANES_CLONES
#endif

namespace {

// As the elimination rounds them.
inline void pivotQ(double& dq, double dp, double jd, double l)
{
    dq = (dq - dp * jd) / l;
}
inline void reduce(double& d, double a, double dp, double b, double dq)
{
    d -= a * dp + b * dq;
}

// The two largest values of a kind and where the largest is.
void keepLargest(double v, int i, double best[2], int& at)
{
    if (v > best[0]) {
        best[1] = best[0];
        best[0] = v;
        at = i;
    } else if (v > best[1]) {
        best[1] = v;
    }
}

} // namespace

C_URchord::C_URchord(const C_URcalc& calc, const C_URnewton& newton) : c(calc), nr(newton), n(calc.n)
{
    const auto& fp = nr.first;
    nodes.resize(size_t(n));
    beforeP.assign(size_t(n), 0.0);
    beforeQ.assign(size_t(n), 0.0);
    linkStart.assign(size_t(n) + 1, 0);
    startU.assign(size_t(n), 0.0);
    startRe.assign(size_t(n), 0.0);
    startIm.assign(size_t(n), 0.0);
    // Everything by elimination step, which the sweep and the substitution
    // then read in sequence.
    for (int step = 0; step < n; ++step) {
        const int i = c.order[step];
        startU[size_t(step)] = fp.U[size_t(i)];
        const double s = fp.s[size_t(i)];
        const double tu = fp.U[size_t(i)] / (1.0 + s * s);
        startRe[size_t(step)] = tu * (1.0 - s * s);
        startIm[size_t(step)] = tu * (2.0 * s);
        const int t = c.type[i];
        Node& nd = nodes[size_t(step)];
        nd = Node{nr.gOwn[i], nr.bOwn[i], c.Pg[i] - c.Pn[i], c.Qg[i] - c.Qn[i], 1.0 / c.Unom[i],
                  outOfCalc(t) || t == -2 ? 2 : t == 1 ? 1 : 0};
        linkStart[size_t(step)] = int(linkTo.size());
        // The transformer turns the neighbour's voltage: folded into the
        // branch's two terms, each product of the sweep keeps its form.
        for (int k = nr.linkStart[i]; k < nr.linkStart[i + 1]; ++k) {
            const auto& l = nr.links[size_t(k)];
            double g = l.g, x = l.x;
            if (l.t1 > 0) {
                if (l.t2 == 0) {
                    g = l.t1 * l.g;
                    x = l.t1 * l.x;
                } else if (l.toEnd) {
                    g = l.t1 * l.g - l.t2 * l.x;
                    x = l.t1 * l.x + l.t2 * l.g;
                } else {
                    g = l.t1 * l.g + l.t2 * l.x;
                    x = l.t1 * l.x - l.t2 * l.g;
                }
            }
            linkTo.push_back(nr.rank[l.j]);
            linkG.push_back(g);
            linkX.push_back(x);
        }
        if (nd.kind == 2)
            continue;
        const double p = c.Pg[i] - c.Pn[i] - fp.Pcalc[i];
        const double q = t == 1 ? 0.0 : c.Qg[i] - c.Qn[i] - fp.Qcalc[i];
        beforeP[size_t(step)] = p;
        beforeQ[size_t(step)] = q;
        keepLargest(std::abs(p) / c.Unom[i], i, bestP, bestPAt);
        keepLargest(std::abs(q) / c.Unom[i], i, bestQ, bestQAt);
    }
    linkStart[size_t(n)] = int(linkTo.size());

    // What each step's elimination and substitution read, in step order:
    // the pivots' reciprocals, and the factors by which the earlier steps
    // reduce it, in the order they do.
    pivots.assign(size_t(n), Pivot());
    pullFactors.resize(size_t(fp.inStart[size_t(n)]) * 4);
    for (int j = 0; j < n; ++j) {
        const int* r = fp.rows.data() + fp.rowAt[j];
        const double* f = fp.factors.data() + fp.factorAt[j];
        Pivot& pv = pivots[size_t(j)];
        pv.hOn = r[0] != 0;
        pv.lOn = r[1] != 0;
        pv.invH = pv.hOn ? 1.0 / f[0] : 0.0;
        pv.jd = f[1];
        pv.invL = pv.lOn ? 1.0 / f[2] : 0.0;
        pv.N = fp.diag[size_t(j)].N;
        pv.subH = fp.diag[size_t(j)].H != 0;
        pv.subL = fp.diag[size_t(j)].L != 0;
        for (int k = fp.inStart[j]; k < fp.inStart[j + 1]; ++k)
            std::copy(fp.factors.begin() + fp.inFactor[k], fp.factors.begin() + fp.inFactor[k] + 4,
                      pullFactors.begin() + 4 * k);
    }

    // The forward elimination of the regime's own mismatches.
    afterP = beforeP;
    afterQ = beforeQ;
    for (int j = 0; j < n; ++j)
        eliminateStep(j, afterP[size_t(j)], afterQ[size_t(j)], afterP.data(), afterQ.data(), 1);
}

// Step j's mismatches P, Q reduced by its earlier steps, whose eliminated
// mismatches are at p[stride·s] and q[stride·s], and pivoted.
void C_URchord::eliminateStep(int j, double& P, double& Q, const double* p, const double* q, int stride) const
{
    const auto& fp = nr.first;
    for (int k = fp.inStart[j]; k < fp.inStart[j + 1]; ++k) {
        const int s = fp.inFrom[k];
        const double* f = fp.factors.data() + fp.inFactor[k];
        reduce(P, f[0], p[stride * s], f[1], q[stride * s]);
        reduce(Q, f[2], p[stride * s], f[3], q[stride * s]);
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
}

VELMOR_LANES_CLONES
void C_URchord::backSubstitute(Work& w) const
{
    const auto& fp = nr.first;
    // The step of each elimination step replaces its mismatches.
    double* P = w.D.data();
    double* Q = P + L;
    const int* ec = fp.entCol.data();
    const double* b = fp.ent.data();
    const int* start = fp.entStart.data();
    double* re = w.Ri.data();
    double* im = re + L;
    for (int s = n - 1; s >= 0; --s) {
        const int from = start[s], to = start[s + 1];
        // Both rows' sums in one pass over the blocks.
        V su{}, sa{};
        for (int e = from; e < to; ++e) {
            const V xs = at(P, ec[e]), xu = at(Q, ec[e]);
            su += b[4 * e + 2] * xs + b[4 * e + 3] * xu;
            sa += b[4 * e] * xs + b[4 * e + 1] * xu;
        }
        const Pivot& pv = pivots[size_t(s)];
        const V u = pv.subL ? at(Q, s) - su : V{};
        const V a = pv.subH ? at(P, s) - pv.N * u - sa : V{};
        at(P, s) = a;
        at(Q, s) = u;
        // The node's step taken: its voltage and angle variable from the
        // components (tan(theta/2) = sin/(1 + cos)), stepped, and back.
        const V r = at(re, s), m = at(im, s);
        const V rr = r * r + m * m;
        V U;
        for (int k = 0; k < L; ++k)
            U[k] = std::sqrt(rr[k]);
        const V sn = (U > 0 ? m / (U + r) : V{}) + a;
        const V t = (U + u) / (1.0 + sn * sn);
        at(re, s) = t * (1.0 - sn * sn);
        at(im, s) = t * (2.0 * sn);
    }
}

VELMOR_LANES_CLONES
void C_URchord::sweep(Work& w, const int* node, const double* pn, const double* qn, double* sum) const
{
    const auto& fp = nr.first;
    const double* re = w.Ri.data();
    const double* im = re + L;
    V largestP{}, largestQ{}, all{};
    double* P = w.D.data();
    double* Q = P + L;
    const int* to = linkTo.data();
    const double* lg = linkG.data();
    const double* lx = linkX.data();
    const int* in = fp.inStart.data();
    const int* inFrom = fp.inFrom.data();
    const double* pull = pullFactors.data();
    for (int j = 0; j < n; ++j) {
        const int i = j;
        const Node& nd = nodes[size_t(i)];
        V dp{}, dq{};
        if (nd.kind != 2) {
            V s1{}, s2{};
            for (int e = linkStart[size_t(i)], end = linkStart[size_t(i) + 1]; e < end; ++e) {
                const double g = lg[e], x = lx[e];
                const V rj = at(re, to[e]);
                const V ij = at(im, to[e]);
                s1 += g * rj + x * ij;
                s2 += x * rj - g * ij;
            }
            const V ri = at(re, i), ii = at(im, i);
            const V uu = ri * ri + ii * ii;
            const V p = uu * nd.g - (ri * s1 - ii * s2);
            // Given power less load less the injection, as the iteration
            // forms it.
            dp = nd.pgn - p;
            V q{};
            if (nd.kind == 0) {
                q = uu * nd.b - (ii * s1 + ri * s2);
                dq = nd.qgn - q;
            }
            for (int k = 0; k < L; ++k)
                if (node[k] == i) {
                    dp[k] = c.Pg[size_t(c.order[i])] - pn[k] - p[k];
                    if (nd.kind == 0)
                        dq[k] = c.Qg[size_t(c.order[i])] - qn[k] - q[k];
                }
            const V a = (dp < 0 ? -dp : dp) * nd.invU, b = (dq < 0 ? -dq : dq) * nd.invU;
            largestP = a > largestP ? a : largestP;
            largestQ = b > largestQ ? b : largestQ;
            // A value not finite stays so in the sum.
            all += a + b;
        }
        // The forward elimination of this step, its earlier steps done.
        for (int k = in[j]; k < in[j + 1]; ++k) {
            const double* f = pull + 4 * k;
            const V ps = at(P, inFrom[k]), qs = at(Q, inFrom[k]);
            dp -= f[0] * ps + f[1] * qs;
            dq -= f[2] * ps + f[3] * qs;
        }
        const Pivot& pv = pivots[size_t(j)];
        dp = pv.hOn ? dp * pv.invH : V{};
        dq = pv.lOn ? (dq - dp * pv.jd) * pv.invL : V{};
        at(P, j) = dp;
        at(Q, j) = dq;
    }
    for (int k = 0; k < L; ++k)
        sum[k] = std::isfinite(all[k]) ? largestP[k] + largestQ[k] : NAN;
}

void C_URchord::run(Work& w, const std::function<bool(int&, int&, double&)>& next,
                    const std::function<void(int, const Solve&)>& done) const
{
    const auto& fp = nr.first;
    const size_t nl = size_t(n) * L;
    for (auto* v : {&w.Ri, &w.D})
        v->assign(2 * nl, 0.0);
    w.mark.assign(size_t(n), 0);
    w.changed.clear();
    double* D = w.D.data();

    // Per lane: the test it carries (index -1: none), the step of its
    // node, its loads, the mismatch sum of its last pass.
    int index[L], node[L];
    double pn[L], qn[L], last[L], sum[L];
    Solve solve[L];
    bool more = true;
    // Puts the next test that chord steps may take into lane k, with the
    // regime's voltages and the eliminated mismatches of its first pass.
    auto fill = [&](int k) {
        index[k] = -1;
        node[k] = -1;
        while (more) {
            int at = -1, i = -1;
            double dP = 0;
            if (!(more = next(at, i, dP)))
                break;
            Solve t;
            t.node = i;
            t.dP = dP;
            if (i < 0 || i >= n || c.type[i] != 0) {
                done(at, t);
                continue;
            }
            // The loads as the full iteration writes them.
            const double p = c.Pn[i] + dP, q = c.Qn[i] + 0.4 * dP;
            const double p0 = c.Pg[i] - p - fp.Pcalc[i];
            const double q0 = c.Qg[i] - q - fp.Qcalc[i];
            // The first pass differs from the regime's only at node i.
            const double first = std::max(bestPAt == i ? bestP[1] : bestP[0], std::abs(p0) / c.Unom[i])
                                 + std::max(bestQAt == i ? bestQ[1] : bestQ[0], std::abs(q0) / c.Unom[i]);
            if (!std::isfinite(first) || !(c.eps <= first)) {
                done(at, t);
                continue;
            }
            index[k] = at;
            node[k] = nr.rank[i];
            pn[k] = p;
            qn[k] = q;
            last[k] = first;
            solve[k] = t;
            for (int j = 0; j < n; ++j) {
                w.Ri[2 * L * j + k] = startRe[size_t(j)];
                w.Ri[2 * L * j + L + k] = startIm[size_t(j)];
                D[2 * L * j + k] = afterP[size_t(j)];
                D[2 * L * j + L + k] = afterQ[size_t(j)];
            }
            // Only node i's step and the steps it reduces, in turn, differ
            // from the regime's own elimination.
            const int from = nr.rank[i];
            char* mark = w.mark.data();
            mark[from] = 1;
            for (int s = from; s < n; ++s) {
                if (!mark[s])
                    continue;
                mark[s] = 0;
                w.changed.push_back(s);
                const int* r = fp.rows.data() + fp.rowAt[s];
                for (int kb = 0; kb < r[2]; ++kb)
                    mark[r[3 + kb]] = 1;
            }
            for (int j : w.changed) {
                double P = j == from ? p0 : beforeP[size_t(j)];
                double Q = j == from ? q0 : beforeQ[size_t(j)];
                eliminateStep(j, P, Q, D + k, D + L + k, 2 * L);
                D[2 * L * j + k] = P;
                D[2 * L * j + L + k] = Q;
            }
            w.changed.clear();
            return;
        }
        // An empty lane steps nowhere.
        for (int j = 0; j < n; ++j)
            D[2 * L * j + k] = D[2 * L * j + L + k] = 0;
    };
    for (int k = 0; k < L; ++k)
        fill(k);

    for (;;) {
        if (std::all_of(index, index + L, [](int x) { return x < 0; }))
            return;
        backSubstitute(w);
        double moved[L];
        for (int k = 0; k < L; ++k)
            moved[k] = node[k] >= 0 ? std::abs(D[2 * L * node[k] + L + k]) : 0.0;
        sweep(w, node, pn, qn, sum);
        for (int k = 0; k < L; ++k) {
            if (index[k] < 0) {
                for (int j = 0; j < n; ++j)
                    D[2 * L * j + k] = D[2 * L * j + L + k] = 0;
                continue;
            }
            Solve& t = solve[k];
            ++t.steps;
            const double now = sum[k];
            bool end = true;
            const double r = w.Ri[2 * L * node[k] + k], m = w.Ri[2 * L * node[k] + L + k];
            const double U = std::sqrt(r * r + m * m);
            if (!std::isfinite(now)) {
            } else if (c.eps > now
                       && moved[k] * (now / last[k])
                              <= dropShare * std::max(std::abs(U - startU[size_t(node[k])]), smallestDrop)) {
                t.converged = true;
                t.Uk = U;
            } else if (t.steps < maxSteps && now <= 0.25 * last[k]) {
                last[k] = now;
                end = false;
            }
            if (end) {
                done(index[k], t);
                fill(k);
            }
        }
    }
}
