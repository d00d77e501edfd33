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
// the drop agrees with the full iteration's to far better than 0.01 %. The
// drop counts as at least the smallest that gives a current.
const double dropShare = 1e-5;
const double smallestDrop = 5e-05;

// The lanes of one node or step side by side, each lane rounded as the
// plain operation rounds it.
// Each vector of a Work holds two quantities per node or step, their lanes
// side by side.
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
    for (int i = 0; i < n; ++i) {
        const int t = c.type[i];
        Node& nd = nodes[size_t(i)];
        nd = Node{nr.gOwn[i], nr.bOwn[i], c.Pg[i], c.Qg[i], c.Pn[i], c.Qn[i], 1.0 / c.Unom[i],
                  outOfCalc(t) || t == -2 ? 2 : t == 1 ? 1 : 0};
        linkStart[size_t(i)] = int(linkTo.size());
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
            linkTo.push_back(l.j);
            linkG.push_back(g);
            linkX.push_back(x);
        }
        if (nd.kind == 2)
            continue;
        const double p = c.Pg[i] - c.Pn[i] - fp.Pcalc[i];
        const double q = t == 1 ? 0.0 : c.Qg[i] - c.Qn[i] - fp.Qcalc[i];
        beforeP[size_t(nr.rank[i])] = p;
        beforeQ[size_t(nr.rank[i])] = q;
        keepLargest(std::abs(p) / c.Unom[i], i, bestP, bestPAt);
        keepLargest(std::abs(q) / c.Unom[i], i, bestQ, bestQAt);
    }
    linkStart[size_t(n)] = int(linkTo.size());
}

VELMOR_LANES_CLONES
void C_URchord::forward(Work& w) const
{
    const auto& fp = nr.first;
    const int* r = fp.rows.data();
    const double* f = fp.factors.data();
    double* P = w.D.data();
    double* Q = P + L;
    for (int s = 0; s < n; ++s) {
        const bool hOn = r[0] != 0, lOn = r[1] != 0;
        const int np = r[2];
        r += 3;
        const double h = f[0], jd = f[1], l = f[2];
        f += 3;
        V ps = hOn ? at(P, s) / h : V{};
        V qs = lOn ? (at(Q, s) - ps * jd) / l : V{};
        at(P, s) = ps;
        at(Q, s) = qs;
        for (int kb = 0; kb < np; ++kb, ++r, f += 4) {
            at(P, *r) -= f[0] * ps + f[1] * qs;
            at(Q, *r) -= f[2] * ps + f[3] * qs;
        }
    }
}

VELMOR_LANES_CLONES
void C_URchord::backSubstitute(Work& w) const
{
    const auto& fp = nr.first;
    const auto* diag = fp.diag.data();
    const double* P = w.D.data();
    const double* Q = P + L;
    double* XP = w.X.data();
    double* XQ = XP + L;
    const int* ec = fp.entCol.data();
    const double* b = fp.ent.data();
    const int* start = fp.entStart.data();
    const int* order = c.order.data();
    double* U = w.Us.data();
    double* S = U + L;
    double* re = w.Ri.data();
    double* im = re + L;
    for (int s = n - 1; s >= 0; --s) {
        const int from = start[s], to = start[s + 1];
        V u{}, a{};
        if (diag[s].L != 0) {
            u = at(Q, s);
            for (int e = from; e < to; ++e)
                u -= b[4 * e + 2] * at(XP, ec[e]) + b[4 * e + 3] * at(XQ, ec[e]);
        }
        if (diag[s].H != 0) {
            a = at(P, s) - diag[s].N * u;
            for (int e = from; e < to; ++e)
                a -= b[4 * e] * at(XP, ec[e]) + b[4 * e + 1] * at(XQ, ec[e]);
        }
        at(XP, s) = a;
        at(XQ, s) = u;
        // The node's step taken, its voltage's components for the sweep.
        const int i = order[s];
        const V sn = at(S, i) += a;
        const V un = at(U, i) += u;
        const V t = un / (1.0 + sn * sn);
        at(re, i) = t * (1.0 - sn * sn);
        at(im, i) = t * (2.0 * sn);
    }
}

