/*
 * Checks the elimination order that C_URcalc::ickl() chooses and the storage offsets it derives
 * from that order. Small networks are held against results worked out by hand, random and dense
 * ones against plainOrdering(), a slow reference that recounts the scores at each step. Both start
 * from the adjacency found after contr(), so a test builds the network, calls contr(), takes the
 * reference or copies what it needs, and calls ickl() last, because that call resizes adjNode. The
 * capacity per node links order and storage: it breaks ties and sets the block widths.
 */
#include "c_urcalc.h"
#include "testsupport.h"
#include "urnet.h"

#include <QRandomGenerator>
#include <QtTest>

#include <climits>

namespace {

// The ordering done the plain way: a dense bit graph, every score counted
// afresh and a full scan per pivot. With partSentinels the scan keeps the
// old sentinels (eliminated nodes scored 30000 above their last score, the
// best starting at 50000) and reports where they break.
struct PlainOrdering {
    // cap starts as the adjacency count and grows to the largest degree the node reaches while
    // live. order stays short when sentinelsBroke is set, so test that flag before comparing it.
    std::vector<int> order, cap;
    int maxDegree = 0;
    bool sentinelsBroke = false;
};

PlainOrdering plainOrdering(const C_URcalc& c, bool partSentinels)
{
    const int n = c.n;
    const int words = (n + 63) / 64;
    std::vector<std::vector<quint64>> nb(n, std::vector<quint64>(words, 0));
    auto has = [&](int i, int j) { return (nb[i][j / 64] >> (j % 64)) & 1; };
    auto set = [&](int i, int j, bool on) {
        if (on)
            nb[i][j / 64] |= quint64(1) << (j % 64);
        else
            nb[i][j / 64] &= ~(quint64(1) << (j % 64));
    };
    auto degree = [&](int i) {
        int d = 0;
        for (quint64 w : nb[i])
            d += qPopulationCount(w);
        return d;
    };
    PlainOrdering r;
    r.cap = c.adjCount;
    // Parallel lines fall on one bit here but stay counted in cap: two lines to a single neighbour
    // give degree 1 and capacity 2.
    for (int i = 0; i < n; ++i)
        for (int k = c.adjStart[i]; k < c.adjStart[i] + c.adjCount[i]; ++k)
            set(i, c.adjNode[k], true);
    std::vector<char> gone(n, 0);
    std::vector<long long> score(n, 0);
    for (int step = 0; step < n; ++step) {
        for (int i = 0; i < n; ++i) {
            if (gone[i])
                continue;
            const long long d = degree(i);
            r.maxDegree = std::max<int>(r.maxDegree, int(d));
            long long e = 0;
            for (int word = 0; word < words; ++word) {
                for (quint64 bits = nb[i][word]; bits; bits &= bits - 1) {
                    const int u = word * 64 + qCountTrailingZeroBits(bits);
                    for (int w = 0; w < words; ++w)
                        e += qPopulationCount(nb[u][w] & nb[i][w]);
                }
            }
            // e counts each joined pair of neighbours twice, so the score is twice the number of
            // unjoined pairs less the degree. A leaf gives 1 * -1 - 0 = -1, a ring node 2 * 0 - 0
            // = 0, a triangle node 2 * 0 - 2 = -2.
            score[i] = d * (d - 2) - e;
        }
        int best = -1;
        long long bestScore = partSentinels ? 50000 : LLONG_MAX;
        int bestCap = INT_MAX;
        for (int i = 0; i < n; ++i) {
            long long sc = score[i];
            if (gone[i]) {
                if (!partSentinels)
                    continue;
                sc += 30000;
            }
            // The <= lets the later index win when score and capacity are both equal.
            if (sc < bestScore || (sc == bestScore && r.cap[i] <= bestCap)) {
                best = i;
                bestScore = sc;
                bestCap = r.cap[i];
            }
        }
        // Only the sentinel scan can end here; otherwise some live node beats LLONG_MAX at each of
        // the n steps.
        if (best < 0 || gone[best]) {
            r.sentinelsBroke = true;
            return r;
        }
        const int p = best;
        gone[p] = 1;
        r.order.push_back(p);
        std::vector<int> clique;
        for (int u = 0; u < n; ++u)
            if (has(p, u))
                clique.push_back(u);
        // Taking over the row of p joins the neighbours to each other. That row holds the bit of u
        // itself and row u still holds p, so both bits are cleared. The row of p has to stay
        // intact until this loop is done.
        for (int u : clique) {
            for (int w = 0; w < words; ++w)
                nb[u][w] |= nb[p][w];
            set(u, u, false);
            set(u, p, false);
        }
        std::fill(nb[p].begin(), nb[p].end(), 0);
        // Capacities are raised after all rows are merged and never shrink. p is in no neighbour's
        // row any more, so cap[p] is final.
        for (int u : clique)
            r.cap[u] = std::max(r.cap[u], degree(u));
    }
    return r;
}

// Lines between node indexes, all 110 kV; node 0 balances.
void buildNetwork(C_URcalc& c, int n, const std::vector<std::pair<int, int>>& edges)
{
    UrNet net(c);
    net.node(1, 110, -2, 115);
    for (int i = 1; i < n; ++i)
        net.node(i + 1, 110, 0, 0, 1, 0.5);
    for (const auto& e : edges)
        net.line(e.first, e.second, 1, 4);
}

std::vector<std::pair<int, int>> randomMesh(QRandomGenerator& rnd, int n, int extra, int parallels)
{
    std::vector<std::pair<int, int>> edges;
    for (int i = 1; i < n; ++i)
        edges.push_back({int(rnd.bounded(i)), i}); // a spanning tree keeps it in one part
    for (int k = 0; k < extra; ++k) {
        const int a = int(rnd.bounded(n));
        const int b = int(rnd.bounded(n));
        if (a != b)
            edges.push_back({a, b});
    }
    // The list grows as copies are added, so a line can be tripled. The empty test keeps bounded()
    // from a range of 0.
    for (int k = 0; k < parallels && !edges.empty(); ++k)
        edges.push_back(edges[rnd.bounded(int(edges.size()))]);
    return edges;
}

} // namespace

