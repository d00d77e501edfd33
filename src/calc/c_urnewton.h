#pragma once
// Working state of the Newton-Raphson calls on a prepared solver: the
// mismatches, the 2x2 Jacobian blocks in the layout fixed by the ordering,
// and one attempt of the iteration. C_URcalc::neut wraps it with the
// recovery steps. Sized once after the ordering, it serves every call on
// the same network, so that a call allocates nothing.

#include "c_urcalc.h"

#include <vector>

class C_URchord;

class C_URnewton {
    // Reads the kept first pass and the links, never changing them.
    friend class C_URchord;

public:
    explicit C_URnewton(C_URcalc& calc);

    enum class Outcome { Converged, Diverged };

    // One attempt from the present U and s. On its first step it updates
    // candidate, the node to become a slack node should the attempt fail.
    Outcome attempt(int& candidate);

    // Steps of one pass, open to tests.
    void angles();
    void assemble();
    // The assembly without the Jacobian: injections, mismatches, outputs.
    void mismatches();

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

    // Keeps the first pass of the next attempt and reuses it in every later
    // attempt that starts from the same voltages, angles and node types:
    // its Jacobian is then the same matrix whatever the loads, so only the
    // mismatches go through the recorded elimination. Off: none is kept.
    void keepFirstPass(bool on);
    bool keepsFirstPass() const { return first.on; }
    // Whether the present voltages, angles and types are those of the kept
    // first pass, which then holds them for the whole call.
    bool startsAtFirst() const { return atFirst(); }
    const std::vector<double>& firstU() const { return first.U; }
    const std::vector<double>& firstS() const { return first.s; }

    // With the first pass kept: makes it at the present state now, without
    // a step, unless it is kept for this state already; false when the
    // elimination outgrows its room.
    bool recordFirstHere();

    // Whether it was laid out for the present ordering of calc.
    bool fits(const C_URcalc& calc) const { return n == calc.n && nFill == calc.nFill; }

    // Copies taken at the entry of a call for the recovery.
    std::vector<int> typeEntry, refType;
    std::vector<double> startU, fallbackS, pgEntry, qgEntry, uEntry, sEntry, pnEntry, qnEntry;

private:
    struct Norms {
        double dP = 0, dQ = 0;
        int iP = -1, iQ = -1;
        bool finite = true;
        // Node i's mismatches, in node order.
        void take(int i, double dp, double dq, double unom);
    };
    // Largest mismatches per kV of the last assembly or mismatch sweep, of
    // the nodes in the calculation: the first node of the largest.
    Norms passNorms;
    template <bool jacobian, bool toPlan> void assembleAs();
    // The next assembly writes its blocks straight into the plan's slots,
    // the plan fitting the present types; the last one did.
    bool intoPlan = false;
    bool assembledToPlan = false;
    bool eliminate();
    void backSubstitute(const std::vector<double>& offv, const std::vector<int>& colv,
                        const std::vector<int>& cntv, const std::vector<double>& h,
                        const std::vector<double>& nd, const std::vector<double>& l);
    void limitStep();

    // By elimination step, what one row's pivot and back substitution read
    // together: its diagonal block and mismatches, its step.
    struct StepDiag {
        double H = 0, N = 0, J = 0, L = 0, P = 0, Q = 0;
    };
    struct StepPair {
        double s = 0, u = 0;
    };

    // The first pass from one state: that state, what the assembly made of
    // it, the eliminated blocks, and the elimination's operations on the
    // mismatches in their order (per pivot: whether H and L are not 0, the
    // count of rows it reduces and those rows; H, J, L, then per row the four
    // factors it reduces the row's mismatches with).
    struct FirstPass {
        bool on = false;
        bool valid = false;
        std::vector<double> U, s, cosA, sinA;
        std::vector<int> type;
        std::vector<double> Pcalc, Qcalc;
        std::vector<int> rows; // rows by their step
        std::vector<double> factors;
        // The eliminated system by step: per step its blocks (column step
        // and the four values) and its diagonal; room for the mismatches
        // and the step by step.
        std::vector<int> entStart, entCol;
        std::vector<double> ent;
        std::vector<StepDiag> diag;
        std::vector<StepPair> step;
        // Mismatches of one replay by step before and after the elimination:
        // a later replay recomputes only the steps whose mismatches differ
        // and the steps these reduce, each from the steps that reduce it in
        // their order; every other step ends as in that replay.
        bool haveBase = false;
        std::vector<StepPair> before, after;
        std::vector<int> rowAt, factorAt;
        std::vector<int> inStart, inFrom, inFactor;
        std::vector<char> mark;
        std::vector<int> changed;
    };
    FirstPass first;
    bool recording = false;
    bool atFirst() const;
    void recordFirst();
    // The state the first pass starts from, kept beside its record.
    void keepFirstState();
    void mismatchesAtFirst();
    void solveAtFirst();
    void replayAll();
    bool replayChanged();
    void backSubstituteFirst();

    // While the first pass is kept the node types seldom change, and with
    // them stays the course of the elimination: which blocks each pivot
    // meets, removes and fills in. The plan records that course once per
    // set of types, in elimination order, so that a solve only computes;
    // the same operations on the same numbers in the same order.
    struct Plan {
        bool valid = false;  // made for these types
        bool usable = false; // the elimination keeps within its room
        std::vector<int> type;
        std::vector<int> entStart, entSlot, entCol; // per step its row's blocks (slot, column step)
        std::vector<int> ops;                       // per pivot and row it reduces: slot of the
                                                    // pivot's column, then where each pivot block goes
        std::vector<int> initSlot, initP, initQ;    // assembled blocks: slot and place in off
        std::vector<int> rowSlot;                   // per node the slot of its first assembled block
        std::vector<int> fillSlots;
        std::vector<double> blk;
        std::vector<StepDiag> diag;
        std::vector<StepPair> step;
    };
    Plan plan;
    bool planFits() const;
    void makePlan();
    void solveByPlan();

    // Each node's branches in the order of its adjacency, read in sequence
    // by every assembly, and the node's own admittance with the transformer
    // terms added in that order. Taken again at every call, but only once
    // while the first pass is kept, the network then being fixed.
    struct Link {
        double g, x, t1, t2;
        int j;
        bool toEnd;
    };
    std::vector<Link> links;
    std::vector<int> linkStart;
    std::vector<double> gOwn, bOwn;
    bool linksKept = false;
    void takeLinks();

public:
    // At the entry of every call.
    void prepareCall();

private:
    C_URcalc& c;
    int n;
    std::vector<int> rank; // step of each node in the elimination
    int nFill;
    std::vector<double> w;
    std::vector<int> cnt, cap, col, pos;
    std::vector<double> off;
};
