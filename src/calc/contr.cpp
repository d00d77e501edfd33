/*
 * Checks a regime's arrays and turns them into the solver's starting state, returning true when
 * the regime is refused. Counts and array shapes come first, since the later passes index without
 * bounds tests. Node types are settled next, branch impedances become admittances and are summed
 * into the diagonals, and the adjacency is built; the island search and the thinning of reference
 * nodes both walk that adjacency. gV and bV are overwritten in place and Gsch and Bsch grow, so
 * all four must be filled anew before another call.
 */
#include "c_urcalc.h"
#include "urformat.h"
#include "urprobe.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace {

// Impedance substitutes: single-precision values widened to double, kept
// bit for bit so that results match those computed with them before.
const double kCouplerX = 0.004999999888241291;
const double kMinZ = 9.999999747378752e-05;
// kMinZ squared, written out; the two are always set together so that r and r2, or x and x2,
// agree.
const double kMinZ2 = 9.99999949475751e-09;

// Used after the admittances are formed, when the impedances are gone, to decide how far the
// voltages of a branch's two ends may differ.
enum BranchMark { Ordinary = 0, Coupler = 1, ShortBranch = 2 };

// Negative types count as well, so a slack (-2) is a reference just as type 1 is, while 0 and the
// excluded types 98 and 99 are not.
bool isReference(int t) { return t != 0 && t <= 89; }

// Marks every entry equal to an earlier one. Sorting keys with their
// positions costs no allocation per entry, unlike a hash set.
template <typename Key>
std::vector<char> repeats(const std::vector<Key>& keys)
{
    // Pairs sort by key and then by position, so the first occurrence stays unmarked: keys 7, 3, 7
    // sort to (3,1), (7,0), (7,2) and only position 2 is marked.
    std::vector<std::pair<Key, int>> sorted;
    sorted.reserve(keys.size());
    for (size_t k = 0; k < keys.size(); ++k)
        sorted.emplace_back(keys[k], int(k));
    std::sort(sorted.begin(), sorted.end());
    std::vector<char> repeated(keys.size(), 0);
    for (size_t k = 1; k < sorted.size(); ++k)
        if (sorted[k].first == sorted[k - 1].first)
            repeated[size_t(sorted[k].second)] = 1;
    return repeated;
}

QString num(int v) { return QString::number(v); }

} // namespace

// True means refused. The checks have several exits, so the probe is closed here, where each of
// them returns. errors starts empty on each call, while log keeps what it held.
bool C_URcalc::contr()
{
    UrProbe::mark("checks", true);
    errors.clear();
    const bool refused = checkAndPrepare();
    UrProbe::mark("checks", false);
    return refused;
}

