/*
 * Builds a synthetic power network as two tables of text rows and saves it as a working directory.
 * generateNetwork() first splits the requested size into substations and feeder nodes, then drives
 * one Builder, whose node() and branch() append the rows. The line helpers and feeders draw from
 * the Builder's single random generator, so the order of the calls is part of the result. Branches
 * refer to nodes by the number node() returned, so both ends are created first. writeWorkDir()
 * directs its output through the global Velmor_PATH, which it puts back before returning.
 */
#include "netgen.h"

#include "safefile.h"
#include "vocabulary.h"

#include <QDir>
#include <algorithm>
#include <cmath>
#include <random>

namespace {

class Builder {
public:
    explicit Builder(quint32 seed) : m_rnd(seed) {}

    // A draw is a 32-bit value, so dividing by 2^32 gives a fraction from 0 up to, but not
    // including, 1: a draw of 2147483648 turns uniform(15, 35) into 25. The library's own
    // distributions may differ between implementations; this arithmetic keeps a seed reproducible.
    double uniform(double lo, double hi) { return lo + (hi - lo) * (m_rnd() / 4294967296.0); }

    int node(const QString& name, double unom, const QString& type = QString(), double u = 0,
             double pn = 0, double qn = 0, double pg = 0, double qmin = 0, double qmax = 0,
             const QString& raion = "1")
    {
        // Taken before the row is appended: the first node is 1, and node n sits at index n - 1.
        const int number = int(net.nodes.size()) + 1;
        QStringList r;
        for (int k = 0; k < attrUzl.size(); ++k)
            r << QString();
        // Columns are found by name, so the row follows whatever order attrUzl has. A name absent
        // from it would give index -1, which is out of range for the row.
        auto set = [&](const char* attr, const QString& v) { r[attrUzl.indexOf(attr)] = v; };
        // Eight significant digits are kept: 11.0 / 115 is stored as 0.095652174.
        auto num = [&](const char* attr, double v) { set(attr, QString::number(v, 'g', 8)); };
        num("number", number);
        set("name", name);
        set("raion", raion);
        set("type", type);
        num("Unom", unom);
        // A voltage of 0 means "not given" and becomes the nominal one; supply points pass 117 on
        // a 110 kV node.
        num("U", u > 0 ? u : unom);
        num("Pn", pn);
        num("Qn", qn);
        num("Pg", pg);
        num("Qg", 0);
        num("Qmin", qmin);
        num("Qmax", qmax);
        for (const char* z : {"Gsch", "Bsch", "WPn", "WQn", "Q", "WPg", "WQg", "otkl"})
            num(z, 0);
        num("UVN", unom);
        net.nodes << r;
        return number;
    }

    void branch(int nb, int ne, const QString& name, double r, double x, double gc, double bc,
                double tr1, double unom, double len = 0, const QString& info = QString())
    {
        QStringList row;
        for (int k = 0; k < attrVtv.size(); ++k)
            row << QString();
        auto set = [&](const char* attr, const QString& v) { row[attrVtv.indexOf(attr)] = v; };
        auto num = [&](const char* attr, double v) { set(attr, QString::number(v, 'g', 8)); };
        num("id", net.branches.size() + 1);
        num("NB", nb);
        num("NE", ne);
        set("name", name);
        set("raion", "1");
        set("KA", "Есть");
        set("State", "Вкл");
        num("R", r);
        num("X", x);
        num("GC", gc);
        num("BC", bc);
        num("TR1", tr1);
        num("TR2", 0);
        num("Unom", unom);
        num("L", len);
        set("Info", info);
        set("Otp", "0");
        set("Pot", "0");
        set("Uoth", "0");
        net.branches << row;
    }

    void line110(int a, int b, const QString& name)
    {
        // One length scales all the line's values: at 20 km R is 3.96, X 8.4 and BC -54. Lines
        // pass BC negative, while the transformers in generateNetwork() pass it positive.
        const double len = uniform(15, 35);
        branch(a, b, name, 0.198 * len, 0.42 * len, 0, -2.7 * len, 0, 110, len, "АС-150/24");
    }

