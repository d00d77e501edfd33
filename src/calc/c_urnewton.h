#pragma once
// Working state of one Newton-Raphson call on a prepared solver: the
// mismatches, the 2x2 Jacobian blocks in the layout fixed by the ordering,
// and one attempt of the iteration. C_URcalc::neut wraps it with the
// recovery steps.

#include "c_urcalc.h"

#include <vector>

class C_URnewton {
public:
    explicit C_URnewton(C_URcalc& calc);

    enum class Outcome { Converged, Diverged };

    // One attempt from the present U and s. On its first step it updates
    // candidate, the node to become a slack node should the attempt fail.
    Outcome attempt(int& candidate);

    // Steps of one pass, open to tests.
    void angles();
    void assemble();

    // Solves the assembled system for the step (ds, du); false when the
    // fill outgrows the room the ordering reserved. Destroys the blocks.
    bool solve();

    // Derivatives of the calculated injections of row i by s and U of
    // column j (P by s, P by U, Q by s, Q by U); false when the row holds
    // no block for j. Valid right after assemble().
    bool block(int i, int j, double out[4]) const;

    // Mismatch and calculated injection per node, diagonal block per node.
    std::vector<double> dP, dQ, Pcalc, Qcalc;
    std::vector<double> Hd, Nd, Jd, Ld;
    std::vector<double> ds, du; // step of the last solve
    int steps = 0; // steps taken by the last attempt

    // Largest |ds| and |dU|/Unom of one step; a larger step is scaled down
    // as a whole. 0 takes the full Newton step.
    double stepBound = 0;

    // Bounds that keep a hopeless regime from running for ever.
    static constexpr int maxSteps = 30;

private:
    struct Norms {
        double dP = 0, dQ = 0;
        int iP = -1, iQ = -1;
        bool finite = true;
    };
    Norms norms() const;
    bool eliminate();
    void backSubstitute();
    void limitStep();

    C_URcalc& c;
    int n;
    std::vector<double> w;
    std::vector<int> cnt, cap, col, pos;
    std::vector<double> off;
};
