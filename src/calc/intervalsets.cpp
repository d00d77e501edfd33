/*
 * Sweeps once over the sorted starts and ends of the intervals. Between two neighbouring
 * boundaries the active set is constant, so its tokens are walked down a prefix tree and the
 * stretch length is added to the node reached. The nodes with a nonzero count are then turned back
 * into token lists, in the order they were created.
 */
#include "intervalsets.h"

#include <QHash>
#include <QPair>
#include <algorithm>
#include <set>

QVector<ActiveSet> activeSets(const QVector<ActiveInterval>& intervals, int units)
{
    // Boundaries: an interval joins at its start and leaves after its end.
    struct Event {
        int at;
        int index;
        bool join;
    };
    QVector<Event> events;
    events.reserve(2 * intervals.size());
    for (int k = 0; k < intervals.size(); ++k) {
        const int s = std::max(intervals[k].start, 0);
        const int e = std::min(intervals[k].end, units - 1);
        if (e < s)
            continue;
        events.append({s, k, true});
        // The end counts, so the leave falls one unit later: 3..5 joins at 3, leaves at 6 and
        // covers 3 units.
        events.append({e + 1, k, false});
    }
    // Ties may fall in any order: all events of a unit are applied before it is counted, and an
    // interval's leave is later than its own join.
    std::sort(events.begin(), events.end(),
              [](const Event& a, const Event& b) { return a.at < b.at; });

    // Every list formed so far is a node of a prefix tree, numbered in
    // order of appearance; node 0 is the empty set.
    QVector<int> parent{-1}, token{0};
    QVector<qint64> count{0};
    QHash<QPair<int, int>, int> child;
    std::set<int> active; // interval indexes, that is list order
    int next = 0;
    for (int t = 0; t < units;) {
        while (next < events.size() && events[next].at <= t) {
            if (events[next].join)
                active.insert(events[next].index);
            else
                active.erase(events[next].index);
            ++next;
        }
        // Every event up to t is used up by now, so until is greater than t and the loop advances.
        const int until = next < events.size() ? std::min(events[next].at, units) : units;
        int node = 0;
        for (int k : active) {
            const QPair<int, int> key(node, intervals[k].token);
            auto it = child.constFind(key);
            if (it == child.constEnd()) {
                const int fresh = parent.size();
                parent << node;
                token << intervals[k].token;
                count << 0;
                it = child.insert(key, fresh);
            }
            node = it.value();
        }
        count[node] += until - t;
        t = until;
    }

    QVector<ActiveSet> sets;
    for (int node = 0; node < parent.size(); ++node) {
        if (count[node] == 0)
            continue;
        ActiveSet s;
        s.units = count[node];
        for (int k = node; k > 0; k = parent[k])
            s.tokens << token[k];
        // The walk went from the node up to the root, so the tokens were gathered last first.
        std::reverse(s.tokens.begin(), s.tokens.end());
        sets << s;
    }
    return sets;
}