    void line35(int a, int b, const QString& name)
    {
        const double len = uniform(5, 15);
        branch(a, b, name, 0.42 * len, 0.43 * len, 0, -2.5 * len, 0, 35, len, "АС-70/11");
    }

    void line10(int a, int b, const QString& name, bool cable)
    {
        // Either kind of line takes exactly one draw, so the choice of cable changes the range but
        // not the position in the random sequence.
        const double len = uniform(0.5, cable ? 1.2 : 3.0);
        if (cable)
            branch(a, b, name, 0.26 * len, 0.08 * len, 0, -90 * len, 0, 10, len, "ААБл-3х120");
        else
            branch(a, b, name, 0.45 * len, 0.37 * len, 0, 0, 0, 10, len, "АС-70/11");
    }

    // A radial feeder of the given length from a 10 kV bus; returns its tail.
    int feeder(int bus, int length, const QString& where)
    {
        // Each node hangs on the one before it, starting from the bus.
        int prev = bus;
        for (int k = 0; k < length; ++k) {
            // The load is drawn before line10() draws the length, two draws per node. Another draw
            // or a swap here would change everything generated afterwards for the same seed.
            const double p = uniform(0.1, 0.4);
            const int n = node(QString("ТП %1 %2").arg(where).arg(k + 1), 10, QString(), 0, p, 0.45 * p);
            // Only the first section, the one leaving the bus, is a cable.
            line10(prev, n, QString("ВЛ 10 кВ %1 уч.%2").arg(where).arg(k + 1), k == 0);
            prev = n;
        }
        return prev;
    }

    GeneratedNetwork net;

private:
    std::mt19937 m_rnd;
};

} // namespace

