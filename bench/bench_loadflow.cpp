// Solver steps on generated networks, filled through the regime input:
//   velmor-bench-loadflow [NODES...]      (default 1000 10000 50000)
// Prints per size the best of several runs of the checks, the ordering and
// the Newton-Raphson iteration, in milliseconds.

#include "c_urcalc.h"
#include "c_urtask.h"
#include "dialogs.h"
#include "netgen.h"
#include "readmodel.h"
#include "vocabulary.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <limits>

// Each size gets its own working directory and one filled solver; the timed runs work on copies of
// that solver. A failed write, fill or check ends the program with 1, so later sizes are not run.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::vector<int> sizes;
    for (int k = 1; k < argc; ++k)
        sizes.push_back(QString(argv[k]).toInt());
    if (sizes.empty())
        sizes = {1000, 10000, 50000};

    std::printf("%8s %8s %10s %10s %10s %7s %10s\n", "nodes", "branches", "checks", "ordering", "newton",
                "passes", "total");
    for (const int size : sizes) {
        QTemporaryDir dir;
        const GeneratedNetwork net = generateNetwork(size, 1);
        if (!writeWorkDir(dir.path(), net))
            return 1;
        // The path needs its closing slash, since file names are appended to it directly.
        Velmor_PATH = dir.path() + "/";
        C_URtask task;
        pTaskPot = 1;
        task.takeModel(new ReadModel());
        task.pCalc = new C_URcalc;
        if (task.vvUR() != 0)
            return 1;
        // Kept untouched as the starting point of every run, so that no run begins from an already
        // solved state.
        const C_URcalc filled = *task.pCalc;

        const int runs = size >= 50000 ? 5 : 11;
        double best[3] = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                          std::numeric_limits<double>::max()};
        int passes = 0, status = -1;
        for (int r = 0; r < runs; ++r) {
            // Copied before the timer starts, which keeps the cost of the copy out of the checks.
            C_URcalc c = filled;
            QElapsedTimer t;
            t.start();
            if (c.contr()) {
                std::fprintf(stderr, "data refused:\n%s\n", qUtf8Printable(c.log.join('\n')));
                return 1;
            }
            const qint64 t1 = t.nsecsElapsed();
            c.ickl();
            const qint64 t2 = t.nsecsElapsed();
            c.neut();
            const qint64 t3 = t.nsecsElapsed();
            // The stamps count from one start, so stages are differences: t1 = 2000000 and t2 =
            // 5000000 ns give 2 ms of checks and 3 ms of ordering.
            best[0] = std::min(best[0], t1 / 1e6);
            best[1] = std::min(best[1], (t2 - t1) / 1e6);
            best[2] = std::min(best[2], (t3 - t2) / 1e6);
            passes = 0;
            // Counts log lines with a digit third and a blank fourth, such as "  7 " or " 12 ";
            // the size test must come first to keep at(3) in range.
            for (const QString& l : c.log)
                passes += l.size() > 3 && l.at(2).isDigit() && l.at(3) == ' ';
            status = c.status;
        }
        // The total adds three minima that may come from different runs, so it can be below any
        // single run; passes and status are the last run's.
        std::printf("%8d %8d %10.2f %10.2f %10.2f %7d %10.2f%s\n", filled.number.empty() ? 0 : int(filled.number.size()),
                    int(filled.ip.size()), best[0], best[1], best[2], passes, best[0] + best[1] + best[2],
                    status == 0 ? "" : "  (not solved)");
        std::fflush(stdout);
    }
    return 0;
}