class TestIckl : public QObject {
    Q_OBJECT
private slots:
    void ringExample();
    void pathAndParallelTies();
    void treeHasNoFill();
    void fastEqualsPlainScan();
    void denseNetworksBeyondTheOldSentinels();
};

void TestIckl::ringExample()
{
    C_URcalc c;
    buildNetwork(c, 4, {{0, 1}, {1, 2}, {2, 3}, {3, 0}});
    QVERIFY(!c.contr());
    c.ickl();
    // All four nodes tie at 0 and 3 goes first; the rest form a triangle, tie at -2, and the
    // highest index wins again. Capacity 2 gives 8 values per node in that order: node 3 starts at
    // 0 and 4, node 2 at 8 and 12.
    QCOMPARE(c.order, (std::vector<int>{3, 2, 1, 0}));
    QCOMPARE(c.colStart, (std::vector<int>{0, 2, 4, 6}));
    QCOMPARE(c.rowP, (std::vector<int>{24, 16, 8, 0}));
    QCOMPARE(c.rowQ, (std::vector<int>{28, 20, 12, 4}));
    QCOMPARE(c.nFill, 18);
    std::vector<int> laid{1, 3, 0, 2, 1, 3, 0, 2};
    laid.resize(18, 0);
    QCOMPARE(c.adjNode, laid);
    // The branch side of the adjacency keeps its layout.
    QCOMPARE(c.adjStart, (std::vector<int>{0, 2, 4, 6}));
    QCOMPARE(c.adjBranch, (std::vector<int>{0, 3, 0, 1, 1, 2, 3, 2}));
}

void TestIckl::pathAndParallelTies()
{
    // 0 - 1 - 2 = 3 (two lines): leaves 0 and 3 tie on score, 0 has the
    // lower capacity; then 1 and 3 tie on both and the higher index goes.
    C_URcalc c;
    buildNetwork(c, 4, {{0, 1}, {1, 2}, {2, 3}, {3, 2}});
    QVERIFY(!c.contr());
    c.ickl();
    QCOMPARE(c.order, (std::vector<int>{0, 3, 1, 2}));
    // Columns run by node index, not by elimination order: capacities 1, 2, 3, 2 give the running
    // sums 0, 1, 3, 6.
    QCOMPARE(c.colStart, (std::vector<int>{0, 1, 3, 6}));
    QCOMPARE(c.nFill, 8 + 10);
    // Block store in elimination order, 4 values per unit of capacity.
    QCOMPARE(c.rowP, (std::vector<int>{0, 12, 20, 4}));
    QCOMPARE(c.rowQ, (std::vector<int>{2, 16, 26, 8}));
}