// The count and shape tests return at once; later problems only set a flag, so that one run names
// them all. By then the arrays have been changed, even if the result is a refusal.
bool C_URcalc::checkAndPrepare()
{
    n = int(number.size());
    m = int(ip.size());
    // Every refusal names its reason: the box and the logs show it.
    if (n < 2 || m < 1) {
        if (n < 2)
            errors << QStringLiteral("В расчете меньше двух узлов");
        if (m < 1)
            errors << QStringLiteral("В расчете нет включенных ветвей");
        log << errors;
        return true;
    }

    // Arrays that disagree with the counts cannot be checked at all.
    const size_t nn = size_t(n), mm = size_t(m);
    bool shapeOk = name.size() == nn && Unom.size() == nn && U.size() == nn && type.size() == nn
        && Qmax.size() == nn && Qmin.size() == nn && Pn.size() == nn && Qn.size() == nn
        && Pg.size() == nn && Qg.size() == nn && Gsch.size() == nn && Bsch.size() == nn
        && iq.size() == mm && nameV.size() == mm && TR1.size() == mm && TR2.size() == mm
        && GC.size() == mm && BC.size() == mm && gV.size() == mm && bV.size() == mm;
    // Both ends must be valid node indexes. A branch with both ends at one node passes here and is
    // refused by the branch checks.
    for (int b = 0; shapeOk && b < m; ++b)
        shapeOk = ip[b] >= 0 && ip[b] < n && iq[b] >= 0 && iq[b] < n;
    if (!shapeOk) {
        log << QStringLiteral("Ошибки в исходной информации, расчет режима невозможен");
        errors << log.last();
        return true;
    }
    // Keeps the node types as given, before the passes below change them. A type0 that already has
    // the right size is left alone.
    if (type0.size() != nn)
        type0 = type;
    if (id.size() != mm)
        id.resize(mm);

    bool error = false;

    // Initial values.
    Ubase = Unom;
    adjStart.assign(nn, 0);
    adjCount.assign(nn, 0);
    colStart.assign(nn, 0);
    rowP.assign(nn, 0);
    rowQ.assign(nn, 0);
    order.assign(nn, 0);
    s.assign(nn, 0.0);
    cosA.assign(nn, 0.0);
    sinA.assign(nn, 0.0);
    G = Gsch;
    B = Bsch;
    // A branch has at most two ends, so this is an upper bound; one that starts and ends at the
    // same node fills a single slot and leaves the tail at -1.
    const size_t slots = 2 * mm;
    adjNode.assign(slots, -1);
    adjBranch.assign(slots, -1);
    for (auto* v : {&dp, &dq, &ptk1, &ptk2, &qtk1, &qtk2, &tok1, &tok2, &qvl, &dPGC, &duvl})
        v->assign(mm, 0.0);
    std::vector<int> mark(mm, Ordinary);
    status = -1;

    // Node pass.
    const std::vector<char> repeatedNumber = repeats(number);
    int widest = 0;
    double widestRange = 0.0;
    for (int i = 0; i < n; ++i) {
        if (number[i] < 1) {
            log << QStringLiteral("Номер узла меньше единицы - ") + name[i];
            errors << log.last();
            error = true;
        }
        if (repeatedNumber[i]) {
            log << QStringLiteral("Номер узла повторяется - %1 %2").arg(num(number[i]), name[i]);
            errors << log.last();
            error = true;
        }
        if (U[i] < 0.1)
            U[i] = Unom[i];
        // With several slacks given, the last becomes status. The others keep their type, and the
        // island search uses them for parts not reached from status.
        if (type[i] == -2) {
            status = i;
            if (print >= 2)
                log << QStringLiteral("Учтен БУ - %1 (%2)").arg(num(number[i]), UrFmt::s(name[i], 40));
        }
        const double r = Qmax[i] - Qmin[i];
        // The strict comparison keeps the first node among equal ranges; when no range is
        // positive, widest stays at node 0.
        if (r > widestRange) {
            widestRange = r;
            widest = i;
        }
        if (type[i] == 0 && r > Qreg) {
            type[i] = 1;
            if (print >= 2)
                log << QStringLiteral("Введен ОУ - %1 (%2)").arg(num(number[i]), UrFmt::s(name[i], 40));
        }
        // Comes after the promotion above, so a range below 5 ends as type 0 whatever Qreg is;
        // exactly 5 keeps type 1.
        if (type[i] == 1 && r < 5.0)
            type[i] = 0;
    }

    // A slack node when none is given.
    if (status == -1) {
        type[widest] = -2;
        status = widest;
        if (print >= 2)
            log << QStringLiteral("Введен БУ - %1 (%2)").arg(num(number[widest]), UrFmt::s(name[widest], 40));
    }

    // Branch admittance terms.
    for (int b = 0; b < m; ++b) {
        // On entry gV and bV hold resistance and reactance; after this loop they hold the
        // admittance terms.
        double r = gV[b];
        double x = bV[b];
        if (r == 0 && x < kCouplerX) {
            mark[b] = Coupler;
            x = kCouplerX;
        } else if (r < 0.5 && x <= 1.0) {
            mark[b] = ShortBranch;
        }
        double r2, x2;
        if (r < kMinZ) {
            r = kMinZ;
            r2 = kMinZ2;
        } else {
            r2 = r * r;
        }
        if (x > -kMinZ && x < kMinZ) {
            x = kMinZ;
            x2 = kMinZ2;
        } else {
            x2 = x * x;
        }
        // Squared magnitude of the complex ratio, or 1 for a line. With r = 3 and x = 4 a line
        // gets d = 25, so gV = 0.12 and bV = 0.16; with TR1 = 2 and TR2 = 0, d = 100 gives 0.03
        // and 0.04.
        const double k2 = TR1[b] > 0 ? TR1[b] * TR1[b] + TR2[b] * TR2[b] : 1.0;
        const double d = (r2 + x2) * k2;
        if (d > 0) {
            gV[b] = r / d;
            bV[b] = x / d;
        }
    }

    // Diagonal terms, summed per node in branch order.
    for (int b = 0; b < m; ++b) {
        const int i = ip[b], j = iq[b];
        if (TR1[b] == 0) {
            G[i] += gV[b];
            B[i] += bV[b] + 0.5 * BC[b];
            // Without this test a branch with both ends at one node would be added twice to the
            // same diagonal.
            if (j != i) {
                G[j] += gV[b];
                B[j] += bV[b] + 0.5 * BC[b];
            }
        } else {
            G[i] += GC[b];
            Gsch[i] += GC[b];
            B[i] += BC[b];
            Bsch[i] += BC[b];
            if (j != i) {
                G[j] += gV[b];
                B[j] += bV[b];
            }
        }
    }

    // Adjacency: each node's incident branch ends by neighbour index, the
    // higher branch first among parallels. Two stable counting sorts of the
    // ends taken in falling branch order give that in linear time.
    {
        std::vector<int> endNode, endNb, endBr;
        endNode.reserve(slots);
        endNb.reserve(slots);
        endBr.reserve(slots);
        // Both sorts below are stable, so this falling order survives among parallels: branches 0
        // and 1 between the same nodes are listed as 1, then 0.
        for (int b = m - 1; b >= 0; --b) {
            endNode.push_back(ip[b]);
            endNb.push_back(iq[b]);
            endBr.push_back(b);
            if (iq[b] != ip[b]) {
                endNode.push_back(iq[b]);
                endNb.push_back(ip[b]);
                endBr.push_back(b);
            }
        }
        const int ends = int(endNode.size());
        std::vector<int> byNb(ends), start(nn + 1, 0);
        for (int e = 0; e < ends; ++e)
            ++start[endNb[e] + 1];
        for (int i = 0; i < n; ++i)
            start[i + 1] += start[i];
        // Placing the entries advances the offsets in start, which is why it is cleared and
        // counted afresh for the second sort.
        for (int e = 0; e < ends; ++e)
            byNb[start[endNb[e]]++] = e;
        std::fill(start.begin(), start.end(), 0);
        for (int e = 0; e < ends; ++e)
            ++start[endNode[e] + 1];
        for (int i = 0; i < n; ++i) {
            // Here start[i] is already an offset while start[i + 1] is still a bare count, so the
            // count must be read before the sum. Counts 2 and 1 give node 0 offset 0 and node 1
            // offset 2.
            adjStart[i] = start[i];
            adjCount[i] = start[i + 1];
            start[i + 1] += start[i];
        }
        for (int e : byNb) {
            const int k = start[endNode[e]]++;
            adjNode[k] = endNb[e];
            adjBranch[k] = endBr[e];
        }
    }
    for (int i = 0; i < n; ++i) {
        if (adjCount[i] == 0) {
            // Type 99 keeps the island pass from starting a search here or logging the node again.
            // That pass then makes it 98, unless the node is status, where the first search
            // starts.
            type[i] = 99;
            if (print >= 3)
                log << QStringLiteral("Узел %1 %2 не связан с другими узлами").arg(num(number[i]), UrFmt::s(name[i], 40));
        }
    }

    // Islands: every part of the network needs a slack node of its own.
    {
        std::vector<char> unvisited(nn, 1);
        std::vector<int> queue;
        queue.reserve(nn);
        // Breadth-first search over the adjacency. A node is marked when it is queued, not when it
        // is taken out, so it enters the queue once even in a meshed network.
        auto traverse = [&](int from) {
            queue.clear();
            unvisited[from] = 0;
            queue.push_back(from);
            for (size_t h = 0; h < queue.size(); ++h) {
                const int i = queue[h];
                for (int k = adjStart[i], e = adjStart[i] + adjCount[i]; k < e; ++k) {
                    const int j = adjNode[k];
                    if (unvisited[j]) {
                        unvisited[j] = 0;
                        queue.push_back(j);
                    }
                }
            }
        };
        traverse(status);
        // Nodes skipped by a search never qualify later: only visited nodes
        // change type, so both searches can move forward.
        int slackScan = 0, feedScan = 0;
        for (;;) {
            // Given slacks are used up before any node is promoted, so a part that has its own
            // slack does not gain another.
            while (slackScan < n && !(unvisited[slackScan] && type[slackScan] == -2))
                ++slackScan;
            if (slackScan < n) {
                traverse(slackScan);
                continue;
            }
            // A part without a slack gets one from its lowest-indexed node that generates active
            // power or is a reference.
            while (feedScan < n
                   && !(unvisited[feedScan]
                        && ((type[feedScan] == 0 && Pg[feedScan] != 0) || isReference(type[feedScan]))))
                ++feedScan;
            if (feedScan == n)
                break;
            const int i = feedScan;
            type[i] = -2;
            Qmax[i] = 999;
            Qmin[i] = -999;
            if (Unom[i] < 11.0)
                U[i] *= 1.01;
            if (print >= 2)
                log << QStringLiteral("Введен дополнительный БУ - %1 %2").arg(num(number[i]), name[i]);
            traverse(i);
        }
        for (int i = 0; i < n; ++i) {
            if (!unvisited[i])
                continue;
            if (print > 2 && type[i] <= 89) {
                if (Pg[i] != 0 || Qg[i] != 0 || Pn[i] != 0 || Qn[i] != 0)
                    log << QStringLiteral("*** ");
                log << QStringLiteral("Узел находится в части схемы, не имеющей БУ - %1 %2").arg(num(number[i]), name[i]);
            }
            // A part with no slack and no candidate is left out of the calculation, not treated as
            // an error; 98 is above the limit of 89 that the checks test.
            type[i] = 98;
        }
    }

    // A node in the calculation needs its nominal voltage: it divides later.
    for (int i = 0; i < n; ++i) {
        // Written as a negation so that NaN is refused too. Excluded nodes may lack a nominal
        // voltage.
        if (type[i] <= 89 && !(Unom[i] > 0)) {
            log << QStringLiteral("Номинальное напряжение узла - %1 %2 задано неверно").arg(num(number[i]), name[i]);
            errors << log.last();
            error = true;
        }
    }

    // Branch checks.
    // Ids sort by hash first, the text only among equal hashes.
    std::vector<uint> idHash(mm);
    std::vector<int> byId(mm);
    for (int b = 0; b < m; ++b) {
        idHash[b] = qHash(id[b]);
        byId[b] = b;
    }
    // The order only has to bring equal ids together. The index breaks ties, so the first branch
    // with an id stays unmarked and the later ones are reported.
    std::sort(byId.begin(), byId.end(), [&](int a, int b) {
        if (idHash[a] != idHash[b])
            return idHash[a] < idHash[b];
        const int c = QString::compare(id[a], id[b]);
        return c != 0 ? c < 0 : a < b;
    });
    std::vector<char> repeatedId(mm, 0);
    for (size_t k = 1; k < mm; ++k)
        if (idHash[byId[k]] == idHash[byId[k - 1]] && id[byId[k]] == id[byId[k - 1]])
            repeatedId[byId[k]] = 1;
    for (int b = 0; b < m; ++b) {
        const int i = ip[b], j = iq[b];
        if (repeatedId[b]) {
            log << QStringLiteral("Идентификатор ветви повторяется - %1 (%2 - %3) %4")
                       .arg(id[b], num(number[i]), num(number[j]), nameV[b]);
            errors << log.last();
            error = true;
        }
        if (i == j) {
            log << QStringLiteral("Начало и конец ветви %1 в одном узле %2 %3")
                       .arg(id[b], num(number[i]), nameV[b]);
            errors << log.last();
            error = true;
            continue;
        }
        if (TR1[b] < 0) {
            log << QStringLiteral("Отрицательный КТТ в ветви %1 - %2 %3").arg(num(number[i]), num(number[j]), nameV[b]);
            errors << log.last();
            error = true;
            continue;
        }
        if (TR1[b] > 0) {
            // The ratio is expected near end voltage over start voltage, within 30 percent: from
            // 110 to 10 that is 0.0909, so about 0.064 to 0.118 passes.
            const double r = Unom[j] / Unom[i];
            if (TR1[b] < 0.7 * r || TR1[b] > 1.3 * r) {
                log << QStringLiteral("Неверный КТТ, ветвь %1\n").arg(nameV[b]);
                errors << log.last();
                error = true;
            }
            continue;
        }
        // Both ends of a line should share a voltage level: 110 against 220 is refused, since 110
        // is below 0.75 * 220 = 165.
        if (Unom[i] > 1.25 * Unom[j] || Unom[i] < 0.75 * Unom[j]) {
            log << QStringLiteral("Номинальные напряжения Uнач = %1 Uкон = %2 в линии %3 - %4 %5 заданы неверно")
                       .arg(UrFmt::f(Unom[i], 6, 1), UrFmt::f(Unom[j], 6, 1), num(number[i]), num(number[j]), nameV[b]);
            errors << log.last();
            error = true;
        }
        const double d = std::abs(U[i] - U[j]);
        // These branches have a very large admittance, bV being about 200 for a coupler, so even a
        // small voltage difference would mean a large flow at the start.
        if ((mark[b] == Coupler && d > 0.5) || (mark[b] == ShortBranch && d > 5.0)) {
            if (print >= 2)
                log << QStringLiteral("Рабочие напряжения по концам ШСВ %1 скорректированы").arg(nameV[b]);
            // The type 0 end takes the voltage of the other end, whose type is not 0; if neither
            // or both are type 0, they meet at the mean. Branches run in order, so a later one
            // sees voltages already evened.
            if (type[i] == 0 && type[j] != 0)
                U[i] = U[j];
            else if (type[i] != 0 && type[j] == 0)
                U[j] = U[i];
            else
                U[i] = U[j] = (U[i] + U[j]) / 2;
        }
    }

    // Thinning: neighbouring reference nodes would fight over one voltage.
    // A neighbour joined by parallel branches counts once.
    std::vector<int> group;
    for (int i = 0; i < n; ++i) {
        if (!isReference(type[i]))
            continue;
        group.clear();
        group.push_back(i);
        if (print >= 5)
            log << QStringLiteral("Есть опорный узел ") + name[i];
        int prev = -1;
        for (int k = adjStart[i], e = adjStart[i] + adjCount[i]; k < e; ++k) {
            const int j = adjNode[k];
            // Comparing with the previous neighbour is enough, because the adjacency lists
            // parallels next to each other.
            if (j == prev)
                continue;
            prev = j;
            if (!isReference(type[j]))
                continue;
            group.push_back(j);
            if (print >= 5)
                log << QStringLiteral("Есть опорный узел в связи ") + name[j];
        }
        if (group.size() < 2)
            continue;
        size_t cleared = 0;
        // Only type 1 nodes are cleared, and at least one reference stays. Beside a slack, node i
        // is cleared and the slack kept. In a chain of three type 1 nodes numbered in order, the
        // first clears itself, then the second, and the third remains.
        for (size_t g = 0; g < group.size() && cleared < group.size() - 1; ++g) {
            const int j = group[g];
            if (type[j] != 1)
                continue;
            type[j] = 0;
            ++cleared;
            if (print >= 2)
                log << QStringLiteral("Убран опорный узел в узле ") + name[j];
        }
    }

    // This general line goes to log alone; errors holds just the specific reasons.
    if (error)
        log << QStringLiteral("Ошибки в исходной информации, расчет режима невозможен");
    return error;
}
