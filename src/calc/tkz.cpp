// Three-phase short-circuit currents of the load nodes from the voltage
// response of the load flow to a small test load at each node in turn.

#include "c_urchord.h"
#include "c_urcalc.h"
#include "c_urtask.h"
#include "calcprogress.h"
#include "dialogs.h"
#include "htmlbody.h"
#include "readmodel.h"
#include "tablefiles.h"
#include "urformat.h"
#include "urprobe.h"
#include "vocabulary.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#if defined(__linux__)
#include <sched.h>
#endif

using UrFmt::f;

namespace {

const double classLimit = 25.0;                 // kV
const double currentConstant = 578.0346820809249; // 1000 / 1.73, A·kV/MW
const double impactFactor = 1.13;
const double validDrop = 0.005;                 // kV
const double anyDrop = 5e-05;                   // kV
// Tolerance of the test solves, their own whatever the solver's stopping
// test is: one as large as the test load of a node would not move it, and
// would let the residual of the base case into every drop.
const double testEps = 1e-6;

// The per-node state of a solved regime that a test solve may change.
struct NodeState {
    std::vector<double> U, s, Pn, Qn, Pg, Qg;
    std::vector<int> type;

    void take(const C_URcalc& c)
    {
        U = c.U;
        s = c.s;
        Pn = c.Pn;
        Qn = c.Qn;
        Pg = c.Pg;
        Qg = c.Qg;
        type = c.type;
    }
    void putBack(C_URcalc& c) const
    {
        c.U = U;
        c.s = s;
        c.Pn = Pn;
        c.Qn = Qn;
        c.Pg = Pg;
        c.Qg = Qg;
        c.type = type;
    }
    // After a test solve at node i that solved the network as given (no
    // node type changed, no load dropped), only these differ: every voltage
    // and angle, the load of node i and the outputs of the slack and
    // voltage-controlled nodes (generating, by their type here).
    void putBackAfterTest(C_URcalc& c, int i, const std::vector<int>& generating) const
    {
        std::copy(U.begin(), U.end(), c.U.begin());
        std::copy(s.begin(), s.end(), c.s.begin());
        c.Pn[i] = Pn[i];
        c.Qn[i] = Qn[i];
        for (int k : generating) {
            c.Pg[k] = Pg[k];
            c.Qg[k] = Qg[k];
        }
    }
};

// A solve that failed or had to change the network (new slack nodes, a
// dropped load) tells nothing about the node's stiffness.
bool solvedAsGiven(const C_URcalc& c)
{
    return c.status == 0 && c.loadDropped.empty();
}

using Probe = std::function<void(int node, double Ub, double Uk, const C_URcalc* c)>;

// A node to test and its active test load.
struct Test {
    int node;
    double dP;
};

struct TestOutcome {
    double Uk = 0;
    bool solved = false;
};

// The processors this program may run on.
int processors()
{
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
        return std::max(1, CPU_COUNT(&set));
#endif
    return std::max(1, int(std::thread::hardware_concurrency()));
}

// Tests done of all, counted in node order; generating nodes are none.
void reportTests(int done, int total)
{
    if (!calcprogress::sink())
        return;
    calcprogress::report(QString("Расчет токов короткого замыкания: узел %1 из %2").arg(done).arg(total),
                         done, total);
}

// The test at node i on a solver that stands at the start state, and is
// put back there; the voltage of i under the test load.
double testAt(C_URcalc& c, int i, double dP, const NodeState& start, const std::vector<int>& generating,
              int logSize, const Probe& probe, bool& solved)
{
    c.Pn[i] += dP;
    c.Qn[i] += 0.4 * dP;
    c.neut();
    solved = solvedAsGiven(c);
    const double Uk = c.U[i];
    if (probe)
        probe(i, start.U[i], Uk, &c);
    c.Pn[i] -= dP;
    c.Qn[i] -= 0.4 * dP;
    if (c.log.size() > logSize)
        c.log.erase(c.log.begin() + logSize, c.log.end());
    if (solved)
        start.putBackAfterTest(c, i, generating);
    else
        start.putBack(c);
    return Uk;
}

// A worker's view of the tests: take() hands out the next one (-1 when
// none is left), finished(k) tells the calling thread that test k is done.
struct Feed {
    std::function<int()> take;
    std::function<void(int)> finished;
};
using Worker = std::function<void(Feed&)>;

// Runs the tests 0 .. count-1 on several workers, each made by makeWorker on
// its own thread and taking tests in turn. The calling thread only waits and
// hands every finished test to done, in the order they finish. One worker:
// all on the calling thread.
void runPool(int count, int workers, const std::function<Worker()>& makeWorker,
             const std::function<void(int k)>& done)
{
    if (count <= 0)
        return;
    if (workers <= 1) {
        int next = 0;
        Feed feed{[&next, count]() { return next < count ? next++ : -1; }, done};
        makeWorker()(feed);
        return;
    }
    std::atomic<int> next{0};
    std::mutex m;
    std::condition_variable changed;
    std::vector<int> finishedTests;
    int finished = 0;
    std::exception_ptr error;

    auto work = [&]() {
        try {
            Feed feed{[&next, count]() {
                          const int k = next.fetch_add(1);
                          return k < count ? k : -1;
                      },
                      [&](int k) {
                          std::lock_guard<std::mutex> hold(m);
                          finishedTests.push_back(k);
                          changed.notify_one();
                      }};
            makeWorker()(feed);
        } catch (...) {
            next = count;
            std::lock_guard<std::mutex> hold(m);
            if (!error)
                error = std::current_exception();
        }
        std::lock_guard<std::mutex> hold(m);
        ++finished;
        changed.notify_one();
    };

    std::vector<std::thread> pool;
    try {
        for (int k = 0; k < workers; ++k)
            pool.emplace_back(work);
    } catch (const std::system_error&) {
        // No more threads to be had: the ones started do the work.
    }
    int started = int(pool.size());
    if (started == 0) {
        work();
        started = 1;
    }

    try {
        std::unique_lock<std::mutex> lock(m);
        std::vector<int> ready;
        for (;;) {
            if (!finishedTests.empty()) {
                ready.swap(finishedTests);
                lock.unlock();
                for (int k : ready)
                    done(k);
                ready.clear();
                lock.lock();
                continue;
            }
            if (finished == started)
                break;
            changed.wait(lock);
        }
    } catch (...) {
        // The workers stop at their next test before the threads go.
        next = count;
        for (std::thread& t : pool)
            t.join();
        throw;
    }
    for (std::thread& t : pool)
        t.join();
    if (error)
        std::rethrow_exception(error);
}

// Whether a drop lies so near a limit that it must be decided as before, by
// the full iteration: the chord steps settle the drop to about 1e-6 of it,
// the full iteration stops up to some 1e-3 of it away from the solution.
bool nearLimit(double dU, double limit)
{
    return std::fabs(dU - limit) <= 1e-2 * limit;
}

} // namespace

