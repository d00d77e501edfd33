/*
 * Chooses the order in which nodes are eliminated from the solver's sparse matrix, greedily by
 * least fill, and lays out the storage to match. A heap yields each pivot, its neighbours are
 * joined into a clique, and the changed scores go back into the heap, which reads them by
 * reference and so needs an update call after a change. The largest degree a node reaches sets its
 * row capacity, and the column and row offsets follow from the capacities.
 */
#include "c_urcalc.h"
#include "c_urnewton.h"
#include "urprobe.h"

#include <algorithm>
#include <vector>

namespace {

// Pivot queue: lowest score first, then lowest capacity, then highest index,
// the same choice as a full scan in index order that keeps the last of equals.
class PivotHeap {
public:
    // Holds references to both key arrays, so they must outlive the heap; m_pos is -1 for a node
    // that is not queued.
    PivotHeap(const std::vector<long long>& score, const std::vector<int>& cap)
        : m_score(score), m_cap(cap), m_pos(score.size(), -1)
    {
        m_heap.reserve(score.size());
    }

    void push(int v)
    {
        m_pos[v] = int(m_heap.size());
        m_heap.push_back(v);
        up(m_pos[v]);
    }

    int pop()
    {
        const int top = m_heap.front();
        const int last = m_heap.back();
        m_heap.pop_back();
        m_pos[top] = -1;
        // When the last leaf is itself the top, the heap is now empty and there is nothing to
        // sink.
        if (last != top) {
            m_heap[0] = last;
            m_pos[last] = 0;
            down(0);
        }
        return top;
    }

    // Restores the order after the key of v changed either way.
    void update(int v)
    {
        const int at = m_pos[v];
        if (at < 0)
            return;
        // At most one of the two calls moves v; down starts from m_pos[v] because up may have
        // changed its place.
        up(at);
        down(m_pos[v]);
    }

private:
    bool before(int a, int b) const
    {
        if (m_score[a] != m_score[b])
            return m_score[a] < m_score[b];
        if (m_cap[a] != m_cap[b])
            return m_cap[a] < m_cap[b];
        return a > b;
    }

    void place(int at, int v)
    {
        m_heap[at] = v;
        m_pos[v] = at;
    }

    void up(int at)
    {
        const int v = m_heap[at];
        while (at > 0) {
            const int parent = (at - 1) / 2;
            if (!before(v, m_heap[parent]))
                break;
            place(at, m_heap[parent]);
            at = parent;
        }
        place(at, v);
    }

    void down(int at)
    {
        const int v = m_heap[at];
        const int size = int(m_heap.size());
        for (;;) {
            int child = 2 * at + 1;
            if (child >= size)
                break;
            if (child + 1 < size && before(m_heap[child + 1], m_heap[child]))
                ++child;
            if (!before(m_heap[child], v))
                break;
            place(at, m_heap[child]);
            at = child;
        }
        place(at, v);
    }

    const std::vector<long long>& m_score;
    const std::vector<int>& m_cap;
    std::vector<int> m_pos;
    std::vector<int> m_heap;
};

// Neighbour lists in one pool: a list that outgrows its room moves to the
// end of the pool, so the elimination allocates almost nothing.
class NeighbourLists {
public:
    explicit NeighbourLists(size_t nodes) : m_start(nodes, 0), m_size(nodes, 0), m_room(nodes, 0) {}

    const int* begin(int i) const { return m_pool.data() + m_start[i]; }
    const int* end(int i) const { return begin(i) + m_size[i]; }
    int size(int i) const { return m_size[i]; }

    void reserve(size_t total) { m_pool.reserve(total); }

    // Growing may reallocate the pool, so pointers from begin and end go stale and the source must
    // lie outside it. A list of 6 that outgrows its room gets 10 places.
    void assign(int i, const int* from, int count)
    {
        if (count > m_room[i]) {
            m_start[i] = int(m_pool.size());
            m_room[i] = count + count / 2 + 1;
            m_pool.resize(m_pool.size() + size_t(m_room[i]));
        }
        std::copy(from, from + count, m_pool.begin() + m_start[i]);
        m_size[i] = count;
    }

    void clear(int i) { m_size[i] = 0; }

private:
    std::vector<int> m_pool;
    std::vector<int> m_start, m_size, m_room;
};

} // namespace