GeneratedNetwork generateNetwork(int nodes, quint32 seed)
{
    nodes = std::max(nodes, 50);
    // core must equal the nodes made per substation outside the feeders: the 110 kV bus, the
    // transformer's star point, the 35 kV bus, two 10 kV sections, and two nodes at each of the
    // two smaller substations. If it differed from the node() calls below, the total would no
    // longer be the requested one.
    const int core = 9, feedersPerSub = 8;
    // Sized for about four nodes per feeder: 1000 nodes give 1000 / 41 = 24 substations, which
    // take 216 core nodes and leave 784 for 192 feeders.
    const int subs = std::max(1, nodes / (core + 4 * feedersPerSub));
    const int feederNodes = nodes - core * subs;
    const int feeders = feedersPerSub * subs;

    Builder g(seed);
    // A nearly square grid filled row by row; the last row may be short. With 24 substations there
    // are 5 columns and 5 rows, the last holding 4.
    const int cols = int(std::ceil(std::sqrt(double(subs))));
    const int rows = (subs + cols - 1) / cols;
    auto at = [&](int x, int y) { return y * cols + x; };
    // Supply points on a lattice of spacing 5, the first near the middle of
    // small grids; local generators between them.
    auto supply = [&](int x, int y) {
        if (cols < 5 || rows < 5)
            return x == cols / 2 && y == rows / 2;
        return x % 5 == 2 && y % 5 == 2;
    };
    // With a single substation, position (0, 0) is both the middle and a generator's place;
    // excluding supply points keeps one node from being both.
    auto generator = [&](int x, int y) { return x % 5 == 0 && y % 5 == 0 && !supply(x, y); };

    std::vector<int> bus110(subs);
    int feederNo = 0;
    for (int k = 0; k < subs; ++k) {
        const int x = k % cols, y = k / cols;
        const QString ps = QString("ПС %1").arg(k + 1);
        // Splits the columns into up to three vertical bands. With 5 columns, x = 0 and 1 fall
        // into district 1, 2 and 3 into 2, and 4 into 3. As x stays below cols, the result never
        // exceeds the three regions writeWorkDir() lists.
        const QString raion = QString::number(1 + (3 * x) / std::max(cols, 1));
        const bool isSupply = supply(x, y);
        const bool isGen = generator(x, y);
        g.net.supplies += isSupply;
        g.net.generators += isGen;
        bus110[k] = g.node(ps + " 110 кВ", 110, isSupply ? "БУ" : "", isSupply ? 117 : 0, 0, 0, 0,
                           isSupply ? -300 : 0, isSupply ? 300 : 0, raion);
        // The three-winding transformer is modelled as three branches meeting in this extra node,
        // which has no load or generation of its own.
        const int star = g.node(ps + " нейтраль АТ", 110, QString(), 0, 0, 0, 0, 0, 0, raion);
        const int b35 = isGen ? g.node(ps + " 35 кВ (ТЭЦ)", 35, "ОУ", 36.5, 0.5, 0.2, 15, -12, 12, raion)
                              : g.node(ps + " 35 кВ", 35, QString(), 0, 0.5, 0.2, 0, 0, 0, raion);
        const int b10a = g.node(ps + " 10 кВ с.1", 10, QString(), 0, 0, 0, 0, 0, 0, raion);
        const int b10b = g.node(ps + " 10 кВ с.2", 10, QString(), 0, 0, 0, 0, 0, 0, raion);
        // The shunt values 2.6 and 17 sit on this leg alone, so they count once for the whole
        // transformer.
        g.branch(bus110[k], star, "Т-1 " + ps + " ВН", 1.4, 35.7, 2.6, 17, 1.0, 110);
        // TR1 is the lower voltage over the higher, here about 0.335. The star point is on the 110
        // kV side, hence the 1.0 on the leg above.
        g.branch(star, b35, "Т-1 " + ps + " СН", 1.4, 0, 0, 0, 38.5 / 115, 110);
        g.branch(star, b10a, "Т-1 " + ps + " НН", 1.4, 22.3, 0, 0, 11.0 / 115, 110);
        g.branch(bus110[k], b10b, "Т-2 " + ps, 2.54, 55.9, 1.9, 13, 11.0 / 115, 110);
        // Ties the two 10 kV sections together; with R at 0, the tiny X is what keeps the branch
        // impedance from being zero.
        g.branch(b10a, b10b, "СВ 10 кВ " + ps, 0, 0.001, 0, 0, 0, 10);

        int r35[2], r10[2];
        for (int j = 0; j < 2; ++j) {
            const QString rs = QString("ПС %1-%2").arg(k + 1).arg(j + 1);
            r35[j] = g.node(rs + " 35 кВ", 35, QString(), 0, 0, 0, 0, 0, 0, raion);
            r10[j] = g.node(rs + " 10 кВ", 10, QString(), 0, 0, 0, 0, 0, 0, raion);
            g.branch(r35[j], r10[j], "Т " + rs, 1.4, 14.6, 5, 40, 11.0 / 38.5, 35);
        }
        g.line35(b35, r35[0], "ВЛ 35 кВ " + ps + " - 1");
        g.line35(r35[0], r35[1], "ВЛ 35 кВ " + ps + " 1 - 2");
        g.line35(r35[1], b35, "ВЛ 35 кВ " + ps + " - 2");

        // Eight feeders; the two of each pair of buses closed into a loop.
        const int buses[4] = {b10a, b10b, r10[0], r10[1]};
        int tails[4][2];
        for (int b = 0; b < 4; ++b) {
            for (int f = 0; f < 2; ++f) {
                // The remainder goes one node each to the first feeders, so the lengths add up
                // exactly: 784 nodes over 192 feeders make 16 feeders of 5 and 176 of 4. feederNo
                // runs on across substations for this reason.
                const int len = feederNodes / feeders + (feederNo < feederNodes % feeders ? 1 : 0);
                ++feederNo;
                tails[b][f] = len > 0 ? g.feeder(buses[b], len, QString("%1 ф.%2-%3").arg(ps).arg(b + 1).arg(f + 1))
                                      : -1;
            }
        }
        // Pairs are buses 0 with 1 and 2 with 3, and only the tails of their second feeders are
        // joined; the first feeders stay radial.
        for (int b = 0; b < 4; b += 2)
            if (tails[b][1] > 0 && tails[b + 1][1] > 0 && tails[b][1] != buses[b])
                g.line10(tails[b][1], tails[b + 1][1], QString("ВЛ 10 кВ %1 перемычка %2").arg(ps).arg(b / 2 + 1), false);
    }

    // The 110 kV grid: every substation to its right and lower neighbour,
    // every fifth link a double circuit.
    int links = 0;
    for (int k = 0; k < subs; ++k) {
        const int x = k % cols, y = k / cols;
        // In the last column k + 1 would be the first substation of the next row, so -1 marks "no
        // neighbour". A lower neighbour beyond a short last row is dropped by the check on subs.
        for (const int other : {x + 1 < cols ? at(x + 1, y) : -1, at(x, y + 1)}) {
            if (other < 0 || other >= subs)
                continue;
            const QString name = QString("ВЛ 110 кВ ПС %1 - ПС %2").arg(k + 1).arg(other + 1);
            g.line110(bus110[k], bus110[other], name + " ц.1");
            // Counted over the whole grid, not per substation. The second circuit draws its own
            // length, so the two differ.
            if (++links % 5 == 0)
                g.line110(bus110[k], bus110[other], name + " ц.2");
        }
    }
    g.net.substations = subs;
    return g.net;
}

