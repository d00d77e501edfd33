#pragma once
// Stretches of a period in which the same list intervals are active, for
// the methods that solve one regime per distinct set of active intervals
// (outages, reverse flows).

#include <QVector>

struct ActiveInterval {
    int start; // first unit (minute, hour) of the interval, both ends count
    int end;   // last unit; an interval ending before it starts is never active
    int token; // what the interval contributes to a set (equal tokens, equal sets)
};

struct ActiveSet {
    QVector<int> tokens; // tokens of the active intervals, in list order
    qint64 units = 0;    // units of the period whose state is exactly this set
};

// The sets of a period of units 0 .. units-1, in order of appearance: the
// empty set first, then every list of tokens as it is formed while the
// tokens of a unit are taken one by one (so A, B brings A and then A, B).
// Only sets that some unit has exactly are returned. Work grows with the
// number of boundaries, not with the length of the period.
QVector<ActiveSet> activeSets(const QVector<ActiveInterval>& intervals, int units);