int C_URtask::CalcTKZ()
{
    modelOfThisCall(3);
    delete pCalc;
    pCalc = new C_URcalc;
    C_URcalc& c = *pCalc;

    if (const int failed = solveRegime())
        return failed;
    c.prnts();
    getUR();
    // The page carries what the base regime announced; the solves below
    // start from it and must not leave it for another.
    const QStringList baseNotes = recoveryNotes();
    const bool flatStart = c.flatStart;
    c.flatStart = false;
    shortReport << "Нагрузка: всего " + f(c.sumPn, 6, 1) + ", отключено " + f(offPn, 6, 1)
                       + ", потери " + f(c.sumDPn, 6, 1);

    htmlRows.clear();
    htmlRows << tdBold << "Название" << spanEnd << tdBold << "Ток КЗ, А" << spanEnd << "</tr>\n";

    const int n = int(c.U.size());
    std::vector<double> current(n, 0.0);
    std::vector<char> failed(size_t(n), 0);
    // The ordering of the base case serves every solve below; the iteration
    // tables of the later solves are not kept (ur.log holds the base case).
    const int logSize = c.log.size();
    auto dropTestLog = [&c, logSize]() {
        if (c.log.size() > logSize)
            c.log.erase(c.log.begin() + logSize, c.log.end());
    };
    // The base case is converged to the test tolerance once, so that every
    // test starts from it at no cost; should that fail, the tests keep the
    // solver's own tolerance.
    NodeState base;
    base.take(c);
    // Nothing of the later solves' iteration tables is kept: not formatted.
    const int basePrint = c.print;
    c.print = 0;
    const double baseEps = c.eps;
    c.eps = tkzEps > 0 ? tkzEps : testEps;
    c.neut();
    dropTestLog();
    if (solvedAsGiven(c)) {
        base.take(c);
    } else {
        c.eps = baseEps;
        base.putBack(c);
    }

    // Every test starts from the base state solved once more, the base
    // solution of each test. That solve starts from the same state every
    // time and so ends the same: the plain way repeats it before each test,
    // the usual way does it once and puts its state back after each test.
    const bool plain = tkzPlain;
    c.keepWorkspace = !plain;
    NodeState start;
    bool startSolved = false;
    std::vector<int> generating;
    if (!plain) {
        base.putBack(c);
        c.neut();
        startSolved = solvedAsGiven(c);
        dropTestLog();
        start.take(c);
        for (int k = 0; k < n; ++k)
            if (c.type[k] == -2 || c.type[k] == 1)
                generating.push_back(k);
        c.keepFirstPass = true;
    }

    // Per node: tested at all, its base and test voltages, both solved.
    std::vector<char> tested(size_t(n), 0), solved(size_t(n), 0);
    std::vector<double> Ub(size_t(n), 0.0), Uk(size_t(n), 0.0);
    std::vector<Test> tests;
    for (int i = 0; i < n; ++i) {
        if (base.U[i] <= 0 || base.Pg[i] != 0 || base.Qg[i] != 0)
            continue;
        tested[size_t(i)] = 1;
        tests.push_back({i, c.Unom[i] > classLimit ? 1.0 : 0.5});
    }

    UrProbe::mark("tests", true);
    const int count = int(tests.size());
    const int workers = plain ? 1 : std::min(tkzWorkers > 0 ? tkzWorkers : processors(), count);
    std::mutex probeLock;
    Probe probe;
    if (tkzProbe)
        probe = [this, &probeLock](int node, double Ubase, double Utest, const C_URcalc* w) {
            std::lock_guard<std::mutex> hold(probeLock);
            tkzProbe(node, Ubase, Utest, w);
        };
    // The window hears of every test once, in node order, when its result
    // is settled.
    std::vector<char> settled(size_t(count), 0);
    int reported = 0;
    auto settle = [&](int k) {
        settled[size_t(k)] = 1;
        while (reported < count && settled[size_t(reported)])
            reportTests(++reported, count);
    };
    std::vector<int> byNewton; // tests left to the full iteration

    // The loaded regimes by chord steps on the start state's Jacobian, kept
    // once and read by every worker; a test whose steps do not settle, or
    // whose drop lies at a limit, goes to the full iteration below.
    const C_URnewton* kept = !plain && !tkzNewton && startSolved ? c.firstPassHere() : nullptr;
    if (kept) {
        start.putBack(c);
        const C_URchord chord(c, *kept);
        std::vector<char> byChord(size_t(count), 0);
        auto makeWorker = [&]() -> Worker {
            return [&](Feed& feed) {
                C_URchord::Work w;
                auto next = [&](int& at, int& node, double& dP) {
                    if ((at = feed.take()) < 0)
                        return false;
                    node = tests[size_t(at)].node;
                    dP = tests[size_t(at)].dP;
                    return true;
                };
                chord.run(w, next, [&](int at, const C_URchord::Solve& r) {
                    const int i = r.node;
                    bool taken = r.converged;
                    if (taken) {
                        const double dU = std::fabs(start.U[i] - r.Uk);
                        const double cf = c.Unom[i] > classLimit ? 1.1 : 1.0;
                        const double reportDrop = currentConstant * r.dP * impactFactor * cf / 500.0;
                        taken = !nearLimit(dU, validDrop) && !nearLimit(dU, anyDrop) && !nearLimit(dU, reportDrop);
                    }
                    if (taken) {
                        Uk[size_t(i)] = r.Uk;
                        byChord[size_t(at)] = 1;
                        if (probe)
                            probe(i, start.U[i], r.Uk, nullptr);
                    }
                    feed.finished(at);
                });
            };
        };
        runPool(count, workers, makeWorker, [&](int k) {
            if (byChord[size_t(k)]) {
                const size_t i = size_t(tests[size_t(k)].node);
                Ub[i] = start.U[i];
                solved[i] = 1;
                settle(k);
            } else {
                byNewton.push_back(k);
            }
        });
        std::sort(byNewton.begin(), byNewton.end());
    } else {
        for (int k = 0; k < count; ++k)
            byNewton.push_back(k);
    }

    // Each full test starts from the start state and puts it back, so the
    // tests share nothing but that state: every worker takes a copy. A few
    // tests left by the chord steps are not worth the copies.
    const int left = int(byNewton.size());
    const int newtonWorkers = kept ? std::min(workers, left / 256) : std::min(workers, left);
    if (newtonWorkers > 1) {
        std::vector<TestOutcome> out(static_cast<size_t>(left));
        auto makeWorker = [&]() -> Worker {
            return [&](Feed& feed) {
                C_URcalc w(c);
                w.log.clear();
                for (int k; (k = feed.take()) >= 0;) {
                    const Test& t = tests[size_t(byNewton[size_t(k)])];
                    bool testSolved = false;
                    out[size_t(k)].Uk = testAt(w, t.node, t.dP, start, generating, 0, probe, testSolved);
                    out[size_t(k)].solved = testSolved;
                    feed.finished(k);
                }
            };
        };
        runPool(left, newtonWorkers, makeWorker, [&](int k) {
            const size_t i = size_t(tests[size_t(byNewton[size_t(k)])].node);
            Ub[i] = start.U[i];
            Uk[i] = out[size_t(k)].Uk;
            solved[i] = startSolved && out[size_t(k)].solved;
            settle(byNewton[size_t(k)]);
        });
    } else {
        for (int k : byNewton) {
            const int i = tests[size_t(k)].node;
            const double dP = tests[size_t(k)].dP;
            bool baseSolved = startSolved;
            if (plain) {
                base.putBack(c);
                c.neut();
                baseSolved = solvedAsGiven(c);
                Ub[size_t(i)] = c.U[i];
            } else {
                Ub[size_t(i)] = start.U[i];
            }
            bool testSolved = false;
            if (plain) {
                c.Pn[i] += dP;
                c.Qn[i] += 0.4 * dP;
                c.neut();
                testSolved = solvedAsGiven(c);
                Uk[size_t(i)] = c.U[i];
                if (probe)
                    probe(i, Ub[size_t(i)], Uk[size_t(i)], &c);
                c.Pn[i] -= dP;
                c.Qn[i] -= 0.4 * dP;
                dropTestLog();
            } else {
                Uk[size_t(i)] = testAt(c, i, dP, start, generating, logSize, probe, testSolved);
            }
            solved[size_t(i)] = baseSolved && testSolved;
            settle(k);
        }
    }
    UrProbe::mark("tests", false);

    for (int i = 0; i < n; ++i) {
        if (!tested[size_t(i)]) {
            taskLog << "Узел " + c.name[i] + " генераторный";
            continue;
        }
        const bool high = c.Unom[i] > classLimit;
        const double dP = high ? 1.0 : 0.5;
        const double cf = high ? 1.1 : 1.0;
        if (!solved[size_t(i)]) {
            failed[size_t(i)] = 1;
            taskLog << "* Расчет ТКЗ для " + c.name[i]
                           + ": режим с тестовой нагрузкой не рассчитан, ТКЗ не определен";
            continue;
        }
        const double dU = std::fabs(Ub[size_t(i)] - Uk[size_t(i)]);
        if (dU > validDrop) {
            const double I = currentConstant / dU * dP * impactFactor * cf;
            current[i] = I;
            taskLog << "Расчет ТКЗ для " + c.name[i] + " U = " + f(Uk[size_t(i)], 7, 2) + " dU = "
                           + f(dU, 7, 3) + " ТКЗ = " + f(I, 7, 0);
        } else {
            const double I = dU > anyDrop ? currentConstant / dU * dP * impactFactor * cf : 0.0;
            taskLog << "* Расчет ТКЗ для " + c.name[i] + " Uисх = " + f(Ub[size_t(i)], 7, 3)
                           + " Uрас = " + f(Uk[size_t(i)], 7, 3) + " ТКЗ = " + f(I, 7, 0);
        }
    }
    tkzCurrents = current;
    c.keepFirstPass = false;

    base.putBack(c);
    c.neut();
    dropTestLog();
    c.eps = baseEps;
    c.print = basePrint;
    c.flatStart = flatStart;

    // Left out by rule: above 150 kV, out of the calculation, below 500 A.
    auto shown = [&c](int i) { return !(c.Unom[i] > 150.0 || c.type[i] > 90); };
    QStringList notDetermined;
    for (int i = 0; i < n; ++i)
        if (failed[size_t(i)] && shown(i))
            notDetermined << QString::number(c.number[i]) + " " + c.name[i];
    for (int i = 0; i < n; ++i) {
        if (!shown(i) || current[i] < 500.0)
            continue;
        htmlRows << "<tr>\n"
                 << tdCenter << "<a href = \"keyLink=" + htmlEscape(c.numberText[i]) + "\">"
                 << htmlEscape(c.name[i]) << spanEnd << "</a>" << tdCenter
                 << QString::number(current[i], 'f', 0) << spanEnd << "</tr>\n";
    }
    htmlRows << "</table>\n";
    QString caption = "<caption><h3 align = 'left'>Температура = " + QString::number(temp, 'f', 1);
    if (korPn != 1.0 || korQn != 1.0)
        caption += ": Коэффициенты коррекции нагрузки активной = " + QString::number(korPn, 'f', 2)
                   + ": реактивной = " + QString::number(korQn, 'f', 2);
    htmlRows << caption + "</h3></caption>\n";
    QStringList notes = baseNotes;
    if (!notDetermined.isEmpty())
        notes << "ТКЗ не определен (режим с тестовой нагрузкой не рассчитан) в узлах: " + notDetermined.join("; ");
    for (const QString& note : notes)
        htmlRows << "<caption><h3 align = 'left'>" + htmlEscape(note) + "</h3></caption>\n";
    return writeReportPage(title, periodText, htmlRows, true) ? 0 : ResultNotWritten;
}
