#pragma once
// One steady-state load-flow problem and its solution. Nodes and branches
// are addressed by index once the regime input has filled the arrays.

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class C_URnewton;

class C_URcalc {
public:
    C_URcalc();
    ~C_URcalc();

    // Empties the input arrays before the regime input fills them; counts,
    // work arrays, results, totals and the log stay.
    void clear();

    bool contr();  // data checks and preparation
    void ickl();   // sparse elimination ordering
    void neut();   // Newton-Raphson iteration with its recovery
    void prnts();  // flows, currents, losses and totals

    int nFill = 0;
    int n = 0;
    int m = 0;
    int status = 0;
    int print = 2;
    // Stopping test in MW (Mvar) per kV of Unom: small enough to decide on
    // 0.4 kV networks and on loads of a few kW per node.
    double eps = 1e-6;
    double Qreg = 50.0;

    std::vector<double> Qmax, Qmin;
    std::vector<int> number;
    std::vector<int> type;
    std::vector<int> type0;
    std::vector<int> adjStart, adjCount;
    std::vector<int> colStart, rowP, rowQ, order;
    std::vector<double> Pn, Qn;
    std::vector<double> Pg, Qg;
    std::vector<double> Unom;
    std::vector<double> U;
    std::vector<double> G, B;
    std::vector<double> Gsch, Bsch;
    std::vector<double> s;
    std::vector<double> cosA, sinA;
    std::vector<double> Ubase;
    std::vector<QString> name;
    std::vector<QString> nameV;
    std::vector<QString> numberText;
    std::vector<QString> id;
    std::vector<int> NB, NE;
    std::vector<int> ip, iq;
    std::vector<int> adjNode, adjBranch;
    std::vector<double> TR1, TR2;
    std::vector<double> R, X;
    std::vector<double> gV, bV;
    std::vector<double> GC, BC;
    std::vector<double> dp, dq;
    std::vector<double> ptk1, ptk2, qtk1, qtk2;
    std::vector<double> tok1, tok2;
    std::vector<double> qvl;
    std::vector<double> dPGC;
    std::vector<double> duvl;
    double sumDPn = 0, sumDQ = 0, sumDPxx = 0, sumDQxx = 0, sumPn = 0, sumQn = 0;
    QStringList log;
    // The lines of log that made the data check fail.
    QStringList errors;
    // Why the last neut gave up (status 3): how far the recovery went and
    // where it diverged; empty otherwise.
    QString divergence;

    // Left by neut for the task's log: nodes whose type differs from their
    // type at entry of the last call (added slack nodes that could not be
    // given back), and nodes whose load the last call dropped.
    std::vector<int> typeChanged;
    std::vector<int> loadDropped;
    // Nodes in the calculation below half their Unom in the regime the last
    // call kept (left only while flatStart is on).
    std::vector<int> lowVoltage;

    // A first attempt that diverges is repeated with a limited step before
    // the recovery; false only to compare with the plain iteration.
    bool limitedRetry = true;
    // The start voltages must not decide the regime: a first attempt that
    // still diverges after the limited step is repeated from the flat start
    // before the recovery, and a regime with nodes below half their Unom is
    // computed once more from it, the one with fewer such nodes kept. Off
    // for the short-circuit test solves, which start from a solved regime,
    // and to compare with.
    bool flatStart = true;

    // The Newton workspace is made at the first solve after the ordering and
    // serves every later solve of the network; false makes a fresh one for
    // every solve, only to compare with.
    bool keepWorkspace = true;
    // For many solves from one state that differ only in loads and
    // generation (the short-circuit tests): the first pass from that state
    // is kept with the workspace and reused by every later solve that starts
    // from it. The network itself must not change while it is on.
    bool keepFirstPass = false;
    // With keepFirstPass on: the first pass from the present state made and
    // kept now; the workspace holding it, or null when none can be kept.
    // Later solves reuse it and leave it as it is.
    const C_URnewton* firstPassHere();

private:
    bool checkAndPrepare();
    void iterate(int& passes);
    C_URnewton& workspace(std::unique_ptr<C_URnewton>& fresh);

    // A copy of the solver starts without a workspace: a workspace belongs
    // to the object it was made for.
    struct Workspace {
        std::unique_ptr<C_URnewton> p;
        Workspace();
        Workspace(const Workspace&);
        Workspace& operator=(const Workspace&);
        ~Workspace();
    };
    Workspace m_newton;
};
