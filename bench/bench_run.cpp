// Whole runs of the headless tool on generated networks, as a user waits
// for them:
//   velmor-bench-run 2 [NODES...]       steady state (default 10000 50000)
//   velmor-bench-run 3 [NODES...]       short circuits (default 1000 2000 5000 10000)
//   velmor-bench-run import [NODES...]  card import of the network's own
//                                       export (default 50000)
// Options before the mode: --runs N (counted runs after one warm-up, default
// 5, 3 for mode 3), --pin CPU (run on that processor only), --workers N
// (workers of the short-circuit test solves, default one per processor).
// Each run is a fresh velmor-run process, which computes on one processor
// apart from the short-circuit test solves; per size it
// prints the median, lowest and highest wall time, the median
// processor time, the largest peak memory of a run, the median of every
// phase velmor-run reports, and how the time grows from size to size.

#include "netgen.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

struct Run {
    double wall = 0, cpu = 0, peakMb = 0;
    int result = -1;
    QMap<QString, double> phases; // ms
};

double now()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

Run runTool(const QString& tool, const QStringList& args, int cpu)
{
    Run r;
    int out[2];
    if (pipe(out) != 0)
        return r;
    std::vector<QByteArray> bytes{QFile::encodeName(tool)};
    for (const QString& a : args)
        bytes.push_back(QFile::encodeName(a));
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);

    const double start = now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (cpu >= 0) {
            cpu_set_t set;
            CPU_ZERO(&set);
            CPU_SET(cpu, &set);
            sched_setaffinity(0, sizeof(set), &set);
        }
        dup2(out[1], 1);
        const int devnull = ::open("/dev/null", O_WRONLY);
        if (devnull >= 0)
            dup2(devnull, 2);
        close(out[0]);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    QByteArray text;
    char buf[4096];
    for (ssize_t n; (n = read(out[0], buf, sizeof(buf))) > 0;)
        text.append(buf, int(n));
    close(out[0]);
    int status = 0;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    r.wall = now() - start;
    r.cpu = ru.ru_utime.tv_sec + ru.ru_utime.tv_usec * 1e-6 + ru.ru_stime.tv_sec
            + ru.ru_stime.tv_usec * 1e-6;
    r.peakMb = ru.ru_maxrss / 1024.0;
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> w = line.split(' ');
        if (w.size() >= 3 && w[0] == "phase")
            r.phases[QString::fromLatin1(w[1])] = w[2].toDouble();
        else if (w.size() == 2 && w[0] == "result")
            r.result = w[1].toInt();
    }
    return r;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