bool writeWorkDir(const QString& dir, const GeneratedNetwork& net)
{
    QDir d(dir);
    for (const char* sub : {"net", "html", "sxema", "regim", "arxives"})
        d.mkpath(sub);
    const QString keep = Velmor_PATH;
    // saveShablonXML() is handed only table names, so the target folder goes through this global.
    // The slash is needed because file names are appended directly.
    Velmor_PATH = d.absolutePath() + "/";
    // The chain stops at the first failure, leaving the later files unwritten.
    bool ok = saveShablonXML("uzl", attrUzl, "Node", "Nodes", net.nodes)
              && saveShablonXML("vtv", attrVtv, "Branch", "Branches", net.branches);
    const QString stamp = "created=\"01.01.2025 00:00:00\" modeling_authority=\"TARNO\"";
    ok = ok
         && writeFileSafely(Velmor_PATH + "taskparam.xml",
                            ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TaskTool " + stamp
                             + ">\n  <Params path_sx=\"\" print=\"1\" pQreg=\"50\" korPn=\"1\" korQn=\"1\""
                               " period=\"0\" year=\"2025\" tgfi=\"0.40\" kz=\"0.70\" temp=\"20\" kfor=\"1.20\""
                               " useKf=\"0\" Tay=\"560\" useTay=\"0\" kholi=\"0.80\" dPLin=\"0\" dPtr=\"0\""
                               " dPxx=\"0\" Izol=\"0\" Korona=\"0\" Ntab=\"2\" NaviW=\"400\" Model=\"\"/>\n"
                               "</TaskTool>\n")
                                .toUtf8())
         && writeFileSafely(Velmor_PATH + "region.xml",
                            ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<regions " + stamp
                             + ">\n  <region number=\"1\" name=\"Западный РЭС\" print=\"1\"/>\n"
                               "  <region number=\"2\" name=\"Центральный РЭС\" print=\"1\"/>\n"
                               "  <region number=\"3\" name=\"Восточный РЭС\" print=\"1\"/>\n</regions>\n")
                                .toUtf8())
         && writeFileSafely(Velmor_PATH + "distrkor.xml",
                            ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DistrKor " + stamp
                             + ">\n  <Distr d1=\"11\" d2=\"10\" d3=\"9\" d4=\"7\" d5=\"7\" d6=\"6\" d7=\"5\""
                               " d8=\"7\" d9=\"8\" d10=\"10\" d11=\"10\" d12=\"10\" god=\"100\"/>\n</DistrKor>\n")
                                .toUtf8());
    // Reached on failure too, since nothing above returns early.
    Velmor_PATH = keep;
    return ok;
}