void TestIckl::treeHasNoFill()
{
    QRandomGenerator rnd(7);
    for (int t = 0; t < 40; ++t) {
        const int n = 2 + int(rnd.bounded(60));
        C_URcalc c;
        buildNetwork(c, n, randomMesh(rnd, n, 0, 0));
        QVERIFY(!c.contr());
        const std::vector<int> count = c.adjCount;
        // Every node, when eliminated, has at most one neighbour left.
        std::vector<char> gone(n, 0);
        std::vector<int> nbOf(c.adjNode);
        const std::vector<int> start = c.adjStart;
        c.ickl();
        // In a tree e is 0, so a leaf scores -1 and any other node 0 or more. Leaves go first and
        // no link is added, which keeps the capacities at the original counts.
        for (int p : c.order) {
            int left = 0;
            for (int k = start[p]; k < start[p] + count[p]; ++k)
                left += !gone[nbOf[k]];
            QVERIFY2(left <= 1, "a tree goes leaves first");
            gone[p] = 1;
        }
        int total = 0;
        for (int i = 0; i < n; ++i) {
            const int capacity = (i + 1 < n ? c.colStart[i + 1] : c.nFill - 10) - c.colStart[i];
            QCOMPARE(capacity, count[i]);
            total += count[i];
        }
        QCOMPARE(c.nFill, total + 10);
    }
}

void TestIckl::fastEqualsPlainScan()
{
    QRandomGenerator rnd(20240611);
    int compared = 0;
    for (int t = 0; t < 300; ++t) {
        const int n = 2 + int(rnd.bounded(t < 200 ? 40 : 160));
        const int extra = int(rnd.bounded(quint32(n * (t % 3 == 0 ? 3 : 1) + 1)));
        const int parallels = int(rnd.bounded(quint32(n / 4 + 1)));
        C_URcalc c;
        buildNetwork(c, n, randomMesh(rnd, n, extra, parallels));
        QVERIFY(!c.contr());
        const PlainOrdering plain = plainOrdering(c, false);
        const PlainOrdering part = plainOrdering(c, true);
        c.ickl();
        QCOMPARE(c.order, plain.order);
        if (!part.sentinelsBroke) {
            QCOMPARE(part.order, plain.order);
            ++compared;
        }
        // column follows the node index, offset the elimination order. A node's block is 2 * cap
        // values from rowP, then as many from rowQ.
        int column = 0, offset = 0;
        std::vector<int> rowP(n), rowQ(n);
        for (int i = 0; i < n; ++i) {
            QCOMPARE(c.colStart[i], column);
            column += plain.cap[i];
            const int e = plain.order[i];
            rowP[e] = offset;
            offset += 2 * plain.cap[e];
            rowQ[e] = offset;
            offset += 2 * plain.cap[e];
        }
        QCOMPARE(c.nFill, column + 10);
        QCOMPARE(c.rowP, rowP);
        QCOMPARE(c.rowQ, rowQ);
    }
    QCOMPARE(compared, 300);
}

void TestIckl::denseNetworksBeyondTheOldSentinels()
{
    // Complete bipartite parts score b(b-2) per node: past about 175
    // neighbours an eliminated node (30000 over its score) looked better
    // than every live one, past about 225 no node beat the start of 50000.
    struct Case {
        int a, b;
        bool leaf;
        double density;
    };
    // The leaf scores -1 and goes first; at the second step it stands at 29999 against 180 * 178 =
    // 32040 for the full rows, so an eliminated node wins. Without the leaf the first step already
    // fails, as 230 * 228 = 52440 exceeds 50000.
    const Case cases[] = {{180, 180, true, 1.0}, {230, 232, false, 1.0}, {200, 210, true, 0.93}};
    QRandomGenerator rnd(99);
    for (const Case& k : cases) {
        std::vector<std::pair<int, int>> edges;
        for (int i = 0; i < k.a; ++i)
            for (int j = 0; j < k.b; ++j)
                if (k.density >= 1.0 || rnd.generateDouble() < k.density)
                    edges.push_back({i, k.a + j});
        int n = k.a + k.b;
        if (k.leaf) {
            edges.push_back({0, n});
            ++n;
        }
        C_URcalc c;
        buildNetwork(c, n, edges);
        QVERIFY(!c.contr());
        const PlainOrdering plain = plainOrdering(c, false);
        const PlainOrdering part = plainOrdering(c, true);
        QVERIFY(part.sentinelsBroke);
        QVERIFY(plain.maxDegree >= 175);
        c.ickl();
        QCOMPARE(c.order, plain.order);
        int total = 0;
        for (int i = 0; i < n; ++i)
            total += plain.cap[i];
        QCOMPARE(c.nFill, total + 10);
    }
}

VELMOR_TEST_MAIN_CORE(TestIckl)
#include "tst_ickl.moc"