bool copyFile(const QString& from, const QString& to)
{
    QFile::remove(to);
    return QFile::copy(from, to);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int runs = 0;
    int cpu = -1;
    int workers = 0;
    while (args.size() >= 2 && (args[0] == "--runs" || args[0] == "--pin" || args[0] == "--workers")) {
        (args[0] == "--runs" ? runs : args[0] == "--pin" ? cpu : workers) = args[1].toInt();
        args = args.mid(2);
    }
    if (workers > 0)
        qputenv("VELMOR_TKZ_WORKERS", QByteArray::number(workers));
    const QString mode = args.value(0);
    if (mode != "2" && mode != "3" && mode != "import") {
        std::fprintf(stderr, "usage: velmor-bench-run [--runs N] [--pin CPU] [--workers N] 2|3|import [NODES...]\n");
        return 64;
    }
    if (runs <= 0)
        runs = mode == "3" ? 3 : 5;
    std::vector<int> sizes;
    for (const QString& a : args.mid(1))
        sizes.push_back(a.toInt());
    if (sizes.empty())
        sizes = mode == "2" ? std::vector<int>{10000, 50000}
                : mode == "3" ? std::vector<int>{1000, 2000, 5000, 10000}
                              : std::vector<int>{50000};
    const QString tool = QCoreApplication::applicationDirPath() + "/velmor-run";
    std::printf("mode %s, %d runs per size after one warm-up, %s, %s\n", qPrintable(mode), runs,
                cpu >= 0 ? qPrintable(QString("on processor %1").arg(cpu)) : "not pinned",
                workers > 0 ? qPrintable(QString("%1 workers").arg(workers)) : "workers by processors");
    std::printf("%8s %9s %9s %9s %9s %8s  phases (median ms)\n", "nodes", "wall s", "min", "max",
                "cpu s", "peak MB");

    std::vector<std::pair<int, double>> medians;
    for (int nodes : sizes) {
        QTemporaryDir tmp;
        const QString dir = tmp.path();
        if (!writeWorkDir(dir, generateNetwork(nodes))) {
            std::fprintf(stderr, "cannot write the network of %d nodes\n", nodes);
            return 1;
        }
        QString runDir = dir;
        QStringList toolArgs{dir, mode};
        if (mode == "import") {
            // The cards of the network itself, imported into a working
            // directory with the demo's catalogues.
            if (runTool(tool, {dir, "7777"}, -1).result != 0) {
                std::fprintf(stderr, "the card export of %d nodes failed\n", nodes);
                return 1;
            }
            runDir = dir + "/import";
            QDir().mkpath(runDir);
            const QString demo = QStringLiteral(VELMOR_DEMO_DIR);
            if (!copyFile(dir + "/CDU.txt", runDir + "/CDU.txt")
                || !copyFile(demo + "/kat_lin.xml", runDir + "/kat_lin.xml")
                || !copyFile(demo + "/kat_tr.xml", runDir + "/kat_tr.xml")) {
                std::fprintf(stderr, "cannot prepare the import of %d nodes\n", nodes);
                return 1;
            }
            toolArgs = QStringList{runDir, "import", "CDU.txt"};
        }
        runTool(tool, toolArgs, cpu);
        std::vector<Run> done;
        for (int k = 0; k < runs; ++k)
            done.push_back(runTool(tool, toolArgs, cpu));

        std::vector<double> wall, cpuTime;
        double peak = 0;
        QMap<QString, std::vector<double>> phases;
        QStringList order;
        QList<int> results;
        for (const Run& r : done) {
            wall.push_back(r.wall);
            cpuTime.push_back(r.cpu);
            peak = std::max(peak, r.peakMb);
            if (!results.contains(r.result))
                results << r.result;
            for (auto it = r.phases.cbegin(); it != r.phases.cend(); ++it) {
                if (!phases.contains(it.key()))
                    order << it.key();
                phases[it.key()].push_back(it.value());
            }
        }
        QString phaseText;
        for (const char* p : {"settings", "read", "checks", "ordering", "newton", "tests", "flows", "write"})
            if (phases.contains(p))
                phaseText += QString(" %1 %2").arg(p).arg(median(phases[p]), 0, 'f', 1);
        QStringList resultText;
        for (int r : results)
            resultText << QString::number(r);
        const double m = median(wall);
        std::printf("%8d %9.3f %9.3f %9.3f %9.3f %8.1f %s; result %s\n", nodes, m,
                    *std::min_element(wall.begin(), wall.end()),
                    *std::max_element(wall.begin(), wall.end()), median(cpuTime), peak,
                    qPrintable(phaseText), qPrintable(resultText.join(',')));
        std::fflush(stdout);
        medians.push_back({nodes, m});
    }

    // Growth: time ratio per size ratio, and the exponent of a power law.
    for (size_t k = 1; k < medians.size(); ++k) {
        const double size = double(medians[k].first) / medians[k - 1].first;
        const double time = medians[k].second / medians[k - 1].second;
        std::printf("growth %d -> %d nodes: x%.2f nodes, x%.2f time, exponent %.2f\n",
                    medians[k - 1].first, medians[k].first, size, time,
                    std::log(time) / std::log(size));
    }
    return 0;
}