void C_URcalc::ickl()
{
    UrProbe::mark("ordering", true);
    // A workspace laid out for an earlier ordering would not fit this one.
    m_newton.p.reset();
    const size_t nn = size_t(std::max(n, 0));
    order.assign(nn, 0);
    colStart.assign(nn, 0);
    rowP.assign(nn, 0);
    rowQ.assign(nn, 0);

    // Distinct neighbours still in the graph; parallel branches count once
    // here but each keeps its room in the capacity.
    NeighbourLists nb(nn);
    nb.reserve(2 * adjNode.size() + 16);
    std::vector<int> deg(nn, 0), cap(nn, 0);
    std::vector<int> clique, newList, touchedList;
    for (int i = 0; i < n; ++i) {
        const int from = adjStart[i], to = adjStart[i] + adjCount[i];
        newList.clear();
        for (int k = from; k < to; ++k) {
            // Relies on equal neighbours standing side by side. The list 4, 4, 7 gives deg 2 but
            // cap 3.
            if (k > from && adjNode[k] == adjNode[k - 1])
                continue;
            newList.push_back(adjNode[k]);
        }
        nb.assign(i, newList.data(), int(newList.size()));
        deg[i] = int(newList.size());
        cap[i] = adjCount[i];
    }

    // E(i): twice the number of edges among i's neighbours.
    std::vector<long long> E(nn, 0);
    std::vector<int> tag(nn, -1);
    // An edge between two neighbours of i is met from both ends, hence the doubling. Tagging with
    // i itself saves clearing between nodes.
    for (int i = 0; i < n; ++i) {
        for (const int* u = nb.begin(i); u != nb.end(i); ++u)
            tag[*u] = i;
        long long e = 0;
        for (const int* u = nb.begin(i); u != nb.end(i); ++u)
            for (const int* w = nb.begin(*u); w != nb.end(*u); ++w)
                if (tag[*w] == i)
                    ++e;
        E[i] = e;
    }
    std::fill(tag.begin(), tag.end(), -1);

    std::vector<long long> score(nn);
    auto rescore = [&](int v) {
        // The fill is (d(d-1) - E) / 2 edges, so the score is twice the fill minus d, and of equal
        // fills the larger degree wins. Four unlinked neighbours give 8, four fully linked ones
        // -4.
        score[v] = (long long)deg[v] * (deg[v] - 2) - E[v];
    };
    for (int i = 0; i < n; ++i)
        rescore(i);
    PivotHeap heap(score, cap);
    for (int i = 0; i < n; ++i)
        heap.push(i);

    std::vector<char> eliminated(nn, 0), inClique(nn, 0), touched(nn, 0);
    auto touch = [&](int v) {
        if (!touched[v]) {
            touched[v] = 1;
            touchedList.push_back(v);
        }
    };

    for (int step = 0; step < n; ++step) {
        const int p = heap.pop();
        eliminated[p] = 1;
        order[step] = p;
        const int d = deg[p];
        if (d <= 0)
            continue;

        // Link p's neighbours into a clique and take p out of the graph.
        clique.assign(nb.begin(p), nb.end(p));
        for (int v : clique)
            inClique[v] = 1;
        // Walks a copy of p's list, since nb.assign below may move the pool.
        for (int q = 0; q < d; ++q) {
            const int v = clique[q];
            newList.clear();
            for (int c : clique)
                if (c != v)
                    newList.push_back(c);
            for (const int* w = nb.begin(v); w != nb.end(v); ++w) {
                tag[*w] = v;
                if (!inClique[*w] && !eliminated[*w])
                    newList.push_back(*w);
            }
            // p leaves the graph, so it must not count as a shared neighbour of v and u.
            tag[p] = -1;
            deg[v] = int(newList.size());
            cap[v] = std::max(cap[v], deg[v]);

            long long fill = 0, existing = 0;
            for (int qq = 0; qq < d; ++qq) {
                if (qq == q)
                    continue;
                const int u = clique[qq];
                if (tag[u] == v) {
                    existing += 2;
                    continue;
                }
                ++fill;
                // Both ends count a missing pair as fill, but its shared neighbours are handled
                // once, from the earlier member.
                if (qq < q)
                    continue;
                // u's list is still the old one: u comes after v.
                for (const int* it = nb.begin(u); it != nb.end(u); ++it) {
                    const int w = *it;
                    if (tag[w] != v)
                        continue;
                    // The new edge between u and v lies among w's neighbours. If w is outside the
                    // clique, v and u each gain an edge to w as well; inside it, the formula after
                    // the loop covers that.
                    E[w] += 2;
                    touch(w);
                    if (!inClique[w]) {
                        E[v] += 2;
                        E[u] += 2;
                    }
                }
            }
            // With e linked and f new members this adds f(f-1) + 2ef - 2e: pairs among the new,
            // pairs of new with linked, less the lost edges to p. For f = 2, e = 0 it gives 2, one
            // edge counted twice.
            E[v] += (existing + fill) * (fill - 1);
            nb.assign(v, newList.data(), int(newList.size()));
            touch(v);
        }
        for (int v : clique)
            inClique[v] = 0;
        nb.clear(p);

        // E is complete only after the whole clique is done, so each touched node is rescored
        // once, here.
        for (int v : touchedList) {
            touched[v] = 0;
            if (!eliminated[v]) {
                rescore(v);
                heap.update(v);
            }
        }
        touchedList.clear();
    }

    // Storage: each row owns room for cap blocks; the block store follows
    // the elimination order.
    long long total = 0;
    for (int i = 0; i < n; ++i)
        total += cap[i];
    std::vector<int> laid(size_t(total + 10), 0);
    int column = 0, offset = 0;
    for (int i = 0; i < n; ++i) {
        colStart[i] = column;
        // cap starts at adjCount and only grows, so the list fits; the rest of the room stays zero
        // for fill.
        std::copy(adjNode.begin() + adjStart[i], adjNode.begin() + adjStart[i] + adjCount[i],
                  laid.begin() + column);
        column += cap[i];
        const int e = order[i];
        // A node takes four times its cap, P row before Q row: a first node with cap 3 gets 0 and
        // 6, and the next starts at 12.
        rowP[e] = offset;
        offset += 2 * cap[e];
        rowQ[e] = offset;
        offset += 2 * cap[e];
    }
    nFill = column + 10;
    // From here the list of i starts at colStart[i]; adjStart still describes the old array.
    adjNode.swap(laid);
    UrProbe::mark("ordering", false);
}