VELMOR_LANES_CLONES
void C_URchord::mismatches(Work& w, const int* node, const double* pn, const double* qn, double* sum) const
{
    const double* re = w.Ri.data();
    const double* im = re + L;
    const double* U = w.Us.data();
    double largestP[L] = {}, largestQ[L] = {}, all[L] = {};
    const int* rank = nr.rank.data();
    double* P = w.D.data();
    double* Q = P + L;
    const int* to = linkTo.data();
    const double* lg = linkG.data();
    const double* lx = linkX.data();
    for (int i = 0; i < n; ++i) {
        const Node& nd = nodes[size_t(i)];
        V& dp = at(P, rank[i]);
        V& dq = at(Q, rank[i]);
        if (nd.kind == 2) {
            dp = dq = V{};
            continue;
        }
        V s1{}, s2{};
        for (int e = linkStart[size_t(i)], end = linkStart[size_t(i) + 1]; e < end; ++e) {
            const double g = lg[e], x = lx[e];
            const V rj = at(re, to[e]);
            const V ij = at(im, to[e]);
            s1 += g * rj + x * ij;
            s2 += x * rj - g * ij;
        }
        const V ri = at(re, i), ii = at(im, i), ui = at(U, i);
        const V p = ui * ui * nd.g - (ri * s1 - ii * s2);
        // Given power less load less the injection, as the iteration forms it.
        dp = (nd.pg - nd.pn) - p;
        V q{};
        if (nd.kind == 0) {
            q = ui * ui * nd.b - (ii * s1 + ri * s2);
            dq = (nd.qg - nd.qn) - q;
        } else {
            dq = V{};
        }
        for (int k = 0; k < L; ++k) {
            if (node[k] == i) {
                dp[k] = nd.pg - pn[k] - p[k];
                if (nd.kind == 0)
                    dq[k] = nd.qg - qn[k] - q[k];
            }
            const double a = std::abs(dp[k]) * nd.invU, b = std::abs(dq[k]) * nd.invU;
            largestP[k] = std::max(largestP[k], a);
            largestQ[k] = std::max(largestQ[k], b);
            // A value not finite stays so in the sum.
            all[k] += a + b;
        }
    }
    for (int k = 0; k < L; ++k)
        sum[k] = std::isfinite(all[k]) ? largestP[k] + largestQ[k] : NAN;
}

void C_URchord::run(Work& w, const std::function<bool(int&, int&, double&)>& next,
                    const std::function<void(int, const Solve&)>& done) const
{
    const auto& fp = nr.first;
    const size_t nl = size_t(n) * L;
    for (auto* v : {&w.Us, &w.Ri, &w.D, &w.X})
        v->assign(2 * nl, 0.0);

    // Per lane: the test it carries (index -1: none), its loads, the
    // mismatch sum of its last pass.
    int index[L], node[L];
    double pn[L], qn[L], last[L], sum[L];
    Solve solve[L];
    bool more = true;
    // Puts the next test that chord steps may take into lane k, with the
    // regime's voltages and the mismatches of its first pass.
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
            node[k] = i;
            pn[k] = p;
            qn[k] = q;
            last[k] = first;
            solve[k] = t;
            for (int j = 0; j < n; ++j) {
                w.Us[2 * L * j + k] = fp.U[size_t(j)];
                w.Us[2 * L * j + L + k] = fp.s[size_t(j)];
                w.D[2 * L * j + k] = beforeP[size_t(j)];
                w.D[2 * L * j + L + k] = beforeQ[size_t(j)];
            }
            w.D[2 * L * nr.rank[i] + k] = p0;
            w.D[2 * L * nr.rank[i] + L + k] = q0;
            return;
        }
        for (int j = 0; j < n; ++j)
            w.D[2 * L * j + k] = w.D[2 * L * j + L + k] = 0;
    };
    for (int k = 0; k < L; ++k)
        fill(k);

    for (;;) {
        if (std::all_of(index, index + L, [](int x) { return x < 0; }))
            return;
        forward(w);
        backSubstitute(w);
        double moved[L];
        for (int k = 0; k < L; ++k)
            moved[k] = node[k] >= 0 ? std::abs(w.X[2 * L * nr.rank[node[k]] + L + k]) : 0.0;
        mismatches(w, node, pn, qn, sum);
        for (int k = 0; k < L; ++k) {
            if (index[k] < 0)
                continue;
            Solve& t = solve[k];
            ++t.steps;
            const double now = sum[k];
            bool end = true;
            if (!std::isfinite(now)) {
            } else if (c.eps > now
                       && moved[k] * (now / last[k])
                              <= dropShare * std::max(std::abs(w.Us[2 * L * node[k] + k] - fp.U[size_t(node[k])]),
                                                      smallestDrop)) {
                t.converged = true;
                t.Uk = w.Us[2 * L * node[k] + k];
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
