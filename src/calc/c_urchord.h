#pragma once
// Load flows that differ from a solved regime by a small load at one node,
// by chord steps: every step goes through the Jacobian of the solved regime
// as the Newton workspace eliminated and kept it (its first pass), so that a
// solve costs a few mismatch sweeps and substitutions and no elimination.
// The solved regime, the network and the eliminated Jacobian are read by
// every worker at once and copied by none; each worker brings a Work, in
// which it carries several solves side by side (lanes), each pass over the
// network serving all of them. A lane's numbers never meet another's, so a
// solve ends the same whatever runs beside it.

#include <functional>
#include <vector>

class C_URcalc;
class C_URnewton;

class C_URchord {
public:
    static constexpr int lanes = 4;
    static constexpr int maxSteps = 6;

    // calc standing at the state whose first pass nr keeps; neither may
    // change while the object is used.
    C_URchord(const C_URcalc& calc, const C_URnewton& nr);

    struct Work {
        // Pairs side by side, each by lane, by elimination step: the node
        // voltage's two components; the active and reactive mismatches as
        // they are eliminated, then in their place the step by angle and by
        // voltage.
        std::vector<double> Ri, D;
        std::vector<char> mark;
        std::vector<int> changed;
    };

    // One solve: the regime with dP + j·0.4·dP more load at node, to the
    // solver's tolerance and with the node's voltage settled far below
    // 0.01 % of its drop. Not converged where the chord steps do not settle
    // within maxSteps, each step at least quartering the mismatch, or where
    // the node is no load node: left to the full iteration.
    struct Solve {
        int node = -1;
        double dP = 0;
        bool converged = false;
        double Uk = 0; // voltage of the loaded node
        int steps = 0;
    };

    // Solves the tests that next() hands out (index, node and test load;
    // false when there are no more), calling done(index, solve) for each.
    void run(Work& w, const std::function<bool(int& index, int& node, double& dP)>& next,
             const std::function<void(int index, const Solve&)>& done) const;

private:
    const C_URcalc& c;
    const C_URnewton& nr;
    int n;
    // The regime by elimination step.
    std::vector<double> startU, startRe, startIm;
    // Per step what the sweep reads of its node: own admittance, given
    // power less load, 1/Unom, which equations it has (0 both, 1 active
    // only, 2 none).
    struct Node {
        double g, b, pgn, qgn, invU;
        int kind;
    };
    std::vector<Node> nodes;
    // Per step its node's branches as the sweep needs them: the
    // neighbour's step and the two terms with the transformer folded in.
    std::vector<int> linkStart, linkTo;
    std::vector<double> linkG, linkX;
    // Mismatches of the solved regime by elimination step, before and after
    // the forward elimination; the two largest mismatches per kV of each
    // kind, with the node of the largest.
    std::vector<double> beforeP, beforeQ, afterP, afterQ;
    double bestP[2] = {0, 0}, bestQ[2] = {0, 0};
    int bestPAt = -1, bestQAt = -1;

    // Per step: reciprocals of the pivots of its active and reactive rows
    // and the reactive row's factor by the active mismatch (rows without an
    // equation eliminate to 0), and what the substitution reads.
    struct Pivot {
        double invH = 0, jd = 0, invL = 0, N = 0;
        bool hOn = false, lOn = false, subH = false, subL = false;
    };
    std::vector<Pivot> pivots;
    // Per entry of the pull order (the first pass's inFrom) its four factors.
    std::vector<double> pullFactors;

    void eliminateStep(int j, double& P, double& Q, const double* p, const double* q, int stride) const;
    // Takes the step from the eliminated mismatches, leaving it in their
    // place, and the voltages' components that follow.
    void backSubstitute(Work& w) const;
    // Sweep at w's voltage components in elimination order, each step's
    // mismatches eliminated as they come; the sum of the largest mismatches
    // per kV of each lane to sum (not finite when one is not). Per lane the
    // loaded node and its loads.
    void sweep(Work& w, const int* node, const double* pn, const double* qn, double* sum) const;
};
